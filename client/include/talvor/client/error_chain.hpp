#pragma once
// A failure that crossed several layers: its texts from the outermost context
// inward to the root cause, the way a chained error prints.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvor::client {

class ErrorChain {
 public:
  ErrorChain() = default;
  explicit ErrorChain(std::string cause) { texts_.push_back(std::move(cause)); }

  // Wraps the chain under one more context, which becomes the outermost text.
  ErrorChain& context(std::string text) {
    texts_.insert(texts_.begin(), std::move(text));
    return *this;
  }

  // The outermost text alone, as the error displays itself.
  std::string_view outermost() const {
    return texts_.empty() ? std::string_view{} : std::string_view(texts_.front());
  }
  const std::vector<std::string>& texts() const { return texts_; }

  // The whole chain, outermost first, each cause after ": ".
  std::string full_text() const {
    std::string out;
    for (const auto& text : texts_) {
      if (!out.empty()) out += ": ";
      out += text;
    }
    return out;
  }

  friend bool operator==(const ErrorChain&, const ErrorChain&) = default;

 private:
  std::vector<std::string> texts_;
};

}  // namespace talvor::client

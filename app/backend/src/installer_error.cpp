/*
 * Turns an installer error into an ErrorChain: the typed cause, or the last text when there is
 * none, becomes the base, and the other texts are wrapped round it.
 */
#include "talvor/backend/installer_error.hpp"

#include <variant>

#include "talvor/backend/markers.hpp"

namespace talvor::backend {

ErrorChain chain_of(const installer::Error& error) {
  const std::vector<std::string>& texts = error.texts();
  ErrorChain chain = std::visit(
      [&](const auto& cause) {
        if constexpr (std::is_same_v<std::decay_t<decltype(cause)>, std::monostate>) {
          return ErrorChain::message(texts.back());
        } else {
          return ErrorChain::of(cause);
        }
      },
      error.kind());
  // Starts one before the last text, which the base stands for: with texts a, b, c the contexts
  // added are b, then a. The list must not be empty.
  for (auto text = texts.rbegin() + 1; text != texts.rend(); ++text) {
    chain = std::move(chain).context(*text);
  }
  return chain;
}

}  // namespace talvor::backend

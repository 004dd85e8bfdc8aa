/*
 * Joins the texts of the causes front to back with ": "; an empty chain gives an empty string.
 */
#include "talvor/backend/error_chain.hpp"

namespace talvor::backend {

std::string ErrorChain::text() const {
  std::string out;
  for (std::size_t i = 0; i < causes_.size(); ++i) {
    if (i > 0) out += ": ";
    out += causes_[i].text;
  }
  return out;
}

}  // namespace talvor::backend

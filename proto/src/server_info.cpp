/*
 * Prints a pairing token push, with the token shown as its own type's operator<< prints it.
 */
#include "talvor/proto/server_info.hpp"

namespace talvor::proto {

std::ostream& operator<<(std::ostream& os, const PairingTokenPush& push) {
  return os << "PairingTokenPush { token: " << push.token << " }";
}

}  // namespace talvor::proto

/*
 * Returns a fixed Russian text for a marker, chosen by overload from the argument's type alone;
 * the marker's contents are not read.
 */
#include "talvor/backend/markers.hpp"

namespace talvor::backend {

std::string display_text(const LoginRequired&) {
  return "нужно войти в аккаунт OSTEL";
}
std::string display_text(const SessionExpired&) {
  return "сессия истекла — войдите заново";
}
std::string display_text(const StreamNotConnected&) {
  return "поток данных не подключён";
}

}  // namespace talvor::backend

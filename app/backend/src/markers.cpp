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

std::string display_text(const HostKeyChanged& e) {
  return "ключ сервера изменился (ожидался " + e.expected + ", получен " + e.got +
         ") — подключение остановлено";
}

std::string joined_blockers(const PreflightRefused& e) {
  std::string out;
  for (std::size_t i = 0; i < e.blockers.size(); ++i) {
    if (i > 0) out += "; ";
    out += e.blockers[i].message();
  }
  return out;
}

std::string display_text(const PreflightRefused& e) {
  return "сервер не подходит: " + joined_blockers(e);
}

}  // namespace talvor::backend

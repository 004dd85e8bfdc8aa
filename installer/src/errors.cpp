/*
 * Builds the texts for the typed errors and flattens an error's chain of contexts into one text.
 */
#include "talvor/installer/errors.hpp"

namespace talvor::installer {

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

std::string Error::text() const {
  std::string out;
  for (const std::string& t : texts_) {
    // No separator is written while the result is still empty; "upload" wrapped around "timeout"
    // reads "upload: timeout".
    if (!out.empty()) out += ": ";
    out += t;
  }
  return out;
}

}  // namespace talvor::installer

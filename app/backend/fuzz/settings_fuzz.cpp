// settings.json, which anything on the machine may have written: whatever
// its bytes, reading gives settings that write a file which reads back as the
// same settings (what is not exactly a settings object reads as none).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/backend/settings.hpp"

namespace backend = talvor::backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const backend::Settings settings = backend::read_settings(text);
  const std::string written = backend::settings_text(settings);
  if (!(backend::read_settings(written) == settings)) {
    talvor::fuzz::broken("the settings written read back the same", written);
  }
  if (backend::settings_text(backend::read_settings(written)) != written) {
    talvor::fuzz::broken("read, write, read is stable", written);
  }
  return 0;
}

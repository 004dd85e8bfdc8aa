#pragma once
// The server program the tests install: the stand-in built beside them, as
// the application ships it.

#include <string>

namespace testhost {

// Its bytes, read from disk once per test process: in a sanitizer build the
// program is some hundreds of megabytes, and reading it costs seconds each
// time.
const std::string& server_program_bytes();

}  // namespace testhost

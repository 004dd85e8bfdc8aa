#pragma once
// What a test's temporary stream (std::tmpfile) has had written to it so far.

#include <cstdio>
#include <string>

namespace talvor::backend::test_support {

inline std::string captured(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

}  // namespace talvor::backend::test_support

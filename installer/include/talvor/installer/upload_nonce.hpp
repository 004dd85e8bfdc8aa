#pragma once
// The staged upload's name on the server: it lands in /tmp, a folder every
// user can write to, so its name must not be guessable in advance.

#include <cstddef>
#include <expected>
#include <string>

#include "talvor/installer/errors.hpp"

namespace talvor::installer {

// 16 lower-case hexadecimal digits from 8 bytes of the secure random source.
// When that source fails the run must stop: a fixed name in /tmp could be
// taken first by another user of the server.
Result<std::string> upload_nonce();

// `count` bytes of the kernel's secure random source as lower-case hex digits
// (two a byte), or the source's error text.
std::expected<std::string, std::string> random_hex(std::size_t count);

}  // namespace talvor::installer

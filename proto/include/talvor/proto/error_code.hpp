#pragma once
// The refusal catalogue: every reason for which the server program or this
// application turns a request down, with its fixed number and the snake_case
// name that travels in error bodies. The table itself lives in
// proto/error_codes.md; error_code_list.inc is generated from it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace talvor::proto {

#define TALVOR_ERROR_CODE(number, enumerator, name, params, message) enumerator = number,
enum class ErrorCode : std::uint8_t {
#include "talvor/proto/error_code_list.inc"
};
#undef TALVOR_ERROR_CODE

// The largest number a code may have; numbers the catalogue does not list are no code.
inline constexpr std::uint8_t max_error_code = 253;

// The wire name ("pin_mismatch"), a constant string: a lookup by number.
std::string_view as_str(ErrorCode code);

// The debug name ("PinMismatch"); it never travels.
std::string_view debug_name(ErrorCode code);

// The names of the parameters a refusal of this code carries, separated by
// spaces ("field min max"); empty when it carries none.
std::string_view params_of(ErrorCode code);

// The Russian message this application gives the refusal when it produces it
// itself; "{}" marks the detail the caller fills in. Empty where the message
// depends on the situation and the producer words it.
std::string_view message_of(ErrorCode code);

// The code with this number, or none when the catalogue does not list it.
std::optional<ErrorCode> error_code_from_number(unsigned number);

// Debug formatting prints the debug name.
std::ostream& operator<<(std::ostream& os, ErrorCode code);

}  // namespace talvor::proto

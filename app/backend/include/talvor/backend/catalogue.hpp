#pragma once
// A refusal of this application's own, with the message the catalogue gives
// its code: "{}" in that message filled with the detail the caller has.

#include <string_view>

#include "talvor/backend/command_error.hpp"

namespace talvor::backend {

// The catalogue's message for `code`, its first "{}" replaced by `fill`; no params.
CommandError catalogue_refusal(proto::ErrorCode code, std::string_view fill = {});

}  // namespace talvor::backend

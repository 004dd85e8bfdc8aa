#pragma once
// A token of the account site: the one secret type of the program, which
// prints as "***" so a log line or an error text cannot carry it by accident.

#include "talvor/json/secret.hpp"

namespace talvor::cabinet {

using Secret = json::Secret;

}  // namespace talvor::cabinet

#pragma once
// An installer failure enters a command's error chain with the same texts,
// outermost first, and the same typed root cause, so that the command
// boundary recognises a changed host key, an unfit server or a refusal in it.

#include "talvor/backend/error_chain.hpp"
#include "talvor/installer/errors.hpp"

namespace talvor::backend {

ErrorChain chain_of(const installer::Error& error);

}  // namespace talvor::backend

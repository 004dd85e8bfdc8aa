#pragma once
// The server API under /v1/ as the stand-in serves it.

#include <string>

#include "daemon_state.hpp"
#include "https_server.hpp"
#include "router.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::standin {

void add_api_routes(Router& router, DaemonState& state);

// A failure reply carrying an error body.
Reply error_reply(unsigned status, const proto::ErrorBody& body);

// The body of a refused access token.
proto::ErrorBody unauthorized_body();

}  // namespace talvor::standin

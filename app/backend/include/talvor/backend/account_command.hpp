#pragma once
// The road every account-site command takes: its arguments read first (a
// wrong or missing one rejects the call before anything is sent), then one
// site operation through the session (a token, LoginRequired without one,
// one refresh and one repeat after a 401), and its outcome as the call's
// answer: the record as its writer writes it, or the chain walk's error.
//
//   net::awaitable<Reply> notify_settings(Call call) {
//     co_return answer_account(co_await call.state->session->with_token<json::OpaqueValue>(
//         [](const CabinetApi& api, Secret token) { return api.notifications(std::move(token));
//         }));
//   }

#include <optional>
#include <type_traits>

#include "talvor/backend/command_table.hpp"
#include "talvor/backend/session.hpp"

namespace talvor::backend {

using cabinet::CabinetApi;
using cabinet::Secret;

template <class T>
Reply answer_account(Chained<T> result) {
  if (!result) return reject(result.error());
  if constexpr (std::is_void_v<T>) {
    return resolve_null();
  } else {
    return resolve(*result);
  }
}

}  // namespace talvor::backend

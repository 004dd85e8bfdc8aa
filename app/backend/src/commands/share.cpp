/*
 * Creates a share link for a setting and opens one by its code, both through the account session.
 * The results pass through share_answer, which turns a site without share links into
 * ShareUnsupported and leaves all other results to answer_account.
 */
#include "talvor/backend/commands/share.hpp"

#include "talvor/backend/account_command.hpp"

namespace talvor::backend::commands {

namespace {

using cabinet::ApiError;
using proto::ErrorCode;

// A plain 404 (not the site's own share_not_found) means a site that does not
// offer share links yet.
bool unsupported(const ErrorChain& chain) {
  // The first ApiError in the chain decides: if it is not a Server error with status 404, later
  // causes are not looked at.
  for (const Cause& cause : chain.causes()) {
    if (const auto* error = cause.as<ApiError>()) {
      const auto* server = std::get_if<ApiError::Server>(&error->kind);
      return server != nullptr && server->status == 404;
    }
  }
  return false;
}

template <class T>
Reply share_answer(Chained<T> result) {
  if (!result && unsupported(result.error())) {
    return reject(CommandError::make(ErrorCode::ShareUnsupported,
                                     std::string(proto::message_of(ErrorCode::ShareUnsupported))));
  }
  return answer_account(std::move(result));
}

}  // namespace

net::awaitable<Reply> share_create(Call call) {
  auto body = call.arguments().required<json::Value>("body");
  if (!body) co_return std::unexpected(std::move(body).error());
  co_return share_answer(co_await call.state->session->with_token<cabinet::ShareLink>(
      [&body](const CabinetApi& api, Secret token) {
        // The body is borrowed and not moved out, so it stays whole for a further call of the
        // lambda.
        return api.create_share(std::move(token), *body);
      }));
}

net::awaitable<Reply> share_open(Call call) {
  auto code = call.arguments().required<std::string>("code");
  if (!code) co_return std::unexpected(std::move(code).error());
  co_return share_answer(co_await call.state->session->with_token<cabinet::SharedSetting>(
      [&code](const CabinetApi& api, Secret token) {
        return api.open_share(std::move(token), *code);
      }));
}

}  // namespace talvor::backend::commands

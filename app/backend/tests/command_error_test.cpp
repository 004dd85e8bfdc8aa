// The chain walk that turns every failure of a command body into the
// CommandError the interface receives, and that error's JSON form.
#include <gtest/gtest.h>

#include <functional>

#include "talvor/backend/command_error.hpp"
#include "talvor/backend/installer_error.hpp"
#include "talvor/backend/markers.hpp"
#include "talvor/backend/pairing.hpp"

using namespace talvor::backend;
using talvor::cabinet::ApiError;
using talvor::cabinet::OAuthError;
using talvor::client::ClientError;
using talvor::proto::ErrorBody;
using talvor::proto::ErrorCode;
using talvor::proto::Refusal;

namespace {

// One failure and the exact JSON it must become.
struct ChainCase {
  const char* name;
  // A function and not a finished chain, so each chain is built inside its own test and not while
  // gtest registers the table.
  std::function<ErrorChain()> chain;
  // Compared as text, so key order, number form and the absence of an empty "params" all count.
  const char* json;
  // Found by gtest through argument-dependent lookup; without it a failing case would be printed
  // as raw bytes instead of by its name.
  friend void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
};

// Gives the table of chains below a fixture to be tied to.
class ChainWalk : public testing::TestWithParam<ChainCase> {};

// Builds the case's chain, reduces it to one CommandError and compares the written text.
TEST_P(ChainWalk, GivesTheCommandError) {
  const auto& c = GetParam();
  EXPECT_EQ(talvor::json::to_text(CommandError::from_chain(c.chain())), c.json);
}

// Each context() wraps what is there, so the last one added is the outermost. The walk goes from
// the outside in: texts are passed over, the first cause it recognises decides alone, and the
// texts around it are dropped. Only when nothing is recognised does the result become
// client_internal with all the texts joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainWalk,
    testing::Values(
        ChainCase{"three_texts_give_the_whole_chain",
                  [] {
                    // Joined from the outside in with ": ", so the text added last, "load coins",
                    // comes first. The result serves as both detail and message.
                    return ErrorChain::message("connection reset")
                        .context("read reply")
                        .context("load coins");
                  },
                  R"({"code":"client_internal","params":{"detail":"load coins: read reply: )"
                  R"(connection reset"},"message":"load coins: read reply: connection reset"})"},
        ChainCase{"marker_under_a_context_text_decides_alone",
                  [] { return ErrorChain::of(StreamNotConnected{}).context("watch chart"); },
                  R"({"code":"stream_not_connected","message":"поток данных не подключён"})"},
        ChainCase{"login_required",
                  [] { return ErrorChain::of(LoginRequired{}).context("a").context("b"); },
                  R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})"},
        ChainCase{"session_expired", [] { return ErrorChain::of(SessionExpired{}); },
                  R"({"code":"session_expired","message":"сессия истекла — войдите заново"})"},
        ChainCase{
            "host_key_changed_keeps_both_fingerprints",
            [] {
              // The two fingerprints appear as separate parameters and again inside the message;
              // the surrounding "connect" appears nowhere.
              return ErrorChain::of(HostKeyChanged{"SHA256:old", "SHA256:new"}).context("connect");
            },
            R"({"code":"host_key_changed","params":{"expected":"SHA256:old",)"
            R"("got":"SHA256:new"},"message":"ключ сервера изменился (ожидался )"
            R"(SHA256:old, получен SHA256:new) — подключение остановлено"})"},
        ChainCase{"outermost_recognised_cause_wins",
                  [] {
                    // From the outside the walk meets the text "call", then SessionExpired, and
                    // stops there. LoginRequired, the original cause, is never reached.
                    return ErrorChain::of(LoginRequired{})
                        .context("refresh")
                        .context(SessionExpired{})
                        .context("call");
                  },
                  R"({"code":"session_expired","message":"сессия истекла — войдите заново"})"},
        ChainCase{"pairing_code_invalid_gives_its_message_as_detail",
                  [] {
                    // The marker carries its own text, which becomes both detail and message. The
                    // context around it is not prefixed, unlike in a chain made of texts alone.
                    return ErrorChain::of(PairingCodeInvalid{"код подключения повреждён"})
                        .context("apply pairing code");
                  },
                  R"({"code":"pairing_code_invalid","params":{"detail":"код подключения )"
                  R"(повреждён"},"message":"код подключения повреждён"})"},
        ChainCase{"walk_order_beats_test_order",
                  [] { return ErrorChain::of(LoginRequired{}).context(StreamNotConnected{}); },
                  R"({"code":"stream_not_connected","message":"поток данных не подключён"})"},
        ChainCase{"a_text_that_looks_like_a_marker_is_not_one",
                  [] { return ErrorChain::message("нужно войти в аккаунт OSTEL"); },
                  R"({"code":"client_internal","params":{"detail":"нужно войти в аккаунт )"
                  R"(OSTEL"},"message":"нужно войти в аккаунт OSTEL"})"},
        ChainCase{"refusal_under_two_contexts_passes_unchanged",
                  [] {
                    // The number must stay a JSON number, 120 and not "120", on its way from the
                    // refusal to the answer.
                    return ErrorChain::of(
                               Refusal(ErrorCode::PreflightLowDisk, "мало места").with("mb", 120u))
                        .context("check disk")
                        .context("install");
                  },
                  R"({"code":"preflight_low_disk","params":{"mb":120},"message":"мало места"})"},
        ChainCase{
            "server_body_with_an_unknown_code_passes_unchanged",
            [] {
              // The code is carried as text and need not be one that ErrorCode knows, so a code
              // new to this client still reaches the interface.
              return ErrorChain::of(ErrorBody{"brand_new_code", {}, "новое"}).context("coins");
            },
            R"({"code":"brand_new_code","message":"новое"})"},
        ChainCase{"preflight_with_two_blockers",
                  [] {
                    // The first blocker gives the code and its own parameters, here arch. The
                    // second shows up only in "all" and in the message, where the texts are joined
                    // with "; ". With an empty list, as in the next row, there is no first blocker
                    // to take a code from: the result is install_failed, "all" is empty and detail
                    // repeats the message.
                    return ErrorChain::of(PreflightRefused{
                        {Refusal(ErrorCode::PreflightArch, "не x86_64").with("arch", "aarch64"),
                         Refusal(ErrorCode::PreflightNoSystemd, "нет systemd")}});
                  },
                  R"({"code":"preflight_arch","params":{"all":"не x86_64; нет systemd",)"
                  R"("arch":"aarch64"},"message":"сервер не подходит: не x86_64; нет systemd"})"},
        ChainCase{"preflight_without_blockers",
                  [] { return ErrorChain::of(PreflightRefused{}).context("install"); },
                  R"({"code":"install_failed","params":{"all":"","detail":"сервер не подходит: "},)"
                  R"("message":"сервер не подходит: "})"},
        ChainCase{"installer_host_key_change_below_its_context",
                  [] {
                    // chain_of turns the installer's error into the chain used here and must keep
                    // the cause's type. Were it reduced to its text, the result would be
                    // client_internal without the fingerprints.
                    return chain_of(
                        talvor::installer::Error::of(HostKeyChanged{"SHA256:old", "SHA256:new"})
                            .context("не удалось подключиться к 10.0.0.5:22"));
                  },
                  R"({"code":"host_key_changed","params":{"expected":"SHA256:old",)"
                  R"("got":"SHA256:new"},"message":"ключ сервера изменился (ожидался )"
                  R"(SHA256:old, получен SHA256:new) — подключение остановлено"})"},
        ChainCase{"installer_texts_keep_their_order",
                  [] {
                    // The conversion must not reverse the layers: "install", added last, still
                    // comes first in the joined text.
                    return chain_of(talvor::installer::Error::message("Connection refused")
                                        .context("не удалось подключиться к 10.0.0.5:22")
                                        .context("install"));
                  },
                  R"({"code":"client_internal","params":{"detail":"install: не удалось )"
                  R"(подключиться к 10.0.0.5:22: Connection refused"},"message":"install: )"
                  R"(не удалось подключиться к 10.0.0.5:22: Connection refused"})"},
        ChainCase{"installer_refusal_passes_unchanged",
                  [] {
                    // A refusal survives the conversion with its code, parameters and message
                    // untouched.
                    return chain_of(talvor::installer::Error::of(
                        Refusal(ErrorCode::DaemonDowngrade, "новее").with("installed", "9.9.9")));
                  },
                  R"({"code":"daemon_downgrade","params":{"installed":"9.9.9"},)"
                  R"("message":"новее"})"},
        ChainCase{"empty_texts_still_join", [] { return ErrorChain::message("").context("outer"); },
                  R"({"code":"client_internal","params":{"detail":"outer: "},)"
                  R"("message":"outer: "})"},
        ChainCase{"server_refusal_under_a_context_passes_unchanged",
                  [] {
                    // The body inside the client's error is what counts. The HTTP status 409
                    // appears nowhere in the result, and neither does the command name wrapped
                    // around it.
                    return ErrorChain::of(ClientError(ClientError::Api{
                                              ErrorBody{"brand_new_code", {}, "новое"}, 409}))
                        .context("daemon_coins");
                  },
                  R"({"code":"brand_new_code","message":"новое"})"},
        ChainCase{"server_unauthorized_whatever_its_body",
                  [] { return ErrorChain::of(ClientError(ClientError::Unauthorized{})); },
                  R"({"code":"unauthorized","message":"сервер отклонил токен доступа — )"
                  R"(требуется повторное подключение"})"},
        ChainCase{
            "server_transport_failure_keeps_its_whole_text",
            [] {
              // This is the client library's own chain type, held inside the ClientError. Its
              // layers are joined in full into detail and message, while "outer", added to the
              // chain around it, is left out.
              talvor::client::ErrorChain failure("connection reset by peer");
              failure.context("нет связи с демоном (10.0.0.5)");
              return ErrorChain::of(ClientError(ClientError::Transport{failure})).context("outer");
            },
            R"({"code":"transport","params":{"detail":"нет связи с демоном (10.0.0.5): )"
            R"(connection reset by peer"},"message":"нет связи с демоном (10.0.0.5): )"
            R"(connection reset by peer"})"},
        ChainCase{"refusal_outside_a_server_failure_decides",
                  [] {
                    // The pin mismatch would be a recognised cause too, but the refusal lies
                    // outside it and is met first.
                    return ErrorChain::of(ClientError(ClientError::PinMismatch{}))
                        .context(Refusal(ErrorCode::VpsNotConnected, "нет сервера"));
                  },
                  R"({"code":"vps_not_connected","message":"нет сервера"})"},
        // The account site's failures, each kind with its code and parameters.
        ChainCase{"site_unreachable",
                  [] {
                    // The detail is the bare cause, while the message puts a sentence in front of
                    // it. The sign-in failures below share this code, so the interface handles
                    // both the same way.
                    return ErrorChain::of(ApiError{ApiError::Transport{{"connection refused"}}})
                        .context("lab_lists");
                  },
                  R"({"code":"cabinet_unreachable","params":{"detail":"connection refused"},)"
                  R"("message":"нет связи с сайтом OSTEL: connection refused"})"},
        ChainCase{"site_401_is_session_expired_without_params",
                  [] { return ErrorChain::of(ApiError{ApiError::Unauthorized{}}); },
                  R"({"code":"session_expired","message":"сессия истекла"})"},
        ChainCase{"site_status_is_a_number",
                  [] {
                    // The status is written as the number 503 in the parameters and repeated in
                    // the message text.
                    return ErrorChain::of(ApiError{ApiError::Server{503, "down"}});
                  },
                  R"({"code":"cabinet_server","params":{"detail":"down","status":503},)"
                  R"("message":"сайт вернул 503: down"})"},
        ChainCase{"share_not_found_has_only_its_kind",
                  [] {
                    // The kind doubles as the error code and is also kept as a parameter. With no
                    // retry time there is no retry_at key at all, not a null one.
                    return ErrorChain::of(
                        ApiError{ApiError::Refused{"share_not_found", std::nullopt, "нет такой"}});
                  },
                  R"({"code":"share_not_found","params":{"kind":"share_not_found"},)"
                  R"("message":"нет такой"})"},
        ChainCase{"share_disabled_keeps_retry_at",
                  [] {
                    // The retry time is passed on as the text it came in, without being parsed or
                    // reformatted.
                    return ErrorChain::of(
                        ApiError{ApiError::Refused{"share_disabled", "2026-01-01T00:00:00Z",
                                                   "кабинет отказал: share_disabled"}});
                  },
                  R"({"code":"share_disabled","params":{"kind":"share_disabled",)"
                  R"("retry_at":"2026-01-01T00:00:00Z"},)"
                  R"("message":"кабинет отказал: share_disabled"})"},
        ChainCase{
            "refusal_kind_is_compared_with_its_case",
            [] {
              // With its capitals the kind is not recognised, so the general code cabinet_refused
              // is used and the original spelling is kept in the parameters.
              return ErrorChain::of(
                  ApiError{ApiError::Refused{"Share_Not_Found", std::nullopt, "m"}});
            },
            R"({"code":"cabinet_refused","params":{"kind":"Share_Not_Found"},"message":"m"})"},
        ChainCase{"site_answer_unreadable",
                  [] { return ErrorChain::of(ApiError{ApiError::Decode{"expected an object"}}); },
                  R"({"code":"cabinet_decode","params":{"detail":"expected an object"},)"
                  R"("message":"не удалось разобрать ответ сайта: expected an object"})"},
        ChainCase{"sign_in_unreachable",
                  [] {
                    // Sign-in has an error type of its own, yet being unreachable gives the same
                    // code and message as for the site.
                    return ErrorChain::of(OAuthError{OAuthError::Transport{{"timed out"}}})
                        .context("refresh session");
                  },
                  R"({"code":"cabinet_unreachable","params":{"detail":"timed out"},)"
                  R"("message":"нет связи с сайтом OSTEL: timed out"})"},
        ChainCase{"sign_in_refused_detail_is_the_message",
                  [] {
                    // Here the detail is the whole message, prefix included, unlike the site's
                    // failures, where it is only the cause. The empty second field adds nothing,
                    // not even a trailing separator.
                    return ErrorChain::of(OAuthError{OAuthError::Server{"invalid_request", {}}})
                        .context("refresh session");
                  },
                  R"({"code":"cabinet_oauth","params":{"detail":"сайт вернул ошибку: )"
                  R"(invalid_request"},"message":"сайт вернул ошибку: invalid_request"})"},
        ChainCase{
            "login_required_outside_a_site_failure_decides",
            [] {
              // Alone, this site failure gives session_expired, as in the row for 401. The marker
              // wrapped around it is met first and changes the answer to login_required.
              return ErrorChain::of(ApiError{ApiError::Unauthorized{}}).context(LoginRequired{});
            },
            R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})"}),
    [](const auto& c) { return std::string(c.param.name); });

// Fixes the written form that the table above relies on when it compares whole strings.
TEST(CommandErrorJson, ParamsAreLeftOutWhenEmptyAndSortedOtherwise) {
  // No parameters means no "params" key, not an empty object.
  EXPECT_EQ(talvor::json::to_text(CommandError::make(ErrorCode::ClientInternal, "x")),
            R"({"code":"client_internal","message":"x"})");
  // Added in the order zeta, alpha but written alpha first, so the text does not depend on the
  // order of the with() calls. The values are strings and keep their quotes.
  const CommandError e =
      CommandError::make(ErrorCode::Refused, "m").with("zeta", "1").with("alpha", "2");
  EXPECT_EQ(talvor::json::to_text(e),
            R"({"code":"refused","params":{"alpha":"2","zeta":"1"},"message":"m"})");
}

// A repeated key must not appear twice in the object; the later value wins.
TEST(CommandErrorJson, WithReplacesAnEarlierValue) {
  const CommandError e =
      CommandError::make(ErrorCode::Refused, "m").with("k", "old").with("k", "new");
  EXPECT_EQ(talvor::json::to_text(e), R"({"code":"refused","params":{"k":"new"},"message":"m"})");
}

// Callers give the text once and find it in both places; the two cannot drift apart.
TEST(CommandErrorJson, DetailIsTheMessageAndTheParameter) {
  EXPECT_EQ(
      talvor::json::to_text(CommandError::detail(ErrorCode::PairingCodeInvalid, "bad code")),
      R"({"code":"pairing_code_invalid","params":{"detail":"bad code"},"message":"bad code"})");
}

// Mixes the detail set by the factory with a parameter added afterwards, so the round trip has to
// restore the code, the message and both parameters for the errors to compare equal.
TEST(CommandErrorJson, ReadsBackWhatItWrites) {
  const CommandError e = CommandError::detail(ErrorCode::ClientInternal, "a: b").with("x", "y");
  EXPECT_EQ(talvor::json::from_text<CommandError>(talvor::json::to_text(e)), e);
}

}  // namespace

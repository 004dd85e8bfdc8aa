/*
 * Carries out an installation over one SSH session, in the fixed order of InstallStep. install
 * reports each step, runs it and returns at the first error; its helpers wrap the script runs and
 * differ in how they judge the answer. The preflight's facts decide whether the run goes on and
 * are kept for the outcome. Delivery must come before the identity step, which runs the installed
 * program.
 */
#include "talvor/installer/install.hpp"

#include <openssl/evp.h>

#include <array>
#include <string>

#include "talvor/installer/steps.hpp"
#include "talvor/installer/upload_nonce.hpp"
#include "talvor/installer/versions.hpp"
#include "talvor/json/hex.hpp"

namespace talvor::installer {

namespace {

// Indexed by the value of InstallStep, so the order must match the enum: Identity is 5 and finds
// "identity".
constexpr std::array<std::string_view, 10> step_words{
    "connecting", "preflight", "maintenance_key", "provision",   "deliver_binary",
    "identity",   "systemd",   "firewall",        "healthcheck", "done"};

constexpr std::string_view token_key = "ZUDIZIV_PAIRING_TOKEN";

// The search goes on after the inserted text, so a replacement is not searched again. An empty
// `what` would match without end, which is why without_token returns early for an empty token.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// A failing step reports one line of its output, and the identity step's
// output carries the new access token: its value is blanked out first.
ssh::CommandOutput without_token(ssh::CommandOutput output) {
  const auto answer = steps::parse_kv(output.stdout_text);
  const auto token = answer.find(std::string(token_key));
  if (token == answer.end() || token->second.empty()) return output;
  replace_all(output.stdout_text, token->second, "***");
  replace_all(output.stderr_text, token->second, "***");
  return output;
}

// One script on the session; its standard output when it ended with status 0.
Result<std::string> required(ssh::SshSession& session, const std::string& script,
                             std::string_view label) {
  // Two failures are told apart: a script that could not be run passes on the session's error as
  // it is, while a non-zero status becomes an error that starts with the label.
  auto output = session.run(script);
  if (!output) return std::unexpected(std::move(output).error());
  return output->require(label);
}

Result<void> deliver(ssh::SshSession& session, const DaemonBinary& binary) {
  auto nonce = upload_nonce();
  if (!nonce) return std::unexpected(std::move(nonce).error());
  const std::string staged = steps::staging_path(*nonce);
  if (auto sent = session.upload(staged, binary.bytes); !sent) {
    return std::unexpected(
        std::move(sent).error().context("не удалось передать программу на сервер"));
  }
  // The checksum is taken from the local bytes, so the script compares the staged file with what
  // was meant to be sent.
  auto installed = required(session, steps::install_staged_script(staged, binary.sha256()),
                            "установка программы");
  if (!installed) return std::unexpected(std::move(installed).error());
  return {};
}

Result<steps::IdentityOutput> make_identity(ssh::SshSession& session, bool rotate) {
  auto output = session.run(steps::identity_script(rotate));
  if (!output) return std::unexpected(std::move(output).error());
  // Only a copy is blanked, for the error text; parse_identity needs the untouched output, or the
  // new token would be lost.
  if (auto ok = without_token(*output).require("генерация сертификата"); !ok) {
    return std::unexpected(std::move(ok).error());
  }
  return steps::parse_identity(output->stdout_text);
}

Result<void> wait_until_healthy(ssh::SshSession& session, std::uint16_t port) {
  auto output = session.run(steps::healthcheck_script(port));
  if (!output) return std::unexpected(std::move(output).error());
  // The exit status is not looked at: only HEALTH=ok passes. Otherwise the whole standard output
  // goes into the error, since the journal lines are in it.
  const auto answer = steps::parse_kv(output->stdout_text);
  if (const auto health = answer.find("HEALTH"); health != answer.end() && health->second == "ok") {
    return {};
  }
  return std::unexpected(Error::message(
      "демон установлен, но не отвечает на проверку. Журнал сервера:\n" + output->stdout_text));
}

}  // namespace

std::string_view step_word(InstallStep step) {
  return step_words.at(static_cast<std::size_t>(step));
}

std::string DaemonBinary::sha256() const {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return json::lower_hex(digest);
}

Result<InstallOutcome> install(InstallRequest request, const InstallProgress& progress) {
  const auto step = [&](InstallStep s) {
    if (progress) progress(s);
  };
// Evaluates the expression once and returns its error from install. A success value is dropped, so
// a step whose result is needed later is written out instead.
#define TALVOR_STEP(expr)                             \
  if (auto done_ = (expr); !done_) {                  \
    return std::unexpected(std::move(done_).error()); \
  }

  step(InstallStep::Connecting);
  auto connected = ssh::SshSession::connect(request.host, request.ssh_port, request.user,
                                            request.auth, request.expected_host_fingerprint);
  if (!connected) return std::unexpected(std::move(connected).error());
  ssh::SshSession& session = *connected;

  step(InstallStep::Preflight);
  auto checked = session.run(steps::preflight_script());
  if (!checked) return std::unexpected(std::move(checked).error());
  TALVOR_STEP(checked->require("проверка сервера"));
  const steps::Preflight preflight = steps::read_preflight(*checked);
  // Both refusals are settled here, ahead of the maintenance key and the later steps that write to
  // the server; an unfit server is reported before a newer program.
  if (auto blockers = preflight.blockers(); !blockers.empty()) {
    return std::unexpected(Error::of(PreflightRefused{std::move(blockers)}));
  }
  const std::optional<std::string_view> installed_version =
      preflight.installed_version ? std::optional<std::string_view>(*preflight.installed_version)
                                  : std::nullopt;
  if (auto downgrade = downgrade_blocker(installed_version, request.binary.version)) {
    return std::unexpected(Error::of(std::move(*downgrade)));
  }

  step(InstallStep::MaintenanceKey);
  TALVOR_STEP(required(session, steps::maintenance_key_script(request.maintenance_public_key),
                       "установка ключа обслуживания"));

  step(InstallStep::Provision);
  TALVOR_STEP(required(session, steps::provision_script(), "создание пользователя"));

  step(InstallStep::DeliverBinary);
  TALVOR_STEP(deliver(session, request.binary));

  step(InstallStep::Identity);
  auto identity = make_identity(session, request.rotate_token);
  if (!identity) return std::unexpected(std::move(identity).error());

  step(InstallStep::Systemd);
  const std::string unit = steps::unit_file("0.0.0.0:" + std::to_string(request.daemon_port));
  TALVOR_STEP(required(session, steps::systemd_script(unit), "настройка автозапуска"));

  // Only a failure to run the script at all stops the run: a firewall that
  // cannot be opened is the user's to see to.
  step(InstallStep::Firewall);
  TALVOR_STEP(session.run(steps::firewall_script(request.daemon_port)));

  step(InstallStep::Healthcheck);
  TALVOR_STEP(wait_until_healthy(session, request.daemon_port));
#undef TALVOR_STEP

  step(InstallStep::Done);
  // preflight.installed was read before anything was delivered, so it still tells an update from a
  // first installation.
  return InstallOutcome{session.host_fingerprint(), std::move(*identity), preflight.installed};
}

}  // namespace talvor::installer

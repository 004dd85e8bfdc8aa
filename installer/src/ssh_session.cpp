#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "script_frame.hpp"
#include "talvor/installer/ssh.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::installer::ssh {
namespace {

// The connection's settings. Where libssh fixes a value itself (the
// Diffie-Hellman group sizes, the channel window, the packet size) its own
// applies; it sends no keepalives and reads no configuration of the machine's
// user: the host key is checked against the recorded fingerprint alone.
constexpr long inactivity_limit_seconds = 300;
constexpr std::uint64_t rekey_after_bytes = 1'073'741'824;
constexpr std::uint32_t rekey_after_seconds = 3'600;
constexpr std::size_t script_chunk = 8'192;
// An SFTP write is answered before the next is sent. Its request (the data,
// the handle and some 30 bytes of header) must fit in one SSH channel packet
// of 32,768 bytes: a request that spills over ends in a small second packet,
// which the kernel holds back (TCP_NODELAY is off) until the server's delayed
// acknowledgement, 40 ms per write: twenty times slower on a fast link.
constexpr std::size_t upload_chunk = 32'768 - 1'024;

struct FreeKey {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct FreeChannel {
  void operator()(ssh_channel channel) const { ssh_channel_free(channel); }
};
struct FreeSftp {
  void operator()(sftp_session sftp) const { sftp_free(sftp); }
};
struct FreeEvent {
  void operator()(ssh_event event) const { ssh_event_free(event); }
};
using Key = std::unique_ptr<ssh_key_struct, FreeKey>;
using Channel = std::unique_ptr<ssh_channel_struct, FreeChannel>;
using Sftp = std::unique_ptr<sftp_session_struct, FreeSftp>;
using Event = std::unique_ptr<ssh_event_struct, FreeEvent>;

Error libssh_error(ssh_session session) {
  return Error::message(ssh_get_error(session));
}

std::string connect_failed(const std::string& host, std::uint16_t port) {
  return "не удалось подключиться к " + host + ":" + std::to_string(port);
}

std::string rejected(const std::string& user) {
  return "сервер отклонил авторизацию пользователя " + user + " — проверьте логин и пароль/ключ";
}

Result<void> apply_settings(ssh_session session, const std::string& host, std::uint16_t port,
                            const std::string& user) {
  const unsigned int port_value = port;
  const long timeout = inactivity_limit_seconds;
  const int no = 0;
  const int quiet = SSH_LOG_NOLOG;
  const bool ok =
      ssh_options_set(session, SSH_OPTIONS_HOST, host.c_str()) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_PORT, &port_value) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_USER, user.c_str()) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null") == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_REKEY_DATA, &rekey_after_bytes) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_REKEY_TIME, &rekey_after_seconds) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_NODELAY, &no) == SSH_OK &&
      ssh_options_set(session, SSH_OPTIONS_LOG_VERBOSITY, &quiet) == SSH_OK;
  if (!ok) return std::unexpected(libssh_error(session));
  return {};
}

Result<std::string> presented_fingerprint(ssh_session session) {
  ssh_key raw_key = nullptr;
  if (ssh_get_server_publickey(session, &raw_key) != SSH_OK) {
    return std::unexpected(libssh_error(session));
  }
  const Key key(raw_key);
  unsigned char* hash = nullptr;
  std::size_t length = 0;
  if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
    return std::unexpected(Error::message("cannot hash the server's host key"));
  }
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) return std::unexpected(Error::message("cannot format the host key hash"));
  std::string fingerprint(text);
  ssh_string_free_char(text);
  return fingerprint;
}

std::string offered_methods(unsigned methods) {
  constexpr std::pair<unsigned, std::string_view> names[] = {
      {SSH_AUTH_METHOD_PUBLICKEY, "publickey"},
      {SSH_AUTH_METHOD_PASSWORD, "password"},
      {SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive"},
      {SSH_AUTH_METHOD_HOSTBASED, "hostbased"},
      {SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic"}};
  std::string out;
  for (const auto& [bit, name] : names) {
    if ((methods & bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "ничего" : out;
}

// The server names the methods it takes before any credential is offered: a
// method it does not take is refused with what to use instead, rather than
// as a wrong password. Stock Debian and Ubuntu also refuse root's password
// while still offering the method (PermitRootLogin prohibit-password), which
// no client can tell from a wrong password: that refusal says both.
std::string method_not_offered(const Auth& auth, unsigned methods) {
  if (std::holds_alternative<PasswordAuth>(auth)) {
    if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0) return {};
    return "сервер не принимает вход по паролю (предлагает: " + offered_methods(methods) +
           ") — войдите по SSH-ключу";
  }
  if ((methods & SSH_AUTH_METHOD_PUBLICKEY) != 0) return {};
  return "сервер не принимает вход по ключу (предлагает: " + offered_methods(methods) +
         ") — войдите по паролю";
}

std::string refused_text(const std::string& user, const Auth& auth) {
  std::string text = rejected(user);
  if (user == "root" && std::holds_alternative<PasswordAuth>(auth)) {
    text +=
        ". Если пароль верен, сервер не пускает root по паролю (PermitRootLogin "
        "prohibit-password, как по умолчанию в Debian и Ubuntu): войдите по SSH-ключу из "
        "/root/.ssh/authorized_keys";
  }
  return text;
}

Result<int> offer(ssh_session session, const Auth& auth) {
  int answer = SSH_AUTH_ERROR;
  if (const auto* password = std::get_if<PasswordAuth>(&auth)) {
    answer = ssh_userauth_password(session, nullptr, password->password.reveal().c_str());
    if (answer == SSH_AUTH_ERROR) {
      return std::unexpected(libssh_error(session).context("ошибка при проверке пароля"));
    }
    return answer;
  }
  const auto& key_auth = std::get<KeyAuth>(auth);
  ssh_key raw_key = nullptr;
  const char* passphrase = key_auth.passphrase ? key_auth.passphrase->reveal().c_str() : nullptr;
  if (ssh_pki_import_privkey_base64(key_auth.private_key.reveal().c_str(), passphrase, nullptr,
                                    nullptr, &raw_key) != SSH_OK) {
    return std::unexpected(Error::message("not a private key libssh reads, or a wrong passphrase")
                               .context("не удалось прочитать приватный ключ"));
  }
  const Key key(raw_key);
  answer = ssh_userauth_publickey(session, nullptr, key.get());
  if (answer == SSH_AUTH_ERROR) {
    return std::unexpected(libssh_error(session).context("ошибка при проверке ключа"));
  }
  return answer;
}

// Logs in; any answer but success is a refusal naming the user.
Result<void> authenticate(ssh_session session, const std::string& user, const Auth& auth) {
  // Asking with no credential is how SSH learns the methods a server takes
  // (a server that asks for none lets the user in there and then).
  const int none = ssh_userauth_none(session, nullptr);
  if (none == SSH_AUTH_SUCCESS) return {};
  if (none == SSH_AUTH_DENIED) {
    const std::string not_offered =
        method_not_offered(auth, static_cast<unsigned>(ssh_userauth_list(session, nullptr)));
    if (!not_offered.empty()) return std::unexpected(Error::message(not_offered));
  }
  auto answer = offer(session, auth);
  if (!answer) return std::unexpected(std::move(answer).error());
  if (*answer != SSH_AUTH_SUCCESS) return std::unexpected(Error::message(refused_text(user, auth)));
  return {};
}

// What a script's channel delivers, gathered by libssh's callbacks as the
// messages arrive (also while the script is still being written).
struct Collected {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::uint32_t exit_status = 255;
  bool closed = false;
};

// Everything is consumed, so the channel never stalls, but only the first
// `output_limit` bytes of each stream are kept (and the marker's line).
int on_data(ssh_session, ssh_channel, void* data, std::uint32_t length, int is_stderr, void* user) {
  constexpr std::size_t kept = output_limit + marker_line.size();
  auto& collected = *static_cast<Collected*>(user);
  std::string& stream = is_stderr ? collected.stderr_bytes : collected.stdout_bytes;
  const std::size_t room = kept - std::min(stream.size(), kept);
  stream.append(static_cast<const char*>(data), std::min<std::size_t>(length, room));
  return static_cast<int>(length);
}

void on_exit_status(ssh_session, ssh_channel, int status, void* user) {
  static_cast<Collected*>(user)->exit_status = static_cast<std::uint32_t>(status);
}

void on_close(ssh_session, ssh_channel, void* user) {
  static_cast<Collected*>(user)->closed = true;
}

Result<Channel> open_channel(ssh_session session) {
  Channel channel(ssh_channel_new(session));
  if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK) {
    return std::unexpected(libssh_error(session));
  }
  return channel;
}

Result<void> write_all(ssh_session session, ssh_channel channel, std::string_view bytes,
                       std::size_t chunk) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), chunk);
    const int written = ssh_channel_write(channel, bytes.data(), static_cast<std::uint32_t>(n));
    if (written < 0) return std::unexpected(libssh_error(session));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Handles the connection's messages until the server closes the channel, the
// connection drops or it stays silent for the inactivity limit.
void drain_until_closed(ssh_session session, const Collected& collected) {
  const Event event(ssh_event_new());
  if (!event || ssh_event_add_session(event.get(), session) != SSH_OK) return;
  while (!collected.closed) {
    if (ssh_event_dopoll(event.get(), static_cast<int>(inactivity_limit_seconds * 1000)) !=
        SSH_OK) {
      break;
    }
  }
  ssh_event_remove_session(event.get(), session);
}

}  // namespace

void SshSession::Close::operator()(ssh_session_struct* session) const {
  ssh_disconnect(session);
  ssh_free(session);
}

SshSession::SshSession(std::string host_fingerprint,
                       std::unique_ptr<ssh_session_struct, Close> handle)
    : host_fingerprint_(std::move(host_fingerprint)), handle_(std::move(handle)) {}
SshSession::SshSession(SshSession&&) noexcept = default;
SshSession& SshSession::operator=(SshSession&&) noexcept = default;
SshSession::~SshSession() = default;

Result<SshSession> SshSession::connect(const std::string& host, std::uint16_t port,
                                       const std::string& user, const Auth& auth,
                                       const std::optional<std::string>& expected_fingerprint) {
  const auto failed = [&](Error cause) {
    return std::unexpected(std::move(cause).context(connect_failed(host, port)));
  };
  std::unique_ptr<ssh_session_struct, Close> handle(ssh_new());
  if (!handle) return failed(Error::message("cannot create an SSH session"));
  ssh_session session = handle.get();
  if (auto set = apply_settings(session, host, port, user); !set) return failed(set.error());
  if (ssh_connect(session) != SSH_OK) return failed(libssh_error(session));
  // Checked right after the key exchange: a changed key ends the connection
  // before the password or the key is offered.
  auto fingerprint = presented_fingerprint(session);
  if (!fingerprint) return failed(fingerprint.error());
  if (auto accepted = check_host_key(expected_fingerprint, *fingerprint); !accepted) {
    return failed(Error::of(accepted.error()));
  }
  if (auto logged_in = authenticate(session, user, auth); !logged_in) {
    return std::unexpected(logged_in.error());
  }
  return SshSession(std::move(*fingerprint), std::move(handle));
}

Result<CommandOutput> SshSession::run(std::string_view script) {
  ssh_session session = handle_.get();
  // Declared before the channel so that they outlive it.
  Collected collected;
  ssh_channel_callbacks_struct callbacks{};
  callbacks.userdata = &collected;
  callbacks.channel_data_function = on_data;
  callbacks.channel_exit_status_function = on_exit_status;
  callbacks.channel_close_function = on_close;
  ssh_callbacks_init(&callbacks);

  auto channel = open_channel(session);
  if (!channel)
    return std::unexpected(std::move(channel).error().context("не удалось открыть SSH-канал"));
  ssh_set_channel_callbacks(channel->get(), &callbacks);

  if (ssh_channel_request_exec(channel->get(), "sh -s") != SSH_OK) {
    return std::unexpected(libssh_error(session).context("exec sh -s"));
  }
  if (auto sent = write_all(session, channel->get(), framed_script(script), script_chunk); !sent) {
    return std::unexpected(std::move(sent).error().context("отправка скрипта"));
  }
  if (ssh_channel_send_eof(channel->get()) != SSH_OK) {
    return std::unexpected(libssh_error(session).context("закрытие stdin"));
  }
  drain_until_closed(session, collected);
  ssh_remove_channel_callbacks(channel->get(), &callbacks);
  SplitOutput out = split_at_marker(std::move(collected.stdout_bytes));
  SplitOutput err = split_at_marker(std::move(collected.stderr_bytes));
  return CommandOutput{json::lossy_utf8(out.after), json::lossy_utf8(err.after),
                       collected.exit_status, json::lossy_utf8(out.before)};
}

Result<void> SshSession::upload(const std::string& remote_path, std::string_view bytes) {
  ssh_session session = handle_.get();
  auto channel = open_channel(session);
  if (!channel) return std::unexpected(std::move(channel).error().context("SFTP: открытие канала"));
  if (ssh_channel_request_sftp(channel->get()) != SSH_OK) {
    return std::unexpected(libssh_error(session).context("SFTP: подсистема недоступна"));
  }
  // From here the SFTP session owns the channel and frees it with itself.
  const Sftp sftp(sftp_new_channel(session, channel->get()));
  if (!sftp) return std::unexpected(libssh_error(session).context("SFTP: рукопожатие"));
  channel->release();
  if (sftp_init(sftp.get()) != SSH_OK) {
    return std::unexpected(libssh_error(session).context("SFTP: рукопожатие"));
  }
  // libssh always sends a mode with the open; the staged program is for root alone.
  sftp_file file = sftp_open(sftp.get(), remote_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (file == nullptr) {
    return std::unexpected(libssh_error(session).context("SFTP: создание " + remote_path));
  }
  // Each write is acknowledged before the next is sent, so nothing is left to flush.
  while (!bytes.empty()) {
    const ssize_t written = sftp_write(file, bytes.data(), std::min(bytes.size(), upload_chunk));
    if (written <= 0) {
      sftp_close(file);
      return std::unexpected(libssh_error(session).context("SFTP: запись"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (sftp_close(file) != SSH_NO_ERROR) {
    return std::unexpected(libssh_error(session).context("SFTP: закрытие"));
  }
  return {};
}

}  // namespace talvor::installer::ssh

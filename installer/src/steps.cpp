/*
 * Builds the shell text of the installation steps and the systemd unit; nothing here runs a
 * command. Patterns with "{}" are filled with values, and sh_quote turns a value into a single
 * shell word. Apart from identity_script, the scripts report through KEY=value lines on standard
 * output. Those that begin with "set -e" stop at the first unguarded failure, so a closing report
 * line also means the steps before it passed. identity_script and systemd_script rely on the user,
 * directory and binary that provision_script and install_staged_script put in place.
 */
#include "talvor/installer/steps.hpp"

#include <initializer_list>
#include <stdexcept>

#include "talvor/json/utf8.hpp"

namespace talvor::installer::steps {
namespace {

// The pattern with each "{}" replaced, in order, by the next value. The values
// are inserted as they are; quoting is the caller's (sh_quote), where a value
// does not come from the constants above.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  // "chown -R {}:{} {}" with u, u, /d gives "chown -R u:u /d". The number of values must equal the
  // number of placeholders; either mismatch throws.
  std::string out;
  auto value = values.begin();
  while (true) {
    const std::size_t at = pattern.find("{}");
    if (at == std::string_view::npos) break;
    if (value == values.end()) throw std::logic_error("script pattern has more placeholders");
    out.append(pattern.substr(0, at));
    out.append(*value++);
    // Inserted text goes to out and is not searched again, so a "{}" inside a value, such as a
    // unit's text, stays literal.
    pattern.remove_prefix(at + 2);
  }
  if (value != values.end()) throw std::logic_error("script pattern has fewer placeholders");
  out.append(pattern);
  return out;
}

// Trimming drops a trailing newline, which would break the whole-line match of grep -x. Adding and
// revoking a key both come through here, so they compare the same bytes.
std::string quoted_key(std::string_view public_key_line) {
  return sh_quote(json::trim_unicode_space(public_key_line));
}

}  // namespace

// Inside single quotes the shell expands nothing, and only a single quote can end them. An empty
// text becomes '', still one argument.
std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

// The nonce goes in unquoted: "ab12" gives /tmp/zudiziv-upload-ab12.
std::string staging_path(std::string_view nonce) {
  return fill("/tmp/zudiziv-upload-{}", {nonce});
}

std::string preflight_script() {
  // There is no "set -e", so one failed probe does not hide the others. df -P keeps a filesystem
  // on one line, which makes row 2, field 4 the free megabytes of /var. The wider PATH lives only
  // inside its command substitution.
  return std::string(
             "echo \"ARCH=$(uname -m)\"\n"
             "if [ -r /etc/os-release ]; then . /etc/os-release; echo \"OS=$ID ${VERSION_ID:-}\"; "
             "else echo \"OS=unknown\"; fi\n"
             "command -v systemctl >/dev/null 2>&1 && echo \"SYSTEMD=yes\" || echo "
             "\"SYSTEMD=no\"\n"
             "command -v sha256sum >/dev/null 2>&1 && echo \"SHA256SUM=yes\" || echo "
             "\"SHA256SUM=no\"\n"
             "echo \"FREE_MB=$(df -Pm /var 2>/dev/null | awk 'NR==2{print $4}')\"\n") +
         fill(
             "if [ -x {} ]; then echo \"INSTALLED=yes\"; echo \"INSTALLED_VERSION=$({} --version "
             "2>/dev/null || echo unknown)\"; else echo \"INSTALLED=no\"; fi\n",
             {BINARY_PATH, BINARY_PATH}) +
         // Who is logged in, and which programs of the later steps are
         // missing (looked for also where root's programs live, so that a
         // login without them in its PATH is told it is not root, not that
         // useradd is missing).
         "echo \"LOGIN_UID=$(id -u)\"\n"
         "echo \"LOGIN_USER=$(id -un)\"\n"
         "echo \"MISSING_TOOLS=$(PATH=\"$PATH:/usr/local/sbin:/usr/sbin:/sbin\"; for tool in "
         "curl su useradd install chown; do command -v \"$tool\" >/dev/null 2>&1 || printf '%s ' "
         "\"$tool\"; done)\"\n";
}

std::string maintenance_key_script(std::string_view public_key_line) {
  const std::string key = quoted_key(public_key_line);
  // Repeating the script adds no second copy, since grep looks for the exact line first. Command
  // substitution strips a final newline, so an empty result from tail means the file is empty or
  // already ends properly.
  return "set -e\n"
         "mkdir -p /root/.ssh && chmod 700 /root/.ssh\n"
         "touch /root/.ssh/authorized_keys && chmod 600 /root/.ssh/authorized_keys\n" +
         // A file whose last line lacks its newline would otherwise glue the
         // key to that line and spoil both keys.
         fill(
             "grep -qxF {} /root/.ssh/authorized_keys || { [ -z \"$(tail -c 1 "
             "/root/.ssh/authorized_keys)\" ] || echo >> /root/.ssh/authorized_keys; echo {} >> "
             "/root/.ssh/authorized_keys; }\n",
             {key, key}) +
         "echo \"MAINTENANCE_KEY=installed\"\n";
}

std::string provision_script() {
  // useradd runs only when id does not find the user, so a second run passes. The user and the
  // subdirectories must exist before chown, which then covers them all.
  return "set -e\n" +
         fill(
             "id -u {} >/dev/null 2>&1 || useradd --system --home-dir {} --shell "
             "/usr/sbin/nologin {}\n",
             {SERVICE_USER, DATA_DIR, SERVICE_USER}) +
         fill("mkdir -p {}/identity {}/logs\n", {DATA_DIR, DATA_DIR}) +
         fill("chown -R {}:{} {}\n", {SERVICE_USER, SERVICE_USER, DATA_DIR}) +
         fill("chmod 700 {}\n", {DATA_DIR}) + "echo \"PROVISION=ok\"\n";
}

std::string install_staged_script(std::string_view staging_path, std::string_view sha256) {
  const std::string staged = sh_quote(staging_path);
  // The checksum is tested before install, so a truncated upload never replaces the binary.
  // sha256sum reads the bare path here, inside double quotes, while the other commands take the
  // quoted word. Both failure branches delete the staged file before exiting with 1.
  return "set -e\n" +
         fill("if ! echo \"{}  {}\" | sha256sum -c - >/dev/null 2>&1; then\n",
              {sha256, staging_path}) +
         fill("  rm -f {}\n", {staged}) +
         "  echo \"staged file does not match its checksum: the transfer was cut short\" >&2\n"
         "  exit 1\n"
         "fi\n" +
         fill("install -m 0755 -o root -g root {} {} || { rm -f {}; exit 1; }\n",
              {staged, BINARY_PATH, staged}) +
         fill("rm -f {}\n", {staged}) + fill("if [ ! -x {} ]; then\n", {BINARY_PATH}) +
         fill("  echo \"{} is missing after install\" >&2\n", {BINARY_PATH}) +
         "  exit 1\n"
         "fi\n" +
         fill("echo \"DELIVERED=$({} --version 2>/dev/null || echo unknown)\"\n", {BINARY_PATH});
}

std::string identity_script(bool rotate) {
  const std::string_view flag = rotate ? "--rotate-token" : "--init";
  // su names /bin/sh because provision_script creates the account with nologin as its shell.
  // Running as the service user makes new files belong to the daemon's account.
  return "set -e\n" + fill("su -s /bin/sh {} -c \"ZUDIZIV_DATA_DIR={} {} {}\"\n",
                           {SERVICE_USER, DATA_DIR, BINARY_PATH, flag});
}

std::string unit_file(std::string_view bind_address) {
  // ProtectSystem=strict makes the file system read-only for the daemon, so ReadWritePaths must
  // name the same directory as ZUDIZIV_DATA_DIR. The text must end with a newline, because
  // systemd_script puts the heredoc's end marker right after it.
  return fill(
      "[Unit]\n"
      "Description=OSTEL Talvor trading daemon\n"
      "Documentation={}\n"
      "After=network-online.target\n"
      "Wants=network-online.target\n"
      "\n"
      "[Service]\n"
      "Type=simple\n"
      "User={}\n"
      "Group={}\n"
      "Environment=ZUDIZIV_DATA_DIR={}\n"
      "Environment=ZUDIZIV_BIND={}\n"
      "ExecStart={}\n"
      "Restart=always\n"
      "RestartSec=3\n"
      "# Входящие соединения, базы и потоки к бирже — всё это открытые файлы;\n"
      "# мягкий предел systemd по умолчанию (1024) исчерпывается простым\n"
      "# наплывом пустых соединений.\n"
      "LimitNOFILE=65536\n"
      "# Hardening: the daemon needs its own state dir and outbound network,\n"
      "# nothing else.\n"
      "NoNewPrivileges=true\n"
      "PrivateTmp=true\n"
      "ProtectSystem=strict\n"
      "ProtectHome=true\n"
      "ReadWritePaths={}\n"
      "\n"
      "[Install]\n"
      "WantedBy=multi-user.target\n",
      {DOCUMENTATION_URL, SERVICE_USER, SERVICE_USER, DATA_DIR, bind_address, BINARY_PATH,
       DATA_DIR});
}

std::string systemd_script(std::string_view unit) {
  // The quoted marker keeps the shell from expanding anything in the unit text.
  return "set -e\n" + fill("cat > {} <<'ZUDIZIV_UNIT_EOF'\n", {UNIT_PATH}) +
         fill("{}ZUDIZIV_UNIT_EOF\n", {unit}) +
         "timedatectl set-ntp true >/dev/null 2>&1 || true\n"
         "systemctl daemon-reload\n" +
         fill("systemctl enable {} >/dev/null 2>&1 || true\n", {SERVICE_NAME}) +
         fill("systemctl restart {}\n", {SERVICE_NAME}) +
         fill("echo \"SYSTEMD_ACTIVE=$(systemctl is-active {} 2>/dev/null || echo unknown)\"\n",
              {SERVICE_NAME});
}

std::string firewall_script(std::uint16_t port) {
  const std::string p = std::to_string(port);
  // ufw is tried first, firewalld only when that branch is not taken. A permanent firewalld rule
  // takes effect on reload, so "opened" needs both commands to succeed. A refusal is reported in
  // the FIREWALL line and does not stop the script.
  return "if command -v ufw >/dev/null 2>&1 && ufw status 2>/dev/null | head -1 | grep -qi "
         "active; then\n" +
         fill(
             "  ufw allow {}/tcp >/dev/null 2>&1 && echo \"FIREWALL=ufw-opened\" || echo "
             "\"FIREWALL=ufw-failed\"\n",
             {p}) +
         "elif command -v firewall-cmd >/dev/null 2>&1 && firewall-cmd --state >/dev/null 2>&1; "
         "then\n" +
         fill(
             "  firewall-cmd --permanent --add-port={}/tcp >/dev/null 2>&1 && firewall-cmd "
             "--reload >/dev/null 2>&1 && echo \"FIREWALL=firewalld-opened\" || echo "
             "\"FIREWALL=firewalld-failed\"\n",
             {p}) +
         "else\n"
         "  echo \"FIREWALL=none\"\n"
         "fi\n";
}

std::string healthcheck_script(std::uint16_t port) {
  // Thirty tries with a 2 second pause take about 60 seconds when connections are refused at once,
  // and about 120 when each curl runs into its limit. After a failure the script still runs on to
  // print the journal, so the HEALTH line, not the exit status, carries the verdict.
  return "i=0\n"
         "while [ $i -lt 30 ]; do\n" +
         fill("  body=$(curl -sk --max-time 2 https://127.0.0.1:{}/healthz 2>/dev/null || true)\n",
              {std::to_string(port)}) +
         "  if [ \"$body\" = \"ok\" ]; then echo \"HEALTH=ok\"; exit 0; fi\n"
         "  i=$((i+1))\n"
         "  sleep 2\n"
         "done\n"
         "echo \"HEALTH=failed\"\n"
         "echo \"JOURNAL<<\"\n" +
         fill("journalctl -u {} -n 20 --no-pager 2>/dev/null | tail -20\n", {SERVICE_NAME});
}

std::string uninstall_script(bool purge, const std::optional<std::string>& public_key_line) {
  // Neither variant ends in a newline; the one added when the parts are joined also ends the shell
  // comment, which would otherwise swallow the key part.
  const std::string purge_part = purge ? fill("rm -rf {}\necho \"PURGED=yes\"", {DATA_DIR})
                                       : fill("echo \"PURGED=no\" # state kept in {}", {DATA_DIR});
  std::string key_part = "echo \"KEY_REVOKED=no\"";
  if (public_key_line) {
    // Only lines equal to the whole key line are dropped. chmod comes after mv because the copy
    // was created with the login's default mode.
    key_part = fill(
        // grep answers 1 when no line is left, which is fine; 2 when it could
        // not read or write, and then the partial copy must not replace the file.
        "if [ -f /root/.ssh/authorized_keys ]; then\n"
        "  if grep -vxF {} /root/.ssh/authorized_keys > /root/.ssh/authorized_keys.tmp || [ $? -eq "
        "1 ]; then\n"
        "    mv /root/.ssh/authorized_keys.tmp /root/.ssh/authorized_keys\n"
        "  else\n"
        "    rm -f /root/.ssh/authorized_keys.tmp\n"
        "  fi\n"
        "  chmod 600 /root/.ssh/authorized_keys\n"
        "fi\n"
        "echo \"KEY_REVOKED=yes\"",
        {quoted_key(*public_key_line)});
  }
  // Without "set -e", an already missing service or file does not stop the rest of the removal.
  // The service is disabled while its unit file still exists, and the reload follows the file's
  // deletion.
  return fill("systemctl disable --now {} >/dev/null 2>&1 || true\n", {SERVICE_NAME}) +
         fill("rm -f {}\n", {UNIT_PATH}) + "systemctl daemon-reload >/dev/null 2>&1 || true\n" +
         fill("rm -f {}\n", {BINARY_PATH}) + purge_part + "\n" + key_part + "\n" +
         "echo \"UNINSTALLED=ok\"\n";
}

}  // namespace talvor::installer::steps

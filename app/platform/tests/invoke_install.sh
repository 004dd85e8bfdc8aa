#!/bin/sh
# A user's whole round with a server of their own, through the headless
# runner against the installer's test host (a real OpenSSH server in
# namespaces on 127.0.0.2): install with the root password, watch the
# progress events, reach the new server over its pinned connection, update
# it, refuse a downgrade, remove it, then install again and forget it on a
# device that joined without the maintenance key. Run it as root inside
# testing/keyring/with-keyring (the secrets go to that private keyring).
#   invoke_install.sh TESTHOST INVOKE_BINARY
set -eu
testhost=$1
invoke=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/talvor-invoke-install-XXXXXX")
mkfifo "$work/to-host"
"$testhost" --same-daemon-port <"$work/to-host" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
exec 3>"$work/to-host"
# Closing the host's standard input ends it and everything it made.
trap 'exec 3>&-; wait "$host_pid" || true; rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

tries=0
until grep -q '^ready ' "$work/host.out"; do
  tries=$((tries + 1))
  [ "$tries" -le 600 ] || { cat "$work/host.err" >&2; fail "the test host did not start"; }
  sleep 0.1
done
ready=$(grep '^ready ' "$work/host.out")
field() { printf '%s\n' "$ready" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
address=$(field address)
ssh_port=$(field ssh_port)
daemon_port=$(field daemon_port)
password=$(field password)
fingerprint=$(field fingerprint)

export XDG_DATA_HOME="$work/home"
settings="$XDG_DATA_HOME/com.ostel.talvor/settings.json"
install_args="{\"params\":{\"host\":\"$address\",\"ssh_port\":$ssh_port,\"password\":\"$password\",\"daemon_port\":$daemon_port}}"

# call NAME ARGS EXPECTED_STATUS: the answer in $out, the events in $work/events.
call() {
  status=0
  out=$("$invoke" "$1" "$2" 2>"$work/stderr") || status=$?
  grep '^event ' "$work/stderr" >"$work/events" || true
  [ "$status" = "$3" ] || { cat "$work/stderr" >&2; fail "$1 ended $status: $out"; }
}
expect() {
  [ "$out" = "$1" ] || fail "expected $1, got $out"
}
secret() {
  secret-tool lookup service com.ostel.talvor account "$1" || true
}
# A root shell on the target, logged in with the maintenance key.
on_host() {
  secret vps_maintenance_ssh_key >"$work/key"
  chmod 600 "$work/key"
  ssh -q -i "$work/key" -p "$ssh_port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    -o BatchMode=yes "root@$address" "$1"
}
program_sha() {
  sha256sum "$(dirname "$invoke")/resources/zudiziv-x86_64" | cut -d' ' -f1
}

# 1. The installation, step by step.
call vps_install "$install_args" 0
expect '"Демон установлен, версия 1.6.1"'
for step in connecting preflight maintenance_key provision deliver_binary identity systemd \
  firewall healthcheck done; do
  echo "event install://progress {\"step\":\"$step\"}"
done >"$work/expected-events"
cmp -s "$work/events" "$work/expected-events" || { cat "$work/events" >&2; fail "progress events"; }
for line in "\"host\": \"$address\"" "\"ssh_port\": $ssh_port" "\"daemon_port\": $daemon_port" \
  "\"host_fingerprint\": \"$fingerprint\"" '"daemon_version": "1.6.1"'; do
  grep -qF "$line" "$settings" || { cat "$settings" >&2; fail "settings lack $line"; }
done
grep -Eq '"spki_sha256": "[0-9a-f]{64}"' "$settings" || fail "no pin in the settings"
[ "$(secret daemon_pairing_token | wc -c)" = 64 ] || fail "no access token in the keychain"
secret vps_maintenance_ssh_key | grep -q 'BEGIN OPENSSH PRIVATE KEY' || fail "no maintenance key"

# 2. The new server answers over the pinned connection with the stored token.
call daemon_coins '{}' 0
case "$out" in '{"coins":['*) ;; *) fail "coins: $out" ;; esac

# 3. An update replaces an older program with this build's.
on_host 'rm /usr/local/bin/zudiziv && printf "#!/bin/sh\necho 1.0.0\n" >/usr/local/bin/zudiziv && chmod 755 /usr/local/bin/zudiziv'
call daemon_update '{}' 0
expect '"Демон обновлён до версии 1.6.1"'
[ "$(on_host 'sha256sum /usr/local/bin/zudiziv' | cut -d' ' -f1)" = "$(program_sha)" ] ||
  fail "the update did not replace the program"
call daemon_coins '{}' 0

# 4. The installing device may not merely forget; it removes the server.
call pairing_forget_here '{}' 1
case "$out" in '{"code":"maintenance_key_here"'*) ;; *) fail "forget here: $out" ;; esac
# The user's own key, which the removal must leave in place.
ssh-keygen -q -t ed25519 -N '' -C user@laptop -f "$work/own"
on_host "cat >>/root/.ssh/authorized_keys" <"$work/own.pub"
call forget_vps '{"removeDaemon":true}' 0
expect null
grep -q '"vps": null' "$settings" || fail "the record stayed"
[ -z "$(secret daemon_pairing_token)$(secret vps_maintenance_ssh_key)" ] || fail "secrets stayed"
as_root() {
  ssh -q -i "$1" -p "$ssh_port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    -o BatchMode=yes "root@$address" "$2"
}
as_root "$work/key" true 2>/dev/null && fail "the maintenance key still opens the host"
left=$(as_root "$work/own" 'for p in /etc/systemd/system/zudiziv.service /usr/local/bin/zudiziv \
  /var/lib/ostel-talvor /etc/systemd/system/multi-user.target.wants/zudiziv.service; do
  [ -e $p ] && echo $p; done; systemctl is-active zudiziv; grep -c ostel-talvor-wizard /root/.ssh/authorized_keys' || true)
[ "$left" = "$(printf 'inactive\n0')" ] || fail "the removal left: $left"

# 5. Installed again: a newer program on the server is not replaced.
call vps_install "$install_args" 0
expect '"Демон установлен, версия 1.6.1"'
for path in /etc/systemd/system/zudiziv.service /usr/local/bin/zudiziv /var/lib/ostel-talvor; do
  on_host "test -e $path" || fail "$path missing after the second installation"
done
on_host 'mv /usr/local/bin/zudiziv /usr/local/bin/zudiziv.real && printf "#!/bin/sh\necho 9.9.9\n" >/usr/local/bin/zudiziv && chmod 755 /usr/local/bin/zudiziv'
call daemon_update '{}' 1
case "$out" in '{"code":"daemon_downgrade","params":{"embedded":"1.6.1","installed":"9.9.9"}'*) ;;
  *) fail "downgrade: $out" ;; esac
[ "$(on_host '/usr/local/bin/zudiziv --version')" = 9.9.9 ] || fail "the newer program was touched"
on_host 'mv /usr/local/bin/zudiziv.real /usr/local/bin/zudiziv'

# 6. A device without the maintenance key (one that joined by code) forgets
# the server; the server keeps running for the others.
token=$(secret daemon_pairing_token)
secret-tool clear service com.ostel.talvor account vps_maintenance_ssh_key
call pairing_forget_here '{}' 0
expect null
grep -q '"vps": null' "$settings" || fail "the record stayed"
[ -z "$(secret daemon_pairing_token)" ] || fail "the token stayed"
[ "$(as_root "$work/own" 'systemctl is-active zudiziv')" = active ] || fail "the server stopped"
health=$(curl -sk --max-time 5 -H "Authorization: Bearer $token" "https://$address:$daemon_port/v1/coins")
case "$health" in '{"coins":['*) ;; *) fail "the server no longer answers: $health" ;; esac
echo ok

#!/bin/sh
# Pairs a throw-away data folder with a stand-in server in its demo state the
# way a user pairs a real one (the server record in settings.json, the access
# token in the desktop's keychain), then lists its coins through the headless
# runner. Run it inside testing/keyring/with-keyring: the token goes into the
# keyring of that private session.
#   invoke_paired_coins.sh STANDIN_BINARY INVOKE_BINARY
set -eu
standin=$1
invoke=$2
data=$(mktemp -d "${TMPDIR:-/tmp}/talvor-invoke-paired-XXXXXX")
"$standin" --token tok-invoke-demo --demo >"$data/standin.out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$data"' EXIT

tries=0
until grep -q '^listening ' "$data/standin.out"; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || { cat "$data/standin.out" >&2; exit 1; }
  sleep 0.1
done
line=$(grep '^listening ' "$data/standin.out")
port=${line#*port=}
port=${port%% *}
pin=${line#*pin=}

export XDG_DATA_HOME="$data/home"
mkdir -p -m 0700 "$XDG_DATA_HOME/com.ostel.talvor"
printf '{"vps":{"host":"127.0.0.1","ssh_port":22,"daemon_port":%s,"host_fingerprint":"","spki_sha256":"%s","daemon_version":""}}' \
  "$port" "$pin" >"$XDG_DATA_HOME/com.ostel.talvor/settings.json"
printf tok-invoke-demo | secret-tool store --label='OSTEL Talvor server token' \
  service com.ostel.talvor account daemon_pairing_token

out=$("$invoke" daemon_coins '{}' 2>/dev/null)
case "$out" in
  '{"coins":[{'*'"symbol":"BTCUSDT"'*'"last_entry_ms":'*) ;;
  *) echo "unexpected answer: $out" >&2; exit 1 ;;
esac

#!/usr/bin/env bash
# The operator's password as scripts/room-password makes it is read whole by nats-server from
# the rooms' configuration, every time: 300 fresh ones, each checked by nats-server -t with the
# configuration the room server starts with. (A value beginning with digits may be taken for a
# number: the two below are refused, as such passwords once kept the server from starting.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SELVARN_ROOM_HOST=127.0.0.1 SELVARN_ROOM_PORT=4222 SELVARN_ROOM_WS_PORT=4223
export SELVARN_ROOM_STORE=$work/jetstream
config=$root/packaging/rooms/nats-server.conf

reads() {
    SELVARN_ROOM_OPERATOR_PASSWORD=$1 nats-server -t -c "$config" >"$work/out" 2>&1
}

for refused in 5KI204xFeMNYLPskzzuOIxhWPwQYfg 7e3xQ; do
    if reads "$refused"; then
        echo "FAIL: nats-server read $refused whole: the check below proves nothing" >&2
        exit 1
    fi
done
for _ in $(seq 300); do
    password=$("$root/scripts/room-password")
    if ! [[ $password =~ ^[A-Za-z][A-Za-z0-9]{20,}$ ]]; then
        echo "FAIL: a password of other characters or too short: $password" >&2
        exit 1
    fi
    if ! reads "$password"; then
        echo "FAIL: nats-server did not read the password $password:" >&2
        cat "$work/out" >&2
        exit 1
    fi
done
echo "300 passwords read whole"

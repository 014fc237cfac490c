#!/usr/bin/env bash
# Builds and starts the program.
#   scripts/run.sh             with the module simulator: starts module-sim (serial and CAN,
#                              100 Hz stream), points the program at it (CAN layer on the
#                              virtual bus, the simulator's terminal offered as a serial port),
#                              and stops the simulator when the window closes.
#   scripts/run.sh --hardware  the program alone, with its real defaults (the USB-CAN adapter
#                              through the kernel's SocketCAN driver, can0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

case "${1:-}" in
"") mode=simulator ;;
--hardware) mode=hardware ;;
*)
    echo "usage: $0 [--hardware]" >&2
    exit 2
    ;;
esac

"$root/scripts/build.sh"
bin="$build/bin"
ini="$bin/config/config.ini"

# ini_key FILE GROUP KEY [VALUE]: sets GROUP/KEY to VALUE, or removes it when no value is
# given, keeping every other line of the file.
ini_key() {
    local file=$1 group=$2 key=$3 remove=1 value=
    if [ $# -ge 4 ]; then
        remove=0
        value=$4
    fi
    mkdir -p "$(dirname "$file")"
    touch "$file"
    awk -v group="[$group]" -v key="$key" -v value="$value" -v remove="$remove" '
        function put() { if (!remove && !done) print key "=" value; done = 1 }
        /^\[.*\]$/ { if (inside) put(); inside = ($0 == group) }
        inside && index($0, key "=") == 1 { put(); next }
        { print }
        END {
            if (inside) put()
            else if (!done && !remove) { print ""; print group; print key "=" value }
        }' "$file" >"$file.new"
    mv "$file.new" "$file"
}

if [ "$mode" = hardware ]; then
    if [ -f "$ini" ]; then
        ini_key "$ini" can plugin socketcan
        ini_key "$ini" port extraPorts
    fi
    exec "$bin/DAZIrarav"
fi

sim_out=$(mktemp)
"$bin/module-sim" --serial --can --rate 100 >"$sim_out" 2>&1 &
sim_pid=$!
stop_simulator() {
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$sim_out"
}
trap stop_simulator EXIT

# The simulator announces its terminal first, then the CAN bus once it has joined it.
for _ in $(seq 100); do
    if grep -q '^can: ' "$sim_out"; then
        break
    fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        cat "$sim_out" >&2
        echo "module-sim ended before it was ready" >&2
        exit 1
    fi
    sleep 0.1
done
pty=$(sed -n 's/^serial: //p' "$sim_out" | head -n 1)
if [ -z "$pty" ] || ! grep -q '^can: ' "$sim_out"; then
    cat "$sim_out" >&2
    echo "module-sim did not announce its serial terminal and CAN bus" >&2
    exit 1
fi
echo "module-sim: serial $pty, $(sed -n 's/^can: //p' "$sim_out" | head -n 1)"

ini_key "$ini" can plugin virtualcan
ini_key "$ini" port extraPorts "$pty"
"$bin/DAZIrarav"

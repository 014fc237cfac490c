#!/usr/bin/env bash
# Makes the guide's pictures: the program on a virtual screen (Xvfb) against module-sim, once in
# Chinese and once in English, one picture per page:
#   docs/images/zh_CN/<page>.png and docs/images/en/<page>.png
#   scripts/screenshots.sh            every page
#   scripts/screenshots.sh ahrs ...   only the pages named (see the list below)
# The program runs from a copy in a temporary directory, so the build's own configuration is
# left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out="$root/docs/images"

# name, the page's class, whether the picture shows the module connected (1) or not (0)
pages=(
    "ahrs AHRSDataWidget 1"
    "instruments InstrumentWidget 1"
    "imu33 Imu33DataWidget 0"
    "pedestrian PeopleNavMainWidget 0"
    "paramconfig ImuParameterConfigWidget 1"
    "paramtable AllParameterWidget 0"
    "firmware FirmwareUpgradeWidget 0"
    "assistant SerialPortAssistantWidget 0"
    "station StationWidget 0"
    "calibration CalibrationWidget 1"
)
# name, the menu button's place in the bar (x of the designed window) and the entry's place in
# its menu of the windows opened from the menus
windows=(
    "decode 175 1"
    "replay 175 2"
    "noise 175 3"
    "about 290 1"
    "update 290 2"
)
wanted=("$@")
want() {
    [ ${#wanted[@]} -eq 0 ] && return 0
    local name
    for name in "${wanted[@]}"; do
        [ "$name" = "$1" ] && return 0
    done
    return 1
}

"$root/scripts/build.sh"
for tool in xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (scripts/deps.sh installs it)" >&2
        exit 1
    }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A screen of its own: the first free display number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

"$build/bin/module-sim" --serial --rate 100 >"$work/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^serial: ' "$work/sim.out" && break
    sleep 0.1
done
pty=$(sed -n 's/^serial: //p' "$work/sim.out" | head -n 1)
[ -n "$pty" ] || {
    cat "$work/sim.out" >&2
    echo "module-sim did not announce its serial terminal" >&2
    exit 1
}

# start_program LANGUAGE PAGE-CLASS: starts the copy showing that page; sets $program.
start_program() {
    local language=$1 page=$2 dir="$work/$1"
    mkdir -p "$dir/config"
    cp "$build/bin/DAZIrarav" "$dir/"
    printf '[ui]\nlanguage=%s\n\n[port]\nextraPorts=%s\n' "$language" "$pty" >"$dir/config/config.ini"
    printf '{"display": ["%s"]}\n' "$page" >"$dir/config/display.json"
    (cd "$dir" && exec ./DAZIrarav) >/dev/null 2>&1 &
    program=$!
    window=$(xdotool search --sync --onlyvisible --name '^DAZIrarav$' | head -n 1)
    sleep 2
}

stop_program() {
    kill -TERM "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
}

# click X Y: a click at a place of the designed 1189 x 762 window, scaled to its real size.
click() {
    local geometry width height
    geometry=$(xdotool getwindowgeometry --shell "$window")
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    xdotool mousemove --window "$window" $(($1 * width / 1189)) $(($2 * height / 762)) click 1
    sleep 0.5
}

# Connects through the serial panel in the bar: the simulator's terminal is the last port, the
# baud rate stays as stored, and the connect button follows it (its place depends on the
# language's texts).
connect_module() {
    click 640 18
    xdotool key End Return
    sleep 0.3
    xdotool key Tab Tab space
    sleep 3
}

# shoot FILE: the window (or the screen, cut to what is on it) in 256 colours, which keeps the
# pictures small in the repository.
shoot() {
    mkdir -p "$(dirname "$1")"
    if [ "$window" = root ]; then
        import -window root -trim +repage "PNG8:$1"
    else
        import -window "$window" "PNG8:$1"
    fi
    echo "$1"
}

for language in zh_CN en; do
    for entry in "${pages[@]}"; do
        read -r name class connected <<<"$entry"
        want "$name" || continue
        start_program "$language" "$class"
        [ "$connected" = 1 ] && connect_module
        shoot "$out/$language/$name.png"
        stop_program
    done
    for entry in "${windows[@]}"; do
        read -r name menu position <<<"$entry"
        want "$name" || continue
        start_program "$language" AHRSDataWidget
        click "$menu" 18
        for _ in $(seq "$position"); do
            xdotool key Down
        done
        xdotool key Return
        sleep 2
        # The window opens over the main window: the picture shows both.
        window=root
        shoot "$out/$language/$name.png"
        stop_program
    done
done

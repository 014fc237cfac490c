#!/usr/bin/env bash
# Makes the guide's pictures: the program on a virtual screen (Xvfb) against module-sim, once in
# Chinese and once in English, one picture per page:
#   docs/images/zh_CN/<page>.png and docs/images/en/<page>.png
#   scripts/screenshots.sh            every page
#   scripts/screenshots.sh ahrs ...   only the pages named (see the list below)
# and the pages in use, as a user meets them at work (the scenes below): four station units
# tested against their own simulators, one transcript, a recording replayed at 4x and the
# parameter table compared with a file that differs in a few entries.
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
# The scenes (the pages in use, below): station-run, station-transcript, replay-4x and
# paramtable-compare.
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
for tool in xdotool import sqlite3; do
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

# start_program LANGUAGE PAGE-CLASS [SETTINGS]: starts the copy showing that page, with more
# lines for its config.ini when given; sets $program.
start_program() {
    local language=$1 page=$2 dir="$work/$1"
    mkdir -p "$dir/config"
    # The station runs each unit through the command-line program beside the window's.
    cp "$build/bin/DAZIrarav" "$build/bin/dazirarav-cli" "$dir/"
    printf '[ui]\nlanguage=%s\n\n[port]\nextraPorts=%s\n\n%s\n' "$language" "$pty" "${3:-}" \
        >"$dir/config/config.ini"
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

# ---- Scenes: the pages in use ----

# start_sim NAME ARGUMENTS...: a serial module-sim of its own; sets $sim_pid and $sim_pty.
start_sim() {
    local name=$1
    shift
    "$build/bin/module-sim" --serial "$@" >"$work/$name.out" 2>&1 &
    sim_pid=$!
    pids+=("$sim_pid")
    sim_pty=
    for _ in $(seq 100); do
        sim_pty=$(sed -n 's/^serial: //p' "$work/$name.out" | head -n 1)
        [ -n "$sim_pty" ] && return 0
        sleep 0.1
    done
    cat "$work/$name.out" >&2
    echo "module-sim $name did not announce its serial terminal" >&2
    exit 1
}

# stop_sims PID...: ends those simulators (and forgets them).
stop_sims() {
    local pid kept=() gone
    for pid in "$@"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        gone=0
        for stopped in "$@"; do
            [ "$pid" = "$stopped" ] && gone=1
        done
        [ "$gone" = 1 ] || kept+=("$pid")
    done
    pids=("${kept[@]}")
}

# Four units on the station page, each its own module at rest on the bench; the third one's gyro
# is off by 0.8 deg/s in X, beyond the recipe's +-0.5. The recipe, the tiles and the operator are the page's kept setup, as
# the operator left them; a click on 开始 tests them all. The page ends with three PASS tiles and
# one FAIL that names the value and its limit (station-run); the failed unit's row in the
# shift's list opens its transcript (station-transcript).
scene_station() {
    local language=$1 i bias links= sims=() dir="$work/$1/config"
    cat >"$work/recipe.json" <<'JSON'
{
  "station": "line 1 bench 2",
  "selfTest": {
    "seconds": 3,
    "accNorm": {"min": 0.98, "max": 1.02},
    "gyroBias": {"min": -0.5, "max": 0.5},
    "gyroNoise": {"max": 0.1},
    "accNoise": {"max": 0.005},
    "frameLoss": {"max": 0},
    "temperature": {"min": 5, "max": 60},
    "version": 1030,
    "boardCode": "SIMU"
  }
}
JSON
    for i in 1 2 3 4; do
        bias=0.02,-0.01,0.03
        [ "$i" = 3 ] && bias=0.81,0.02,-0.01
        start_sim "station$i" --static --gyro-bias "$bias" --gyro-noise 0.01,0.012,0.009 \
            --acc-noise 0.001,0.001,0.001 --serial-number "0123456789abcdef0123450$i"
        sims+=("$sim_pid")
        links+="serial:$sim_pty, "
    done
    # A fresh shift: no records of an earlier run of this script.
    rm -f "$dir/station.db" "$dir/station.db.lock"
    start_program "$language" StationWidget \
        "$(printf '[station]\nrecipe=%s\nlinks=%s\noperator=%s' "$work/recipe.json" "${links%, }" "Li Wei")"
    click 904 150
    sleep 14
    if want station-run; then
        shoot "$out/$language/station-run.png"
    fi
    if want station-transcript; then
        # The list shows the newest end first; the failed unit's row is found in the records.
        local row
        row=$(sqlite3 "$dir/station.db" "SELECT status FROM runs ORDER BY ended_utc DESC" |
            grep -n -m 1 '^FAIL$' | cut -d: -f1)
        click 882 $((281 + (${row:-1} - 1) * 30))
        sleep 1.5
        # The transcript opens over the page: the picture shows both.
        local main=$window
        window=root
        shoot "$out/$language/station-transcript.png"
        window=$main
    fi
    stop_program
    stop_sims "${sims[@]}"
}

# A recording of the rotating module (made once), replayed at 4x through the AHRS page: the
# replay window sits below the main window, its speed set to 4x before the file is chosen in
# its file dialog, and the picture is taken halfway through.
scene_replay_4x() {
    local language=$1 recording main replay
    if [ ! -d "$work/recordings" ]; then
        mkdir -p "$work/recordings"
        "$build/bin/dazirarav-cli" stream --seconds 20 --record "$work/recordings" --serial "$pty" \
            >/dev/null 2>"$work/stream.err"
    fi
    recording=$(ls "$work"/recordings/*.dat | head -n 1)
    start_program "$language" AHRSDataWidget \
        "$(printf '[file_history_path]\nahrs_data_save_path=%s' "$work/recordings")"
    click 175 18
    xdotool key Down Down Return
    sleep 1.5
    main=$window
    # The replay window: the one shown beside the main window.
    replay=$(xdotool search --onlyvisible --name . | grep -vx "$main" | head -n 1)
    xdotool windowmove "$main" 0 0 windowmove "$replay" 0 800 windowsize "$replay" 1200 200
    sleep 0.5
    # The speed list (right) and 打开记录 (left) of the replay window's controls row.
    xdotool mousemove --window "$replay" 1160 100 click 1
    sleep 0.5
    xdotool key Down Down Return
    sleep 0.5
    xdotool mousemove --window "$replay" 61 100 click 1
    sleep 1.5
    xdotool type --delay 20 "$recording"
    xdotool key Return
    sleep 2.5
    window=root
    shoot "$out/$language/replay-4x.png"
    window=$main
    stop_program
}

# The parameter table of the connected module compared with a copy of its own export in which
# four measured entries differ: the differing rows stand out, with the file's values beside the
# module's and the count next to the status.
scene_paramtable_compare() {
    local language=$1 golden="$work/golden.csv"
    if [ ! -f "$golden" ]; then
        "$build/bin/dazirarav-cli" params export "$work/table.csv" --serial "$pty" >/dev/null
        sed -e 's/^8,.*/8,0.02/' -e 's/^9,.*/9,-0.015/' -e 's/^16,.*/16,0.5/' -e 's/^17,.*/17,-0.3/' \
            "$work/table.csv" >"$golden"
    fi
    start_program "$language" AllParameterWidget \
        "$(printf '[file_history_path]\nparam_table_config_path=%s' "$work")"
    connect_module
    # 对比文件, then the file in the chooser.
    click 1090 341
    sleep 1.5
    xdotool type --delay 20 "$golden"
    xdotool key Return
    sleep 3
    shoot "$out/$language/paramtable-compare.png"
    stop_program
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
    if want station-run || want station-transcript; then
        scene_station "$language"
    fi
    if want replay-4x; then
        scene_replay_4x "$language"
    fi
    if want paramtable-compare; then
        scene_paramtable_compare "$language"
    fi
done

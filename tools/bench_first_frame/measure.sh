#!/bin/bash
# Times the start of a program to its first shown window under Xvfb with a window manager
# (openbox): Orvanta against the local stand-ins' empty profile, and the bare label window, the
# two alternating, in 6 rounds of 5 runs each. Prints each round's medians and their ratio, the
# medians of the 6 rounds, and how many shared libraries each program had mapped when its window
# came. Each run is its own process group, which is ended whole, and the next run starts only
# once that group has exited and its window is gone. Runs inside a private network namespace
# (loopback only).
# usage: tools/bench_first_frame/measure.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
if [ "${BENCH_INSIDE:-}" != 1 ]; then
    export BENCH_INSIDE=1
    exec unshare --net -- bash -c 'ip link set lo up; exec "$@"' bench "$0" "$build"
fi
command -v openbox >/dev/null || { echo "measure: openbox is not installed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
Xvfb :77 -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
export DISPLAY=:77
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
sleep 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Whether a viewable window titled TITLE exists (Qt also makes unmapped helper windows with the
# same name).
window_shown() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep "\"$1\"" | awk '{print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
    done
    return 1
}

# Whether a process of the process group GROUP is still running (one that has exited but is
# not yet reaped counts as gone).
group_running() {
    ps -e -o pgid=,stat= | awk -v group="$1" '$1 == group && $2 !~ /^Z/ {found = 1}
        END {exit !found}'
}

# The distinct shared libraries mapped by the process PID.
mapped_libraries() { awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" 2>/dev/null | sort -u | wc -l; }

# Runs COMMAND as its own process group and sets window_ms to the milliseconds from its start
# until a viewable window titled TITLE exists (bench_first_window starts it and watches the X
# tree from its own process), and libraries to the number of shared libraries that its process
# named PROCESS had mapped then. Ends the whole group and returns once the group has exited and
# the window is gone.
first_window() {
    local title="$1" process="$2"
    shift 2
    local timing shown=1
    timing=$("$build/bin/bench_first_window" "$title" 30000 "$@" 2>/dev/null) || shown=0
    local elapsed="${timing% *}" group="${timing#* }"
    local pid
    # The kernel keeps the first 15 characters of a process name.
    pid=$(pgrep -g "$group" -x "${process:0:15}" | head -1 || true)
    libraries=0
    [ -n "$pid" ] && libraries=$(mapped_libraries "$pid")
    kill -TERM -- "-$group" 2>/dev/null || true
    for _ in $(seq 1 1000); do
        group_running "$group" || break
        sleep 0.01
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    wait "$group" 2>/dev/null || true
    while group_running "$group" || window_shown "$title"; do sleep 0.01; done
    [ $shown = 1 ] || { echo "measure: no window titled $title" >&2; exit 1; }
    window_ms=$elapsed
}

median() {
    sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

rounds=6
runs=5
orvanta_medians=()
label_medians=()
ratios=()
for round in $(seq 1 $rounds); do
    orvanta=()
    label=()
    for _ in $(seq 1 $runs); do
        rm -rf "$XDG_CONFIG_HOME/Orvanta" "$XDG_DATA_HOME/Orvanta"
        first_window Orvanta Orvanta dbus-run-session -- "$build/bin/Orvanta"
        orvanta+=("$window_ms")
        orvanta_libraries=$libraries
        first_window bench_label_window bench_label_window "$build/bin/bench_label_window"
        label+=("$window_ms")
        label_libraries=$libraries
    done
    orvanta_median=$(printf '%s\n' "${orvanta[@]}" | median)
    label_median=$(printf '%s\n' "${label[@]}" | median)
    orvanta_medians+=("$orvanta_median")
    label_medians+=("$label_median")
    ratios+=("$(ratio "$orvanta_median" "$label_median")")
    echo "round $round: Orvanta ${orvanta[*]} ms, median $orvanta_median ms;" \
        "label window ${label[*]} ms, median $label_median ms; ratio ${ratios[-1]}"
done
orvanta_overall=$(printf '%s\n' "${orvanta_medians[@]}" | median)
label_overall=$(printf '%s\n' "${label_medians[@]}" | median)
echo "Orvanta:      median of the $rounds round medians $orvanta_overall ms"
echo "label window: median of the $rounds round medians $label_overall ms"
echo "ratio:        $(ratio "$orvanta_overall" "$label_overall") (median of the round ratios" \
    "$(printf '%s\n' "${ratios[@]}" | median))"
echo "shared libraries mapped at the first window (last run): Orvanta $orvanta_libraries," \
    "label window $label_libraries"

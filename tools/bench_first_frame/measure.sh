#!/bin/bash
# Times the start of a program to its first shown window under Xvfb with a window manager
# (openbox), five runs each, and prints the medians: Orvanta against the local stand-ins' empty
# profile, and the bare label window. Runs inside a private network namespace (loopback only).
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

# Milliseconds from the start of COMMAND until a viewable window titled TITLE exists.
first_window_ms() {
    local title="$1"
    shift
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    # Qt also makes unmapped helper windows with the same name: wait for a viewable one.
    local shown=0
    for _ in $(seq 1 6000); do
        for id in $(xwininfo -root -tree 2>/dev/null | grep "\"$title\"" | awk '{print $1}'); do
            if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
                shown=1
                break
            fi
        done
        [ $shown = 1 ] && break
        sleep 0.005
    done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runs=5
orvanta=()
label=()
for _ in $(seq 1 $runs); do
    rm -rf "$XDG_CONFIG_HOME/Orvanta" "$XDG_DATA_HOME/Orvanta"
    orvanta+=("$(first_window_ms Orvanta dbus-run-session -- "$build/bin/Orvanta")")
    label+=("$(first_window_ms bench_label_window "$build/bin/bench_label_window")")
done
echo "Orvanta:      ${orvanta[*]} ms, median $(printf '%s\n' "${orvanta[@]}" | median) ms"
echo "label window: ${label[*]} ms, median $(printf '%s\n' "${label[@]}" | median) ms"

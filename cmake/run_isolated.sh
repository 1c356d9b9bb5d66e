#!/bin/bash
# Runs one test in isolation: its own network namespace with only loopback up, private HOME and
# XDG folders, the offscreen platform or a private Xvfb (with --wm, managed by openbox, as a
# user's desktop is), and optionally a private Secret Service.
# usage: run_isolated.sh [--xvfb] [--wm] [--keyring] -- COMMAND [ARGS...]
set -u
xvfb=0
wm=0
keyring=0
while [ $# -gt 0 ]; do
    case "$1" in
    --xvfb) xvfb=1; shift ;;
    --wm) xvfb=1; wm=1; shift ;;
    --keyring) keyring=1; shift ;;
    --inner) inner=1; shift ;;
    --) shift; break ;;
    *) break ;;
    esac
done

if [ "${inner:-0}" != 1 ]; then
    sandbox=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-test.XXXXXX")
    chmod 700 "$sandbox"
    mkdir -p "$sandbox"/{home,config,data,cache,runtime}
    chmod 700 "$sandbox/runtime"
    export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
    export XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime"
    export ORVANTA_TEST_SANDBOX="$sandbox"
    # A hung test function fails after two minutes instead of five.
    export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-120000}"
    unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
    unset DBUS_SESSION_BUS_ADDRESS
    self="$(readlink -f "$0")"
    flags=(--inner)
    [ $xvfb = 1 ] && flags+=(--xvfb)
    [ $wm = 1 ] && flags+=(--wm)
    [ $keyring = 1 ] && flags+=(--keyring)
    status=0
    if [ "$(id -u)" = 0 ] && unshare --net true 2>/dev/null; then
        unshare --net -- "$self" "${flags[@]}" -- "$@"
        status=$?
    elif unshare --user --map-root-user --net true 2>/dev/null; then
        unshare --user --map-root-user --net -- "$self" "${flags[@]}" -- "$@"
        status=$?
    else
        marker="${TMPDIR:-/tmp}/orvanta-no-netns-warned-$(id -u)"
        if [ ! -e "$marker" ]; then
            echo "run_isolated: no network namespace available; tests run without isolation" >&2
            touch "$marker"
        fi
        "$self" "${flags[@]}" -- "$@"
        status=$?
    fi
    rm -rf "$sandbox"
    exit $status
fi

# Inside the namespace.
ip link set lo up 2>/dev/null || true
# Outgoing connections take their local ports above the fixed ports the fakes listen on
# (32768, 5001), so a client socket never holds a port that the next fake wants.
echo "40000 60999" >/proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true

xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

if [ $xvfb = 1 ]; then
    fdfile="$ORVANTA_TEST_SANDBOX/displayfd"
    # On a loaded machine the server now and then dies at start-up (its keymap compiler fails),
    # sometimes just after it has named its display, so that the window manager finds no
    # display to open: the server, and the manager with it, are started again, up to three
    # times. Each is waited for as long as it runs, up to 30 s.
    #
    # The keyboard tests meet focus as a user does: given by the window manager (openbox,
    # with --wm) when it activates a window. Such a test starts once openbox manages the
    # screen, that is once it has named its check window on the root.
    ready=0
    for attempt in 1 2 3; do
        : >"$fdfile"
        Xvfb -displayfd 1 -nolisten tcp -screen 0 1920x1080x24 >"$fdfile" 2>"$ORVANTA_TEST_SANDBOX/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 1 600); do
            [ -s "$fdfile" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(head -n1 "$fdfile")"
            if [ $wm = 0 ]; then
                ready=1
                break
            fi
            openbox --sm-disable >"$ORVANTA_TEST_SANDBOX/openbox.log" 2>&1 &
            wm_pid=$!
            for _ in $(seq 1 600); do
                if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                    ready=1
                    break
                fi
                kill -0 "$wm_pid" 2>/dev/null || break
                kill -0 "$xvfb_pid" 2>/dev/null || break
                sleep 0.05
            done
            [ $ready = 1 ] && break
            kill "$wm_pid" 2>/dev/null
            wait "$wm_pid" 2>/dev/null
            wm_pid=""
            echo "run_isolated: openbox did not manage the screen (attempt $attempt)" >&2
            cat "$ORVANTA_TEST_SANDBOX/openbox.log" >&2
        else
            echo "run_isolated: Xvfb did not start (attempt $attempt)" >&2
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        cat "$ORVANTA_TEST_SANDBOX/xvfb.log" >&2
    done
    if [ $ready != 1 ]; then
        echo "run_isolated: no X server could be started" >&2
        exit 1
    fi
    export QT_QPA_PLATFORM=xcb
else
    export QT_QPA_PLATFORM=offscreen
fi

if [ $keyring = 1 ]; then
    dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
    exit $?
fi
"$@"

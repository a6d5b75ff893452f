#!/usr/bin/env bash
# The dialog as a person drives it: the real tarvexnet on a real X server
# (Xvfb) with a window manager (icewm), keys and clicks sent through the XTest
# extension (xdotool), window states read as the window manager sees them
# (xprop). The test starts its own server on a free display number and ends
# everything it started.
#
# Usage: dialog_x11_test.sh CASE TARVEXNET TARVEXNET_CLI DEMO_DESIGN CLIPBOARD_READER
set -uo pipefail

case_name=$1
app=$(realpath "$2")
cli=$(realpath "$3")
demo=$(realpath "$4")
clipboard=$(realpath "$5")

work=$(mktemp -d)
out="$work/out"  # the program's working directory: nothing else writes here
mkdir -p "$out" "$work/home"
xvfb_pid="" wm_pid="" app_pid=""

cleanup() {
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*"
    if [ -s "$work/app.err" ]; then
        echo "--- tarvexnet's standard error:"
        cat "$work/app.err"
    fi
    exit 1
}

for tool in Xvfb icewm xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# Polls COMMAND every 0.1 s for up to SECONDS; true when it succeeded.
wait_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while [ $tries -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# --- the X server and the window manager -----------------------------------

# Xvfb takes the first free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/home"
# Under the sanitizers: what Qt's X11 platform and the libraries below it
# leak is not ours. The libraries are built without frame pointers, so an
# allocation's whole stack is found by the slow unwinder only, which the
# suppressions need to see the platform's frames.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/x11_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
chmod 700 "$work/home"

HOME="$work/home" icewm >"$work/icewm.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 20 wm_ready || fail "icewm did not start: $(cat "$work/icewm.log")"

# --- the program ---------------------------------------------------------

start_app() {
    (cd "$out" && exec "$app" "$@") >"$work/app.out" 2>"$work/app.err" </dev/null &
    app_pid=$!
}

app_running() { kill -0 "$app_pid" 2>/dev/null; }

# Waits up to 15 s for the program to end and checks its exit status.
expect_exit() {
    local want=$1
    wait_until 15 eval '! app_running' || fail "the program is still running, it should have ended with $want"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
}

# The program goes on running (checked for a second).
expect_running() {
    sleep 1
    app_running || fail "the program ended: $*"
}

# Sets VARIABLE to the id of the visible window whose title is exactly
# TITLE, waiting for it.
window() {
    local id
    id=$(timeout 15 xdotool search --sync --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] || fail "no window \"$2\""
    printf -v "$1" '%s' "$id"
}

shown() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

expect_gone() { wait_until 10 eval "! shown '$1'" || fail "the window \"$1\" is still open"; }

expect_shown() { shown "$1" || fail "the window \"$1\" is not open"; }

activate() {
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || fail "could not activate window $1"
    sleep 0.3
}

keys() {
    xdotool key --clearmodifiers "$@"
    sleep 0.4
}

type_text() {
    xdotool type --delay 10 "$1"
    sleep 0.3
}

# A left click at X, Y of the window's client area.
click() {
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
    sleep 0.4
}

# A click on the close box the window manager draws in the title bar, at its
# right end.
click_close_box() {
    local X Y WIDTH HEIGHT SCREEN WINDOW extents left right top
    eval "$(xdotool getwindowgeometry --shell "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left right top _ <<<"$extents"
    xdotool mousemove $((X + WIDTH + right - 16)) $((Y - top / 2)) sleep 0.2 click 1
    sleep 0.4
}

# The dialog's controls, at the centre of their places in the window.
ok_button() { click "$1" 504 116; }
about_button() { click "$1" 504 220; }

dialog_title="Netlist Generation for Tarvex Format"

# Types NAME into the file name box (Alt+O, the label's access key).
enter_file_name() {
    activate "$1"
    keys alt+o
    type_text "$2"
}

# The netlist file must hold what tarvexnet-cli writes with FLAGS.
expect_netlist_like_cli() {
    local file=$1
    shift
    [ -f "$file" ] || fail "no netlist written at $file"
    local status=0
    "$cli" -o "$work/from-cli.net" "$@" >/dev/null 2>&1 || status=$?
    [ "$status" -le 1 ] || fail "tarvexnet-cli $* wrote nothing"
    cmp "$file" "$work/from-cli.net" >/dev/null || fail "the netlist differs from tarvexnet-cli $*"
}

expect_nothing_written() {
    [ -z "$(ls -A "$out")" ] || fail "files were written: $(ls -A "$out")"
}

has_state() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }

# --- the paths -----------------------------------------------------------

case "$case_name" in
warning_box_closes_alone)
    # Sort off (Alt+S), back to OK (four times Shift+Tab), Enter with no
    # name: the warning. Its OK (Enter) and then its close box close it and
    # nothing else; the dialog keeps its switches and its focus (Enter on it
    # warns again), and a name and OK then write the netlist.
    start_app "$demo"
    window dialog "$dialog_title"
    activate "$dialog"
    keys alt+s
    keys shift+Tab shift+Tab shift+Tab shift+Tab
    keys Return
    window warning Warning
    activate "$warning"
    keys Return
    expect_gone Warning
    expect_running "Enter on the warning box's OK ended it"
    expect_shown "$dialog_title"
    activate "$dialog"
    keys Return
    window warning Warning
    click_close_box "$warning"
    expect_gone Warning
    expect_running "the warning box's close box ended it"
    expect_shown "$dialog_title"
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_cli "$out/board.net" "$demo" --no-sort
    ;;

close_box_ends_the_program)
    # A name typed, then the dialog's close box: no run, the program ends.
    start_app "$demo"
    window dialog "$dialog_title"
    enter_file_name "$dialog" "board.net"
    click_close_box "$dialog"
    expect_exit 0
    expect_nothing_written
    ;;

close_box_with_about_open)
    # The About box open, the dialog's close box: the program waits for the
    # About box, and ends when it is closed by its own close box.
    start_app "$demo"
    window dialog "$dialog_title"
    about_button "$dialog"
    window about "About Tarvex"
    click_close_box "$dialog"
    expect_gone "$dialog_title"
    expect_running "the About box is still open"
    expect_shown "About Tarvex"
    click_close_box "$about"
    expect_exit 0
    expect_nothing_written
    ;;

window_manager_close_with_warning_open)
    # The warning box open, Alt+F4 on the dialog (the window manager's
    # close): the program ends when the warning box is closed too.
    start_app "$demo"
    window dialog "$dialog_title"
    activate "$dialog"
    keys Return
    window warning Warning
    activate "$dialog"
    keys alt+F4
    expect_gone "$dialog_title"
    expect_running "the warning box is still open"
    activate "$warning"
    keys Return
    expect_exit 0
    expect_nothing_written
    ;;

run_cannot_start)
    # A design that cannot be read, an output in a missing folder, no design
    # at all: OK shows a box with the reason; after its OK the exit is 2 and
    # nothing is written.
    printf '{"components": [ {"reference": "R1",, } ] }' >"$work/broken.json"
    check_refused() {
        local name=$1 reason=$2
        shift 2
        start_app "$@"
        window dialog "$dialog_title"
        enter_file_name "$dialog" "$name"
        ok_button "$dialog"
        window box Tarvex
        expect_gone "$dialog_title"
        grep -q "$reason" "$work/app.err" || fail "standard error does not say \"$reason\""
        activate "$box"
        keys Return
        expect_exit 2
        expect_nothing_written
    }
    check_refused board.net "broken.json:1:" "$work/broken.json"
    check_refused missing/board.net "missing" "$demo"
    check_refused board.net "no design file given"
    ;;

errors_in_the_log)
    # A run whose log holds errors: the errors box, then the Session Log
    # window with the log's lines (copied out of it as a person would) and
    # the --log file's path; Enter closes it and the program ends with 1.
    printf '{"components": [ {"reference": "R1", "properties": {"X": "10"}} ] }' >"$work/lone-x.json"
    start_app "$work/lone-x.json" --log "$work/run.log"
    window dialog "$dialog_title"
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    window box Tarvex
    activate "$box"
    keys Return
    expect_gone Tarvex
    window log "Session Log"
    expect_running "the Session Log window is open"
    activate "$log"
    keys shift+Tab
    keys ctrl+a ctrl+c
    expected=$'Initializing\nError: X Coordinate found for part R1 but no Y coordinate. Please correct this\nDone'
    copied=$("$clipboard" 2>/dev/null)
    [ "$copied" = "$expected" ] || fail "the Session Log window holds: $copied"
    grep -q "^Error: X Coordinate found for part R1" "$work/app.err" ||
      fail "the log did not reach standard error"
    activate "$log"
    keys Tab
    keys Return
    expect_exit 1
    expect_netlist_like_cli "$out/board.net" "$work/lone-x.json"
    ;;

notice_of_a_clean_run)
    # A clean run whose only news is a notice (a KiCad netlist without part
    # numbers): no message box, the Session Log window with the notice after
    # the log's lines; the --log file holds it too, after Done; exit 0.
    printf '(export (version "E")\n (components (comp (ref "R1") (value "10k")))\n (nets (net (code "1") (name "A") (node (ref "R1") (pin "1")))))\n' >"$work/plain.net"
    start_app "$work/plain.net" --log "$work/run.log"
    window dialog "$dialog_title"
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    window log "Session Log"
    shown Tarvex && fail "a message box came before the Session Log window"
    activate "$log"
    keys shift+Tab
    keys ctrl+a ctrl+c
    notice="$work/plain.net: no component has a \"Part Number\" property, so no article is written; KiCad designs often keep it in a field such as MPN: --part-number-field MPN"
    copied=$("$clipboard" 2>/dev/null)
    [ "$copied" = "$(printf 'Initializing\nDone\n%s' "$notice")" ] || fail "the Session Log window holds: $copied"
    [ "$(cat "$work/run.log")" = "$(printf 'Initializing\nDone\n%s' "$notice")" ] ||
      fail "the log file holds: $(cat "$work/run.log")"
    activate "$log"
    keys Tab
    keys Return
    expect_exit 0
    expect_netlist_like_cli "$out/board.net" "$work/plain.net"
    ;;

browse_accepted_as_it_opens)
    # Browse (Alt+B) and the save box accepted at once (Enter; Escape if
    # it stays open): no file is chosen, the name box stays empty, and OK
    # shows the warning box; nothing named *.* (nor anything else) is written.
    start_app "$demo"
    window dialog "$dialog_title"
    activate "$dialog"
    keys alt+b
    window save "Output Netlist"
    activate "$save"
    keys Return
    if shown "Output Netlist"; then
        keys Escape
    fi
    expect_gone "Output Netlist"
    expect_running "the save box ended the program"
    activate "$dialog"
    ok_button "$dialog"
    window warning Warning
    expect_nothing_written
    [ ! -e "$(dirname "$demo")/*.*" ] || fail "a file named *.* was written beside the design"
    activate "$warning"
    keys Return
    activate "$dialog"
    keys alt+c
    expect_exit 0
    expect_nothing_written
    ;;

not_in_the_taskbar)
    # The dialog and the About box carry the skip-taskbar state with their
    # window type; the warning box stays in the taskbar. Cancel ends it all.
    start_app "$demo"
    window dialog "$dialog_title"
    has_state "$dialog" _NET_WM_STATE_SKIP_TASKBAR || fail "the dialog is in the taskbar: $(xprop -id "$dialog" _NET_WM_STATE)"
    xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY || fail "the dialog is no tool window"
    activate "$dialog"
    keys Return
    window warning Warning
    ! has_state "$warning" _NET_WM_STATE_SKIP_TASKBAR || fail "the warning box is not in the taskbar"
    about_button "$dialog"
    window about "About Tarvex"
    has_state "$about" _NET_WM_STATE_SKIP_TASKBAR || fail "the About box is in the taskbar: $(xprop -id "$about" _NET_WM_STATE)"
    activate "$dialog"
    keys alt+c
    expect_exit 0
    expect_nothing_written
    ;;

shared_access_key)
    # From OK, Alt+H goes first to "Create header..." (Space then unticks
    # it); OK with a name writes what tarvexnet-cli --no-header writes.
    start_app "$demo"
    window dialog "$dialog_title"
    activate "$dialog"
    keys alt+h
    keys space
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_cli "$out/board.net" "$demo" --no-header
    ;;

*)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"

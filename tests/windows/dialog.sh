#!/usr/bin/env bash
# The Windows dialog as a person drives it: the real tarvexnet.exe under
# wine on a real X server (Xvfb) with a window manager (icewm), keys and
# clicks sent through XTest (xdotool), window states read as the window
# manager sees them (xprop); the same paths as the Linux dialog's
# tests/dialog_x11_test.sh, its netlists byte for byte the Linux tool's
# (which the Linux dialog's are). The test starts its own server on a free
# display number and ends everything it started.
#   dialog.sh CASE EMULATOR TARVEXNET.EXE SCHEMATIC_HOST.EXE LINUX_BUILD DEMO_DESIGN
set -uo pipefail
. "$(dirname "$0")/lib.sh"

case_name=$1 emulator=$2
app=$(realpath "$3") host=$(realpath "$4") linux=$(realpath "$5")
demo=$(realpath "$6")
cli="$linux/tarvexnet-cli"
clipboard="$linux/tests/x11_clipboard"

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
    [ -s "$work/app.err" ] && { echo "--- the program's standard error:"; cat "$work/app.err"; }
    exit 1
}

for tool in Xvfb icewm xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

wait_until() {
    local tries=$(($1 * 10))
    shift
    while [ $tries -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# --- the X server and the window manager -----------------------------------

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work/home"
chmod 700 "$work/home"
HOME="$work/home" icewm >"$work/icewm.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 20 wm_ready || fail "icewm did not start: $(cat "$work/icewm.log")"

# --- the program ---------------------------------------------------------

# Starts the program (or, with --host, the schematic host starting it) in
# the output folder.
start_app() {
    local lead=()
    if [ "${1:-}" = --host ] || [ "${1:-}" = --blocked-host ]; then
        lead=("$host")
        [ "$1" = --blocked-host ] && lead+=(--blocked)
        lead+=("$(winpath "$app")")
        shift
    fi
    [ ${#lead[@]} -eq 0 ] && lead=("$app")
    (cd "$out" && exec "$emulator" "${lead[@]}" "$@") >"$work/app.out" 2>"$work/app.err" </dev/null &
    app_pid=$!
}

app_running() { kill -0 "$app_pid" 2>/dev/null; }

expect_exit() {
    local want=$1
    wait_until 20 eval '! app_running' || fail "the program is still running, it should have ended with $want"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
}

expect_running() {
    sleep 1
    app_running || fail "the program ended: $*"
}

window() {
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] || fail "no window \"$2\""
    printf -v "$1" '%s' "$id"
}

shown() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }
expect_gone() { wait_until 10 eval "! shown '$1'" || fail "the window \"$1\" is still open"; }
expect_shown() { shown "$1" || fail "the window \"$1\" is not open"; }

# Whether the window manager draws the window's frame (wine draws a tool
# window's title bar itself).
decorated() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    set -- $extents
    [ $# -ge 3 ] && [ "$3" -gt 0 ]
}

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Brings the window to the front with the keyboard focus. The window
# manager does not always hand the focus to a window whose title bar wine
# draws (a tool window's): a click on an empty corner of its client area
# does, as it would for a person.
activate() {
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1
    wait_until 2 focused "$1" && { sleep 0.3; return 0; }
    # An empty corner: inside the client area of a window the window
    # manager frames, below wine's own title bar otherwise.
    local x=12 y=30 tries
    decorated "$1" && x=3 y=3
    for tries in 1 2 3; do
        xdotool mousemove --window "$1" $x $y sleep 0.2 click 1
        wait_until 2 focused "$1" && { sleep 0.3; return 0; }
        # What the window manager would do, in its place.
        xdotool windowfocus "$1" >/dev/null 2>&1
        wait_until 2 focused "$1" && { sleep 0.3; return 0; }
    done
    fail "could not activate window $1: the focus is on $(xdotool getwindowname "$(xdotool getwindowfocus)" 2>&1)"
}

keys() {
    xdotool key --clearmodifiers "$@"
    sleep 0.5
}

type_text() {
    xdotool type --delay 20 "$1"
    sleep 0.4
}

# The window's frame: what lies around its client area inside its X window
# (wine draws a tool window's title bar itself; the window manager frames
# the others outside it).
frame() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    border=$(((WIDTH - $2) / 2))
    caption=$((HEIGHT - $3 - 2 * border))
    width=$WIDTH
}

# A left click at X, Y of the dialog's client area (605 x 252 pixels).
click_in_dialog() {
    frame "$1" 605 252
    xdotool mousemove --window "$1" $((border + $2)) $((border + caption + $3)) sleep 0.2 click 1
    sleep 0.5
}

# A click on the close box at the title bar's right end: wine's own for a
# tool window, the window manager's otherwise.
click_close_box() {
    local extents left right top
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    read -r left right top _ <<<"$extents"
    if [ -n "${top:-}" ] && [ "$top" -gt 0 ]; then
        local X Y WIDTH HEIGHT SCREEN WINDOW
        eval "$(xdotool getwindowgeometry --shell "$1")"
        xdotool mousemove $((X + WIDTH + right - 16)) $((Y - top / 2)) sleep 0.2 click 1
    else
        frame "$1" 0 0
        xdotool mousemove --window "$1" $((width - 12)) 10 sleep 0.2 click 1
    fi
    sleep 0.5
}

ok_button() { click_in_dialog "$1" 504 116; }
about_button() { click_in_dialog "$1" 504 220; }

dialog_title="Netlist Generation for Tarvex Format"

enter_file_name() {
    activate "$1"
    keys alt+o
    type_text "$2"
}

# The netlist file must hold what the Linux tool writes with FLAGS.
expect_netlist_like_linux() {
    local file=$1
    shift
    [ -f "$file" ] || fail "no netlist written at $file"
    local status=0
    "$cli" -o "$work/from-linux.net" "$@" >/dev/null 2>&1 || status=$?
    [ "$status" -le 1 ] || fail "tarvexnet-cli $* wrote nothing"
    same_bytes "the netlist" "$work/from-linux.net" "$file" || fail "the netlist differs from tarvexnet-cli $*"
}

expect_nothing_written() {
    [ -z "$(ls -A "$out")" ] || fail "files were written: $(ls -A "$out")"
}

has_state() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }

wdemo=$(winpath "$demo")

# --- the paths -----------------------------------------------------------

case "$case_name" in
warning_box_closes_alone)
    # Sort off (Alt+S), back to OK (four times Shift+Tab), Enter with no
    # name: the warning. Enter and then its close box close it and nothing
    # else; the dialog keeps its switches and focus, and a name and OK then
    # write the netlist.
    start_app "$wdemo"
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
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_linux "$out/board.net" "$demo" --no-sort
    ;;

close_box_ends_the_program)
    start_app "$wdemo"
    window dialog "$dialog_title"
    enter_file_name "$dialog" "board.net"
    click_close_box "$dialog"
    expect_exit 0
    expect_nothing_written
    ;;

close_box_with_about_open)
    start_app "$wdemo"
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
    start_app "$wdemo"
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
    # at all: OK shows the status box with the reason, which standard error
    # has too; after its OK the exit is 2 and nothing is written.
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
    check_refused board.net "broken.json:1:" "$(winpath "$work/broken.json")"
    check_refused 'missing\board.net' "missing" "$wdemo"
    check_refused board.net "no design file given"
    ;;

errors_in_the_log)
    # Errors in the log: the status box, then the Session Log window with
    # the log's lines (copied out of it as a person would) and the --log
    # file; Enter closes it and the program ends with 1.
    printf '{"components": [ {"reference": "R1", "properties": {"X": "10"}} ] }' >"$work/lone-x.json"
    start_app "$(winpath "$work/lone-x.json")" --log "$(winpath "$work/run.log")"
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
    expected=$'Initializing\r\nError: X Coordinate found for part R1 but no Y coordinate. Please correct this\r\nDone'
    copied=$("$clipboard" 2>/dev/null)
    [ "$copied" = "$expected" ] || [ "$copied" = "${expected//$'\r'/}" ] ||
      fail "the Session Log window holds: $copied"
    activate "$log"
    keys Tab
    keys Return
    expect_exit 1
    expect_netlist_like_linux "$out/board.net" "$work/lone-x.json"
    ;;

browse_opens_in_the_design_folder)
    # An option with a value before the design, in a folder whose name has
    # a blank and non-ASCII letters; Browse (Alt+B) opens the save box in
    # the design's folder, a name typed there and Enter: OK writes the
    # netlist beside the design.
    boards="$work/cartes désign 设计"
    mkdir -p "$boards"
    cp "$demo" "$boards/board.json"
    start_app --part-number-field MPN "$(winpath "$boards/board.json")"
    window dialog "$dialog_title"
    activate "$dialog"
    keys alt+b
    window save "Output Netlist"
    activate "$save"
    type_text "chosen.net"
    keys Return
    expect_gone "Output Netlist"
    activate "$dialog"
    ok_button "$dialog"
    expect_exit 0
    expect_nothing_written
    expect_netlist_like_linux "$boards/chosen.net" "$boards/board.json" --part-number-field MPN
    ;;

browse_accepted_as_it_opens)
    # The save box accepted at once (Enter; Escape if it stays open): no
    # file is chosen, and OK shows the warning box; nothing named *.* (nor
    # anything else) is written.
    start_app "$wdemo"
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
    # The dialog and the About box stay out of the taskbar; the warning box
    # is in it. Cancel ends it all.
    start_app "$wdemo"
    window dialog "$dialog_title"
    has_state "$dialog" _NET_WM_STATE_SKIP_TASKBAR || fail "the dialog is in the taskbar: $(xprop -id "$dialog" _NET_WM_STATE)"
    activate "$dialog"
    keys Return
    window warning Warning
    ! has_state "$warning" _NET_WM_STATE_SKIP_TASKBAR || fail "the warning box is not in the taskbar"
    about_button "$dialog"
    window about "About Tarvex"
    has_state "$about" _NET_WM_STATE_SKIP_TASKBAR || fail "the About box is in the taskbar"
    activate "$dialog"
    keys alt+c
    expect_exit 0
    expect_nothing_written
    ;;

shared_access_key)
    # From OK, Alt+H goes first to "Create header..." (Space unticks it).
    start_app "$wdemo"
    window dialog "$dialog_title"
    activate "$dialog"
    keys alt+h
    keys space
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_linux "$out/board.net" "$demo" --no-header
    ;;

stays_above_its_host)
    # Started by a schematic program that waits for it: the dialog is the
    # host window's own (transient for it) and stays above it when the
    # host's window is clicked; the host gets the exit status.
    start_app --host "$wdemo"
    window hostwin "Schematic Host"
    window dialog "$dialog_title"
    owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
    [ -n "$owner" ] && [ $((owner)) -eq "$hostwin" ] || fail "the dialog is not the host's: WM_TRANSIENT_FOR $owner, host $hostwin"
    xdotool mousemove --window "$hostwin" 850 650 sleep 0.2 click 1
    sleep 1
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    above=0 seen_host=0
    for id in $stacking; do
        [ $((id)) -eq "$hostwin" ] && seen_host=1
        [ $seen_host -eq 1 ] && [ $((id)) -eq "$dialog" ] && above=1
    done
    [ $above -eq 1 ] || fail "the dialog went below the host's window: $stacking"
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_linux "$out/board.net" "$demo"
    ;;

blocked_host)
    # A host that answers no messages while it waits: the dialog opens all
    # the same, and works.
    start_app --blocked-host "$wdemo"
    window hostwin "Schematic Host"
    window dialog "$dialog_title"
    enter_file_name "$dialog" "board.net"
    ok_button "$dialog"
    expect_exit 0
    expect_netlist_like_linux "$out/board.net" "$demo"
    ;;

*)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"

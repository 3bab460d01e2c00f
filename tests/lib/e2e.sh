# Shared by the end-to-end scripts (sourced): the dialog's caption, a
# work folder and the program's process ($pid) cleaned up at exit, fail,
# and finding windows by name, pressing keys and dismissing message boxes
# in an X server with xdotool. The caller may define on_fail, run before
# fail exits (a screenshot, say), and may set key_delay and type_delay in
# milliseconds, and box_settle, the seconds a focused box is given before
# Enter.

caption='負荷試験用の大容量データを作成'
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-e2e.XXXXXX")
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_fail >/dev/null; then on_fail || true; fi
    exit 1
}
# Waits up to $2 seconds for a visible window whose name matches $1 and
# prints its id.
wait_window() {
    local name=$1 limit=${2:-20} id
    for ((i = 0; i < limit * 10; i++)); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

keys() { xdotool key --delay "${key_delay:-30}" "$@"; }
type_text() { xdotool type --delay "${type_delay:-20}" "$1"; }

# Dismisses the message box whose caption is $1 with Enter, waiting up to
# $2 seconds for it to open.
dismiss_box() {
    local box
    box=$(wait_window "$1" "${2:-30}") || fail "no message box captioned '$1'"
    xdotool windowfocus --sync "$box"
    sleep "${box_settle:-0.2}"
    keys Return
    for ((i = 0; i < 50; i++)); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the message box '$1' did not close"
}

# Presses Esc in the dialog at rest ($main_window, of process $pid): the
# program must end within $1 seconds.
end_program() {
    local limit=${1:-5}
    xdotool windowfocus --sync "$main_window"
    sleep "${box_settle:-0.2}"
    keys Escape
    for ((i = 0; i < limit * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "Esc at rest did not end the program"
    wait "$pid" || true
    pid=
}

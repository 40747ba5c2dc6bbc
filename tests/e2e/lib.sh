# End-to-end harness: runs the built morvale in a detached 80 x 25 tmux
# session against a simulated switch and reads the screen back.
#
#   source "$(dirname "$0")/lib.sh" "$@"     # $1 = morvale, $2 = morvale-sim
#
# A script made of cases defines them as functions case_NAME and ends with
# e2e_main, which runs the case named by the script's third argument (the
# test suite runs each case as a test of its own), or every case in the
# order the script defines them. Each case is independent: it makes its own
# simulated switches and files, and measures for itself what it needs.
#
# Every script gets its own temporary directory ($WORK, also the program's
# working directory) and its own tmux server; both go away at exit. When
# one process runs all of a script's cases, each case works in a folder of
# its own under that directory, on a fresh tmux server, with the terminal,
# the program and the rows it would have alone: a case never relies on
# what another one (or the script's top level) left in $WORK. Every
# simulated switch a run works on (--simulate=FILE) must end with its
# protocol-violations count at 0: checked when the run ends (wait_exit) and
# again for all of them when the script ends, which then fails otherwise.
# E2E_ROWS (default 25) is the height of the sessions start_morvale starts;
# e2e_terminal TERM chooses the terminal type they have.
#
# Scripts wait for what the screen, the program's output or a file shows,
# each wait with a deadline (wait_until and the wait_* helpers on it); no
# script pauses for a fixed time. A deadline only bounds a failure; a wait
# for a status message to go is bounded by the message's own length
# (wait_status_clear, status_deadline).
#
# Up to 16 scripts run at once, on as few as two cores: a poll costs next
# to nothing. The screen is read through a screen reader (screen_reader.pl,
# one per tmux server), which parses what it captures in a process that
# stays; a screen wait tries again only when the program has written
# something (wait_screen); the pauses between polls start no process (nap).

set -u

if [ $# -lt 2 ]; then
    echo "usage: bash $0 PATH-OF-MORVALE PATH-OF-MORVALE-SIM" >&2
    exit 2
fi
MORVALE=$(realpath "$1")
MORVALE_SIM=$(realpath "$2")
for tool in "$MORVALE" "$MORVALE_SIM"; do
    [ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
done
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 2; }
command -v perl >/dev/null || { echo "perl is not installed" >&2; exit 2; }
# The interpreter itself (not a version-manager shim), without site
# packages.
E2E_PY=$(python3 -c 'import sys; print(sys.executable)')
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

E2E_NAME=$(basename "$0" .sh)
E2E_CASE=${3:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvale-$E2E_NAME.XXXXXX")
E2E_ROOT=$WORK     # removed at exit, with the folders of the cases in it
E2E_SOCK="morvale-$E2E_NAME-$$-$RANDOM"
# The session of the program: "t", always named exactly (=t, and =t: for
# its pane): a mere "t" also matches the window names of other sessions (a
# second program's) that begin with a t.
E2E_SESSION=t
E2E_CHECKS=0

E2E_ROWS=${E2E_ROWS:-25}

# The server reads this when it starts: no status bar (all rows are the
# pane's) and the terminal type, by default one with colours.
e2e_write_conf() {
    cat >"$WORK/tmux.conf" <<EOF
set -g status off
set -g default-terminal "$1"
set -g escape-time 0
EOF
}
E2E_DEFAULT_TERM=xterm-256color
e2e_write_conf "$E2E_DEFAULT_TERM"

tm() { tmux -L "$E2E_SOCK" -f "$WORK/tmux.conf" "$@" {E2E_NAP_FD}>&- {E2E_LOG_FD}>&- {E2E_REQ_FD}>&- {E2E_ANS_FD}>&-; }

# e2e_terminal TERM: programs started from now on see TERM (the tmux server
# starts again with it as its default terminal).
e2e_terminal() {
    e2e_kill_server
    e2e_write_conf "$1"
}

# e2e_kill_server: the tmux server and the screen reader of it end.
e2e_kill_server() {
    e2e_reader_stop
    tm kill-server >/dev/null 2>&1
}

# The screen reader (screen_reader.pl): a perl process per tmux server that
# answers what the screens show (e2e_ask), started with the first program
# on the server. The harness reads the screen at every poll of every wait:
# through it, a read starts neither a subshell nor a parser, only the tmux
# client that captures the pane.
E2E_READER_PID=
E2E_READERS=0
e2e_reader_start() {
    local req ans
    E2E_READERS=$((E2E_READERS + 1))
    req=$E2E_ROOT/reader$E2E_READERS.req
    ans=$E2E_ROOT/reader$E2E_READERS.ans
    mkfifo "$req" "$ans" || fail "no FIFOs for the screen reader"
    exec {E2E_REQ_FD}>&- {E2E_ANS_FD}>&- {E2E_REQ_FD}<>"$req" {E2E_ANS_FD}<>"$ans"
    perl "$E2E_DIR/screen_reader.pl" "$E2E_SOCK" "$WORK/tmux.conf" <"$req" >"$ans" 2>"$E2E_ROOT/reader.err" \
        {E2E_NAP_FD}>&- {E2E_LOG_FD}>&- {E2E_REQ_FD}>&- {E2E_ANS_FD}>&- &
    E2E_READER_PID=$!
}
e2e_reader_stop() {
    [ -n "$E2E_READER_PID" ] || return 0
    printf 'quit\n' >&"$E2E_REQ_FD"
    wait_until 5 e2e_reader_gone || kill "$E2E_READER_PID" 2>/dev/null
    wait "$E2E_READER_PID" 2>/dev/null
    exec {E2E_REQ_FD}>&- {E2E_ANS_FD}>&- {E2E_REQ_FD}</dev/null {E2E_ANS_FD}</dev/null
    E2E_READER_PID=
}
e2e_reader_gone() { ! kill -0 "$E2E_READER_PID" 2>/dev/null; }

# e2e_ask REQUEST ARG...: prints the screen reader's answer (its lines)
# about the session E2E_SESSION; the status is the answer's. False with no
# program started yet.
e2e_ask() {
    local e2e_answer e2e_status
    e2e_ask_into e2e_answer "$@"
    e2e_status=$?
    [ ${#e2e_answer[@]} = 0 ] || printf '%s\n' "${e2e_answer[@]}"
    return "$e2e_status"
}
# e2e_ask_into ARRAY REQUEST ARG...: as e2e_ask, the lines into ARRAY (no
# subshell: the wait helpers' conditions start no process at all).
e2e_ask_into() {
    local -n e2e_into=$1
    local e2e_request=$2 IFS=$'\x1f' e2e_status e2e_count
    shift 2
    e2e_into=()
    [ -n "$E2E_READER_PID" ] || return 1
    kill -0 "$E2E_READER_PID" 2>/dev/null ||
        { echo "FAIL [$E2E_NAME]: the screen reader ended: $(cat "$E2E_ROOT/reader.err")" >&2; exit 1; }
    printf '%s\n' "$e2e_request$IFS$E2E_SESSION${*:+$IFS$*}" >&"$E2E_REQ_FD"
    IFS=' ' read -r -t 30 -u "$E2E_ANS_FD" e2e_status e2e_count ||
        { echo "FAIL [$E2E_NAME]: the screen reader did not answer: $(cat "$E2E_ROOT/reader.err")" >&2; exit 1; }
    [ "$e2e_count" = 0 ] || mapfile -t -n "$e2e_count" -u "$E2E_ANS_FD" e2e_into
    return "$e2e_status"
}

# What the harness reads the program's output through (pane.log, reopened
# at every start), pauses on, and asks the screen reader through; the
# programs it starts (tmux among them) do not get them.
exec {E2E_LOG_FD}</dev/null {E2E_REQ_FD}</dev/null {E2E_ANS_FD}</dev/null
mkfifo "$WORK/nap" && exec {E2E_NAP_FD}<>"$WORK/nap" || { echo "no FIFO for the pauses" >&2; exit 2; }

E2E_SIM_FILES=()   # the state files of this script's runs
E2E_SIM_FILE=      # ... of the latest run

# line_timing_problem FILE: prints what is wrong when the simulated switch in
# FILE counted line sequences that a real switch could misread. A file that
# is missing, or that morvale-sim cannot read (a test's deliberately broken
# file, never rewritten), has nothing to check.
line_timing_problem() {
    local out n
    [ -f "$1" ] || return 0
    out=$("$MORVALE_SIM" show "$1" 2>/dev/null) || return 0
    n=$(printf '%s\n' "$out" | sed -n 's/^protocol-violations: //p')
    [ "$n" = 0 ] || echo "protocol-violations ${n:-not shown} in $1"
}

e2e_cleanup() {
    local status=$? f problem files=()
    [ -f "$E2E_ROOT/sim-files" ] && mapfile -t -O "${#E2E_SIM_FILES[@]}" E2E_SIM_FILES <"$E2E_ROOT/sim-files"
    mapfile -t files < <(printf '%s\n' ${E2E_SIM_FILES[@]+"${E2E_SIM_FILES[@]}"} | sort -u | grep .)
    for f in ${files[@]+"${files[@]}"}; do
        problem=$(line_timing_problem "$f")
        if [ -n "$problem" ]; then
            echo "FAIL [$E2E_NAME]: $problem" >&2
            status=1
        fi
    done
    e2e_kill_server
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept $E2E_ROOT" >&2
    else
        rm -rf "$E2E_ROOT"
    fi
    exit "$status"
}
trap e2e_cleanup EXIT

# e2e_main: runs the case named by the third argument, or every case_NAME
# function of the script in the order it defines them, each then in a
# folder of its own (e2e_case_folder); ends the script. A function
# setup_case, if the script has one, runs in $WORK before every case.
e2e_main() {
    # Names of their own: a case's functions see (and may set) these.
    local e2e_cases=() e2e_case e2e_script=$E2E_NAME e2e_checks
    mapfile -t e2e_cases < <(sed -n 's/^case_\([A-Za-z0-9_]*\)().*/\1/p' "$0")
    [ -z "$E2E_CASE" ] || e2e_cases=("$E2E_CASE")
    for e2e_case in "${e2e_cases[@]}"; do
        declare -F "case_$e2e_case" >/dev/null || { echo "no case '$e2e_case' in $0" >&2; exit 2; }
    done
    [ ${#e2e_cases[@]} -gt 0 ] || { echo "no case in $0" >&2; exit 2; }
    for e2e_case in "${e2e_cases[@]}"; do
        E2E_NAME=$e2e_script.$e2e_case
        [ ${#e2e_cases[@]} = 1 ] || e2e_case_folder "$e2e_case"
        step "case $e2e_case"
        cd "$WORK" || fail "no working directory"
        e2e_checks=$E2E_CHECKS
        if declare -F setup_case >/dev/null; then setup_case; fi
        "case_$e2e_case"
        [ "$E2E_CHECKS" -gt "$e2e_checks" ] || fail "the case ran no check"
    done
    E2E_NAME=$e2e_script
    echo "PASS [$E2E_NAME${E2E_CASE:+.$E2E_CASE}] ($E2E_CHECKS checks)"
    exit 0
}

# e2e_case_folder CASE: from now on $WORK is the folder CASE under the
# script's directory, with a tmux server of its own that starts with the
# default terminal; the program, its rows and its working directory are
# those the script started with.
E2E_START_MORVALE=$MORVALE
E2E_START_ROWS=$E2E_ROWS
e2e_case_folder() {
    e2e_kill_server
    WORK=$E2E_ROOT/$1
    mkdir "$WORK" || fail "no folder for the case $1"
    e2e_write_conf "$E2E_DEFAULT_TERM"
    E2E_RELEASE="echo go > $(printf %q "$WORK/go")"
    MORVALE=$E2E_START_MORVALE
    E2E_ROWS=$E2E_START_ROWS
    E2E_SESSION=t
    E2E_SIM_FILE=
    exec {E2E_LOG_FD}<&- {E2E_LOG_FD}</dev/null
    unset E2E_PROGRAM E2E_RUN_DIR
}

# ---------------------------------------------------------------- waiting

# wait_until TIMEOUT COMMAND...: runs COMMAND until it succeeds; false once
# TIMEOUT seconds (decimals allowed: 2.5) have passed without. The one place
# the scripts pause: briefly, between two polls.
wait_until() {
    local deadline
    e2e_microseconds "$1" deadline
    deadline=$((${EPOCHREALTIME//[!0-9]/} + deadline))
    shift
    until "$@"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -ge "$deadline" ] && return 1
        nap
    done
    return 0
}

# nap: a pause of 50 ms between two polls, without starting a process (a
# read that times out on a FIFO nothing writes to).
nap() { read -r -t 0.05 -u "$E2E_NAP_FD" _; return 0; }

# wait_screen TIMEOUT COMMAND...: wait_until for a COMMAND that looks only at
# the screen and at what the program wrote to it. The screen changes only
# when the program writes, and all it writes reaches pane.log (a little
# after the screen): COMMAND is tried again once pane.log has grown since
# the last try, and at least every half second, not at every poll.
wait_screen() {
    local deadline now next=0
    e2e_microseconds "$1" deadline
    deadline=$((${EPOCHREALTIME//[!0-9]/} + deadline))
    shift
    while :; do
        now=${EPOCHREALTIME//[!0-9]/}
        if output_arrived || [ "$now" -ge "$next" ]; then
            "$@" && return 0
            next=$((now + 500000))
        fi
        [ "${EPOCHREALTIME//[!0-9]/}" -ge "$deadline" ] && return 1
        nap
    done
}
# output_arrived: the program has written something since the last call
# (E2E_LOG_FD reads pane.log on from where the last call stopped).
output_arrived() {
    local chunk=
    IFS= read -r -N 1048576 -u "$E2E_LOG_FD" chunk
    [ -n "$chunk" ]
}

# e2e_microseconds SECONDS VAR: SECONDS (such as 2 or 1.5) in microseconds,
# into VAR.
e2e_microseconds() {
    local whole=${1%%.*} fraction=
    [[ "$1" == *.* ]] && fraction=${1#*.}
    [[ "$whole$fraction" =~ ^[0-9]+$ ]] || { echo "not a number of seconds: '$1'" >&2; exit 2; }
    fraction=${fraction}000000
    printf -v "$2" %d $((10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

# ---------------------------------------------------------------- reporting

# fail MESSAGE: prints the message and the screen, ends the script.
fail() {
    echo "FAIL [$E2E_NAME]: $*" >&2
    if tm has-session -t "=$E2E_SESSION" 2>/dev/null; then
        echo "---- screen ----" >&2
        tm capture-pane -p -t "=$E2E_SESSION:" | nl -ba -w2 -s'|' >&2
        echo "----------------" >&2
    fi
    exit 1
}

# pass MESSAGE: notes a check that held.
pass() {
    E2E_CHECKS=$((E2E_CHECKS + 1))
    echo "ok   [$E2E_NAME] $*"
}

# step MESSAGE: a heading in the log.
step() { echo "---- [$E2E_NAME] $*"; }

expect_eq() {  # ACTUAL EXPECTED WHAT
    [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
    pass "$3 = '$2'"
}

# --------------------------------------------------------------- the program

# note_simulated_switch ARG...: the state file of a run of morvale ARG...
# (run in $WORK), whose line timing is checked when the run ends; every way
# of starting the program calls it.
note_simulated_switch() {
    E2E_SIM_FILE=
    local arg
    for arg in "$@"; do
        case "$arg" in
            --simulate=/*) E2E_SIM_FILE=${arg#--simulate=} ;;
            --simulate=*) E2E_SIM_FILE=$WORK/${arg#--simulate=} ;;
        esac
    done
    [ -z "$E2E_SIM_FILE" ] || E2E_SIM_FILES+=("$E2E_SIM_FILE")
    # Also on file: run_command notes its run in a subshell.
    [ -z "$E2E_SIM_FILE" ] || printf '%s\n' "$E2E_SIM_FILE" >>"$E2E_ROOT/sim-files"
}

# The pane's shell stays (sleeping) after the program ends, so that what the
# program wrote last can still be read.
E2E_KEEP_PANE='exec sleep 100000'

# start_morvale ARG...: starts morvale ARG... in $WORK in a fresh session of
# exactly 80 x $E2E_ROWS; the exit status goes to $WORK/status, the terminal
# modes before and after the run to $WORK/stty.before and $WORK/stty.after.
# E2E_PROGRAM and E2E_RUN_DIR, when set, name another program (an installed
# copy) and another working directory.
start_morvale() { e2e_start "" "$@"; }

# start_morvale_held ARG...: as start_morvale, but the program starts only
# once the shell command $E2E_RELEASE has run (a debugger attached to the
# waiting process, $E2E_HELD_PID, which then becomes the program, runs it).
start_morvale_held() { e2e_start held "$@"; }
E2E_RELEASE="echo go > $(printf %q "$WORK/go")"

e2e_start() {
    local hold=$1
    shift
    tm kill-session -t "=$E2E_SESSION" >/dev/null 2>&1
    note_simulated_switch "$@"
    rm -f "$WORK/status" "$WORK/status.tmp"
    rm -f "$WORK/stty.before" "$WORK/stty.after"
    local w dir program cmd a
    w=$(printf %q "$WORK")
    dir=$(printf %q "${E2E_RUN_DIR:-$WORK}")
    program=$(printf %q "${E2E_PROGRAM:-$MORVALE}")
    cmd="cd $dir && stty -g > $w/stty.before; "
    if [ -n "$hold" ]; then
        # The waiting shell reads the FIFO opened for reading and writing:
        # it never blocks on the open, and a release written while a
        # debugger holds it stopped stays in the FIFO until it reads.
        rm -f "$WORK/held.pid" "$WORK/go"
        mkfifo "$WORK/go" || fail "no FIFO for the held start"
        cmd+="sh -c 'echo \$\$ > $w/held.pid; read go 0<> $w/go; exec \"\$0\" \"\$@\"' "
    fi
    cmd+=$program
    for a in "$@"; do cmd+=" $(printf %q "$a")"; done
    cmd+="; rc=\$?; stty -g > $w/stty.after; echo \$rc > $w/status.tmp; mv $w/status.tmp $w/status; $E2E_KEEP_PANE"
    [ -n "$E2E_READER_PID" ] || e2e_reader_start
    tm new-session -d -x 80 -y "$E2E_ROWS" -s "$E2E_SESSION" "$cmd" || fail "tmux could not start"
    # Everything the program writes to the terminal also goes to pane.log, so
    # a brief status message is not missed when a poll comes late (a loaded
    # machine).
    : > "$WORK/pane.log"
    exec {E2E_LOG_FD}<&- {E2E_LOG_FD}<"$WORK/pane.log"
    E2E_SENT_AT=0
    tm pipe-pane -t "=$E2E_SESSION:" -o "cat >> $w/pane.log"
    local size
    size=$(tm display-message -p -t "=$E2E_SESSION:" '#{pane_width}x#{pane_height}')
    [ "$size" = "80x$E2E_ROWS" ] || fail "pane is $size, not 80x$E2E_ROWS"
    if [ -n "$hold" ]; then
        wait_until 10 test -s "$WORK/held.pid" || fail "the held program did not start"
        E2E_HELD_PID=$(cat "$WORK/held.pid")
    fi
}

# run_aside ARG...: runs morvale ARG... in $WORK to its end on a terminal of
# its own (a second session) while the first one stays; its standard error
# goes to $WORK/aside.err. Prints its exit status.
run_aside() {
    rm -f "$WORK/aside.status" "$WORK/aside.tmp" "$WORK/aside.err"
    local w cmd a
    w=$(printf %q "$WORK")
    cmd="cd $w && $(printf %q "$MORVALE")"
    for a in "$@"; do cmd+=" $(printf %q "$a")"; done
    cmd+=" 2>$w/aside.err; echo \$? > $w/aside.tmp; mv $w/aside.tmp $w/aside.status; $E2E_KEEP_PANE"
    tm new-session -d -x 80 -y 25 -s aside "$cmd" || fail "tmux could not start the second program"
    wait_until 10 test -s "$WORK/aside.status" || fail "the second program did not end"
    tm kill-session -t =aside >/dev/null 2>&1
    cat "$WORK/aside.status"
}

# run_command NAME ARG...: morvale ARG... in $WORK with no terminal at all
# (no TERM, standard input from /dev/null), to its end within 60 s; its
# output goes to $WORK/NAME.out and .err. Prints its exit status. A run on a
# simulated switch that broke the line timing is reported at once, as by
# wait_exit.
run_command() {
    local name=$1 status=0 problem
    shift
    note_simulated_switch "$@"
    (cd "$WORK" && exec timeout 60 env -u TERM "$MORVALE" "$@" </dev/null >"$WORK/$name.out" 2>"$WORK/$name.err" \
        {E2E_NAP_FD}>&- {E2E_LOG_FD}>&- {E2E_REQ_FD}>&- {E2E_ANS_FD}>&-) ||
        status=$?
    [ "$status" != 124 ] || fail "morvale $* did not end within 60 s"
    problem=$(line_timing_problem "$E2E_SIM_FILE")
    [ -z "$problem" ] || echo "FAIL [$E2E_NAME]: $problem" >&2
    echo "$status"
}

# assert_terminal_restored: after the program ended, the terminal modes are
# those it started with, the normal screen is back and the cursor shows.
assert_terminal_restored() {
    [ -s "$WORK/stty.after" ] || fail "the terminal modes after the run were not recorded"
    cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
        fail "terminal modes changed: before $(cat "$WORK/stty.before"), after $(cat "$WORK/stty.after")"
    local flags
    flags=$(tm display-message -p -t "=$E2E_SESSION:" 'alternate=#{alternate_on} cursor=#{cursor_flag}')
    [ "$flags" = "alternate=0 cursor=1" ] || fail "terminal not given back: $flags"
    pass "terminal restored (modes, normal screen, visible cursor)"
}

# The pid of the morvale process in the pane (the pane's shell's child).
morvale_pid() {
    local shell
    shell=$(tm display-message -p -t "=$E2E_SESSION:" '#{pane_pid}')
    pgrep -P "$shell" -f "$MORVALE" | head -n1
}

# screen: the whole screen, 25 lines.
screen() { e2e_ask lines; }

# screen_into ARRAY: the whole screen, read once, into ARRAY (row N in
# ARRAY[N - 1], trailing blanks left out): for checks of many cells at once.
screen_into() { e2e_ask_into "$1" lines; }

# screen_row N: row N (1-based), padded to 80 columns.
screen_row() {
    local e2e_row
    row_into e2e_row "$1"
    printf '%s\n' "$e2e_row"
}
# row_into VAR N: row N, padded to 80 columns, into VAR.
row_into() {
    local -n e2e_row_var=$1
    local e2e_lines
    e2e_ask_into e2e_lines row "$2"
    printf -v e2e_row_var '%-80s' "${e2e_lines[0]:-}"
}

# text_at ROW COL LEN: the LEN characters from column COL (1-based) of ROW.
text_at() {
    local row
    row_into row "$1"
    printf '%s\n' "${row:$(($2 - 1)):$3}"
}

# assert_row N TEXT: row N contains TEXT.
assert_row() {
    local row
    row_into row "$1"
    [[ "$row" == *"$2"* ]] || fail "row $1 does not contain '$2' (row is '${row%"${row##*[! ]}"}')"
    pass "row $1 shows '$2'"
}

# assert_at ROW COL TEXT: TEXT stands at ROW, COL exactly.
assert_at() {
    local got
    row_into got "$1"
    got=${got:$(($2 - 1)):${#3}}
    [ "$got" = "$3" ] || fail "at row $1 column $2: got '$got', expected '$3'"
    pass "row $1 column $2 shows '$3'"
}

# row_blank N: row N holds only spaces.
row_blank() {
    local row
    row_into row "$1"
    [[ "$row" =~ ^\ *$ ]]
}

# assert_row_blank N
assert_row_blank() { row_blank "$1" || fail "row $1 is not blank: '$(screen_row "$1")'"; }

# assert_screen_lacks TEXT
assert_screen_lacks() {
    screen_shows "$1" && fail "screen shows '$1'"
    pass "screen does not show '$1'"
}

# screen_shows TEXT: the screen shows TEXT somewhere.
screen_shows() { e2e_ask find "$1"; }
screen_lacks() { ! screen_shows "$1"; }
# shows_at ROW COL TEXT: TEXT stands at ROW, COL.
shows_at() {
    local row
    row_into row "$1"
    [ "${row:$(($2 - 1)):${#3}}" = "$3" ]
}

# wait_for TEXT [TIMEOUT]: polls the screen until TEXT appears.
wait_for() {
    local timeout=${2:-10}
    wait_screen "$timeout" screen_shows "$1" || fail "timeout (${timeout}s) waiting for '$1'"
}

# wait_gone TEXT [TIMEOUT]: polls the screen until TEXT is no longer shown.
wait_gone() {
    local timeout=${2:-10}
    wait_screen "$timeout" screen_lacks "$1" || fail "timeout (${timeout}s) waiting for '$1' to go"
}

# wait_at ROW COL TEXT [TIMEOUT]: polls until TEXT stands at ROW, COL.
wait_at() {
    local timeout=${4:-10}
    wait_screen "$timeout" shows_at "$1" "$2" "$3" || fail "timeout (${timeout}s) waiting for '$3' at row $1 column $2"
}

# wait_exit [TIMEOUT]: waits for the program to end; prints its exit status.
# A run on a simulated switch that broke the line timing is reported at once
# (the script's end fails on it too: this often runs in a subshell).
wait_exit() {
    local timeout=${1:-15}
    wait_until "$timeout" test -s "$WORK/status" || fail "timeout (${timeout}s) waiting for the program to end"
    local problem
    problem=$(line_timing_problem "$E2E_SIM_FILE")
    [ -z "$problem" ] || echo "FAIL [$E2E_NAME]: $problem" >&2
    cat "$WORK/status"
}

# wait_output LINE [TIMEOUT]: waits until the program has written LINE, a
# whole line, to the terminal (lines before the full-screen display): on the
# screen with wrapped lines joined, or in the recorded output (which may
# miss what a quick program wrote before the recording began).
output_lines() {
    { e2e_ask lines -J; cat "$WORK/pane.log"; } | tr -d '\r' | sed 's/ *$//'
}
wrote_line() { output_lines | grep -qxF -- "$1"; }
wait_output() {
    local timeout=${2:-10}
    wait_screen "$timeout" wrote_line "$1" || fail "timeout (${timeout}s) waiting for the line '$1'"
    pass "the program wrote '$1'"
}

# send KEY...: tmux key names (Up Down Left Right Tab BSpace Enter Escape
# Space DC ...) or single characters.
send() { mark_output; tm send-keys -t "=$E2E_SESSION:" "$@"; }

# type_text TEXT: literal characters.
type_text() { mark_output; tm send-keys -t "=$E2E_SESSION:" -l -- "$1"; }

# escape: Esc alone; the caller waits for the screen it leads to before
# sending more keys (a lone Esc is told apart by its pause).
escape() { mark_output; tm send-keys -t "=$E2E_SESSION:" Escape; }

# mark_output: remembers how much the program had written before a key went
# out; output_since_key tells whether TEXT was written after that.
E2E_SENT_AT=0
mark_output() {
    # pane.log read to its end: the position of E2E_LOG_FD is then its size.
    while output_arrived; do :; done
    local key value
    E2E_SENT_AT=0
    while read -r key value; do
        [ "$key" = pos: ] && { E2E_SENT_AT=$value; break; }
    done <"/proc/self/fdinfo/$E2E_LOG_FD"
}
output_since_key() { tail -c +$((E2E_SENT_AT + 1)) "$WORK/pane.log" 2>/dev/null | grep -qaF -- "$1"; }

# The screen with its colours, as "ROW|COL|FG|BG|BLINK|TEXT" runs of equal
# attributes (FG/BG: 0-15 or d for the terminal default; reverse applied).
attribute_runs() { e2e_ask runs; }

# highlighted_text: the texts drawn black on light grey (the selected item,
# text being typed), one per line as "ROW COL TEXT", status messages left out.
highlighted_text() { e2e_ask highlighted; }

# The row the status line shows on: 25, or the last row of a shorter terminal.
status_row() { echo $((E2E_ROWS < 25 ? E2E_ROWS : 25)); }

# status_text: the text on the status row in blinking status colours.
status_text() {
    local got
    got=$(e2e_ask status "$(status_row)")
    printf '%s\n' "${got#*|}"
}

# assert_highlighted TEXT [ROW COL]: the one highlighted item is TEXT (at
# ROW, COL when given).
assert_highlighted() {
    local got want
    got=$(highlighted_text)
    if [ $# -ge 3 ]; then want="$2 $3 $1"; else want=$1; fi
    local lines
    lines=$(printf '%s\n' "$got" | grep -c .)
    if [ $# -ge 3 ]; then
        [ "$got" = "$want" ] || fail "highlighted: got '$got', expected '$want'"
    else
        [ "$lines" = 1 ] && [ "${got#* * }" = "$1" ] || fail "highlighted: got '$got', expected '$1'"
    fi
    pass "'$1' is the highlighted item"
}

# highlighted_is TEXT ROW COL: TEXT at ROW, COL is the one highlighted item.
highlighted_is() {
    local items
    e2e_ask_into items highlighted
    [ ${#items[@]} = 1 ] && [ "${items[0]}" = "$2 $3 $1" ]
}
# highlight_includes TEXT ROW COL: TEXT at ROW, COL is highlighted, maybe among others.
highlight_includes() {
    local items item
    e2e_ask_into items highlighted
    for item in ${items[@]+"${items[@]}"}; do [ "$item" = "$2 $3 $1" ] && return 0; done
    return 1
}
# highlight_differs HIGHLIGHTED: the highlighted items are no longer those
# highlighted_text printed as HIGHLIGHTED.
highlight_differs() {
    local items IFS=$'\n'
    e2e_ask_into items highlighted
    [ "${items[*]}" != "$1" ]
}

# wait_highlighted TEXT ROW COL [TIMEOUT]
wait_highlighted() {
    local timeout=${4:-10}
    wait_screen "$timeout" highlighted_is "$1" "$2" "$3" ||
        fail "timeout (${timeout}s) waiting for '$1' highlighted at $2,$3 (highlighted: '$(highlighted_text)')"
}

# wait_highlight_at TEXT ROW COL [TIMEOUT]: TEXT at ROW, COL is drawn in the
# highlight colours, whatever else is (a dialog over a screen leaves the
# screen's selected button highlighted beneath it).
wait_highlight_at() {
    local timeout=${4:-10}
    wait_screen "$timeout" highlight_includes "$1" "$2" "$3" ||
        fail "timeout (${timeout}s) waiting for '$1' highlighted at $2,$3 (highlighted: '$(highlighted_text)')"
    pass "'$1' highlighted at $2,$3"
}

# press KEY...: sends the keys and waits until the highlighted items change
# (the selection moves, or the selected value changes).
press() {
    local cur
    cur=$(highlighted_text)
    send "$@"
    wait_screen 5 highlight_differs "$cur" || fail "$* does not change the selection from '$cur'"
}

# move_to TEXT ROW COL [KEY] [MAX]: presses KEY (default Tab) one at a time,
# each time waiting for the selection to move, until TEXT at ROW, COL is the
# highlighted item.
move_to() {
    local want="$2 $3 $1" key=${4:-Tab} max=${5:-60} n cur
    for ((n = 0; n <= max; n++)); do
        cur=$(highlighted_text)
        [ "$cur" = "$want" ] && return 0
        send "$key"
        wait_screen 5 highlight_differs "$cur" || fail "$key does not move the selection from '$cur'"
    done
    fail "'$1' at $2,$3 not reached with $key (highlighted: '$(highlighted_text)')"
}

# leave_main_menu: selects EXIT on the Main Menu and presses Enter.
leave_main_menu() {
    move_to EXIT 24 60 Tab 9
    send Enter
}

# factory_reset MODEL: from the Main Menu, Factory Reset (Yes) and back to
# the Main Menu once the status line has said "OK !".
factory_reset() {
    wait_title "$1" "Main Menu" 20
    move_to "Factory Reset" 10 25 Down
    send Enter
    wait_title "$1" "Factory Reset"
    send Right
    wait_highlighted Yes 11 70
    send Enter
    wait_status "OK !" 20
    wait_status_clear 2
    escape
    wait_title "$1" "Main Menu"
}

# wait_status TEXT [TIMEOUT]: waits for TEXT in status colours on the
# status row, centred as the program centres it. Messages stay up for one
# second or more; a poll takes a few tens of milliseconds.
wait_status() {
    local text=$1 timeout=${2:-15}
    local col=$(( (80 - ${#1}) / 2 ))
    wait_screen "$timeout" status_seen "$text" "$col" ||
        fail "timeout (${timeout}s) waiting for status '$text' (row $(status_row) is '$(screen_row "$(status_row)")')"
    if [ "$E2E_STATUS_SEEN" = screen ]; then
        pass "status line shows '$text' at column $col"
    else
        pass "status line showed '$text' (seen in the terminal output)"
    fi
}
# status_seen TEXT COL: TEXT stands on the status row at COL in status
# colours (E2E_STATUS_SEEN=screen), or has been written since the last key
# (E2E_STATUS_SEEN=output: gone again before a late poll saw it).
status_seen() {
    local got
    # One capture per poll: the status run's column and text together.
    e2e_ask_into got status $((E2E_ROWS < 25 ? E2E_ROWS : 25))
    if [ "${got[0]}" = "$2|$1" ]; then
        E2E_STATUS_SEEN=screen
    elif output_since_key "$1"; then
        E2E_STATUS_SEEN=output
    else
        return 1
    fi
}

# wait_status_clear SECONDS: waits until row 25 is blank again, after a
# message that stays SECONDS (1, 2 or 3: the time the program shows it) and
# has been seen: at most SECONDS and E2E_STATUS_SLACK beyond (status_deadline).
wait_status_clear() {
    local timeout
    timeout=$(status_deadline "$1")
    wait_screen "$timeout" row_blank 25 ||
        fail "the status line did not clear within ${timeout}s (a message of $1 s)"
}

# status_deadline SECONDS: the longest wait for a message of SECONDS that has
# been seen to go: SECONDS, and E2E_STATUS_SLACK (default 1 s) for the
# program to clear it and the screen to be read back on a loaded machine.
E2E_STATUS_SLACK=${E2E_STATUS_SLACK:-1}
status_deadline() {
    local message slack
    [[ "$1" =~ ^[123]$ ]] || { echo "status_deadline: a message lasts 1, 2 or 3 s, not '$1'" >&2; exit 2; }
    e2e_microseconds "$1" message
    e2e_microseconds "$E2E_STATUS_SLACK" slack
    printf '%d.%06d\n' $(((message + slack) / 1000000)) $(((message + slack) % 1000000))
}

# The model title of row 1: "Ostrel NXS-08PP Fast Ethernet Switch - SCREEN",
# written at column (80 - length) / 2.
title_col() {
    local title="Ostrel NXS-08$1 Fast Ethernet Switch - $2"
    echo $(( (80 - ${#title}) / 2 ))
}
assert_title() {  # PORTS(08|16|24|32) SCREEN-TITLE
    local title="Ostrel NXS-08$1 Fast Ethernet Switch - $2"
    assert_at 1 "$(title_col "$1" "$2")" "$title"
}
wait_title() {  # PORTS SCREEN-TITLE [TIMEOUT]
    local title="Ostrel NXS-08$1 Fast Ethernet Switch - $2"
    wait_at 1 "$(title_col "$1" "$2")" "$title" "${3:-10}"
}

# ---------------------------------------------------------- VLAN Mapping

# vlan_cell PORT: "ROW COL" of the port's check cell on VLAN Mapping.
vlan_cell() { echo "$((10 + 3 * (($1 - 1) / 8))) $((2 + 10 * (($1 - 1) % 8)))"; }

# vlan_toggle_on PORT...: moves forward with Tab to each port's cell
# (ascending, each still "<   >") and switches it on.
vlan_toggle_on() {
    local p row col
    for p in "$@"; do
        read -r row col <<<"$(vlan_cell "$p")"
        move_to "<   >" "$row" "$col" Tab
        send Space
        wait_highlighted "< V >" "$row" "$col"
    done
}

# ------------------------------------------------------ the simulated switch

sim_create() {  # FILE [OPTION...]
    "$MORVALE_SIM" create "$@" >"$WORK/sim-create.out" 2>&1 || fail "morvale-sim create $*: $(cat "$WORK/sim-create.out")"
}
sim_show() { "$MORVALE_SIM" show "$1"; }
# show_value FILE KEY: the value of the line "KEY: value" of `morvale-sim show FILE`.
show_value() { "$MORVALE_SIM" show "$1" | sed -n "s/^$2: //p" | head -n 1; }

# show_line FILE PREFIX: the line of `morvale-sim show FILE` starting PREFIX.
show_line() {
    local out
    out=$("$MORVALE_SIM" show "$1") || fail "morvale-sim show $1 failed: $out"
    printf '%s\n' "$out" | grep -F -- "$2" | head -n1
}
assert_show() {  # FILE EXACT-LINE
    local out
    out=$("$MORVALE_SIM" show "$1") || fail "morvale-sim show $1 failed: $out"
    printf '%s\n' "$out" | grep -qxF -- "$2" || fail "show $1 lacks the line '$2'; it says:
$out"
    pass "show: $2"
}

# state_key FILE KEY: the value of KEY in the state file (last one wins).
state_key() {
    awk -v k="$2" '{ sub(/#.*/, "") } $1 == k { v = $2 } END { print v }' "$1"
}

# Bytes of the EEPROM on a bus (perl: it starts in a tenth of python's time).
get_byte() { perl -e "$E2E_PERL_STATE" get "$@"; }            # FILE BUS OFFSET -> hex
get_bytes() { perl -e "$E2E_PERL_STATE" get "$@"; }           # FILE BUS FIRST LAST -> hex list
set_byte() { perl -e "$E2E_PERL_STATE" set "$@" || fail "set_byte $*"; }  # FILE BUS OFFSET VALUE
fix_checksum() { perl -e "$E2E_PERL_STATE" checksum "$@" || fail "fix_checksum $*"; }  # FILE BUS
dump_bus() { perl -e "$E2E_PERL_STATE" dump "$@"; }           # FILE BUS -> 256 hex bytes

# --------------------------------------------------------------- perl helpers


E2E_PERL_STATE=$(cat <<'PERL'
# Reads and edits EEPROM bytes of a morvale-sim state file in place.
#   get FILE BUS OFFSET [LAST]   hex byte(s)
#   set FILE BUS OFFSET VALUE    (hex)
#   checksum FILE BUS            byte 0x5e := two's complement of the sum of 0x00..0x5d
#   dump FILE BUS                all 256 bytes
use strict;
use warnings;
my ($cmd, $path, $bus) = @ARGV;
sub words { my ($code) = split /#/, $_[0], 2; return split ' ', $code // ''; }
open(my $in, '<', $path) or die "$path: $!\n";
my @lines = split /\n/, do { local $/; <$in> }, -1;
close $in;
my $start;
for my $i (0 .. $#lines) {
    my @w = words($lines[$i]);
    $start = $i if @w == 2 && $w[0] eq 'bus' && hex($w[1]) == $bus;
}
die "no bus $bus in $path\n" unless defined $start;
my %rows;
for my $i ($start + 1 .. $#lines) {
    my @w = words($lines[$i]);
    next unless @w;
    last unless $w[0] =~ /^([0-9a-fA-F]{2}):$/;
    $rows{hex $1} = $i;
    last if keys %rows == 16;
}
sub row_bytes { my @w = words($lines[$_[0]]); return map { hex } @w[1 .. ($#w < 16 ? $#w : 16)]; }
sub byte {
    my $off = shift;
    my $i = $rows{$off & 0xf0} // die "no row " . sprintf('%02x', $off & 0xf0) . " of bus $bus in $path\n";
    return (row_bytes($i))[$off & 15];
}
sub store {
    my ($off, $val) = @_;
    my $i = $rows{$off & 0xf0} // die "no row " . sprintf('%02x', $off & 0xf0) . " of bus $bus in $path\n";
    my @b = row_bytes($i);
    $b[$off & 15] = $val & 0xff;
    $lines[$i] = sprintf('%02x: ', $off & 0xf0) . join(' ', map { sprintf '%02x', $_ } @b);
}
if ($cmd eq 'get') {
    my $first = hex $ARGV[3];
    my $last = @ARGV > 4 ? hex $ARGV[4] : $first;
    print join(' ', map { sprintf '%02x', byte($_) } $first .. $last), "\n";
} elsif ($cmd eq 'dump') {
    print join(' ', map { sprintf '%02x', byte($_) } 0 .. 255), "\n";
} else {
    if ($cmd eq 'set') {
        store(hex $ARGV[3], hex $ARGV[4]);
    } elsif ($cmd eq 'checksum') {
        my $sum = 0;
        $sum += byte($_) for 0 .. 0x5d;
        store(0x5e, -$sum);
    } else {
        die "unknown command $cmd\n";
    }
    open(my $out, '>', $path) or die "$path: $!\n";
    print $out join("\n", @lines);
    close $out or die "$path: $!\n";
}
PERL
)

# bus_diff FILE-A FILE-B BUS: the offsets (hex) at which the EEPROMs on BUS
# of the two state files differ, space separated; empty when equal.
bus_diff() {
    local a b
    a=$(dump_bus "$1" "$3") || fail "no bus $3 in $1"
    b=$(dump_bus "$2" "$3") || fail "no bus $3 in $2"
    paste <(tr ' ' '\n' <<<"$a") <(tr ' ' '\n' <<<"$b") |
        awk '$1 != $2 { printf "%s%02x", sep, NR - 1; sep = " " } END { print "" }'
}

#!/usr/bin/env bash
# Console figures of a built morvale on the simulated switch, measured
# through a pseudo-terminal of 80 x 25 (TERM=xterm-256color unless
# FIGURE_TERM says otherwise, UTF-8):
#   (a) start-up: from exec to the Main Menu on the terminal, and the part of
#       it after the second of the two cable-test waits has ended (the waits
#       end when a second of the time of day turns, so that part is how far
#       into its second the Main Menu arrived);
#   (b) idle at the Main Menu for IDLE_SECONDS (default 30): CPU time
#       (utime + stime from /proc/PID/stat) and wake-ups (context switches
#       from /proc/PID/status) per second;
#   (c) bytes written to the terminal for one Tab (one cursor move on the
#       Main Menu) once the screen has settled, and the same under each
#       terminal type of TAB_TERMS (default: xterm xterm-256color screen
#       tmux-256color linux putty rxvt-unicode vt100; types without a
#       terminfo entry here are named as missing), each in a run of its own;
#   (d) from the Enter on a Port Configuration APPLY to "Applying......." on
#       the terminal, on a switch whose writes keep each chip busy for 99
#       polls, over APPLIES (default 5) runs: the time from a status
#       message to its bytes on the terminal is part of it.
# It builds nothing: pass the programs.
#
#   bash bench/console-figures.sh PATH-OF-MORVALE PATH-OF-MORVALE-SIM
# SHOW_BYTES=1 also prints the bytes of the measured Tabs; FIGURE_TERM=TYPE
# measures (a) to (d) under another terminal type (default xterm-256color).
set -eu

if [ $# -lt 2 ]; then
    echo "usage: bash $0 PATH-OF-MORVALE PATH-OF-MORVALE-SIM" >&2
    exit 2
fi
MORVALE=$(realpath "$1")
MORVALE_SIM=$(realpath "$2")
for tool in "$MORVALE" "$MORVALE_SIM"; do
    [ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvale-console-figures.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$MORVALE_SIM" create "$WORK/x.sim" --ports=24 >/dev/null
sed -i 's/^write-busy-polls .*/write-busy-polls 99/' "$WORK/x.sim"
grep -q '^write-busy-polls 99$' "$WORK/x.sim" || { echo "cannot slow the simulated switch's writes" >&2; exit 2; }
# The help file beside the program, as an installed morvale finds it.
HELP="$(dirname "$MORVALE")/morvale.hlp"
[ -f "$HELP" ] && cp "$HELP" "$WORK/"

cd "$WORK"
FIGURE_TERM="${FIGURE_TERM:-xterm-256color}"
infocmp "$FIGURE_TERM" >/dev/null 2>&1 || { echo "no terminfo entry for $FIGURE_TERM" >&2; exit 2; }
TAB_TERMS="${TAB_TERMS:-xterm xterm-256color screen tmux-256color linux putty rxvt-unicode vt100}"
TAB_FOUND=
TAB_MISSING=
for term in $TAB_TERMS; do
    if infocmp "$term" >/dev/null 2>&1; then TAB_FOUND="$TAB_FOUND $term"; else TAB_MISSING="$TAB_MISSING $term"; fi
done
FIGURE_TERM="$FIGURE_TERM" TAB_FOUND="$TAB_FOUND" TAB_MISSING="$TAB_MISSING" IDLE_SECONDS="${IDLE_SECONDS:-30}" \
    APPLIES="${APPLIES:-5}" python3 - "$MORVALE" "$WORK/x.sim" <<'PY'
import fcntl, os, pty, select, statistics, struct, sys, termios, time

morvale, sim = sys.argv[1], sys.argv[2]
idle = float(os.environ["IDLE_SECONDS"])
applies = int(os.environ["APPLIES"])
ticks = os.sysconf("SC_CLK_TCK")

def launch(term):
    """morvale on the simulated switch, on a new pseudo-terminal of type term."""
    child, terminal = pty.fork()
    if child == 0:
        os.environ["TERM"] = term
        os.environ["LANG"] = os.environ["LC_ALL"] = "C.UTF-8"
        os.execv(morvale, [morvale, "--simulate=" + sim])
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return child, terminal

started = time.time()
pid, fd = launch(os.environ["FIGURE_TERM"])

def pump(until=None, timeout=10.0, quiet=None):
    """Reads the terminal until `until` appears, or until it was quiet for
    `quiet` seconds, or the timeout passes. Returns the bytes read and the
    time of day at which `until` arrived (or None)."""
    got = b""
    deadline = time.monotonic() + timeout
    last = time.monotonic()
    while time.monotonic() < deadline:
        if until is not None and until in got:
            return got, arrived
        if quiet is not None and time.monotonic() - last >= quiet:
            return got, None
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            arrived = time.time()
            got += data
            last = time.monotonic()
    return got, None

def cpu_ticks():
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime

def switches():
    n = 0
    for line in open("/proc/%d/status" % pid):
        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
            n += int(line.split()[1])
    return n

def fail(message):
    print("console-figures: " + message, file=sys.stderr)
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass
    sys.exit(1)

def leave(expected_screen):
    """Esc back to the Main Menu (when not on it) and Esc to leave; the exit status."""
    if not expected_screen:
        os.write(fd, b"\x1b")
        pump(quiet=0.5, timeout=5)
    os.write(fd, b"\x1b")
    pump(timeout=5)
    for _ in range(100):
        ended, status = os.waitpid(pid, os.WNOHANG)
        if ended:
            return status
        time.sleep(0.1)
    fail("morvale did not end after Esc on the Main Menu")

def one_tab():
    """The bytes of one Tab on the Main Menu, once the screen has settled."""
    os.write(fd, b"\t")
    move, _ = pump(quiet=0.5, timeout=5)
    if os.environ.get("SHOW_BYTES"): print(repr(move))
    return move

screen, shown = pump(until=b"Main Menu", timeout=20)
if shown is None:
    fail("the Main Menu did not appear; the program wrote: %r" % screen[-400:])
pump(quiet=0.5, timeout=5)

start_cpu, start_switches, start = cpu_ticks(), switches(), time.monotonic()
pump(timeout=idle)  # sit at the Main Menu, reading whatever it writes
cpu = (cpu_ticks() - start_cpu) / ticks
wakeups = switches() - start_switches
wall = time.monotonic() - start

move = one_tab()

# Port Configuration (two entries on from Trunk Port Assignment), APPLY two
# steps back from the first cell.
os.write(fd, b"\t\r")
pump(until=b"Port Configuration Menu", timeout=5)
pump(quiet=0.3, timeout=5)
os.write(fd, b"\x08\x08")
pump(quiet=0.3, timeout=5)
latencies = []
for _ in range(applies):
    sent = time.time()
    os.write(fd, b"\r")
    _, seen = pump(until=b"Applying.......", timeout=5)
    if seen is None:
        break
    latencies.append(seen - sent)
    pump(quiet=1.5, timeout=10)  # "OK !" for a second, then cleared: idle again

status = leave(False)
if not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0):
    fail("morvale did not end with status 0 (wait status %d)" % status)

# One Tab under each terminal type, each in a run of its own.
per_term = []
for term in os.environ["TAB_FOUND"].split():
    pid, fd = launch(term)
    screen, shown_at = pump(until=b"Main Menu", timeout=20)
    if shown_at is None:
        fail("TERM=%s: the Main Menu did not appear" % term)
    pump(quiet=0.5, timeout=5)
    per_term.append("%s %d" % (term, len(one_tab())))
    ended = leave(True)
    if not (os.WIFEXITED(ended) and os.WEXITSTATUS(ended) == 0):
        fail("TERM=%s: morvale did not end with status 0 (wait status %d)" % (term, ended))

print("start-up to the Main Menu: %.3f s, of which %.1f ms after the second cable-test wait"
      % (shown - started, 1000 * (shown % 1.0)))
print("idle at the Main Menu for %.1f s: CPU %.3f s (%.2f %%), %d wake-ups (%.2f per second)"
      % (wall, cpu, 100.0 * cpu / wall, wakeups, wakeups / wall))
print("bytes written for one Tab on the Main Menu (TERM=%s): %d" % (os.environ["FIGURE_TERM"], len(move)))
missing = os.environ["TAB_MISSING"].split()
print("bytes written for one Tab on the Main Menu by terminal type: %s%s"
      % (", ".join(per_term) or "none measured", "; no terminfo entry for " + " ".join(missing) if missing else ""))
if latencies:
    if os.environ.get("SHOW_RUNS"): print(" ".join("%.2f" % (1000 * t) for t in latencies))
    print("Enter on APPLY to \"Applying.......\" on the terminal: median %.2f ms, most %.2f ms (%d runs)"
          % (1000 * statistics.median(latencies), 1000 * max(latencies), len(latencies)))
else:
    print("Enter on APPLY to \"Applying.......\" on the terminal: never seen")
PY

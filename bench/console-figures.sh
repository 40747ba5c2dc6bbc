#!/usr/bin/env bash
# Console figures of a built morvale on the simulated switch, measured
# through a pseudo-terminal of 80 x 25 (TERM=xterm-256color, UTF-8):
#   (a) CPU time the process uses while it sits at the Main Menu for
#       IDLE_SECONDS (default 10): utime + stime from /proc/PID/stat;
#   (b) bytes written to the terminal for one Tab (one cursor move on the
#       Main Menu) once the screen has settled.
# It builds nothing: pass the programs.
#
#   bash bench/console-figures.sh PATH-OF-MORVALE PATH-OF-MORVALE-SIM
# SHOW_BYTES=1 also prints the bytes of the move.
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
# The help file beside the program, as an installed morvale finds it.
HELP="$(dirname "$MORVALE")/morvale.hlp"
[ -f "$HELP" ] && cp "$HELP" "$WORK/"

cd "$WORK"
IDLE_SECONDS="${IDLE_SECONDS:-10}" python3 - "$MORVALE" "$WORK/x.sim" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time

morvale, sim = sys.argv[1], sys.argv[2]
idle = float(os.environ["IDLE_SECONDS"])
ticks = os.sysconf("SC_CLK_TCK")

pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.environ["LANG"] = os.environ["LC_ALL"] = "C.UTF-8"
    os.execv(morvale, [morvale, "--simulate=" + sim])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def pump(until=None, timeout=10.0, quiet=None):
    """Reads the terminal until `until` appears, or until it was quiet for
    `quiet` seconds, or the timeout passes. Returns the bytes read."""
    got = b""
    deadline = time.monotonic() + timeout
    last = time.monotonic()
    while time.monotonic() < deadline:
        if until is not None and until in got:
            return got
        if quiet is not None and time.monotonic() - last >= quiet:
            return got
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            got += data
            last = time.monotonic()
    return got

def cpu_ticks():
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime

def fail(message):
    print("console-figures: " + message, file=sys.stderr)
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass
    sys.exit(1)

screen = pump(until=b"Main Menu", timeout=20)
if b"Main Menu" not in screen:
    fail("the Main Menu did not appear; the program wrote: %r" % screen[-400:])
pump(quiet=0.5, timeout=5)

start_cpu, start = cpu_ticks(), time.monotonic()
pump(timeout=idle)  # sit at the Main Menu, reading whatever it writes
cpu = (cpu_ticks() - start_cpu) / ticks
wall = time.monotonic() - start

os.write(fd, b"\t")
move = pump(quiet=0.5, timeout=5)

os.write(fd, b"\x1b")  # Esc on the Main Menu leaves the program
pump(timeout=5)
_, status = os.waitpid(pid, 0)

print("idle CPU at the Main Menu: %.3f s over %.1f s (%.2f %%)" % (cpu, wall, 100.0 * cpu / wall))
print("bytes written for one Tab on the Main Menu: %d" % len(move))
if os.environ.get("SHOW_BYTES"): print(repr(move))
if not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0):
    fail("morvale did not end with status 0 (wait status %d)" % status)
EOF

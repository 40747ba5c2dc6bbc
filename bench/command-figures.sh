#!/usr/bin/env bash
# Figures of a built morvale's --show and --backup on a simulated 24-port
# switch, RUNS times each (default 7):
#   - the whole run's wall time;
#   - the time from the end of the release pulse to the program's exit (the
#     pulse, like the cable-test waits, ends when a second of the time of
#     day turns, so this is how far into its second the program ended: the
#     printing or the backup file, and the state file's write);
#   - the register accesses, from the state file's counters.
# The work in between the waits, and the accesses part by part, are
# measured by BM_Show24Ports and BM_Backup24Ports in build/bench/morvale_bench.
# It builds nothing: pass the programs.
#
#   bash bench/command-figures.sh PATH-OF-MORVALE PATH-OF-MORVALE-SIM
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvale-command-figures.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$MORVALE_SIM" create "$WORK/x.sim" --ports=24 >/dev/null

cd "$WORK"
RUNS="${RUNS:-7}" python3 - "$MORVALE" "$WORK/x.sim" <<'PY'
import os, statistics, subprocess, sys, time

morvale, sim = sys.argv[1], sys.argv[2]

def counters():
    values = {}
    for line in open(sim):
        words = line.split('#')[0].split()
        if len(words) == 2 and words[0] in ('port-reads', 'port-writes'):
            values[words[0]] = int(words[1])
    return values['port-reads'] + values['port-writes']

for command in (['--show'], ['--backup=x.bak', '--force']):
    walls, tails, accesses = [], [], []
    for _ in range(int(os.environ['RUNS'])):
        before = counters()
        start = time.time()
        subprocess.run([morvale] + command + ['--simulate=' + sim], stdout=subprocess.DEVNULL, check=True)
        end = time.time()
        walls.append(end - start)
        tails.append((end % 1) * 1000)
        accesses.append(counters() - before)
    print(command[0] + ':')
    print('  wall time: %.2f to %.2f s over %d runs' % (min(walls), max(walls), len(walls)))
    print('  after the release pulse: median %.1f ms (%.1f to %.1f)' % (statistics.median(tails), min(tails), max(tails)))
    print('  register accesses: %s' % ', '.join(str(a) for a in sorted(set(accesses))))
PY

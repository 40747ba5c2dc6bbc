#!/usr/bin/env bash
# Figures of a built morvale's --backup on a simulated 24-port switch, over
# RUNS (default 7) runs under strace: the wall time from exec to exit, the
# part of it spent asleep in the mandated waits (the cable test's and the
# release pulse's), the rest (the work: loading the program, probe, VLAN
# store, backup file and state file), the part of that spent flushing files
# to the disk (the backup file once, the simulated switch's state file at
# each wait and at the end), and the register accesses the run added to the
# state file's counters. It builds nothing: pass the programs.
#
#   bash bench/backup-figures.sh PATH-OF-MORVALE PATH-OF-MORVALE-SIM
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
for tool in python3 strace; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvale-backup-figures.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$MORVALE_SIM" create "$WORK/x.sim" --ports=24 >/dev/null

cd "$WORK"
RUNS="${RUNS:-7}" python3 - "$MORVALE" "$WORK/x.sim" <<'PY'
import os, re, statistics, subprocess, sys

morvale, sim = sys.argv[1], sys.argv[2]
runs = int(os.environ["RUNS"])

def accesses():
    counts = dict(re.findall(r"^(port-reads|port-writes) (\d+)", open(sim).read(), re.M))
    return int(counts["port-reads"]) + int(counts["port-writes"])

work, waits, walls, flushes, added = [], [], [], [], set()
for _ in range(runs):
    before = accesses()
    subprocess.run(["strace", "-q", "-f", "--seccomp-bpf", "-ttt", "-T", "-e", "trace=execve,clock_nanosleep,fsync", "-o", "trace",
                    morvale, "--backup=x.bak", "--force", "--simulate=" + sim],
                   check=True, stdout=subprocess.DEVNULL)
    trace = open("trace").read()
    stamps = [float(t) for t in re.findall(r"^\d+ +(\d+\.\d+) ", trace, re.M)]
    wall = stamps[-1] - stamps[0]  # from the execve to the exit
    slept = sum(float(t) for t in re.findall(r"clock_nanosleep\(.*<([0-9.]+)>$", trace, re.M))
    flushes.append(sum(float(t) for t in re.findall(r"fsync\(.*<([0-9.]+)>$", trace, re.M)))
    walls.append(wall)
    waits.append(slept)
    work.append(wall - slept)
    added.add(accesses() - before)

ms = lambda xs: "median %.1f ms, %.1f to %.1f" % (1000 * statistics.median(xs), 1000 * min(xs), 1000 * max(xs))
print("runs: %d (each under strace)" % runs)
print("wall time:        " + ms(walls))
print("in the waits:     " + ms(waits))
print("beyond the waits: " + ms(work))
print("  in fsync:       " + ms(flushes))
print("  the rest:       " + ms([w - f for w, f in zip(work, flushes)]))
print("register accesses per run: " + ", ".join(str(a) for a in sorted(added)))
PY

# scripts/run-simulated passes its arguments on unchanged in meaning: the
# relative paths among them are made absolute before it changes to the build
# folder. Run on a copy of the script with stand-ins for the build steps and
# for the program, which records what it was given.
source "$(dirname "$0")/lib.sh" "$@"

SCRIPT="$(dirname "$0")/../../scripts/run-simulated"
TREE="$WORK/tree"
mkdir -p "$TREE/scripts" "$TREE/build" "$WORK/stubs" "$WORK/caller/sub"
cp "$SCRIPT" "$TREE/scripts/run-simulated"
printf '#!/bin/sh\nexit 0\n' >"$TREE/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$WORK/stubs/cmake"
cat >"$TREE/build/morvale" <<'STUB'
#!/bin/sh
pwd > "$RECORD"
for a in "$@"; do printf '%s\n' "$a"; done >> "$RECORD"
STUB
chmod +x "$TREE/scripts/"* "$WORK/stubs/cmake" "$TREE/build/morvale"

# run_from DIR ARG...: the script run from DIR; prints the program's folder and arguments.
run_from() {
    local dir=$1
    shift
    (cd "$dir" && RECORD="$WORK/record" PATH="$WORK/stubs:$PATH" "$TREE/scripts/run-simulated" "$@") ||
        fail "run-simulated $* failed"
    cat "$WORK/record"
}
lines() { printf '%s\n' "$@"; }

C="$WORK/caller"
expect_eq "$(run_from "$C")" "$(lines "$TREE/build" --simulate=switch.sim)" "no arguments"
expect_eq "$(run_from "$C" 378 my.dat)" "$(lines "$TREE/build" --simulate=switch.sim 378 "$C/my.dat")" \
    "a relative defaults file"
expect_eq "$(run_from "$C/sub" 3bc ../d.dat)" "$(lines "$TREE/build" --simulate=switch.sim 3bc "$C/sub/../d.dat")" \
    "a defaults file above the folder"
expect_eq "$(run_from "$C" 378 /etc/x.dat)" "$(lines "$TREE/build" --simulate=switch.sim 378 /etc/x.dat)" \
    "an absolute defaults file"
expect_eq "$(run_from "$C" --simulate=lab.sim 278)" "$(lines "$TREE/build" "--simulate=$C/lab.sim" 278)" \
    "a state file of the caller's instead of build/switch.sim"
expect_eq "$(run_from "$C" 'my file.dat' --help)" "$(lines "$TREE/build" --simulate=switch.sim 'my file.dat' --help)" \
    "the first positional argument is the base, never a path"
expect_eq "$(run_from "$C" 378 'a b.dat')" "$(lines "$TREE/build" --simulate=switch.sim 378 "$C/a b.dat")" \
    "blanks in a path"

echo "PASS [$E2E_NAME] ($E2E_CHECKS checks)"

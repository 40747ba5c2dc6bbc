# The full-screen program of an unpacked package, run from an empty folder,
# shows the help file of the unpacked tree (found relative to the program).
# Run by scripts/package with the unpacked programs.
source "$(dirname "$0")/lib.sh" "$@"

HELP="$(dirname "$MORVALE")/../share/morvale/morvale.hlp"
[ -s "$HELP" ] || fail "no help file at $HELP"
mkdir "$WORK/run"
"$MORVALE_SIM" create "$WORK/lab.sim" --ports=8 >/dev/null || fail "morvale-sim create"
E2E_RUN_DIR="$WORK/run" start_morvale --simulate="$WORK/lab.sim"
wait_title 08 "Main Menu" 20
# HELP is the item before EXIT: Left twice from the first entry.
send Left Left Enter
wait_for "$(sed -n 3p "$HELP" | sed 's/^ *//')"
pass "Help shows the unpacked help file"
escape
wait_title 08 "Main Menu"
send Tab
wait_highlight_at EXIT 24 60
send Enter
expect_eq "$(wait_exit 10)" 0 "exit status"
echo "PASS [$E2E_NAME] ($E2E_CHECKS checks)"

# What the help text says about typing into fields and about the command line
# holds for the running program.
source "$(dirname "$0")/lib.sh" "$@"

HELP_FILE="$(dirname "$MORVALE")/morvale.hlp"
[ -s "$HELP_FILE" ] || fail "no help file beside $MORVALE"

step "the help text names every option of the usage text"
for option in $("$MORVALE" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "$option" "$HELP_FILE" || fail "morvale.hlp does not name $option"
    pass "morvale.hlp names $option"
done

SIM="$WORK/fields.sim"
sim_create "$SIM" --ports=16
start_morvale --simulate="$SIM"
wait_title 16 "Main Menu" 20
move_to "Static MAC Address" 9 25
send Enter
wait_title 16 "Static MAC Address "

step "a number field: Delete first, then type; a typed digit replaces the first character only"
type_text 12
send Enter
wait_highlighted "[  :  :  :  :  :  ]" 8 20
send Up
wait_highlighted "EXIT" 24 60
send Tab
wait_highlighted "[12]" 8 10
type_text 3
wait_highlighted "[32]" 8 10
pass "[12] and 3 give [32], as the help text warns"
escape
wait_highlighted "[12]" 8 10
send DC
wait_highlighted "[  ]" 8 10
type_text 3
wait_highlighted "[3 ]" 8 10
send Enter
wait_highlighted "[  :  :  :  :  :  ]" 8 20
assert_at 8 10 "[3 ]"
pass "Delete, then 3 gives port 3"

step "a MAC field: the first digit starts a new address"
type_text 001122334455
send Enter
wait_highlighted "[  ]" 8 50
send Left
wait_highlighted "[00:11:22:33:44:55]" 8 20
type_text a
wait_highlighted "[a :  :  :  :  :  ]" 8 20
pass "the field is blanked and the digit put in the first place"
escape
wait_highlighted "[00:11:22:33:44:55]" 8 20
pass "Esc gives the old address back"

step "Esc leaves the screen; Esc on the Main Menu ends the program"
escape
wait_title 16 "Main Menu"
escape
expect_eq "$(wait_exit 10)" 0 "exit status after Esc on the Main Menu"
assert_show "$SIM" "static-macs: 0"

echo "PASS [$E2E_NAME] ($E2E_CHECKS checks)"

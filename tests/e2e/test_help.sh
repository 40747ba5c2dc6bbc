# The Help screen pages through morvale.hlp: the one in the working folder,
# else the one relative to the program (installed or in the build folder).
source "$(dirname "$0")/lib.sh" "$@"

# 25 lines; the first fills all 79 columns.
help_line() {
    if [ "$1" = 1 ]; then
        printf 'Line 01 %s' "$(printf '%071d' 0 | tr 0 '=')"
    else
        printf 'Line %02d of the help text: keys, screens and what APPLY does' "$1"
    fi
}
# write_help: the 25 lines into morvale.hlp in the working folder.
write_help() { for i in $(seq 1 25); do help_line "$i"; printf '\n'; done >"$WORK/morvale.hlp"; }

# page_shows FIRST LAST: rows 3 to 22 show lines FIRST..LAST, then blank rows.
page_shows() {
    local row line rows text
    screen_into rows   # every row from the one screen
    for ((row = 2; row <= 23; row++)); do
        line=$(($1 + row - 3))
        text=${rows[row - 1]:-}
        text=${text%"${text##*[! ]}"}
        if [ "$row" -ge 3 ] && [ "$row" -le 22 ] && [ "$line" -le "$2" ]; then
            [ "$text" = "$(help_line "$line")" ] || fail "row $row: '$text', expected help line $line"
        else
            [ -z "$text" ] || fail "row $row is not blank: '$text'"
        fi
    done
    pass "rows 3-22 show help lines $1-$2"
}

# open_help: from the Main Menu to the Help screen.
open_help() {
    wait_title 08 "Main Menu" 20
    send Up Up
    wait_highlighted "HELP" 24 50
    send Enter
    wait_title 08 "Help"
}
# leave_help: back to the Main Menu and out.
leave_help() {
    escape
    wait_title 08 "Main Menu"
    send Tab
    wait_highlighted "EXIT" 24 60
    send Enter
    expect_eq "$(wait_exit 10)" 0 "exit status"
}

setup_case() {
    SIM="$WORK/help.sim"
    sim_create "$SIM" --ports=8
}

# installed_layout: a copy of the program under prefix/bin in the working
# folder with its help file in prefix/share/morvale, run from now on.
installed_layout() {
    BUILT=$MORVALE
    mkdir -p "$WORK/prefix/bin" "$WORK/prefix/share/morvale"
    cp "$BUILT" "$WORK/prefix/bin/morvale"
    printf 'Installed help, line 1\n' >"$WORK/prefix/share/morvale/morvale.hlp"
    MORVALE="$WORK/prefix/bin/morvale"
}

case_paging() {
    write_help
    start_morvale --simulate="$SIM"
    wait_title 08 "Main Menu" 20
    send Up Up                       # EXIT, then HELP
    wait_highlighted "HELP" 24 50
    send Enter
    wait_title 08 "Help"
    assert_at 24 30 "PREPAGE"
    assert_at 24 45 "NEXTPAGE"
    assert_at 24 60 "EXIT"
    assert_highlighted "PREPAGE" 24 30

    step "first page: lines 1 to 20"
    wait_for "Line 20 of"
    page_shows 1 20

    step "NEXTPAGE: lines 21 to 25 and blank rows"
    send Tab
    wait_highlighted "NEXTPAGE" 24 45
    send Enter
    wait_for "Line 25 of"
    page_shows 21 25
    assert_highlighted "NEXTPAGE" 24 45

    step "NEXTPAGE on the last page changes nothing"
    send Enter
    send Left                         # a key behind the page turn, to know it was handled
    wait_highlighted "PREPAGE" 24 30
    page_shows 21 25

    step "leaving Help on page 2 and coming back shows page 2"
    escape
    wait_title 08 "Main Menu"
    wait_highlighted "HELP" 24 50
    send Enter
    wait_title 08 "Help"
    wait_for "Line 21 of"
    page_shows 21 25
    assert_highlighted "PREPAGE" 24 30

    step "PREPAGE: back to lines 1 to 20, and no further"
    send Enter
    wait_for "Line 01 ="
    page_shows 1 20
    assert_highlighted "PREPAGE" 24 30
    send Enter
    send Tab
    wait_highlighted "NEXTPAGE" 24 45
    page_shows 1 20

    step "EXIT leaves Help"
    send Tab
    wait_highlighted "EXIT" 24 60
    send Enter
    wait_title 08 "Main Menu"
    wait_highlighted "HELP" 24 50
    send Tab
    wait_highlighted "EXIT" 24 60
    send Enter
    expect_eq "$(wait_exit 10)" 0 "exit status"
}

case_long_lines() {
    step "long lines take two slots; only 161 slots are kept"
    {
        printf 'L1 %097d\n' 7 | tr 0 a           # 100 characters: slots 0 and 1
        for i in $(seq 2 200); do printf 'Line %03d\n' "$i"; done
    } >"$WORK/morvale.hlp"
    start_morvale --simulate="$SIM"
    open_help
    long=$(head -n1 "$WORK/morvale.hlp")
    expect_eq "$(screen_row 3 | sed 's/ *$//')" "${long:0:79}" "row 3: first 79 characters of the long line"
    expect_eq "$(screen_row 4 | sed 's/ *$//')" "${long:79}" "row 4: the remaining 21 characters"
    assert_at 5 1 "Line 002"
    assert_at 22 1 "Line 019"
    send Tab
    wait_highlighted "NEXTPAGE" 24 45
    for page in 2 3 4 5 6 7 8 9; do
        send Enter
        wait_at 3 1 "Line $(printf %03d $((20 * page - 20)))"   # slot 20(page-1) holds that line
    done
    assert_at 3 1 "Line 160"
    for ((row = 4; row <= 22; row++)); do assert_row_blank "$row"; done
    pass "page 9 shows slot 161 (line 160) and 19 blank rows"
    send Enter Left
    wait_highlighted "PREPAGE" 24 30
    assert_at 3 1 "Line 160"
    leave_help
}

case_beside_program() {
    step "without a help file in the working folder: the build folder's copy beside the program"
    start_morvale --simulate="$SIM"
    open_help
    wait_at 3 1 "$(head -n1 "$(dirname "$MORVALE")/morvale.hlp")"
    pass "row 3 shows the first line of the build folder's help file"
    leave_help

    step "an installed layout: share/morvale under the program's prefix"
    installed_layout
    start_morvale --simulate="$SIM"
    open_help
    wait_at 3 1 "Installed help, line 1"
    pass "the installed copy is found relative to the program"
    leave_help
    MORVALE=$BUILT
}

case_working_folder_first() {
    step "the working folder's help file comes first"
    installed_layout
    printf 'Local help\n' >"$WORK/morvale.hlp"
    start_morvale --simulate="$SIM"
    open_help
    wait_at 3 1 "Local help"
    pass "the working folder's copy wins"
    leave_help

    step "no help file anywhere: the Help screen shows only its title and buttons"
    rm "$WORK/morvale.hlp" "$WORK/prefix/share/morvale/morvale.hlp"
    configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$(dirname "$BUILT")/CMakeCache.txt" 2>/dev/null)
    if [ -e "$configured/share/morvale/morvale.hlp" ]; then
        echo "skipped: a help file is installed under the configured prefix $configured"
    else
        start_morvale --simulate="$SIM"
        open_help
        send Tab Enter
        wait_highlighted "NEXTPAGE" 24 45
        for ((row = 2; row <= 23; row++)); do assert_row_blank "$row"; done
        pass "rows 2-23 blank without any help file"
        leave_help
    fi
    MORVALE=$BUILT
}

e2e_main

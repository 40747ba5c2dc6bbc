# --apply through the built program on simulated switches of 8, 16 and 24
# ports (the 16-port one without a VLAN EEPROM, so its VLANs go to
# morvale.dos): a dry run that leaves the state file as --show leaves it, the
# apply, the switch showing the file's settings, and a second apply that
# finds nothing to change; a refused file leaves the switch as --show does.
# The refusal of each kind is tested in-process (tests/app/ApplyCommandTest).
source "$(dirname "$0")/lib.sh" "$@"

# same_switch A B: the state files A and B agree but for the counts of
# register accesses, which differ with every run's reads.
same_switch() { cmp -s <(grep -Ev '^port-(reads|writes) ' "$1") <(grep -Ev '^port-(reads|writes) ' "$2"); }

# settings_file PORTS: a file for a switch of PORTS ports: aging 3 minutes,
# trunk 2, flow control on port 5 and on the last port, a static MAC entry
# on port 3, two VLANs (trunk 2 in the second).
settings_file() {
    local last=$1 second
    second=$(seq -s, 4 "$last")
    cat >"$WORK/wanted.json" <<JSON
{"model": {"ports": $1},
 "aging": {"enabled": true, "minutes": 3},
 "trunks": [2],
 "ports": [{"port": 5, "flow_control": true}, {"port": $last, "flow_control": true}],
 "static_macs": {"entries": [{"port": 3, "mac": "00:11:22:33:44:55"}]},
 "vlans": [[1, 2, 3], [$second]]}
JSON
}

# apply_on PORTS [CREATE-OPTION...]
apply_on() {
    local ports=$1 SIM
    shift
    SIM="$WORK/s$ports.sim"
    sim_create "$SIM" --ports="$ports" "$@"
    settings_file "$ports"

    step "$ports ports: a dry run writes nothing"
    cp "$SIM" "$WORK/probed.sim"
    expect_eq "$(run_command probe --show --simulate="$WORK/probed.sim")" 0 "exit status of --show"
    expect_eq "$(run_command dry --apply=wanted.json --dry-run --simulate="$SIM")" 0 "exit status of the dry run"
    expect_eq "$(tail -n1 "$WORK/dry.out")" "dry run: nothing written" "the dry run's last line"
    grep -qxF "port 5: flow-control off -> on" "$WORK/dry.out" || fail "the dry run lacks port 5: $(cat "$WORK/dry.out")"
    grep -qxF "static mac 00:11:22:33:44:55: + port 3" "$WORK/dry.out" ||
        fail "the dry run lacks the static MAC entry: $(cat "$WORK/dry.out")"
    pass "the dry run names port 5's flow control and the static MAC entry"
    same_switch "$SIM" "$WORK/probed.sim" || fail "the dry run left the switch otherwise than --show leaves it"
    pass "the state file is as --show leaves it (but for the register access counts)"
    [ ! -e "$WORK/morvale.dos" ] || fail "the dry run wrote the VLAN file"

    step "$ports ports: the apply"
    expect_eq "$(run_command applied --apply=wanted.json --json --simulate="$SIM")" 0 "exit status of --apply"
    expect_eq "$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["changed"])' "$WORK/applied.out")" \
        True "changed"
    expect_eq "$(cat "$WORK/applied.err")" "" "standard error"
    assert_show "$SIM" "aging-time: 3 min (code 99)"
    assert_show "$SIM" "trunks: 2 (ports 5-8)"
    show_line "$SIM" "port 5: " | grep -q "^port 5: flow-control on, .*, trunk yes$" ||
        fail "port 5: $(show_line "$SIM" "port 5: ")"
    show_line "$SIM" "port $ports: " | grep -q "^port $ports: flow-control on," ||
        fail "port $ports: $(show_line "$SIM" "port $ports: ")"
    pass "ports 5 and $ports have flow control, port 5 is in trunk 2"
    assert_show "$SIM" "static-mac 1: port 3 -> port 3 00:11:22:33:44:55"
    assert_show "$SIM" "vlan 1: 1-3"
    assert_show "$SIM" "vlan 2: 4-$ports"
    for chip in $(seq 0 $((ports / 8 - 1))); do assert_show "$SIM" "checksum chip $chip: ok"; done
    if [ "$ports" = 16 ]; then
        expect_eq "$(head -c 32 "$WORK/morvale.dos")" 11100000000000000000000000000000 "the VLAN file's first line"
    fi

    step "$ports ports: the second apply finds nothing to change"
    cp "$SIM" "$WORK/applied.sim"
    expect_eq "$(run_command again --apply=wanted.json --simulate="$SIM")" 0 "exit status of the second apply"
    expect_eq "$(cat "$WORK/again.out")" "nothing to change: the switch already holds the settings in wanted.json" \
        "what the second apply says"
    for bus in 0 1 2 3; do
        expect_eq "$(bus_diff "$WORK/applied.sim" "$SIM" "$bus")" "" "bytes the second apply changed on bus $bus"
    done
}

case_eight_ports() { apply_on 8; }
case_sixteen_ports_with_the_vlan_file() { apply_on 16 --no-vlan-eeprom; }
case_twenty_four_ports() { apply_on 24; }

case_a_refused_file_leaves_the_switch_as_show_does() {
    sim_create "$WORK/s.sim" --ports=16
    cp "$WORK/s.sim" "$WORK/probed.sim"
    expect_eq "$(run_command probe --show --simulate="$WORK/probed.sim")" 0 "exit status of --show"
    printf '{"ports": [{"port": 5, "security": true}]}\n' >"$WORK/refused.json"
    expect_eq "$(run_command refused --apply=refused.json --simulate="$WORK/s.sim")" 1 "exit status"
    expect_eq "$(cat "$WORK/refused.err")" \
        "morvale: refused.json: port 5: security: no static MAC address for the port" "the refusal"
    expect_eq "$(cat "$WORK/refused.out")" "" "standard output"
    same_switch "$WORK/s.sim" "$WORK/probed.sim" || fail "the refused apply left the switch otherwise than --show"
    pass "the state file is as --show leaves it"
    printf '{"ports": [{"port": 5, "colour": "blue"}]}\n' >"$WORK/unknown.json"
    cp "$WORK/s.sim" "$WORK/before.sim"
    expect_eq "$(run_command unknown --apply=unknown.json --simulate="$WORK/s.sim")" 1 "exit status"
    expect_eq "$(cat "$WORK/unknown.err")" "morvale: unknown.json: ports[0].colour: unknown key" "the refusal"
    cmp -s "$WORK/s.sim" "$WORK/before.sim" || fail "a file that does not read reached the switch"
    pass "the state file is untouched"
}

e2e_main

# morvale --show and --detect without a terminal, on simulated switches of
# 8, 16 and 24 ports configured through the screens: the text and the JSON
# say what the screens stored, the text is morvale-sim show's, the switch
# is released by one reset pulse and no EEPROM byte changes.
source "$(dirname "$0")/lib.sh" "$@"

apply_and_leave() {  # MODEL SECONDS-OF-THE-OK
    move_to APPLY 24 50 Tab
    send Enter
    wait_status "OK !" 20
    wait_status_clear "$2"
    escape
    wait_title "$1" "Main Menu"
}

# configure FILE MODEL: aging 3 minutes; a static MAC entry for port 5;
# flow control on port 1 and security on port 5; trunk 1; VLANs 5,6 and
# 7,8 (each gets the trunk's ports too, as VLAN Mapping gives them).
configure() {
    local model=$2
    start_morvale --simulate="$1"
    wait_title "$model" "Main Menu" 20

    send Enter
    wait_title "$model" "System Configuration Menu"
    send Tab
    wait_highlighted "[5 ]" 8 50
    type_text 3
    send Enter
    wait_highlighted APPLY 24 50
    apply_and_leave "$model" 1

    move_to "Static MAC Address" 9 25 Down
    send Enter
    wait_title "$model" "Static MAC Address "
    type_text 5
    send Enter
    wait_highlighted "[  :  :  :  :  :  ]" 8 20
    type_text 001122AABBCC
    send Enter
    wait_highlighted "[  ]" 8 50
    send Up
    wait_highlighted EXIT 24 60
    send BSpace
    wait_highlighted APPLY 24 50
    apply_and_leave "$model" 2

    move_to "Port Configuration" 7 25 Down
    send Enter
    wait_title "$model" "Port Configuration Menu"
    move_to "<   >" 8 33 Tab    # flow control, port 1
    send Space
    wait_highlighted "< V >" 8 33
    move_to "<   >" 9 57 Tab    # security, port 5
    send Space
    wait_highlighted "< V >" 9 57
    apply_and_leave "$model" 1

    move_to "Trunk Port Assignment" 6 25 Down
    send Enter
    wait_title "$model" "Trunk Port Assignment Menu"
    wait_highlighted "<   >" 6 20
    send Space
    wait_highlighted "< V >" 6 20
    apply_and_leave "$model" 1

    move_to "VLAN Mapping" 8 25 Down
    send Enter
    wait_title "$model" "VLAN Mapping"
    vlan_toggle_on 5 6
    move_to NEXT 24 40 Tab
    send Enter
    wait_at 7 20 "[ 2]"
    vlan_toggle_on 7 8
    apply_and_leave "$model" 2

    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status of the configuring run"
}

# The JSON parsed, checked against what the screens stored and, for every
# port, against the text's lines.
CHECK_JSON=$(cat <<'PY'
import json, re, sys
text_path, json_path, ports, chips, vlan_store = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
doc = json.load(open(json_path))
lines = open(text_path).read().splitlines()
text = dict(l.split(': ', 1) for l in lines)
def expect(got, want, what):
    if got != want:
        sys.exit('%s: got %r, expected %r' % (what, got, want))
def port_set(listed):
    out = []
    for part in ('' if listed == 'none' else listed).split(','):
        if '-' in part:
            a, b = map(int, part.split('-')); out += range(a, b + 1)
        elif part:
            out.append(int(part))
    return out
expect(doc['model']['ports'], ports, 'model.ports')
expect(doc['model']['chips'], chips, 'model.chips')
expect([c['chip'] for c in doc['chips']], list(range(chips)), 'chips')
expect(all(c['eeprom'] and c['checksum_ok'] and c['version'] == 0xa1 for c in doc['chips']), True, 'every checksum ok')
expect(doc['aging'], {'enabled': True, 'minutes': 3, 'code': 0x99}, 'aging')
expect(doc['trunks'], [1], 'trunks')
expect(doc['static_macs']['valid'], True, 'static MAC table valid')
expect(doc['static_macs']['entries'], [{'port': 5, 'destination': {'port': 5}, 'mac': '00:11:22:aa:bb:cc'}], 'static MACs')
expect(doc['vlan_store'], vlan_store, 'vlan_store')
expect(doc['vlans'], [[1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 7, 8]], 'vlans')
expect([p['port'] for p in doc['ports']], list(range(1, ports + 1)), 'ports')
on = {True: 'on', False: 'off'}
for p in doc['ports']:
    n = p['port']
    expect(p['flow_control'], n == 1, 'port %d flow control' % n)
    expect(p['security'], n == 5, 'port %d security' % n)
    expect(p['trunk_member'], n <= 4, 'port %d trunk member' % n)
    expect(text['port %d' % n], 'flow-control %s, security %s, full-duplex %s, trunk %s' % (
        on[p['flow_control']], on[p['security']], on[p['full_duplex']], 'yes' if p['trunk_member'] else 'no'),
        'text of port %d' % n)
    expect(port_set(text['mask port %d' % n]), p['forwards_to'], 'mask of port %d' % n)
    expect(n in p['forwards_to'], False, 'port %d forwards to itself' % n)
expect(text['vlans'], str(len(doc['vlans'])), 'text vlans')
PY
)

# configured PORTS MODEL VLAN-STORE-TEXT CREATE-OPTION...: a switch of PORTS
# ports in show$PORTS.sim, configured through the screens.
configured() {
    local ports=$1 model=$2 store_text=$3
    shift 3
    step "$ports ports ($store_text): configured through the screens"
    rm -f "$WORK/morvale.dos"
    sim_create "$WORK/show$ports.sim" --ports="$ports" "$@"
    configure "$WORK/show$ports.sim" "$model"
}

show_case() {  # PORTS MODEL CHIPS VLAN-STORE-TEXT VLAN-STORE-JSON CREATE-OPTION...
    local ports=$1 model=$2 chips=$3 store_text=$4 store_json=$5
    shift 5
    local SIM="$WORK/show$ports.sim"
    configured "$ports" "$model" "$store_text" "$@"
    cp "$SIM" "$WORK/before.sim"

    step "$ports ports: --show"
    expect_eq "$(run_command text --show --simulate="$SIM")" 0 "exit status of --show"
    expect_eq "$(cat "$WORK/text.err")" "" "standard error of --show"
    local want c
    for want in "model: $ports ports (model code $((chips == 1 ? 0 : chips)), $chips chip$([ "$chips" = 1 ] || echo s))" \
        "aging: enabled" "aging-time: 3 min (code 99)" "trunks: 1 (ports 1-4)" \
        "port 1: flow-control on, security off, full-duplex on, trunk yes" \
        "port 5: flow-control off, security on, full-duplex on, trunk no" \
        "static-macs: 1" "static-mac 1: port 5 -> port 5 00:11:22:aa:bb:cc" \
        "vlan-store: $store_text" "vlans: 2" "vlan 1: 1-6" "vlan 2: 1-4,7,8" \
        "mask port 5: 1-4,6" "mask port 7: 1-4,8"; do
        grep -qxF -- "$want" "$WORK/text.out" || fail "--show lacks '$want'; it says:
$(cat "$WORK/text.out")"
    done
    for ((c = 0; c < chips; c++)); do
        grep -qxF "checksum chip $c: ok" "$WORK/text.out" || fail "--show: checksum of chip $c"
        [ "$c" = 0 ] || grep -qxF "switch-wide chip $c: same as chip 0" "$WORK/text.out" || fail "--show: chip $c"
    done
    pass "--show says what the screens stored"
    # morvale-sim show (run where the VLAN file is) prints the same
    # configuration lines; its own follow.
    (cd "$WORK" && "$MORVALE_SIM" show "$SIM") | sed '/^port-base: /,$d' >"$WORK/sim.out"
    cmp -s "$WORK/sim.out" "$WORK/text.out" ||
        fail "morvale-sim show and morvale --show differ: $(diff "$WORK/sim.out" "$WORK/text.out")"
    pass "morvale-sim show prints the same configuration"
    for ((c = 0; c <= 3; c++)); do
        grep -q "^bus $c" "$SIM" || continue
        expect_eq "$(bus_diff "$WORK/before.sim" "$SIM" "$c")" "" "bytes --show changed on bus $c"
    done
    expect_eq "$(state_key "$SIM" reset-releases)" $(($(state_key "$WORK/before.sim" reset-releases) + 1)) \
        "reset releases after --show (one pulse more)"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "reset line after --show"
    expect_eq "$(state_key "$SIM" running-accesses)" "$(state_key "$WORK/before.sim" running-accesses)" \
        "accesses while the switch ran"

    step "$ports ports: --show --json"
    expect_eq "$(run_command json --show --json --simulate="$SIM")" 0 "exit status of --show --json"
    expect_eq "$(cat "$WORK/json.err")" "" "standard error of --show --json"
    "$E2E_PY" -S -c "$CHECK_JSON" "$WORK/text.out" "$WORK/json.out" "$ports" "$chips" "$store_json" ||
        fail "the JSON does not say what the screens stored: $(cat "$WORK/json.out")"
    pass "the JSON parses and agrees with the screens and the text"
}

case_ports_8() { show_case 8 08 1 "VLAN EEPROM" vlan-eeprom --no-full-duplex; }

case_ports_16() { show_case 16 16 2 "VLAN EEPROM" vlan-eeprom; }

# On the 16-port switch of ports_16, configured the same way.
case_detect() {
    configured 16 16 "VLAN EEPROM"

    step "--detect finds the switch and changes nothing"
    SIM="$WORK/show16.sim"
    cp "$SIM" "$WORK/before.sim"
    expect_eq "$(run_command detect --detect --simulate="$SIM")" 0 "exit status of --detect"
    expect_eq "$(cat "$WORK/detect.out")" "base 378: simulated switch (opened and claimed); cable test passed; model code 2 (16 ports, 2 chips), versions a1 a1
base 3BC: no device
base 278: no device
start-up works on base 378" "--detect output"
    expect_eq "$(cat "$WORK/detect.err")" "" "standard error of --detect"
    for c in 0 1 3; do expect_eq "$(bus_diff "$WORK/before.sim" "$SIM" "$c")" "" "bytes --detect changed on bus $c"; done
    expect_eq "$(state_key "$SIM" reset-releases)" $(($(state_key "$WORK/before.sim" reset-releases) + 1)) \
        "reset releases after --detect"
}

case_ports_24() {
    show_case 24 24 3 morvale.dos morvale.dos --no-vlan-eeprom
    expect_eq "$(head -n 2 "$WORK/morvale.dos" | tr -d '\r')" "11111100000000000000000000000000
11110011000000000000000000000000" "the VLAN file's first two entries"
}

case_sda_low() {
    step "--show and --detect where the data line is held low"
    LOW="$WORK/sdalow.sim"
    sim_create "$LOW" --ports=8
    echo "sda-low-after 0" >>"$LOW"
    cp "$LOW" "$WORK/before.sim"
    expect_eq "$(run_command low --show --simulate="$LOW")" 1 "exit status of --show"
    expect_eq "$(cat "$WORK/low.out")" "" "standard output of --show"
    expect_eq "$(cat "$WORK/low.err")" "Error : parallel port fail !" "standard error of --show"
    expect_eq "$(run_command low --detect --simulate="$LOW" 2bc)" 1 "exit status of --detect"
    expect_eq "$(cat "$WORK/low.out")" "base 378: simulated switch (opened and claimed); cable test failed (read back 00, not 55: the data line of bus 0 is held low)
base 3BC: no device
base 278: no device
base 2BC: no device" "--detect output"
    expect_eq "$(cat "$WORK/low.err")" "morvale: no switch answers on any base" "standard error of --detect"
    for c in 0 3; do expect_eq "$(bus_diff "$WORK/before.sim" "$LOW" "$c")" "" "bytes changed on bus $c"; done
    expect_eq "$(state_key "$LOW" reset-line)" 1 "reset line after the failed runs"
}

case_not_a_port() {
    step "--detect on a device that is no parallel port"
    : >"$WORK/plain"
    expect_eq "$(run_command plain --detect --device="$WORK/plain")" 1 "exit status"
    expect_eq "$(cat "$WORK/plain.out")" "base 378: $WORK/plain, cannot be used: not a parallel port device
base 3BC: $WORK/plain, as for base 378
base 278: $WORK/plain, as for base 378" "--detect output"
    expect_eq "$(cat "$WORK/plain.err")" "morvale: no switch answers on any base" "standard error"
}

e2e_main

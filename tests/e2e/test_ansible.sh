# The Ansible collection (contrib/ansible) from the source tree, run by
# ansible-playbook on localhost (connection local) against simulated
# switches: morvale_facts gives what morvale --show --json gives, and fails
# with the program's line; morvale_config's first run changes the switch,
# the second changes nothing, check mode writes nothing and shows the diff.
source "$(dirname "$0")/lib.sh" "$@"

command -v ansible-playbook >/dev/null || { echo "ansible-playbook is not installed (ansible-core)" >&2; exit 2; }
COLLECTION=$(cd "$E2E_DIR/../../contrib/ansible" && pwd)

# Each case: the collection where Ansible looks for morvale.switch, and
# Ansible's own files in the case's folder.
setup_case() {
    mkdir -p "$WORK/collections/ansible_collections/morvale" "$WORK/ansible-home" "$WORK/ansible-tmp"
    ln -sfn "$COLLECTION" "$WORK/collections/ansible_collections/morvale/switch"
    printf '# no settings beyond the environment run_ansible gives\n' >"$WORK/ansible.cfg"
}

# run_ansible NAME [ANSIBLE-PLAYBOOK-ARGUMENT...]: ansible-playbook on NAME.yml
# in $WORK, within 100 s, with the variables morvale (the program) and state
# ($STATE), the collection from the source tree and nothing of the user's
# Ansible set-up; the output goes to NAME.out. Returns its status.
run_ansible() {
    local name=$1
    shift
    (cd "$WORK" && exec env ANSIBLE_COLLECTIONS_PATH="$WORK/collections" ANSIBLE_COLLECTIONS_SCAN_SYS_PATH=false \
        ANSIBLE_HOME="$WORK/ansible-home" ANSIBLE_LOCAL_TEMP="$WORK/ansible-tmp" \
        ANSIBLE_REMOTE_TEMP="$WORK/ansible-tmp" ANSIBLE_PYTHON_INTERPRETER=auto_silent ANSIBLE_NOCOLOR=1 \
        ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_CONFIG="$WORK/ansible.cfg" \
        timeout 100 ansible-playbook -i localhost, -e morvale="$MORVALE" -e state="$STATE" "$@" "$WORK/$name.yml" \
        </dev/null >"$WORK/$name.out" 2>&1 {E2E_NAP_FD}>&- {E2E_LOG_FD}>&- {E2E_REQ_FD}>&- {E2E_ANS_FD}>&-)
}

# playbook NAME TASKS [ANSIBLE-PLAYBOOK-ARGUMENT...]: writes a play on
# localhost of the task TASKS (YAML, indented for the tasks list) that
# registers its result as `result` and writes it, whatever happened, to
# NAME.result (JSON); runs it (run_ansible) and prints ansible-playbook's
# exit status.
playbook() {
    local name=$1 tasks=$2 status=0
    shift 2
    cat >"$WORK/$name.yml" <<EOF
- hosts: localhost
  connection: local
  gather_facts: false
  tasks:
$tasks
      register: result
      ignore_errors: true
    - ansible.builtin.copy:
        content: "{{ result | to_nice_json }}"
        dest: "$WORK/$name.result"
      check_mode: false
EOF
    rm -f "$WORK/$name.result"
    note_simulated_switch --simulate="$STATE"
    run_ansible "$name" "$@" || status=$?
    [ "$status" != 124 ] || fail "ansible-playbook $name did not end within 100 s"
    [ -f "$WORK/$name.result" ] || fail "playbook $name wrote no result: $(tail -n 20 "$WORK/$name.out")"
    echo "$status"
}

# result NAME EXPRESSION: EXPRESSION (Python, on r: the registered result of
# NAME) printed as JSON.
result() {
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); print(json.dumps(eval(sys.argv[2])))' \
        "$WORK/$1.result" "$2" || fail "no $2 in $1's result: $(cat "$WORK/$1.result")"
}

# same_json A B WHAT: the JSON in files A and B is the same value.
same_json() {
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))' "$1" "$2" ||
        fail "$3: $(diff <(python3 -m json.tool "$1") <(python3 -m json.tool "$2"))"
    pass "$3"
}

FACTS_TASK='    - morvale.switch.morvale_facts:
        simulate: "{{ state }}"
        base: "{{ base | default(omit) }}"
        executable: "{{ morvale }}"'

case_facts_are_the_shown_configuration() {
    # A configured 16-port switch on the default base, an 8-port one without
    # a VLAN EEPROM on 278, asked for there, and the same in check mode.
    sim_create "$WORK/s16.sim" --ports=16
    set_byte "$WORK/s16.sim" 1 22 01          # port 10: flow control on
    fix_checksum "$WORK/s16.sim" 1
    sim_create "$WORK/s8.sim" --ports=8 --no-vlan-eeprom --port-base=278
    local file args
    for file in s16 s8 s8-check; do
        step "$file"
        STATE=$WORK/${file%-check}.sim
        args=()
        [ "$file" = s16 ] || args+=(-e base=278)
        [ "$file" != s8-check ] || args+=(--check)
        cp "$STATE" "$WORK/before.sim"
        expect_eq "$(playbook "$file" "$FACTS_TASK" "${args[@]}")" 0 "ansible-playbook's status ($file)"
        expect_eq "$(result "$file" "r.get('failed', False), r['changed']")" "[false, false]" "failed, changed"
        python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1]))["ansible_facts"]["morvale_switch"],
            open(sys.argv[2], "w"))' "$WORK/$file.result" "$WORK/$file.facts"
        [ "$(run_command shown --show --json --simulate="$STATE")" = 0 ] || fail "morvale --show --json: $(cat "$WORK/shown.err")"
        same_json "$WORK/$file.facts" "$WORK/shown.out" "the facts are morvale --show --json's ($file)"
        for bus in 0 1 3; do
            grep -q "^bus $bus" "$STATE" || continue
            expect_eq "$(bus_diff "$WORK/before.sim" "$STATE" "$bus")" "" "bytes changed on bus $bus ($file)"
        done
    done
    expect_eq "$(result s16 "r['ansible_facts']['morvale_switch']['ports'][9]['flow_control']")" true \
        "port 10's flow control"
    expect_eq "$(result s8 "r['ansible_facts']['morvale_switch']['model']['ports']")" 8 "ports of the switch on 278"
}

case_a_switch_morvale_cannot_read_fails_the_task() {
    step "a malformed state file: the program's line"
    sim_create "$WORK/bad.sim" --ports=8
    echo "flow 1" >>"$WORK/bad.sim"
    cp "$WORK/bad.sim" "$WORK/bad.before"
    STATE=$WORK/bad.sim
    expect_eq "$(playbook bad "$FACTS_TASK")" 0 "ansible-playbook's status (the failure ignored)"
    local line
    line=$(cd "$WORK" && "$MORVALE" --show --json --simulate="$STATE" 2>&1 >/dev/null)
    expect_eq "$line" "morvale: $STATE:49: unknown key 'flow'" "morvale's own line"
    expect_eq "$(result bad "[r['failed'], r['msg']]")" "$(python3 -c 'import json, sys; print(json.dumps([True, sys.argv[1]]))' "$line")" \
        "the task failed with that line"
    cmp -s "$WORK/bad.sim" "$WORK/bad.before" || fail "the malformed state file changed"
    pass "the malformed state file is left as it was"

    step "a missing state file: refused, and no switch made"
    STATE=$WORK/missing.sim
    expect_eq "$(playbook missing "$FACTS_TASK")" 0 "ansible-playbook's status (the failure ignored)"
    expect_eq "$(result missing "[r['failed'], r['msg']]")" \
        "[true, \"$STATE: no such state file (make one with morvale-sim create)\"]" "the task failed"
    [ ! -e "$STATE" ] || fail "a state file was made: $STATE"
    pass "no state file was made"

    step "without ignore_errors the play fails and says why"
    local status=0
    sed '/ignore_errors: true/d' "$WORK/missing.yml" >"$WORK/missing-strict.yml"
    run_ansible missing-strict || status=$?
    expect_eq "$status" 2 "ansible-playbook's status (a task failed)"
    grep -qF "no such state file" "$WORK/missing-strict.out" || fail "the output lacks the reason: $(cat "$WORK/missing-strict.out")"
    pass "the output says why"
}

# ------------------------------------------------- morvale_config (--apply)

# Port 5's flow control and aging time 3 on a fresh 8-port switch.
CONFIG_TASK='    - morvale.switch.morvale_config:
        simulate: "{{ state }}"
        executable: "{{ morvale }}"
        settings:
          aging: {enabled: true, minutes: 3}
          ports:
            - {port: 5, flow_control: true}'

# total_byte_writes FILE: the byte writes of every EEPROM of the switch in FILE.
total_byte_writes() {
    "$MORVALE_SIM" show "$1" | awk -F': ' '/^byte-writes bus / { n += $2 } END { print n + 0 }'
}

# expect_switch_holds FILE WHAT: the switch in FILE shows port 5's flow
# control on and aging 3 minutes.
expect_switch_holds() {
    [ "$(run_command held --show --json --simulate="$1")" = 0 ] || fail "morvale --show --json: $(cat "$WORK/held.err")"
    expect_eq "$(python3 -c 'import json, sys; c = json.load(open(sys.argv[1]))
print(c["ports"][4]["flow_control"], c["aging"]["enabled"], c["aging"]["minutes"])' "$WORK/held.out")" \
        "True True 3" "$2: port 5's flow control, aging, its minutes"
}

case_first_run_changes_the_switch_and_the_second_does_not() {
    sim_create "$WORK/s8.sim" --ports=8
    STATE=$WORK/s8.sim
    step "first run"
    expect_eq "$(playbook first "$CONFIG_TASK")" 0 "ansible-playbook's status"
    expect_eq "$(result first "[r.get('failed', False), r['changed']]")" "[false, true]" "failed, changed"
    grep -qF "port 5: flow-control off -> on" <<<"$(result first "r['changes']")" ||
        fail "the changes lack port 5's flow control: $(result first "r['changes']")"
    pass "the changes name port 5's flow control"
    expect_switch_holds "$STATE" "after the first run"

    step "second run: nothing to change, and no more written than a reading of the switch writes"
    local before read applied
    before=$(total_byte_writes "$STATE")
    [ "$(run_command read --show --simulate="$STATE")" = 0 ] || fail "morvale --show: $(cat "$WORK/read.err")"
    read=$(($(total_byte_writes "$STATE") - before))
    cp "$STATE" "$WORK/after-first.sim"
    expect_eq "$(playbook second "$CONFIG_TASK")" 0 "ansible-playbook's status"
    expect_eq "$(result second "[r.get('failed', False), r['changed'], r['changes']]")" "[false, false, []]" \
        "failed, changed, changes"
    applied=$(($(total_byte_writes "$STATE") - $(total_byte_writes "$WORK/after-first.sim")))
    [ "$applied" -le "$read" ] || fail "the second run wrote $applied bytes; reading the switch writes $read"
    pass "the second run wrote $applied bytes (reading the switch: $read)"
    for bus in 0 3; do
        expect_eq "$(bus_diff "$WORK/after-first.sim" "$STATE" "$bus")" "" "bytes the second run changed on bus $bus"
    done
}

case_check_mode_writes_nothing_and_shows_the_diff() {
    sim_create "$WORK/s8.sim" --ports=8
    STATE=$WORK/s8.sim
    cp "$STATE" "$WORK/before.sim"
    expect_eq "$(playbook check "$CONFIG_TASK" --check --diff)" 0 "ansible-playbook's status"
    expect_eq "$(result check "[r.get('failed', False), r['changed']]")" "[false, true]" "failed, changed (would change)"
    grep -qF "port 5: flow-control off -> on" <<<"$(result check "r['diff']['prepared']")" ||
        fail "the diff lacks port 5's flow control: $(result check "r['diff']")"
    pass "the diff names port 5's flow control"
    grep -qF "port 5: flow-control off -> on" "$WORK/check.out" || fail "ansible-playbook did not show the diff"
    pass "ansible-playbook shows the diff"
    for bus in 0 3; do
        expect_eq "$(bus_diff "$WORK/before.sim" "$STATE" "$bus")" "" "bytes check mode changed on bus $bus"
    done
}

case_diff_mode_shows_the_switch_before_and_after() {
    sim_create "$WORK/s8.sim" --ports=8
    STATE=$WORK/s8.sim
    expect_eq "$(playbook diff "$CONFIG_TASK" --diff)" 0 "ansible-playbook's status"
    expect_eq "$(result diff "r['changed']")" true "changed"
    expect_eq "$(result diff "[l for l in r['diff']['before'].splitlines() if '\"port\": 5,' in l][0].count('\"flow_control\": false')")" \
        1 "before: port 5's line, flow control off"
    expect_eq "$(result diff "[l for l in r['diff']['after'].splitlines() if '\"port\": 5,' in l][0].count('\"flow_control\": true')")" \
        1 "after: port 5's line, flow control on"
    grep -q '^+.*"port": 5,.*"flow_control": true' "$WORK/diff.out" || fail "ansible-playbook did not show the diff"
    pass "ansible-playbook shows port 5's line in the diff"
    expect_switch_holds "$STATE" "after the run"
}

case_a_refused_file_fails_with_the_programs_line() {
    sim_create "$WORK/s8.sim" --ports=8
    STATE=$WORK/s8.sim
    cp "$STATE" "$WORK/before.sim"
    local task="${CONFIG_TASK/port: 5,/port: 25,}"
    expect_eq "$(playbook refused "$task")" 0 "ansible-playbook's status (the failure ignored)"
    expect_eq "$(result refused "r['failed']")" true "failed"
    result refused "r['msg']" | grep -q '^"morvale: .*: .*: ' || fail "not the program's line: $(result refused "r['msg']")"
    pass "the message is the program's line: $(result refused "r['msg']")"
    cmp -s "$STATE" "$WORK/before.sim" || fail "the state file changed: the switch was reached"
    pass "the state file is as it was"
    [ -z "$(find "$WORK/ansible-tmp" -name 'morvale-settings-*')" ] ||
        fail "a settings file was left: $(find "$WORK/ansible-tmp" -name 'morvale-settings-*')"
    pass "no settings file is left"
}

case_the_backup_undoes_the_change() {
    sim_create "$WORK/s8.sim" --ports=8
    STATE=$WORK/s8.sim
    cp "$STATE" "$WORK/before.sim"
    local task="$CONFIG_TASK
        backup: \"$WORK/old.bak\""
    expect_eq "$(playbook backup "$task")" 0 "ansible-playbook's status"
    expect_eq "$(result backup "[r['changed'], r['backup_file']]")" "[true, \"$WORK/old.bak\"]" "changed, backup_file"
    [ -f "$WORK/old.bak" ] || fail "no backup"
    cp "$WORK/old.bak" "$WORK/first.bak"
    # The same task again changes nothing, so it makes no backup and the
    # first one stays the way back.
    expect_eq "$(playbook again "$task")" 0 "ansible-playbook's status, second run"
    expect_eq "$(result again "[r['changed'], r.get('backup_file')]")" "[false, null]" "changed, backup_file, second run"
    cmp -s "$WORK/old.bak" "$WORK/first.bak" || fail "the first run's backup changed"
    pass "the first run's backup is kept"
    expect_eq "$(run_command restore --restore="$WORK/old.bak" --simulate="$STATE")" 0 "--restore's status"
    for bus in 0 3; do
        expect_eq "$(bus_diff "$WORK/before.sim" "$STATE" "$bus")" "" "bytes that differ after the restore on bus $bus"
    done
}

e2e_main

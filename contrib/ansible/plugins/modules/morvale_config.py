#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: morvale_config
short_description: Make an Ostrel NXS switch hold a configuration
description:
  - Runs C(morvale --apply) on the managed host, on the switch whose
    parallel-port cable is plugged into it or on a simulated switch, so that
    the switch holds the settings given. Settings left out stay as they are.
  - morvale writes only the bytes that differ; the task reports a change
    exactly when morvale says it changed something (in check mode, when it
    would).
  - Writing a switch holds it in reset for a few seconds (morvale's probe
    and the writes), so the switch forwards no frames meanwhile.
version_added: "0.1.0"
extends_documentation_fragment:
  - morvale.switch.switch
options:
  settings:
    description:
      - The settings, as the settings file of C(morvale --apply) holds them,
        that is the input members of C(morvale --show --json)'s object (aging, load
        balancing, ports with their flags, trunks, static MAC entries,
        VLANs); morvale(1) describes them. A member left out leaves that
        setting as it is; a list given replaces the whole list.
      - They are written to a temporary file only the task's user can read,
        removed when morvale is done.
      - Quote MAC addresses in YAML; some unquoted ones read as numbers.
      - Exactly one of I(settings) and I(src) is required.
    type: dict
  src:
    description:
      - A settings file on the managed host, used as it is.
    type: path
  backup:
    description:
      - Before changing anything, save the switch's configuration to this
        file on the managed host (C(morvale --backup)'s format), so that
        C(morvale --restore) undoes the change. It is made only when
        something is to change (a dry run first finds out, which reads the
        switch once more), never in check mode, and never over an existing
        file; a task that changes nothing leaves an earlier backup as it is.
    type: path
notes:
  - Check mode runs C(morvale --apply --dry-run), which writes nothing and
    says what would change.
  - Diff mode shows the switch's configuration (C(morvale --show --json))
    before and after, one line per port, VLAN and static MAC entry; in check
    mode it shows the changes morvale would make, in its words.
  - "A settings file that morvale refuses (a key it does not know, a port the
    model lacks, a VLAN it would not apply, ...) fails the task with
    morvale's line, C(morvale: FILE: where: problem), and leaves the switch
    untouched."
seealso:
  - module: morvale.switch.morvale_facts
author:
  - morvale developers
"""

EXAMPLES = r"""
- name: Flow control on port 5 and two VLANs
  morvale.switch.morvale_config:
    device: /dev/parport0
    settings:
      ports:
        - {port: 5, flow_control: true}
      vlans:
        - [1, 2, 3, 4, 5, 6, 7, 8]
        - [5, 6, 7, 8]
    backup: /var/backups/switch-before.bak

- name: Apply a settings file kept on the host
  morvale.switch.morvale_config:
    src: /etc/morvale/switch.json
    base: "278"
"""

RETURN = r"""
changes:
  description:
    - "What morvale changed (in check mode, would change), one line each in
      the words of C(morvale --show), e.g. C(port 5: flow-control off -> on)
      or C(vlan 2: + port 7)."
  returned: success
  type: list
  elements: str
  sample: ["port 5: flow-control off -> on", "vlan 2: + port 7"]
backup_file:
  description: The backup morvale made before it changed anything.
  returned: when I(backup) is given and the task changed the switch
  type: str
  sample: /var/backups/switch-before.bak
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.morvale.switch.plugins.module_utils.morvale import (
    SWITCH_ARGS,
    SWITCH_EXCLUSIVE,
    configuration_text,
    run_morvale_json,
    show_switch,
    switch_arguments,
)


def write_settings(module, settings):
    """The settings in a new file that only this user can read or write."""
    fd, path = tempfile.mkstemp(prefix="morvale-settings-", suffix=".json", dir=module.tmpdir)
    try:
        os.fchmod(fd, 0o600)
        with os.fdopen(fd, "w") as out:
            fd = None
            json.dump(settings, out)
            out.write("\n")
    except Exception as e:
        if fd is not None:
            os.close(fd)
        os.unlink(path)
        module.fail_json(msg="cannot write the settings file: %s" % e)
    return path


def apply_settings(module, switch_args):
    """Runs morvale --apply --json; returns its object and whether the
    backup was made."""
    params = module.params
    path = params["src"]
    temporary = None
    if params["settings"] is not None:
        temporary = path = write_settings(module, params["settings"])
    args = ["--apply=" + path, "--json"]
    try:
        if module.check_mode:
            return run_morvale_json(module, args + ["--dry-run"] + switch_args), False
        if params["backup"] is None:
            return run_morvale_json(module, args + switch_args), False
        # The way back is saved only when something is to change: a dry run
        # first, so that a second run of the task changes nothing and leaves
        # the backup of the first in place.
        outcome = run_morvale_json(module, args + ["--dry-run"] + switch_args)
        if outcome.get("changed") is not True:
            return outcome, False
        return run_morvale_json(module, args + ["--backup=" + params["backup"]] + switch_args), True
    finally:
        if temporary is not None and os.path.exists(temporary):
            os.unlink(temporary)


ARGUMENT_SPEC = dict(
    settings=dict(type="dict"),
    src=dict(type="path"),
    backup=dict(type="path"),
    **SWITCH_ARGS
)


def main():
    module = AnsibleModule(
        argument_spec=ARGUMENT_SPEC,
        mutually_exclusive=[("settings", "src")] + SWITCH_EXCLUSIVE,
        required_one_of=[("settings", "src")],
        supports_check_mode=True,
    )
    switch_args = switch_arguments(module)
    # Before and after as the switch shows them; in check mode nothing is
    # written, so the changes morvale would make stand for both.
    shown = module._diff and not module.check_mode
    before = show_switch(module, switch_args) if shown else None

    outcome, backed_up = apply_settings(module, switch_args)
    changed = outcome.get("changed")
    changes = outcome.get("diff", [])
    if not isinstance(changed, bool) or not isinstance(changes, list):
        module.fail_json(msg="morvale's answer lacks 'changed' or 'diff'", outcome=outcome)

    result = dict(changed=changed, changes=changes)
    if backed_up:
        result["backup_file"] = module.params["backup"]
    if module._diff:
        if shown:
            after = show_switch(module, switch_args) if changed else before
            result["diff"] = dict(
                before=configuration_text(before) + "\n",
                after=configuration_text(after) + "\n",
                before_header="switch before",
                after_header="switch after",
            )
        elif changes:
            result["diff"] = dict(prepared="".join(line + "\n" for line in changes))
    module.exit_json(**result)


if __name__ == "__main__":
    main()

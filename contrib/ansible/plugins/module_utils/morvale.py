# -*- coding: utf-8 -*-
# What the morvale modules share: the options that name the switch, and
# running the morvale program on it.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# The options naming the switch, in every module's argument_spec.
SWITCH_ARGS = dict(
    simulate=dict(type="path"),
    device=dict(type="path"),
    base=dict(type="str"),
    executable=dict(type="path"),
)
SWITCH_EXCLUSIVE = [("simulate", "device")]

# A port base as morvale reads it: hexadecimal, an optional 0x. Checked here
# so that no value can reach the program's command line as an option.
_BASE = re.compile(r"^(0[xX])?[0-9a-fA-F]{1,4}$")


def switch_arguments(module):
    """The arguments that put morvale on the switch the options name."""
    params = module.params
    args = []
    simulate = params.get("simulate")
    if simulate is not None:
        # morvale --simulate makes a factory-fresh switch when the file is
        # missing; a task naming a file that is not there is a mistake, not
        # a request for a new switch.
        if not os.path.lexists(simulate):
            module.fail_json(
                msg="%s: no such state file (make one with morvale-sim create)" % simulate
            )
        args.append("--simulate=" + simulate)
    if params.get("device") is not None:
        args.append("--device=" + params["device"])
    base = params.get("base")
    if base is not None:
        if not _BASE.match(base):
            module.fail_json(msg="base: %r is not a port base in hexadecimal (e.g. 378)" % base)
        args.append(base)
    return args


def morvale_program(module):
    """The morvale program: the executable option, or morvale on the PATH."""
    if module.params.get("executable"):
        return module.params["executable"]
    return module.get_bin_path("morvale", required=True)


def run_morvale(module, args):
    """Runs morvale with ARGS (an argument list: no shell) and returns its
    standard output; any status but 0 fails the task with the line the
    program wrote on standard error."""
    command = [morvale_program(module)] + list(args)
    rc, out, err = module.run_command(command)
    if rc != 0:
        problem = err.strip() or "morvale exited with status %d" % rc
        module.fail_json(msg=problem, rc=rc, stdout=out, stderr=err, cmd=command)
    return out


def run_morvale_json(module, args):
    """As run_morvale, with standard output read as one JSON object."""
    out = run_morvale(module, args)
    try:
        value = json.loads(out)
    except ValueError as e:
        module.fail_json(msg="morvale printed no JSON object: %s" % e, stdout=out)
    if not isinstance(value, dict):
        module.fail_json(msg="morvale printed JSON that is not an object", stdout=out)
    return value


def show_switch(module, switch_args):
    """The switch's configuration: morvale --show --json's object."""
    return run_morvale_json(module, ["--show", "--json"] + switch_args)


def _plain(value):
    """A number, string, truth value or list of them."""
    if isinstance(value, list):
        return all(not isinstance(v, (dict, list)) for v in value)
    return not isinstance(value, dict)


def _one_line(value):
    """Plain, or an object of plain members and objects of plain members."""
    if _plain(value):
        return True
    return isinstance(value, dict) and all(
        _plain(v) or (isinstance(v, dict) and all(_plain(w) for w in v.values())) for v in value.values()
    )


def configuration_text(value, indent=""):
    """A --show --json object as text for Ansible's line diff: a port, a
    chip, a VLAN, a static MAC entry (its destination with it) each on one
    line, so that a change shows as the line of what changed."""
    if _one_line(value):
        return json.dumps(value)
    inner = indent + "  "
    if isinstance(value, dict):
        items = ["%s%s: %s" % (inner, json.dumps(k), configuration_text(v, inner)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    items = [inner + configuration_text(v, inner) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + indent + "]"

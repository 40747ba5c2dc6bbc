#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: morvale_facts
short_description: Read an Ostrel NXS switch's configuration as facts
description:
  - Runs C(morvale --show --json) on the managed host, on the switch whose
    parallel-port cable is plugged into it or on a simulated switch, and
    returns the object it prints as the fact C(morvale_switch).
  - Reading a switch holds it in reset for about three seconds (morvale's
    probe), so the switch forwards no frames meanwhile; nothing in its
    EEPROMs changes.
version_added: "0.1.0"
extends_documentation_fragment:
  - morvale.switch.switch
notes:
  - Supports check mode; reading changes nothing, and the task never reports
    a change.
  - "A failure of morvale fails the task with the line morvale wrote on
    standard error, e.g. C(morvale: lab.sim:3: unknown key 'flow') for a
    malformed state file."
seealso:
  - module: morvale.switch.morvale_config
author:
  - morvale developers
"""

EXAMPLES = r"""
- name: Read the switch on the first parallel port
  morvale.switch.morvale_facts:
    device: /dev/parport0

- name: Show its VLANs
  ansible.builtin.debug:
    var: ansible_facts.morvale_switch.vlans

- name: Read a simulated switch on base 278
  morvale.switch.morvale_facts:
    simulate: /var/lib/lab/switch.sim
    base: "278"
"""

RETURN = r"""
ansible_facts:
  description: The facts gathered.
  returned: success
  type: dict
  contains:
    morvale_switch:
      description:
        - The object C(morvale --show --json) prints, member for member (model,
          chips, aging, load balancing, trunks, ports, static MAC entries,
          VLANs); morvale(1), section JSON, describes it.
      returned: success
      type: dict
      sample:
        model: {code: 3, chips: 3, ports: 24}
        aging: {enabled: true, minutes: 5, code: 255}
        load_balancing: mac
        trunks: []
        vlans: [[1, 2], [3, 4, 5]]
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.morvale.switch.plugins.module_utils.morvale import (
    SWITCH_ARGS,
    SWITCH_EXCLUSIVE,
    show_switch,
    switch_arguments,
)


ARGUMENT_SPEC = dict(SWITCH_ARGS)


def main():
    module = AnsibleModule(
        argument_spec=ARGUMENT_SPEC,
        mutually_exclusive=SWITCH_EXCLUSIVE,
        supports_check_mode=True,
    )
    switch = show_switch(module, switch_arguments(module))
    module.exit_json(changed=False, ansible_facts=dict(morvale_switch=switch))


if __name__ == "__main__":
    main()

# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options that name the switch, shared by every module.
    DOCUMENTATION = r"""
options:
  simulate:
    description:
      - The state file of a simulated switch (C(morvale --simulate)). It must
        exist (C(morvale-sim create) makes one).
      - Mutually exclusive with I(device).
    type: path
  device:
    description:
      - The ppdev device of the parallel port (e.g. C(/dev/parport1)); without
        it, and without I(simulate), morvale uses the port at I(base).
    type: path
  base:
    description:
      - The port base in hexadecimal (C(278), C(2BC), C(378) or C(3BC) on a
        real port; any base on a simulated switch). morvale's default is C(378).
    type: str
  executable:
    description:
      - The morvale program; by default C(morvale) on the PATH.
    type: path
"""

# The modules' handling of their options and of morvale's answers, run
# in-process on a stand-in morvale that records how it was called and answers
# as each test tells it:
#
#   python3 -m unittest discover -s contrib/ansible/tests/unit
#
# (with a python3 that has ansible-core, e.g. Debian's /usr/bin/python3).

import contextlib
import io
import json
import os
import shutil
import stat
import sys
import tempfile
import textwrap
import unittest

COLLECTION = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The collection as Ansible finds it: ansible_collections/morvale/switch.
_ROOT = tempfile.mkdtemp(prefix="morvale-collection-")
os.makedirs(os.path.join(_ROOT, "ansible_collections", "morvale"))
os.symlink(COLLECTION, os.path.join(_ROOT, "ansible_collections", "morvale", "switch"))
sys.path.insert(0, _ROOT)

from ansible.module_utils import basic  # noqa: E402
from ansible_collections.morvale.switch.plugins.modules import morvale_config, morvale_facts  # noqa: E402

# The stand-in: each call appends {argv, settings file} to the log and
# answers from the plan: for --show the next of its objects, for --apply its
# status, output and error line.
FAKE_MORVALE = textwrap.dedent(
    """\
    import json, os, stat, sys
    log, plan = os.environ["FAKE_MORVALE_LOG"], os.environ["FAKE_MORVALE_PLAN"]
    with open(log) as f:
        calls = json.load(f)
    record = {"argv": sys.argv[1:]}
    for arg in sys.argv[1:]:
        if arg.startswith("--apply="):
            path = arg[len("--apply="):]
            record["settings_mode"] = stat.S_IMODE(os.stat(path).st_mode)
            with open(path) as f:
                record["settings"] = json.load(f)
    calls.append(record)
    with open(log, "w") as f:
        json.dump(calls, f)
    with open(plan) as f:
        plan = json.load(f)
    shows = sum(1 for c in calls if "--show" in c["argv"])
    answer = plan["show"][shows - 1] if "--show" in sys.argv else plan["apply"]
    sys.stdout.write(answer.get("stdout", ""))
    sys.stderr.write(answer.get("stderr", ""))
    sys.exit(answer.get("status", 0))
    """
)


def switch(flow_control):
    """A --show --json object in its shape: plain members beside objects
    and lists, objects inside lists inside objects."""
    return {
        "model": {"code": 0, "chips": 1, "ports": 8},
        "full_duplex_setting": True,
        "hardware_version": "A2.0",
        "trunks": [],
        "ports": [
            {"port": 4, "flow_control": False, "forwards_to": [1, 2, 3, 4, 5, 6, 7, 8]},
            {"port": 5, "flow_control": flow_control, "forwards_to": [1, 2, 3, 4, 5, 6, 7, 8]},
        ],
        "static_macs": {
            "end_marker": 103,
            "valid": True,
            "entries": [{"port": 5, "destination": {"trunk": 2}, "mac": "00:11:22:33:44:55"}],
        },
        "vlans": [[1, 2, 3], [4, 5]],
    }


SWITCH = switch(False)
CHANGED = switch(True)


class ModuleRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="morvale-module-test-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.morvale = os.path.join(self.dir, "morvale")
        with open(self.morvale, "w") as f:
            f.write("#!" + sys.executable + "\n" + FAKE_MORVALE)
        os.chmod(self.morvale, 0o755)
        self.log = os.path.join(self.dir, "calls.json")
        self.plan_file = os.path.join(self.dir, "plan.json")
        with open(self.log, "w") as f:
            f.write("[]")
        self.sim = os.path.join(self.dir, "switch.sim")
        with open(self.sim, "w") as f:
            f.write("# a state file; the stand-in never reads it\n")
        self.tmpdir = os.path.join(self.dir, "module-tmp")
        os.mkdir(self.tmpdir)
        self.plan(show=[SWITCH, CHANGED], apply={"stdout": json.dumps({"changed": True, "diff": ["port 5: x"]})})
        self.env = dict(os.environ, FAKE_MORVALE_LOG=self.log, FAKE_MORVALE_PLAN=self.plan_file)

    def plan(self, show=None, apply=None):
        shows = [{"stdout": json.dumps(s)} for s in (show or [])]
        with open(self.plan_file, "w") as f:
            json.dump({"show": shows, "apply": apply or {}}, f)

    def run_module(self, module, check=False, diff=False, **params):
        """Runs MODULE's main() with PARAMS; returns (result, calls)."""
        params.setdefault("executable", self.morvale)
        args = dict(params, _ansible_check_mode=check, _ansible_diff=diff, _ansible_tmpdir=self.tmpdir)
        basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": args}).encode()
        out = io.StringIO()
        saved = dict(os.environ)
        os.environ.update(self.env)
        try:
            with contextlib.redirect_stdout(out), self.assertRaises(SystemExit):
                module.main()
        finally:
            os.environ.clear()
            os.environ.update(saved)
        with open(self.log) as f:
            calls = json.load(f)
        return json.loads(out.getvalue()), calls


class FactsTest(ModuleRun):
    def test_facts_are_the_show_object_of_the_switch_named(self):
        cases = [
            ({"simulate": "SIM"}, ["--show", "--json", "--simulate=SIM"]),
            ({"simulate": "SIM", "base": "278"}, ["--show", "--json", "--simulate=SIM", "278"]),
            ({"device": "/dev/parport1", "base": "0x3BC"}, ["--show", "--json", "--device=/dev/parport1", "0x3BC"]),
            ({}, ["--show", "--json"]),
        ]
        for params, argv in cases:
            with self.subTest(params=params):
                with open(self.log, "w") as f:
                    f.write("[]")
                params = {k: (self.sim if v == "SIM" else v) for k, v in params.items()}
                argv = [a.replace("SIM", self.sim) for a in argv]
                result, calls = self.run_module(morvale_facts, check=True, **params)
                self.assertFalse(result.get("failed"), result)
                self.assertFalse(result["changed"])
                self.assertEqual(result["ansible_facts"]["morvale_switch"], SWITCH)
                self.assertEqual([c["argv"] for c in calls], [argv])

    def test_the_programs_error_line_is_the_failure(self):
        self.plan(show=[])
        with open(self.plan_file) as f:
            plan = json.load(f)
        plan["show"] = [{"status": 1, "stderr": "morvale: switch.sim:3: unknown key 'flow'\n"}]
        with open(self.plan_file, "w") as f:
            json.dump(plan, f)
        result, _ = self.run_module(morvale_facts, simulate=self.sim)
        self.assertTrue(result["failed"])
        self.assertEqual(result["msg"], "morvale: switch.sim:3: unknown key 'flow'")
        self.assertEqual(result["rc"], 1)

    def test_refused_options_never_reach_the_program(self):
        cases = [
            ("a missing state file", {"simulate": "missing.sim"}, "no such state file"),
            ("a base that is an option", {"simulate": "SIM", "base": "--apply=x.json"}, "not a port base"),
            ("a base that is not hex", {"simulate": "SIM", "base": "37g"}, "not a port base"),
            ("a base of five digits", {"simulate": "SIM", "base": "12345"}, "not a port base"),
            ("a simulated switch and a device", {"simulate": "SIM", "device": "/dev/parport0"}, "mutually exclusive"),
        ]
        for name, params, problem in cases:
            with self.subTest(name):
                params = {k: (self.sim if v == "SIM" else v) for k, v in params.items()}
                if params.get("simulate") == "missing.sim":
                    params["simulate"] = os.path.join(self.dir, "missing.sim")
                for module in (morvale_facts, morvale_config):
                    extra = {"settings": {}} if module is morvale_config else {}
                    result, calls = self.run_module(module, **dict(params, **extra))
                    self.assertTrue(result.get("failed"), result)
                    self.assertIn(problem, result["msg"])
                    self.assertEqual(calls, [])
                self.assertFalse(os.path.exists(os.path.join(self.dir, "missing.sim")))


class ConfigTest(ModuleRun):
    def apply_calls(self, calls):
        return [c for c in calls if any(a.startswith("--apply=") for a in c["argv"])]

    def test_settings_go_through_a_private_file_that_is_removed(self):
        settings = {"ports": [{"port": 5, "flow_control": True}], "vlans": [[1, 2, 3, 4, 5, 6, 7, 8], [5, 6]]}
        result, calls = self.run_module(morvale_config, simulate=self.sim, settings=settings)
        self.assertFalse(result.get("failed"), result)
        (call,) = calls
        path = call["argv"][0][len("--apply="):]
        self.assertEqual(call["argv"], ["--apply=" + path, "--json", "--simulate=" + self.sim])
        self.assertEqual(call["settings"], settings)
        self.assertEqual(call["settings_mode"], 0o600)
        self.assertFalse(os.path.exists(path), "the settings file is removed")
        self.assertEqual(os.listdir(self.tmpdir), [])

    def test_changed_and_changes_are_the_programs(self):
        for changed, changes in [(True, ["port 5: flow-control off -> on", "vlan 2: + port 7"]), (False, [])]:
            with self.subTest(changed=changed):
                self.plan(apply={"stdout": json.dumps({"changed": changed, "diff": changes})})
                result, _ = self.run_module(morvale_config, simulate=self.sim, settings={})
                self.assertEqual(result["changed"], changed)
                self.assertEqual(result["changes"], changes)
                self.assertNotIn("diff", result, "no diff unless diff mode asks")

    def test_check_mode_is_a_dry_run_and_makes_no_backup(self):
        backup = os.path.join(self.dir, "old.bak")
        result, calls = self.run_module(morvale_config, check=True, simulate=self.sim, settings={}, backup=backup)
        (call,) = calls
        self.assertEqual(call["argv"][1:], ["--json", "--dry-run", "--simulate=" + self.sim])
        self.assertTrue(result["changed"], "in check mode: what would change")
        self.assertNotIn("backup_file", result)

    def test_the_backup_is_made_only_when_something_changes(self):
        backup = os.path.join(self.dir, "old.bak")
        for changed in (True, False):
            with self.subTest(changed=changed):
                with open(self.log, "w") as f:
                    f.write("[]")
                self.plan(apply={"stdout": json.dumps({"changed": changed, "diff": ["port 5: x"] if changed else []})})
                result, calls = self.run_module(morvale_config, simulate=self.sim, settings={}, backup=backup)
                tails = [c["argv"][1:] for c in calls]
                dry_run = ["--json", "--dry-run", "--simulate=" + self.sim]
                with_backup = ["--json", "--backup=" + backup, "--simulate=" + self.sim]
                self.assertEqual(tails, [dry_run, with_backup] if changed else [dry_run])
                self.assertEqual(result["changed"], changed)
                self.assertEqual(result.get("backup_file"), backup if changed else None)

    def test_src_is_used_as_it_is(self):
        src = os.path.join(self.dir, "switch.json")
        with open(src, "w") as f:
            f.write('{"aging": {"enabled": false}}\n')
        result, calls = self.run_module(morvale_config, src=src, base="2bc")
        self.assertFalse(result.get("failed"), result)
        self.assertEqual(calls[0]["argv"], ["--apply=" + src, "--json", "2bc"])
        self.assertTrue(os.path.exists(src))

    def test_settings_or_src_exactly_once(self):
        for name, params, problem in [
            ("neither", {}, "one of the following is required: settings, src"),
            ("both", {"settings": {}, "src": "x.json"}, "mutually exclusive"),
            ("settings not a dict", {"settings": "ports: 5"}, "settings"),
        ]:
            with self.subTest(name):
                result, calls = self.run_module(morvale_config, simulate=self.sim, **params)
                self.assertTrue(result.get("failed"), result)
                self.assertIn(problem, result["msg"])
                self.assertEqual(calls, [])

    def test_a_refusal_fails_with_its_line_and_removes_the_file(self):
        line = "morvale: /tmp/s.json: ports[0].port: port 25 is not on a 8-port switch"
        self.plan(apply={"status": 1, "stderr": line + "\n"})
        result, calls = self.run_module(morvale_config, simulate=self.sim, settings={"ports": [{"port": 25}]})
        self.assertTrue(result["failed"])
        self.assertEqual(result["msg"], line)
        self.assertFalse(os.path.exists(calls[0]["argv"][0][len("--apply="):]))

    def test_an_answer_that_is_no_outcome_fails(self):
        for stdout in ["port 5: flow-control off -> on\n", "[]", '{"diff": []}', '{"changed": "yes", "diff": []}']:
            with self.subTest(stdout=stdout):
                self.plan(apply={"stdout": stdout})
                result, _ = self.run_module(morvale_config, simulate=self.sim, settings={})
                self.assertTrue(result.get("failed"), result)

    def test_diff_mode_shows_the_switch_before_and_after(self):
        result, calls = self.run_module(morvale_config, diff=True, simulate=self.sim, settings={})
        self.assertEqual([c["argv"][0].split("=")[0] for c in calls], ["--show", "--apply", "--show"])
        diff = result["diff"]
        before, after = diff["before"].splitlines(), diff["after"].splitlines()
        changed = [(b, a) for b, a in zip(before, after) if b != a]
        self.assertEqual(len(before), len(after))
        port5 = '    {"port": 5, "flow_control": %s, "forwards_to": [1, 2, 3, 4, 5, 6, 7, 8]}'
        self.assertEqual(changed, [(port5 % "false", port5 % "true")], "one line: port 5's")
        self.assertEqual(json.loads(diff["before"]), SWITCH)
        self.assertEqual(json.loads(diff["after"]), CHANGED)
        lines = [line.strip() for line in before]
        self.assertIn('{"port": 5, "destination": {"trunk": 2}, "mac": "00:11:22:33:44:55"}', lines)
        self.assertIn("[4, 5]", lines, "a VLAN on a line of its own")

    def test_diff_mode_without_a_change_reads_the_switch_once(self):
        self.plan(show=[SWITCH], apply={"stdout": json.dumps({"changed": False, "diff": []})})
        result, calls = self.run_module(morvale_config, diff=True, simulate=self.sim, settings={})
        self.assertEqual(len(calls), 2)
        self.assertEqual(result["diff"]["before"], result["diff"]["after"])

    def test_check_and_diff_mode_show_what_would_change(self):
        changes = ["port 5: flow-control off -> on", "vlan 2: + port 7"]
        self.plan(apply={"stdout": json.dumps({"changed": True, "diff": changes})})
        result, calls = self.run_module(morvale_config, check=True, diff=True, simulate=self.sim, settings={})
        self.assertEqual(len(calls), 1, "only the dry run")
        self.assertEqual(result["diff"], {"prepared": "port 5: flow-control off -> on\nvlan 2: + port 7\n"})


class DocumentationTest(unittest.TestCase):
    def test_the_documented_options_are_the_module_options(self):
        import yaml

        from ansible_collections.morvale.switch.plugins.doc_fragments import switch

        fragments = {"morvale.switch.switch": yaml.safe_load(switch.ModuleDocFragment.DOCUMENTATION)["options"]}
        for module in (morvale_facts, morvale_config):
            with self.subTest(module.__name__):
                doc = yaml.safe_load(module.DOCUMENTATION)
                # The module's own options and those of the fragments it extends.
                documented = dict(doc.get("options") or {})
                for name in doc.get("extends_documentation_fragment", []):
                    documented.update(fragments[name])
                spec = module.ARGUMENT_SPEC
                self.assertEqual(sorted(documented), sorted(spec))
                for name, option in documented.items():
                    self.assertEqual(option["type"], spec[name]["type"], name)
                for part in ("EXAMPLES", "RETURN"):
                    self.assertIsNotNone(yaml.safe_load(getattr(module, part)), part)


def tearDownModule():
    shutil.rmtree(_ROOT, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()

"""Line faults against the command-line tool: every value it prints, saves, writes or reports is the
drive's own, or the code is named as not read, and the exit code says which.

One cell is one line fault (played by tests/support/scripted_drive.py on an early read), one way of
reading (one request per code, or blocks) and one command (dump, backup, copy, report). A cell fails
naming every code whose value was not the drive's, every code that went missing without being named,
and an exit code that does not fit what the command did. Cells run one at a time (--cell NAME, one
ctest entry each) or all in turn (no --cell); --list prints their names.

    line_faults_table.py --bin build/bin --cell twice_30ms.single.dump
"""

import argparse
import html.parser
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import scripted_drive  # noqa: E402

# name -> scripted drive arguments; the fault hits the fifth read, so a fault that left the tool one
# answer behind would spoil nearly every value after it.
FAULTS = {
    "no_fault": ["--fault", "none"],
    "twice_5ms": ["--fault", "twice", "--gap", "5"],
    "twice_30ms": ["--fault", "twice", "--gap", "30"],
    "twice_60ms": ["--fault", "twice", "--gap", "60"],
    "late_130ms_noise_40ms": ["--fault", "late", "--late", "130", "--noise-at", "40"],
    "late_230ms": ["--fault", "late", "--late", "230"],
    "noise": ["--fault", "noise"],
    "other_master": ["--fault", "other-master"],
}
MODES = {"single": ["--single"], "block": []}
COMMANDS = ("dump", "backup", "copy", "report")
FAULT_READ = "5"
SOURCE, DESTINATION = 1, 2
EXIT_DONE, EXIT_LINK, EXIT_REFUSED, EXIT_NO_ANSWER = 0, 1, 3, 4
# The words the tool puts where a value would be when it has none to give.
FAILURE_WORDS = ("no answer", "link lost", "exception", "refused", "unreliable", "reliable", "wrong answer",
                 "not read", "not copied", "not sent", "not confirmed", "mismatch", "wrong echo")
CODE_LINE = re.compile(r"^(F\d\d\.\d\d)  ")
BACKUP_FILE = "drive.parameters"
EARLIER_BACKUP = b"an earlier backup, to be replaced whole or left as it is\r\n"
CLI_TIMEOUT_S = 150.0
DRIVE_TIMEOUT_S = 30.0


def cell_names():
    return ["%s.%s.%s" % (f, m, c) for f in FAULTS for m in MODES for c in COMMANDS]


class Drive:
    """The scripted drive of one cell, from its pty line to its state at the end."""

    def __init__(self, database, fault, folder):
        self.state_path = os.path.join(folder, "drive-state.json")
        script = scripted_drive.__file__
        self.process = subprocess.Popen(
            [sys.executable, script, "--db", database, "--state", self.state_path, "--at", FAULT_READ] +
            FAULTS[fault], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.path = self._pty_line()

    def _pty_line(self):
        deadline = time.monotonic() + DRIVE_TIMEOUT_S
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            readable, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not readable:
                raise AssertionError("the scripted drive named no pty within %.0f s" % DRIVE_TIMEOUT_S)
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                raise AssertionError("the scripted drive ended: %s" % self.process.stderr.read().decode())
            line += byte
        word, path = line.decode().split()
        assert word == "pty", line
        return path

    def finish(self):
        """Ends the drive and returns its state."""
        self.process.stdin.close()
        try:
            self.process.wait(timeout=DRIVE_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the scripted drive did not end after its input closed")
        error = self.process.stderr.read().decode()
        if self.process.returncode != 0:
            raise AssertionError("the scripted drive failed (%d): %s" % (self.process.returncode, error))
        with open(self.state_path, encoding="utf-8") as state:
            return json.load(state)


class Verdict:
    """What one cell found wrong: values that were not the drive's, and exit codes that lie."""

    def __init__(self, codes, own):
        self.codes = codes
        self.own = own  # function code -> the source station's raw value
        self.problems = []
        self.named = set()  # codes the command said it has no value for

    def wrong(self, code, shown, where):
        self.problems.append("%s: %s %r, the drive holds %r" % (code.code, where, shown, code.display(self.own[code.code])))

    def exit_fits(self, rc, complete):
        """0 only when every value is the drive's own and none is missing; a missing one is 3 or 4."""
        if rc == EXIT_LINK:
            self.problems.append("exit %d (link lost) though the line stayed" % rc)
        elif complete and rc != EXIT_DONE:
            self.problems.append("exit %d though every value is the drive's own and none is missing" % rc)
        elif not complete and rc not in (EXIT_REFUSED, EXIT_NO_ANSWER):
            self.problems.append("exit %d though %d codes are named without a value (%s)" %
                                 (rc, len(self.named), ", ".join(sorted(self.named)[:8])))


def is_failure_text(text):
    lowered = text.lower()
    return any(word in lowered for word in FAILURE_WORDS)


def check_dump(verdict, rc, out, _err, _folder, _state):
    shown = {}
    for line in out.splitlines():
        match = CODE_LINE.match(line)
        if match:
            shown[match.group(1)] = line
    for code in verdict.codes:
        line = shown.get(code.code)
        if line is None:
            verdict.problems.append("%s: not listed" % code.code)
            verdict.named.add(code.code)
            continue
        value = line[len(code.code) + 2:]
        if value.startswith(code.name + "  "):
            value = value[len(code.name) + 2:]
        if value == code.display(verdict.own[code.code]):
            continue
        if is_failure_text(value):
            verdict.named.add(code.code)
        else:
            verdict.wrong(code, value, "printed")
    verdict.exit_fits(rc, not verdict.named)


def check_backup(verdict, rc, _out, err, folder, _state):
    path = os.path.join(folder, BACKUP_FILE)
    with open(path, "rb") as existing:
        written = existing.read() != EARLIER_BACKUP
    if not written:
        # A drive that did not answer gives no backup at all: the earlier file stays, the exit code and
        # the codes named on standard error say why.
        for line in err.splitlines():
            match = CODE_LINE.match(line)
            if match and is_failure_text(line):
                verdict.named.add(match.group(1))
        if not verdict.named:
            verdict.problems.append("the earlier parameters file was kept, but no code was named as not read")
        verdict.exit_fits(rc, not verdict.named)
        return
    root = ElementTree.parse(path).getroot()
    missing = set(filter(None, root.get("Missing", "").split(",")))
    saved = {}
    for entry in root.iter("FunCode"):
        saved[entry.get("FunCodeName")] = entry.get("value")
    for code in verdict.codes:
        if code.code in missing:
            verdict.named.add(code.code)
            if code.code in saved:
                verdict.problems.append("%s: both saved and named missing" % code.code)
        elif code.code not in saved:
            verdict.problems.append("%s: neither saved nor named missing" % code.code)
            verdict.named.add(code.code)
        elif saved[code.code] != str(verdict.own[code.code]):
            verdict.problems.append("%s: saved %s, the drive holds %d" % (code.code, saved[code.code], verdict.own[code.code]))
    verdict.exit_fits(rc, not verdict.named)


# The copy takes the first codes of the database: the fault hits its fifth read, so a value taken for its
# neighbour's spoils every code after it, and the cell stays short.
COPIED_CODES = ("F00.00", "F01.20")


def copied(code):
    def key(text):
        return (int(text[1:3]), int(text[4:6]))
    return key(COPIED_CODES[0]) <= key(code) <= key(COPIED_CODES[1])


def check_copy(verdict, rc, out, err, _folder, state):
    by_register = {code.register: code for code in verdict.codes}
    for write in state["writes"]:
        code = by_register.get(write["register"])
        if write["station"] != DESTINATION:
            verdict.problems.append("a write to station %d (register %d)" % (write["station"], write["register"]))
        elif code is None:
            verdict.problems.append("a write to register %d, which holds no function code" % write["register"])
        elif write["value"] != verdict.own[code.code]:
            verdict.problems.append("%s: wrote %d to station %d, station %d holds %d" %
                                    (code.code, write["value"], DESTINATION, SOURCE, verdict.own[code.code]))
    for line in (out + "\n" + err).splitlines():
        for token in re.findall(r"\bF\d\d\.\d\d\b", line):
            verdict.named.add(token)
    final = state["final"][str(DESTINATION)]
    for code in verdict.codes:
        if not copied(code.code):
            continue
        if final[code.code] != verdict.own[code.code] and code.code not in verdict.named:
            verdict.problems.append("%s: station %d holds %d, station %d %d, and the copy did not say so" %
                                    (code.code, DESTINATION, final[code.code], SOURCE, verdict.own[code.code]))
    verdict.exit_fits(rc, not verdict.named)


class ReportTables(html.parser.HTMLParser):
    """The rows of every table of a report page, as lists of cell texts."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.cell = None

    def handle_starttag(self, tag, _attributes):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def check_report(verdict, rc, _out, _err, folder, _state):
    path = os.path.join(folder, "report.html")
    if not os.path.exists(path):
        verdict.problems.append("no report written (exit %d)" % rc)
        return
    tables = ReportTables()
    with open(path, encoding="utf-8") as page:
        tables.feed(page.read())
    changed, unread = {}, set()
    for row in tables.rows:
        if row and re.fullmatch(r"F\d\d\.\d\d", row[0]):
            if len(row) == 4:
                changed[row[0]] = row[2]
            elif len(row) == 3:
                unread.add(row[0])
    for code in verdict.codes:
        own = verdict.own[code.code]
        if code.code in unread:
            verdict.named.add(code.code)
            if code.code in changed:
                verdict.problems.append("%s: both reported and named unread" % code.code)
        elif code.code in changed:
            if changed[code.code] != code.display_with_unit(own):
                verdict.problems.append("%s: reported %r, the drive holds %r" %
                                        (code.code, changed[code.code], code.display_with_unit(own)))
        elif own != code.initial:
            verdict.problems.append("%s: missing from the report, though the drive holds %r (default %r)" %
                                    (code.code, code.display_with_unit(own), code.display_with_unit(code.initial)))
    verdict.exit_fits(rc, not verdict.named)


CHECKS = {"dump": check_dump, "backup": check_backup, "copy": check_copy, "report": check_report}


def command_arguments(command, folder):
    if command == "backup":
        with open(os.path.join(folder, BACKUP_FILE), "wb") as earlier:
            earlier.write(EARLIER_BACKUP)
        return ["backup", os.path.join(folder, BACKUP_FILE), "--partial"]
    if command == "copy":
        return ["copy", "--to", str(DESTINATION), "--codes", "%s-%s" % COPIED_CODES]
    if command == "report":
        return ["report", "--stations", str(SOURCE), "--out", os.path.join(folder, "report.html")]
    return ["dump"]


def trace_excerpt(err, lines=40):
    trace = [line for line in err.splitlines() if " -> " in line or " <- " in line]
    return "\n".join("    " + line for line in trace[:lines])


def run_cell(binaries, name):
    fault, mode, command = name.split(".")
    database = os.path.join(binaries, "DataBase", "DemoInverter.db")
    codes = scripted_drive.load_codes(database)
    with tempfile.TemporaryDirectory(prefix="line-fault-") as folder:
        drive = Drive(database, fault, folder)
        arguments = [os.path.join(binaries, "drivedesk-cli"), "--port", drive.path, "--baud", "115200",
                     "--db", database, "--station", str(SOURCE), "--trace"] + MODES[mode] + \
            command_arguments(command, folder)
        try:
            run = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=CLI_TIMEOUT_S)
        finally:
            state = drive.finish()
        verdict = Verdict(codes, state["initial"][str(SOURCE)])
        if fault == "no_fault":
            if state["played"]:
                verdict.problems.append("a fault was played in a run that should have none")
        elif not state["played"]:
            verdict.problems.append("the fault was never played (%d reads)" % state["reads"])
        CHECKS[command](verdict, run.returncode, run.stdout, run.stderr, folder, state)
    if not verdict.problems:
        return []
    report = ["%s: %d problems (exit %d; fault %s)" % (name, len(verdict.problems), run.returncode, state["played"])]
    report += ["  " + p for p in verdict.problems[:25]]
    if len(verdict.problems) > 25:
        report.append("  ... and %d more" % (len(verdict.problems) - 25))
    report.append("  " + " ".join(arguments))
    report.append("  frames from the start:\n" + trace_excerpt(run.stderr))
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", help="the build's bin folder (drivedesk-cli, DataBase/)")
    parser.add_argument("--cell", help="one cell, as --list names it; all cells in turn when left out")
    parser.add_argument("--list", action="store_true", help="print the cell names and end")
    options = parser.parse_args()
    if options.list:
        print(";".join(cell_names()))
        return 0
    if not options.bin:
        parser.error("--bin is needed")
    cells = cell_names() if options.cell is None else [options.cell]
    unknown = [c for c in cells if c not in cell_names()]
    if unknown:
        parser.error("no cell %s" % ", ".join(unknown))
    failing = []
    for cell in cells:
        report = run_cell(options.bin, cell)
        print("\n".join(report) if report else "%s: passed" % cell, flush=True)
        if report:
            failing.append(cell)
    if failing:
        print("failing cells: %s" % " ".join(failing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

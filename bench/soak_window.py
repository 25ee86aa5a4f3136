"""Soak: the window connected to eight simulated inverters on a pseudo-terminal for a long time, with
every monitor value of every station polled, and one station answering with a bad check word every
50th time. The link resends a request whose answer failed its check, so every update still arrives.

Samples every few seconds: the window's memory (VmRSS, threads, open files), the simulator's count of
answers given and of bad check words sent, and what the window shows over the accessibility bus:
- a monitor value that moved during the warm-up and then stops changing for more than a few polling
  rounds (and several reads) is a lost update;
- a value cell that goes blank, a station icon shown offline, the link no longer shown open, or a
  message box that pops up is a stuck state.
Now and then the bus page is shown for a while (the bus view checks every station there) and every
icon must stay online; back on the monitor page the values must move again.

At the end prints a summary (memory at start, end and its peak, exchanges done, bad check words sent,
every problem found) and writes it to the report file, with the samples beside it as CSV.
Run by hand under a private session bus (not part of the test suite):
  dbus-run-session -- /usr/bin/python3 bench/soak_window.py --app build/bin/drivedesk [--minutes 60]
"""
import argparse
import csv
import os
import subprocess
import sys
import tempfile
import threading
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, _start_process, _stop_process  # noqa: E402

PROJECT = """<?xml version="1.0" encoding="UTF-8"?> \r
<Project LanguageType="English"  >\r
<CommunicationConfigure>\r
<SerialPort  COM="1" BaudRate="{baud}" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300" FrameTimeout="50" ResendCount="1" />\r
</CommunicationConfigure>\r
<NetBus LanType="1"   >\r
{inverters}</NetBus>\r
<ParameterArea />\r
<MonitorArea>\r
{groups}</MonitorArea>\r
\r
</Project>\r
"""
INVERTER = '<Inverter Type="DD300 Inverter"  MacAddress="{0}"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r\n'
GROUP = '<InventerMonitorGroup Address="{0}" />\r\n'
ONLINE = 100  # the value of an online station icon

# The Value interface is reached the way the accessibility bindings of Debian 12 offer it.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="path of the built drivedesk")
    parser.add_argument("--minutes", type=float, default=60.0, help="length of the soak after the warm-up")
    parser.add_argument("--stations", type=int, default=8)
    parser.add_argument("--bad-crc-every", type=int, default=50)
    parser.add_argument("--bad-crc-station", type=int, default=0, help="default: the last station")
    parser.add_argument("--baud", type=int, default=19200)
    parser.add_argument("--sample-every", type=int, default=10, help="seconds between memory samples")
    parser.add_argument("--read-every", type=float, default=2.0, help="seconds between reads of the window")
    parser.add_argument("--warm-up", type=float, default=30.0, help="seconds to learn which values move")
    parser.add_argument("--stall-rounds", type=int, default=4,
                        help="polling rounds a moving value may stay unchanged")
    parser.add_argument("--stall-reads", type=int, default=8,
                        help="reads a moving value may show unchanged (keeps ripples that repeat a value "
                             "by chance from counting)")
    parser.add_argument("--bus-check-every", type=float, default=120.0, help="seconds between bus page visits")
    parser.add_argument("--bus-check-seconds", type=float, default=10.0, help="length of a bus page visit")
    parser.add_argument("--report", default="soak-report.txt", help="summary file; samples go to .csv beside it")
    parser.add_argument("--screenshots", default="", help="folder for a screenshot at start and end")
    return parser.parse_args()


class Simulator:
    """drivedesk-sim serving the stations; a reader thread keeps its latest counts line."""

    def __init__(self, bin_dir, stations, options):
        database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = _start_process(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", database,
             "--stations", ",".join(map(str, stations)), "--baud", str(options.baud),
             "--bad-crc-every", str(options.bad_crc_every), "--bad-crc-station", str(options.bad_crc_station),
             "--stats-every", "1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "serial":
            raise WindowTestError(f"the simulator's first line: {first}")
        self.port = first[1]
        self.lock = threading.Lock()
        self.answers = 0
        self.corrupted = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            words = line.split()
            if len(words) == 5 and words[0] == "stats":
                with self.lock:
                    self.answers, self.corrupted = int(words[2]), int(words[4])

    def counts(self):
        with self.lock:
            return self.answers, self.corrupted

    def stop(self):
        """Ends the simulator; its last counts line comes after the last answer."""
        _stop_process(self.process)
        self.reader.join(5)


def memory(pid):
    """VmRSS in KiB, thread count and open file descriptors of pid."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()
    return int(fields["VmRSS"][0]), int(fields["Threads"][0]), len(os.listdir(f"/proc/{pid}/fd"))


class Window:
    """The controls the soak reads, looked up once (a walk of the whole tree takes seconds); a reading
    is then one call per control."""

    def __init__(self, session, stations):
        self.session = session
        self.stations = stations
        self.lookup()

    def lookup(self):
        wanted = {}
        for node in self.session._walk(self.session.app_accessible):
            try:
                description = node.get_description()
            except Exception:
                continue
            if description.startswith("MonitorNet/") or description.startswith("NetBus/") or description in (
                    "DisConnectDevice", "MonitorArea", "hallswitch"):
                wanted[description] = node
        self.cells = {d: n for d, n in wanted.items() if d.startswith("MonitorNet/") and d.endswith("/value")}
        self.polls = [n for d, n in wanted.items() if d.startswith("MonitorNet/") and d.endswith("/poll")]
        self.icons = {s: wanted[f"NetBus/{s}/online"] for s in self.stations}
        self.controls = {d: wanted[d] for d in ("DisConnectDevice", "MonitorArea", "hallswitch")}

    def tick_every_value(self):
        for node in self.polls:
            Atspi.Accessible.clear_cache(node)
            if not node.get_state_set().contains(Atspi.StateType.CHECKED):
                action = node.get_action_iface()
                action.do_action([action.get_action_name(i) for i in range(action.get_n_actions())].index("Toggle"))

    def press(self, description):
        action = self.controls[description].get_action_iface()
        action.do_action([action.get_action_name(i) for i in range(action.get_n_actions())].index("Press"))

    def read_cells(self):
        values = {}
        for description, node in self.cells.items():
            Atspi.Accessible.clear_cache(node)
            values[description] = node.get_name().strip()
        return values

    def read_icons(self):
        return {s: node.get_value_iface().get_current_value() for s, node in self.icons.items()}

    def link_open(self):
        node = self.controls["DisConnectDevice"]
        Atspi.Accessible.clear_cache(node)
        return node.get_state_set().contains(Atspi.StateType.ENABLED)

    def top_level_count(self):
        return len(self.session.top_level_windows())

    def top_level_names(self):
        return [w.get_name() for w in self.session.top_level_windows() if w is not None]


class Watch:
    """Remembers when each value cell last changed and records what goes wrong, once per episode."""

    def __init__(self, started):
        self.started = started
        self.last = {}
        self.changed_at = {}
        self.reads_unchanged = {}
        self.moving = set()
        self.stalled = {}  # cell: when it last changed before it stalled
        self.blank = set()
        self.offline = set()
        self.problems = []
        self.stall_seconds = None
        self.stall_reads = None

    def note(self, now, text):
        line = f"{(now - self.started) / 60:7.2f} min  {text}"
        self.problems.append(line)
        print("PROBLEM " + line, flush=True)

    def restart_clocks(self, now):
        """Polling was paused (another page was shown): every cell gets a fresh allowance."""
        for cell in self.changed_at:
            self.changed_at[cell] = now
            self.reads_unchanged[cell] = 0

    def cells(self, now, values, learning):
        for cell, value in values.items():
            if cell not in self.last:
                self.last[cell] = value
                self.changed_at[cell] = now
                self.reads_unchanged[cell] = 0
                continue
            if value != self.last[cell]:
                if learning and self.last[cell] != "":
                    self.moving.add(cell)
                if cell in self.stalled:
                    self.note(now, f"{cell} moves again after {now - self.stalled.pop(cell):.0f} s unchanged")
                self.last[cell] = value
                self.changed_at[cell] = now
                self.reads_unchanged[cell] = 0
            else:
                self.reads_unchanged[cell] += 1
            if learning:
                continue
            if value == "" and cell not in self.blank:
                self.blank.add(cell)
                self.note(now, f"{cell} is blank")
            elif value != "":
                self.blank.discard(cell)
            if (cell in self.moving and cell not in self.stalled and
                    now - self.changed_at[cell] > self.stall_seconds and
                    self.reads_unchanged[cell] >= self.stall_reads):
                self.stalled[cell] = self.changed_at[cell]
                self.note(now, f"{cell} stuck at {value!r} for {now - self.changed_at[cell]:.0f} s "
                               f"({self.reads_unchanged[cell]} reads)")

    def icons(self, now, values, where):
        for station, value in values.items():
            if value != ONLINE and station not in self.offline:
                self.offline.add(station)
                self.note(now, f"station {station} shown offline ({value}) on the {where}")
            elif value == ONLINE and station in self.offline:
                self.offline.discard(station)
                self.note(now, f"station {station} online again on the {where}")


def wait_for(condition, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise WindowTestError(f"timed out waiting for {what}")
        time.sleep(0.1)


def soak(session, window, simulator, options, stations, samples, watch):
    pid = session.app.pid
    started = watch.started
    read_count = 0

    def read_window(learning, where="monitor page"):
        nonlocal read_count
        now = time.monotonic()
        # The icons are shown, and kept up to date by the bus view's checks, only on the bus page.
        if where == "monitor page":
            watch.cells(now, window.read_cells(), learning)
        else:
            watch.icons(now, window.read_icons(), where)
        if not window.link_open():
            watch.note(now, "the link is no longer shown open")
            raise WindowTestError("the link closed")
        if window.top_level_count() != top_levels:
            watch.note(now, f"a window opened or closed: {window.top_level_names()}")
            raise WindowTestError("an unexpected window")
        read_count += 1

    def sample(phase):
        now = time.monotonic()
        rss, threads, fds = memory(pid)
        answers, corrupted = simulator.counts()
        samples.append({"minutes": round((now - started) / 60, 3), "phase": phase, "rss_kib": rss,
                        "threads": threads, "fds": fds, "answers": answers, "corrupted": corrupted,
                        "problems": len(watch.problems)})
        print(f"{(now - started) / 60:7.2f} min  {phase:8s} RSS {rss / 1024:7.1f} MiB  threads {threads:3d}  "
              f"fds {fds:3d}  answers {answers:8d}  bad CRC {corrupted:6d}  problems {len(watch.problems)}",
              flush=True)

    top_levels = window.top_level_count()
    # Warm-up: learn which cells move, and how long a polling round takes.
    values_per_station = len(window.cells) // len(stations)
    requests_per_round = len(stations) * (1 + values_per_station)
    answers_before, _ = simulator.counts()
    warm_start = time.monotonic()
    sample("warm-up")
    while time.monotonic() - warm_start < options.warm_up:
        read_window(learning=True)
        time.sleep(options.read_every)
    answers_after, _ = simulator.counts()
    rate = (answers_after - answers_before) / (time.monotonic() - warm_start)
    round_seconds = requests_per_round / rate if rate > 0 else float("inf")
    watch.stall_seconds = options.stall_rounds * round_seconds
    watch.stall_reads = options.stall_reads
    still = sorted(c for c in window.cells if c not in watch.moving)
    print(f"warm-up: {rate:.0f} answers/s, {requests_per_round} requests a round, a round {round_seconds:.2f} s; "
          f"{len(watch.moving)} of {len(window.cells)} value cells move, a stall is "
          f"{watch.stall_seconds:.1f} s and {watch.stall_reads} reads unchanged", flush=True)
    if not watch.moving:
        raise WindowTestError("no monitor value moved during the warm-up")

    soak_start = time.monotonic()
    watch.restart_clocks(soak_start)
    sample("start")
    end = soak_start + options.minutes * 60
    next_sample = soak_start + options.sample_every
    next_bus_check = soak_start + options.bus_check_every
    bus_checks = 0
    while time.monotonic() < end:
        read_window(learning=False)
        now = time.monotonic()
        if now >= next_sample:
            sample("soak")
            next_sample += options.sample_every
        if now >= next_bus_check and end - now > options.bus_check_seconds + 2 * watch.stall_seconds:
            window.press("hallswitch")
            visit_end = time.monotonic() + options.bus_check_seconds
            while time.monotonic() < visit_end:
                read_window(learning=False, where="bus page")
                time.sleep(0.5)
            window.press("MonitorArea")
            watch.restart_clocks(time.monotonic())
            bus_checks += 1
            next_bus_check = time.monotonic() + options.bus_check_every
        time.sleep(max(0.0, options.read_every - (time.monotonic() - now)))
    sample("end")
    return {"soak_start": soak_start, "soak_seconds": time.monotonic() - soak_start, "reads": read_count,
            "bus_checks": bus_checks, "round_seconds": round_seconds, "still_cells": still,
            "moving_cells": len(watch.moving), "cells": len(window.cells)}


def summary(options, stations, samples, watch, result, final_counts, error, listed=None):
    """The summary text; lists the first `listed` problems (all when None)."""
    soak_samples = [s for s in samples if s["phase"] in ("start", "soak", "end")]
    first = soak_samples[0] if soak_samples else samples[0]
    last = samples[-1]
    peak = max(samples, key=lambda s: s["rss_kib"])
    answers_final, corrupted_final = final_counts
    lines = [
        f"DriveDesk soak, {time.strftime('%Y-%m-%d %H:%M:%S')}",
        f"set-up: {len(stations)} inverters on one serial line at {options.baud} baud, every monitor value "
        f"polled; station {options.bad_crc_station} answers with a bad check word every {options.bad_crc_every}th time",
    ]
    if result:
        lines += [
            f"soak: {result['soak_seconds'] / 60:.1f} min after a {options.warm_up:.0f} s warm-up; "
            f"{result['reads']} reads of the window, {result['bus_checks']} visits to the bus page",
            f"polling: a round of {result['round_seconds']:.2f} s; {result['moving_cells']} of {result['cells']} "
            f"value cells move on a stopped drive (the others hold constants)",
        ]
    lines += [
        f"memory (VmRSS): start {first['rss_kib']} KiB, end {last['rss_kib']} KiB, "
        f"peak {peak['rss_kib']} KiB at {peak['minutes']:.1f} min; change {last['rss_kib'] - first['rss_kib']:+d} KiB",
        f"threads: start {first['threads']}, end {last['threads']}; open files: start {first['fds']}, "
        f"end {last['fds']}",
        f"exchanges done (answers the simulator gave, bad ones included) during the soak: "
        f"{last['answers'] - first['answers']}"
        f" ({answers_final} in all)",
        f"bad check words sent during the soak: {last['corrupted'] - first['corrupted']} ({corrupted_final} in all)",
        f"lost updates / stuck states found: {len(watch.problems)}",
    ]
    shown = watch.problems if listed is None else watch.problems[:listed]
    lines += ["  " + p for p in shown]
    if len(shown) < len(watch.problems):
        lines.append(f"  ... and {len(watch.problems) - len(shown)} more in {options.report}")
    if error:
        lines.append(f"soak ended early: {error}")
    return "\n".join(lines) + "\n"


def main():
    options = arguments()
    stations = list(range(1, options.stations + 1))
    if options.bad_crc_station == 0:
        options.bad_crc_station = stations[-1]
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    folder = tempfile.mkdtemp(prefix="drivedesk-soak-")
    project = os.path.join(folder, "soak.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(PROJECT.format(baud=options.baud, inverters="".join(INVERTER.format(s) for s in stations),
                               groups="".join(GROUP.format(s) for s in stations)))
    simulator = Simulator(bin_dir, stations, options)
    print(f"simulator (process {simulator.process.pid}) on {simulator.port}", flush=True)
    samples = []
    watch = Watch(time.monotonic())
    result = None
    error = None
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": simulator.port}) as session:
            try:
                window = Window(session, stations)
                session.press("ConnectDevice")
                wait_for(window.link_open, "the link to open")
                wait_for(lambda: all(v == ONLINE for v in window.read_icons().values()), "every station online")
                window.press("MonitorArea")
                window.tick_every_value()
                wait_for(lambda: all(v != "" for v in window.read_cells().values()), "every value cell filled")
                if options.screenshots:
                    session.screenshot(os.path.join(options.screenshots, "soak-start.png"))
                result = soak(session, window, simulator, options, stations, samples, watch)
                if options.screenshots:
                    session.screenshot(os.path.join(options.screenshots, "soak-end.png"))
            except WindowTestError:
                print(session.log(), file=sys.stderr)
                raise
    except WindowTestError as error_text:
        error = str(error_text)
        print(f"FAILED: {error}", file=sys.stderr)
    finally:
        simulator.stop()
    if not samples:
        sys.exit(1)
    print("\n" + summary(options, stations, samples, watch, result, simulator.counts(), error, listed=40), end="")
    with open(options.report, "w") as f:
        f.write(summary(options, stations, samples, watch, result, simulator.counts(), error))
    with open(os.path.splitext(options.report)[0] + ".csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(samples[0].keys()))
        writer.writeheader()
        writer.writerows(samples)
    sys.exit(1 if error or watch.problems else 0)


if __name__ == "__main__":
    main()

"""The CPU load of a connected window with nothing to do: the demo project against the simulated drives
on a pseudo-terminal, connected, then the process's CPU time read from /proc over a quiet interval on
the bus page and on the parameter page. Prints each page's load in percent of one core per round and
the median over the rounds, with the load average at the time.

Run under a private session bus:
  dbus-run-session -- /usr/bin/python3 bench/idle_load.py --app build/bin/drivedesk [--seconds 25] [--rounds 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from atspi_driver import WindowSession, WindowTestError, _start_process, _stop_process  # noqa: E402

PAGES = [("hallswitch", "bus page"), ("paramterArea", "parameter page")]


def cpu_seconds(pid):
    """utime + stime of every thread of pid, from /proc/pid/stat."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def wakeups_by_thread(pid):
    """Voluntary context switches (each one a wait that ended) per thread name of pid."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        counts[(tid, name)] = int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return counts


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def baud_of(project):
    with open(project, encoding="utf-8") as f:
        text = f.read()
    marker = 'BaudRate="'
    start = text.index(marker) + len(marker)
    return text[start:text.index('"', start)]


def start_simulator(bin_dir, baud):
    database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
    process = _start_process(
        [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", database, "--stations", "1,2", "--baud", baud],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = process.stdout.readline().split()
    if len(first) != 2 or first[0] != "serial":
        raise WindowTestError(f"the simulator's first line: {first}")
    return process, first[1]


def measure(session, seconds):
    pid = session.app.pid
    before = cpu_seconds(pid)
    wakeups_before = wakeups_by_thread(pid)
    start = time.monotonic()
    time.sleep(seconds)  # the quiet interval being measured, not a wait for an effect
    used = cpu_seconds(pid) - before
    elapsed = time.monotonic() - start
    wakeups = wakeups_by_thread(pid)
    busiest = sorted(((wakeups[k] - wakeups_before.get(k, 0)) / elapsed, k[1]) for k in wakeups)[-8:]
    return 100.0 * used / elapsed, busiest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--seconds", type=float, default=25.0)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    project = os.path.join(bin_dir, "demo.RZMProj")
    simulator, port = start_simulator(bin_dir, baud_of(project))
    results = {name: [] for name, _ in PAGES}
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": port}) as session:
            session.press("ConnectDevice")
            session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open")
            for round_index in range(options.rounds):
                for control, label in PAGES:
                    session.press(control)
                    time.sleep(2)  # leave the page's first reads out of the idle interval
                    percent, busiest = measure(session, options.seconds)
                    results[control].append(percent)
                    print(f"round {round_index + 1} {label:15s} {percent:6.2f} % of one core"
                          f"  (load average {load_average()})", flush=True)
                    print("    wake-ups per second: " + ", ".join(f"{name} {rate:.0f}" for rate, name in
                                                                  reversed(busiest)), flush=True)
            session.press("DisConnectDevice")
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        _stop_process(simulator)
    for control, label in PAGES:
        print(f"median {label:15s} {statistics.median(results[control]):6.2f} % of one core")


if __name__ == "__main__":
    main()

"""The scripted drive the line-fault table stands on puts on the line exactly the bytes it claims.

Each case sends requests on the pty by hand and compares everything that comes back, in order, with
the frames the fault should produce; a frame that should not come (a repeat answered while the drive
is busy, a silent station's answer) would show up ahead of the next expected one. Every read waits for
its bytes with a generous deadline.

    scripted_drive_test.py --bin build/bin
"""

import argparse
import json
import os
import select
import subprocess
import sys
import tempfile
import time
import tty

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import scripted_drive as sd  # noqa: E402

DEADLINE_S = 10.0


def write_request(station, register, value):
    return sd.with_crc([station, sd.WRITE_SINGLE_REGISTER, register >> 8, register & 0xFF, value >> 8, value & 0xFF])


def exception(station, function, code):
    return sd.with_crc([station, function | sd.EXCEPTION_BIT, code])


def cases(values, codes):
    """(name, drive arguments, steps, state check): a step is (bytes sent, bytes expected back)."""
    f0000, f0001 = values[1][0], values[1][1]
    first = sd.read_request(1, 0, 1)
    first_answer = sd.read_answer(1, [f0000])
    second = sd.read_request(1, 1, 1)
    second_answer = sd.read_answer(1, [f0001])
    block = sd.read_request(2, 0, 3)
    block_answer = sd.read_answer(2, [values[2][0], values[2][1], values[2][2]])
    speed = next(c for c in codes if c.code == "F00.05")
    other = sd.read_request(sd.OTHER_MASTER_STATION, 0, 1) + sd.read_answer(sd.OTHER_MASTER_STATION, [0x1234])
    return [
        ("EachStationAnswersWithItsOwnRegisters", ["--fault", "none"],
         [(first, first_answer), (block, block_answer)], None),
        ("AnotherStationStaysSilent", ["--fault", "none"],
         [(sd.read_request(3, 0, 1), b""), (first, first_answer)], None),
        ("UnknownRegisterIsException2", ["--fault", "none"],
         [(sd.read_request(1, 0x0FFF, 1), exception(1, sd.READ_HOLDING_REGISTERS, sd.ILLEGAL_DATA_ADDRESS))], None),
        ("ReadOfNoRegisterIsException3", ["--fault", "none"],
         [(sd.read_request(1, 0, 0), exception(1, sd.READ_HOLDING_REGISTERS, sd.ILLEGAL_DATA_VALUE))], None),
        ("OtherFunctionIsException1", ["--fault", "none"],
         [(sd.with_crc([1, 0x04, 0, 0, 0, 1]), exception(1, 0x04, sd.ILLEGAL_FUNCTION))], None),
        ("WriteOutsideLimitsIsRefused", ["--fault", "none"],
         [(write_request(2, speed.register, speed.maximum + 1),
           exception(2, sd.WRITE_SINGLE_REGISTER, sd.ILLEGAL_DATA_VALUE))],
         lambda s: s["final"]["2"]["F00.05"] == s["initial"]["2"]["F00.05"] and not s["writes"][0]["accepted"]),
        ("WriteIsEchoedAndKept", ["--fault", "none"],
         [(write_request(2, speed.register, 1234), write_request(2, speed.register, 1234)),
          (sd.read_request(2, speed.register, 1), sd.read_answer(2, [1234]))],
         lambda s: s["final"]["2"]["F00.05"] == 1234 and s["writes"] == [
             {"station": 2, "register": speed.register, "value": 1234, "accepted": True}]),
        ("TwiceSendsTheAnswerAgain", ["--fault", "twice", "--gap", "5", "--at", "2"],
         [(first, first_answer), (second, second_answer + second_answer), (first, first_answer)],
         lambda s: s["played"][0]["register"] == 1),
        ("LateAnswerIgnoresRepeats", ["--fault", "late", "--late", "130", "--at", "1"],
         [(first, b""), (first, first_answer), (second, second_answer)],
         lambda s: s["repeats_ignored"] == 1),
        ("LateAnswerWithNoiseBeforeIt", ["--fault", "late", "--late", "130", "--noise-at", "40", "--at", "1"],
         [(first, sd.NOISE + first_answer), (second, second_answer)], None),
        ("NoiseBetweenRequestAndAnswer", ["--fault", "noise", "--at", "1"],
         [(first, sd.NOISE + first_answer), (second, second_answer)], None),
        ("OtherMasterBetweenRequestAndAnswer", ["--fault", "other-master", "--at", "1"],
         [(first, other + first_answer), (second, second_answer)], None),
    ]


def read_exactly(fd, count):
    data = b""
    deadline = time.monotonic() + DEADLINE_S
    while len(data) < count:
        left = deadline - time.monotonic()
        readable, _, _ = select.select([fd], [], [], max(left, 0))
        if not readable:
            break
        data += os.read(fd, count - len(data))
    return data


def run_case(database, name, arguments, steps, check):
    with tempfile.TemporaryDirectory(prefix="scripted-drive-") as folder:
        state_path = os.path.join(folder, "state.json")
        drive = subprocess.Popen([sys.executable, sd.__file__, "--db", database, "--state", state_path] + arguments,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        problems = []
        try:
            line = drive.stdout.readline().decode().split()
            if line[:1] != ["pty"]:
                return ["%s: the drive named no pty (%r)" % (name, line)]
            fd = os.open(line[1], os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            try:
                for number, (sent, expected) in enumerate(steps, 1):
                    os.write(fd, sent)
                    got = read_exactly(fd, len(expected))
                    if got != expected:
                        problems.append("%s step %d: got %s, expected %s" % (name, number, got.hex(" "), expected.hex(" ")))
                        break
            finally:
                os.close(fd)
        finally:
            drive.stdin.close()
            drive.wait(timeout=DEADLINE_S)
        with open(state_path, encoding="utf-8") as state_file:
            state = json.load(state_file)
        if check is not None and not problems and not check(state):
            problems.append("%s: the drive's state is not what the exchange should leave: %s" %
                            (name, json.dumps({k: state[k] for k in ("writes", "played", "repeats_ignored")})))
        return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder (DataBase/)")
    options = parser.parse_args()
    database = os.path.join(options.bin, "DataBase", "DemoInverter.db")
    codes = sd.load_codes(database)
    first = sd.choose_values(codes, seed=1)
    values = {1: first, 2: sd.choose_values(codes, seed=2, avoid=first)}
    problems = []
    for code in codes:
        own, other = values[1][code.register], values[2][code.register]
        if not code.valid(own) or not code.valid(other) or own == code.initial or own == other:
            problems.append("ValuesShowAMisplacedValue: %s holds %d and %d (default %d)" %
                            (code.code, own, other, code.initial))
    print("\n".join(problems) if problems else "ValuesShowAMisplacedValue: passed", flush=True)
    for name, arguments, steps, check in cases(values, codes):
        found = run_case(database, name, arguments, steps, check)
        print("\n".join(found) if found else "%s: passed" % name, flush=True)
        problems += found
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

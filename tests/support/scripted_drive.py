"""A Modbus RTU drive on a pseudo-terminal whose every byte on the line is ours to place.

Serves stations 1 and 2 (functions 3 and 6, with exceptions) with the function codes of a device
database, each station with registers of its own, and paces its answers as a real line would: an
answer is complete on the line one request wire time, 3.5 characters, the turnaround and one answer
wire time after the request arrived. Its own frames never overlap on the line: a frame waits for the
one before it and a gap a receiver sees as the end of a frame.

Exactly one line fault is played per run, on the Nth read request it receives (counted from the start,
resends included):

    twice MS      the answer is sent a second time MS after the first
    late MS       the answer comes MS after the request; repeats of that request meanwhile go unanswered
                  (the drive is busy with it). --noise-at MS adds a 3-byte noise burst MS after the request
    noise         a 3-byte noise burst between the request and its answer
    other-master  another master's valid read request to station 99 and that station's answer appear
                  between the request and its answer

It prints `pty <path>` once the line is ready and serves until its standard input closes; then it
writes its state as JSON to --state (a private file renamed over the target): the registers each
station started with and ends with, every write request it received, the number of reads, and the
fault it played. Run it as

    scripted_drive.py --db DataBase/DemoInverter.db --state state.json --fault twice --gap 30
"""

import argparse
import heapq
import json
import os
import select
import sqlite3
import sys
import termios
import time
import tty

STATIONS = (1, 2)
READ_HOLDING_REGISTERS = 0x03
WRITE_SINGLE_REGISTER = 0x06
EXCEPTION_BIT = 0x80
ILLEGAL_FUNCTION = 1
ILLEGAL_DATA_ADDRESS = 2
ILLEGAL_DATA_VALUE = 3
MAX_READ_REGISTERS = 125
REQUEST_LENGTH = 8  # station, function, two words, check word: both functions served
OTHER_MASTER_STATION = 99
NOISE = bytes([0xA5, 0x5A, 0xC3])  # three bytes: shorter than any frame, so never a valid one
# Receivers of the serial link split frames at no less than this silence above 19200 baud.
MIN_FRAME_GAP_S = 0.00175
BAUD_RATES = {
    9600: termios.B9600,
    19200: termios.B19200,
    38400: termios.B38400,
    57600: termios.B57600,
    115200: termios.B115200,
}


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def with_crc(body):
    crc = crc16(body)
    return bytes(body) + bytes([crc & 0xFF, crc >> 8])


def read_request(station, first, count):
    return with_crc([station, READ_HOLDING_REGISTERS, first >> 8, first & 0xFF, count >> 8, count & 0xFF])


def read_answer(station, values):
    body = [station, READ_HOLDING_REGISTERS, 2 * len(values)]
    for value in values:
        body += [value >> 8, value & 0xFF]
    return with_crc(body)


class Code:
    """One function code of the database: what it is called, where it lives, what it may hold."""

    def __init__(self, row, select_count):
        (self.code, self.register, self.name, self.minimum, self.maximum, self.initial, self.format,
         self.unit) = row
        self.unit = self.unit or ""
        self.select_count = select_count

    def valid(self, raw):
        if raw < self.minimum or raw > self.maximum:
            return False
        if self.select_count and raw >= self.select_count:
            return False
        if self.format == "5":
            power = 1
            while power <= 10000:
                digit = raw // power % 10
                if digit < self.minimum // power % 10 or digit > self.maximum // power % 10:
                    return False
                power *= 10
        if self.format == "6":
            if not (self.minimum >> 8) <= (raw >> 8) <= (self.maximum >> 8):
                return False
            if not (self.minimum & 255) <= (raw & 255) <= (self.maximum & 255):
                return False
        return True

    def display(self, raw):
        """The value as the tool shows it: the select-list text, else the format's text."""
        if self.select_count and 0 <= raw < self.select_count:
            return self.select_texts[raw]
        kind = self.format
        if kind == "1":
            return "%d" % raw
        if raw < self.minimum or raw > self.maximum:
            return "DataBase ERROR!"
        if kind in ("2", "3", "4"):
            return "%0*X" % (int(kind), raw)
        if kind == "5":
            return "%05d" % raw
        if kind == "6":
            return "%02X.%02d" % (raw >> 8, raw & 255)
        decimals = len(kind) - 2
        factor = 1000 if kind == "0.0001" else 10 ** decimals  # the four-decimal code is shown per mille
        return "%.*f" % (decimals, raw / factor)

    def display_with_unit(self, raw):
        text = self.display(raw)
        return text + " " + self.unit if self.unit else text


def load_codes(database):
    """Every function code of the database in its table order."""
    connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
    try:
        texts = {}
        for register, text in connection.execute(
                "SELECT RegisterAddr, ItemText FROM SelectList ORDER BY RegisterAddr, Id"):
            texts.setdefault(register, []).append(text)
        codes = []
        for row in connection.execute(
                "SELECT FunctionNum, RegisterAddr, Describe, MinValue, MaxValue, InitValue, Format, Unit "
                "FROM Parameter ORDER BY Id"):
            code = Code(row, len(texts.get(row[1], [])))
            code.select_texts = texts.get(row[1], [])
            codes.append(code)
        return codes
    finally:
        connection.close()


def _candidates(code, seed):
    """Valid values of the code, starting at a place that depends on the code and the seed."""
    span = code.maximum - code.minimum + 1
    if code.select_count:
        span = min(span, code.select_count - code.minimum)
    start = (code.register * 7919 + seed * 104729) % max(span, 1)
    if code.format in ("5", "6"):  # digit-wise limits: few values of the range are valid
        valid = [code.minimum + v for v in range(span) if code.valid(code.minimum + v)]
        for i in range(len(valid)):
            yield valid[(start + i) % len(valid)]
        return
    step = 1 if span < 4096 else 4093  # a large range is walked in big steps, its values spread
    for i in range(min(span, 4096)):
        yield code.minimum + (start + i * step) % span


def choose_values(codes, seed, avoid=None):
    """A valid value for every code that differs from its default and from its neighbours' values
    wherever the code's range allows, so that a value given to the wrong code shows; with avoid
    (register -> value) also from that value."""
    values = {}
    previous = []
    for code in codes:
        unwanted = [code.initial] + previous[-2:]
        if avoid is not None:
            unwanted.insert(0, avoid[code.register])
        chosen = None
        for keep in range(len(unwanted), -1, -1):  # give up the weakest wishes first
            for raw in _candidates(code, seed):
                if raw not in unwanted[:keep]:
                    chosen = raw
                    break
            if chosen is not None:
                break
        if chosen is None:
            chosen = code.initial
        values[code.register] = chosen
        previous.append(chosen)
    return values


class Line:
    """The serial line as the drive sees it: the pty, a clock and the frames waiting to go out."""

    def __init__(self, baud):
        self.master, self.slave = os.openpty()
        for fd in (self.master, self.slave):
            tty.setraw(fd)
            attributes = termios.tcgetattr(fd)
            attributes[4] = attributes[5] = BAUD_RATES[baud]
            termios.tcsetattr(fd, termios.TCSANOW, attributes)
        os.set_blocking(self.master, False)
        self.path = os.ttyname(self.slave)
        self.character_s = 10.0 / baud
        self.gap_s = max(3.5 * self.character_s, MIN_FRAME_GAP_S)
        self.pending = []  # (due, order, bytes): due is when the frame is complete on the line
        self.order = 0
        self.placed = []  # (start, end) of every frame of ours on the line, in start order

    def wire_s(self, length):
        return length * self.character_s

    def send_complete_at(self, due, frame):
        """Places frame so that it is complete on the line at due, or later when another frame of
        ours is on the line then; returns when it is complete."""
        wire = self.wire_s(len(frame))
        start = due - wire
        for placed_start, placed_end in self.placed:
            if start < placed_end + self.gap_s and start + wire + self.gap_s > placed_start:
                start = placed_end + self.gap_s
        end = start + wire
        self.placed.append((start, end))
        self.placed.sort()
        heapq.heappush(self.pending, (end, self.order, frame))
        self.order += 1
        return end

    def next_due(self):
        return self.pending[0][0] if self.pending else None

    def send_due(self, now):
        while self.pending and self.pending[0][0] <= now:
            _, _, frame = heapq.heappop(self.pending)
            os.write(self.master, frame)
        self.placed = [p for p in self.placed if p[1] > now - 1.0]


class Fault:
    """The one line fault of the run, and whether it was played."""

    def __init__(self, options):
        self.kind = options.fault
        self.at = options.at
        self.gap_s = options.gap / 1000.0
        self.late_s = options.late / 1000.0
        self.noise_at_s = None if options.noise_at is None else options.noise_at / 1000.0
        self.played = []
        self.busy_with = None  # (request, until): a late answer still on its way
        self.repeats_ignored = 0


class ScriptedDrive:
    def __init__(self, options):
        self.codes = load_codes(options.db)
        first = choose_values(self.codes, seed=1)
        second = choose_values(self.codes, seed=2, avoid=first)
        self.initial = {1: dict(first), 2: dict(second)}
        self.registers = {1: dict(first), 2: dict(second)}
        self.by_register = {code.register: code for code in self.codes}
        self.turnaround_s = options.turnaround / 1000.0
        self.line = Line(options.baud)
        self.fault = Fault(options)
        self.reads = 0
        self.writes = []
        self.received = bytearray()
        self.last_byte_at = 0.0

    # Answers ------------------------------------------------------------------------------------
    def answer_to(self, request):
        station, function = request[0], request[1]
        first = request[2] << 8 | request[3]
        word = request[4] << 8 | request[5]
        if function == READ_HOLDING_REGISTERS:
            if word < 1 or word > MAX_READ_REGISTERS:
                return self.exception(station, function, ILLEGAL_DATA_VALUE)
            registers = [first + i for i in range(word)]
            if any(r not in self.registers[station] for r in registers):
                return self.exception(station, function, ILLEGAL_DATA_ADDRESS)
            return read_answer(station, [self.registers[station][r] for r in registers])
        if function == WRITE_SINGLE_REGISTER:
            code = self.by_register.get(first)
            accepted = code is not None and code.valid(word)
            self.writes.append({"station": station, "register": first, "value": word, "accepted": accepted})
            if code is None:
                return self.exception(station, function, ILLEGAL_DATA_ADDRESS)
            if not accepted:
                return self.exception(station, function, ILLEGAL_DATA_VALUE)
            self.registers[station][first] = word
            return bytes(request)
        return self.exception(station, function, ILLEGAL_FUNCTION)

    @staticmethod
    def exception(station, function, code):
        return with_crc([station, function | EXCEPTION_BIT, code])

    # Requests -----------------------------------------------------------------------------------
    def on_request(self, request, arrived):
        """Schedules what the line carries in answer to one request that arrived complete."""
        station, function = request[0], request[1]
        if station not in STATIONS:
            return
        fault = self.fault
        if fault.busy_with is not None:
            busy_request, until = fault.busy_with
            if arrived < until and request == busy_request:
                fault.repeats_ignored += 1
                return
        answer = self.answer_to(request)
        request_end = arrived + self.line.wire_s(len(request))
        answer_starts = request_end + self.line.gap_s + self.turnaround_s
        normal_due = answer_starts + self.line.wire_s(len(answer))
        is_read = function == READ_HOLDING_REGISTERS
        if is_read:
            self.reads += 1
        if not is_read or self.reads != fault.at or fault.kind == "none":
            self.line.send_complete_at(normal_due, answer)
            return
        self.play(request, answer, arrived, request_end, normal_due)

    def play(self, request, answer, arrived, request_end, normal_due):
        fault, line = self.fault, self.line
        first = request[2] << 8 | request[3]
        count = request[4] << 8 | request[5]
        what = {"kind": fault.kind, "read": self.reads, "station": request[0], "register": first, "count": count}
        if fault.kind == "twice":
            sent = line.send_complete_at(normal_due, answer)
            again = line.send_complete_at(sent + fault.gap_s, answer)
            what["gap_ms"] = round((again - sent) * 1000.0, 2)
        elif fault.kind == "late":
            due = arrived + fault.late_s
            if fault.noise_at_s is not None:
                line.send_complete_at(arrived + fault.noise_at_s, NOISE)
                what["noise_at_ms"] = fault.noise_at_s * 1000.0
            line.send_complete_at(due, answer)
            fault.busy_with = (bytes(request), due)
            what["late_ms"] = fault.late_s * 1000.0
        elif fault.kind == "noise":
            noise_end = line.send_complete_at(request_end + 0.001 + line.wire_s(len(NOISE)), NOISE)
            line.send_complete_at(max(normal_due, noise_end + 0.004 + line.wire_s(len(answer))), answer)
        elif fault.kind == "other-master":
            other_request = read_request(OTHER_MASTER_STATION, 0, 1)
            other_answer = read_answer(OTHER_MASTER_STATION, [0x1234])
            asked = line.send_complete_at(request_end + 0.001 + line.wire_s(len(other_request)), other_request)
            told = line.send_complete_at(asked + 0.003 + line.wire_s(len(other_answer)), other_answer)
            line.send_complete_at(max(normal_due, told + 0.003 + line.wire_s(len(answer))), answer)
        fault.played.append(what)

    def on_bytes(self, data, now):
        if self.received and now - self.last_byte_at > self.line.gap_s:
            self.received.clear()  # a silence ended whatever came before: it was no request of ours
        self.received += data
        self.last_byte_at = now
        while len(self.received) >= REQUEST_LENGTH:
            frame = bytes(self.received[:REQUEST_LENGTH])
            if crc16(frame[:-2]) != (frame[-2] | frame[-1] << 8):
                self.received.clear()
                return
            del self.received[:REQUEST_LENGTH]
            self.on_request(frame, now)

    # Loop ---------------------------------------------------------------------------------------
    def serve(self):
        print("pty %s" % self.line.path, flush=True)
        stdin = sys.stdin.fileno()
        while True:
            now = time.monotonic()
            self.line.send_due(now)
            due = self.line.next_due()
            timeout = None if due is None else max(0.0, due - now)
            readable, _, _ = select.select([self.line.master, stdin], [], [], timeout)
            now = time.monotonic()
            if self.line.master in readable:
                try:
                    data = os.read(self.line.master, 4096)
                except BlockingIOError:
                    data = b""
                if data:
                    self.on_bytes(data, now)
            if stdin in readable and not os.read(stdin, 4096):
                return

    def state(self):
        def by_code(registers):
            return {code.code: registers[code.register] for code in self.codes}

        return {
            "initial": {str(s): by_code(self.initial[s]) for s in STATIONS},
            "final": {str(s): by_code(self.registers[s]) for s in STATIONS},
            "writes": self.writes,
            "reads": self.reads,
            "played": self.fault.played,
            "repeats_ignored": self.fault.repeats_ignored,
        }


def write_state(path, state):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8", newline="\r\n") as out:
        json.dump(state, out, indent=1)
        out.write("\n")
    os.replace(temporary, path)


def arguments(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--db", required=True, help="device database whose function codes are served")
    parser.add_argument("--state", required=True, help="JSON file written at the end")
    parser.add_argument("--baud", type=int, default=115200, choices=sorted(BAUD_RATES))
    parser.add_argument("--turnaround", type=float, default=8.0, help="ms from request to answer")
    parser.add_argument("--fault", default="none", choices=("none", "twice", "late", "noise", "other-master"))
    parser.add_argument("--at", type=int, default=5, help="the read request the fault hits (1 = first)")
    parser.add_argument("--gap", type=float, default=30.0, help="twice: ms between the two answers")
    parser.add_argument("--late", type=float, default=130.0, help="late: ms from request to answer")
    parser.add_argument("--noise-at", type=float, default=None, help="late: ms from request to a noise burst")
    return parser.parse_args(argv)


def main():
    options = arguments()
    drive = ScriptedDrive(options)
    try:
        drive.serve()
    finally:
        write_state(options.state, drive.state())


if __name__ == "__main__":
    main()

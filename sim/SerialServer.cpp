/*
 * Plays a drive on a serial line, at the pace of a real line and with the line faults the drive's
 * switches ask for. Serve is the loop: it polls the descriptor, cuts the bytes into frames and
 * passes each to HandleRequest, which waits out the line time before it sends the answer. Noise,
 * repeated answers, a twin's answers and a second master's traffic go into scheduled, keyed by the
 * time they are due, and EmitDue sends them from the loop and from within that wait. Both loops
 * watch stopRequested, so a stop takes effect between short waits.
 */
#include "sim/SerialServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "protocol/ModbusRtu.h"

using Clock = std::chrono::steady_clock;

namespace {
constexpr uint16_t kOtherMasterRegister = 0x0102;
constexpr size_t kSmallestFrame = 3;  // one byte and a check word
}  // namespace

SerialServer::SerialServer(int fd, SimulatedDrive& drive, Options options)
    : fd(fd), slave(drive), drive(drive), options(options) {}

// With 10 bits a character at 9600 baud, 8 bytes take 1000 * 80 / 9600 = 8.33 ms.
double SerialServer::WireMs(size_t bytes) const {
    return 1000.0 * static_cast<double>(BitsPerCharacter(options.line) * bytes) / options.line.baudRate;
}

// The cast is needed because fractional milliseconds do not convert to the clock's whole ticks by
// themselves.
Clock::time_point SerialServer::After(Clock::time_point from, double ms) {
    return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

void SerialServer::Serve() {
    const SimFaults atStart = drive.Faults();
    // A given seed makes the noise repeatable. It is read once here, so a seed changed later has
    // no effect on a running loop.
    random.seed(atStart.noiseSeed ? *atStart.noiseSeed : std::random_device{}());
    // Bytes before `start` are taken; they are dropped in one piece now and then, so noise that arrives
    // faster than it is handled never costs more than its own length.
    std::vector<uint8_t> pending;
    size_t start = 0;
    // A frame ends after 3.5 characters of silence, but not before 1 ms: 3.65 ms at 9600 baud with
    // 10 bits a character, while the 0.30 ms of 115200 baud becomes 1 ms.
    const double silenceMs = std::max(1.0, WireMs(1) * 3.5);
    Clock::time_point lastByte = Clock::now();
    while (!stopRequested) {
        // Waiting until at least half is taken means an erase moves no more bytes than it drops.
        if (start > 0 && start * 2 >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(start));
            start = 0;
        }
        pollfd pfd{fd, POLLIN, 0};
        // With nothing pending, 20 ms bounds how long a stop goes unnoticed. With a partial frame,
        // the wait is just long enough for the silence that ends it.
        int waitMs = start == pending.size() ? 20 : static_cast<int>(std::ceil(silenceMs));
        Clock::time_point nextEvent = Clock::time_point::max();
        if (!scheduled.empty()) nextEvent = scheduled.begin()->first;
        // A default time point means that nothing is planned.
        if (nextBurst != Clock::time_point{}) nextEvent = std::min(nextEvent, nextBurst);
        if (nextOtherMaster != Clock::time_point{}) nextEvent = std::min(nextEvent, nextOtherMaster);
        if (nextEvent != Clock::time_point::max()) {
            // Rounded up, so that poll does not wake just short of the event and spin with waits
            // of 0 ms. An overdue event gives a negative count, which the clamp turns into 0.
            const auto untilEvent = std::chrono::ceil<std::chrono::milliseconds>(nextEvent - Clock::now());
            waitMs = std::clamp(static_cast<int>(untilEvent.count()), 0, waitMs);
        }
        const int ready = poll(&pfd, 1, waitMs);
        // Input is tested before the hang-up, so bytes a client left behind are still read.
        if (ready > 0 && (pfd.revents & POLLIN)) {
            uint8_t chunk[256];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                pending.insert(pending.end(), chunk, chunk + n);
                lastByte = Clock::now();
                lastActivity = lastByte;
            }
        } else if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
            // A hung-up line makes poll return at once; without the pause the loop would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no client on the line yet
        }
        EmitDue();
        // Take every complete frame; a partial one ends when the line falls silent.
        while (start < pending.size() && !stopRequested) {
            const uint8_t* at = pending.data() + start;
            const size_t left = pending.size() - start;
            // Zero means that the header does not tell the length yet, or not at all; such bytes
            // are taken together once the line is silent. A frame of known length is taken as soon
            // as it is whole, so two requests that arrive in one read are still handled one by
            // one.
            const size_t expected = ModbusRtu::ExpectedRequestLength(at, left);
            size_t take = 0;
            if (expected != 0 && left >= expected) {
                take = expected;
            } else if (std::chrono::duration<double, std::milli>(Clock::now() - lastByte).count() >=
                       silenceMs) {
                take = left;
            } else {
                break;
            }
            const std::vector<uint8_t> request(at, at + take);
            start += take;
            HandleRequest(request);
        }
        // The switches are fetched anew each round, so a change takes effect while the server
        // runs.
        PlayLineFaults(drive.Faults(), start < pending.size());
    }
}

// Returns true once the time is reached and false when the server is stopped first. Scheduled
// bytes keep going out during the wait, so noise can arrive ahead of the answer being held. Input
// is not read meanwhile; it stays in the descriptor until Serve polls again.
bool SerialServer::WaitUntil(Clock::time_point until) {
    // In short steps, so Stop never waits out a long answer delay.
    while (!stopRequested) {
        EmitDue();
        const auto now = Clock::now();
        if (now >= until) return true;
        Clock::time_point wake = std::min(until, now + std::chrono::milliseconds(10));
        if (!scheduled.empty()) wake = std::min(wake, scheduled.begin()->first);
        std::this_thread::sleep_until(wake);
    }
    return false;
}

// Bytes go out in one piece, at the moment a real line would have delivered the last of them;
// extraMs is the pause before the first. The size is used before the vector is moved from.
void SerialServer::Schedule(Clock::time_point from, double extraMs, std::vector<uint8_t> bytes) {
    const double deliveredMs = extraMs + WireMs(bytes.size());
    scheduled.emplace(After(from, deliveredMs), std::move(bytes));
}

void SerialServer::EmitDue() {
    while (!scheduled.empty() && scheduled.begin()->first <= Clock::now() && !stopRequested) {
        Emit(scheduled.begin()->second);
        scheduled.erase(scheduled.begin());
    }
}

// Sending counts as activity too, which holds back the other master in PlayLineFaults.
void SerialServer::Emit(const std::vector<uint8_t>& bytes) {
    WriteAll(fd, bytes.data(), bytes.size());
    lastActivity = Clock::now();
}

// Tries every start with every length from three bytes up, since a receiver may look for a frame
// anywhere in the noise. Five bytes give 3 + 2 + 1 = 6 pieces to check.
bool SerialServer::HoldsAFrame(const std::vector<uint8_t>& bytes) {
    for (size_t from = 0; from + kSmallestFrame <= bytes.size(); ++from) {
        for (size_t length = kSmallestFrame; from + length <= bytes.size(); ++length) {
            if (ModbusRtu::HasValidCrc(bytes.data() + from, length)) return true;
        }
    }
    return false;
}

std::vector<uint8_t> SerialServer::Noise(int length) {
    std::uniform_int_distribution<int> byte(0, 0xFF);
    std::vector<uint8_t> noise(static_cast<size_t>(length));
    // Drawn again as a whole until no piece of it passes as a frame. Thirty bytes hold 406 pieces,
    // each with a chance of about 1 in 65536, so a second draw is rare. Fewer than three bytes
    // pass at once.
    do {
        for (uint8_t& b : noise) b = static_cast<uint8_t>(byte(random));
    } while (HoldsAFrame(noise));
    return noise;
}

void SerialServer::PlayLineFaults(const SimFaults& faults, bool inputPending) {
    const auto now = Clock::now();
    if (faults.noiseBurstMeanMs <= 0) {
        // Forgetting the plan makes a later switch-on draw a fresh gap instead of firing an old
        // one at once.
        nextBurst = {};
    } else {
        // The distribution takes a rate, so the mean gap is inverted: a mean of 200 ms gives 0.005
        // per ms.
        std::exponential_distribution<double> apart(1.0 / faults.noiseBurstMeanMs);
        if (nextBurst == Clock::time_point{}) nextBurst = After(now, apart(random));
        if (now >= nextBurst) {
            std::uniform_int_distribution<int> length(1, 30);
            Emit(Noise(length(random)));
            // Counted from now, so bursts missed during a long answer delay are not made up for.
            nextBurst = After(now, apart(random));
        }
    }
    if (faults.otherMasterMs <= 0) {
        nextOtherMaster = {};
        return;
    }
    if (nextOtherMaster == Clock::time_point{}) nextOtherMaster = now + std::chrono::milliseconds(faults.otherMasterMs);
    // The other master waits for a quiet line as any master does: nothing arriving, nothing under way.
    const double silenceMs = std::max(1.0, WireMs(1) * 3.5);
    // A burst sent above leaves lastActivity no earlier than now, so the line does not count as
    // quiet in that round.
    const bool quiet = !inputPending && scheduled.empty() &&
                       std::chrono::duration<double, std::milli>(now - lastActivity).count() >= silenceMs;
    // While the line is busy the due time stays as it is, and the request goes out in the first
    // quiet round after it.
    if (now < nextOtherMaster || !quiet) return;
    const auto station = static_cast<uint8_t>(faults.otherMasterStation);
    ModbusRtu::RequestFields fields;
    fields.station = station;
    fields.function = FunctionCode::kReadRegisters;
    fields.address = kOtherMasterRegister;
    fields.word = 1;
    const auto body = ModbusRtu::RequestBody(fields);
    std::vector<uint8_t> request(body.begin(), body.end());
    ModbusRtu::AppendCrc(request);
    // Counting up makes each answer differ from the one before; after 65535 it wraps to 0.
    ++otherMasterValue;
    std::vector<uint8_t> answer = ModbusRtu::ReadAnswerBody(station, &otherMasterValue, 1);
    ModbusRtu::AppendCrc(answer);
    // Taken before the request is moved from, as its size is needed for the answer's time.
    const double requestMs = WireMs(request.size());
    Schedule(now, 0, std::move(request));
    // Schedule adds the answer's own line time. At 9600 baud with 10 bits a character, the 7 bytes
    // arrive 8.33 + 3.65 + 7.29 = 19.27 ms after now, plus the turnaround.
    Schedule(now, requestMs + silenceMs + options.turnaroundMs, std::move(answer));
    nextOtherMaster = now + std::chrono::milliseconds(faults.otherMasterMs);
}

void SerialServer::ScheduleNoise(const std::vector<uint8_t>& request, Clock::time_point arrived,
                                 const SimFaults& faults) {
    // Noise and fragments are not counted, so the numbers in the noise switches refer to real
    // requests, including those for stations that give no answer.
    if (request.size() < 4 || !ModbusRtu::HasValidCrc(request.data(), request.size())) return;
    const int station = request[0];
    std::vector<std::pair<int, int>> bursts;
    // The counter is raised before the lookup, so the first request is number 1. The station's own
    // count below works the same way, and bursts of both are played.
    if (const auto on = faults.noiseAt.find(++requestsOnLine); on != faults.noiseAt.end())
        bursts = on->second;
    const int ofStation = ++stationRequests[station];
    if (const auto own = faults.stationFaults.find(station); own != faults.stationFaults.end()) {
        if (const auto on = own->second.noiseAt.find(ofStation); on != own->second.noiseAt.end())
            bursts.insert(bursts.end(), on->second.begin(), on->second.end());
    }
    for (const auto& [ms, length] : bursts) {
        const std::vector<uint8_t> noise = Noise(length);
        scheduled.emplace(After(arrived, ms), noise);  // noise keeps no pace: MS from the request
    }
}

// Answers one piece cut out by Serve, whole frame or not. The fault switches are copied once, so a
// change during the wait does not affect this request halfway.
void SerialServer::HandleRequest(const std::vector<uint8_t>& request) {
    const Clock::time_point arrived = Clock::now();
    ++requestsReceived;
    const SimFaults faults = drive.Faults();
    ScheduleNoise(request, arrived, faults);
    std::vector<uint8_t> answer = slave.Answer(request.data(), request.size());
    // Told before the delay and also of silence, where the answer is empty.
    if (frameObserver) frameObserver(request, answer);
    if (answer.empty()) return;
    // The request reached us at pseudo-terminal speed; hold the answer until a real line would have
    // carried the request, let 3.5 characters of silence end it, turned round, carried the answer and
    // fallen silent again so that the master may take it as whole.
    const double silenceMs = 3.5 * WireMs(1);
    // Answers are numbered from 1 and silent requests are not counted. The late delay replaces the
    // station's usual one instead of adding to it.
    const bool late = ++answersGiven == faults.lateAnswerNumber;
    // Measured from arrival, so time spent on the request is not added. At 9600 baud with 10 bits
    // a character, an 8-byte request and a 9-byte answer give 8.33 + 3.65 + 9.38 + 3.65 = 25 ms,
    // plus turnaround and delay.
    const double delayMs = WireMs(request.size()) + silenceMs + options.turnaroundMs +
                           (late ? faults.lateAnswerDelayMs : faults.DelayMsFor(request[0])) +
                           WireMs(answer.size()) + silenceMs;
    if (!WaitUntil(After(arrived, delayMs))) return;
    Emit(answer);
    ScheduleAfterAnswer(request, answer, Clock::now(), faults);
}

// Plans what follows an answer already sent: repeats of it and the answer of a twin station.
// Nothing is sent here; the bytes go out through EmitDue.
void SerialServer::ScheduleAfterAnswer(const std::vector<uint8_t>& request, const std::vector<uint8_t>& answer,
                                       Clock::time_point sentAt, const SimFaults& faults) {
    const int station = request[0];
    const int ofStation = ++stationAnswers[station];
    const ModbusRtu::RequestFields fields = ModbusRtu::ReadRequestFields(request.data());
    const bool read = fields.function == FunctionCode::kReadRegisters;
    const auto own = faults.stationFaults.find(station);
    const StationFaults* mine = own != faults.stationFaults.end() ? &own->second : nullptr;

    std::vector<int> repeats;  // ms after the answer, one repeat each
    if (const int ms = faults.AnswerTwiceMsFor(station); ms > 0) repeats.push_back(ms);
    // HandleRequest has already raised answersGiven, so it is the number of this very answer.
    if (const auto at = faults.answerTwiceAt.find(answersGiven); at != faults.answerTwiceAt.end())
        repeats.push_back(at->second);
    if (read) {
        if (const auto at = faults.answerTwiceRegister.find(fields.address);
            at != faults.answerTwiceRegister.end() && repeatedRegisters.insert(fields.address).second) {
            // The insert succeeds just once for a register, so later reads of it are not repeated.
            // This set is shared by all stations, while the one below is kept per station.
            repeats.push_back(at->second);
        }
    }
    if (mine != nullptr) {
        if (const auto at = mine->answerTwiceAt.find(ofStation); at != mine->answerTwiceAt.end())
            repeats.push_back(at->second);
        if (const auto at = mine->answerTwiceRegister.find(fields.address);
            read && at != mine->answerTwiceRegister.end() &&
            stationRepeatedRegisters[station].insert(fields.address).second) {
            // The read test stands before the insert, so a write to the register does not use up
            // its one repeat.
            repeats.push_back(at->second);
        }
    }
    const double silenceMs = 3.5 * WireMs(1);
    // Switches that apply together each add a repeat. With 5 ms, a 9-byte answer at 9600 baud and
    // 10 bits a character follows 3.65 + 5 + 9.38 = 18.03 ms after the first.
    for (const int ms : repeats) Schedule(sentAt, silenceMs + ms, answer);

    // The twin at the same address reads its own registers, each one more, and writes as the first did.
    if (const auto twin = faults.twinStations.find(station); twin != faults.twinStations.end()) {
        std::vector<uint8_t> second(answer.begin(), answer.end() - ModbusRtu::kCrcLength);
        // An exception has its flag set in the function byte and a write echo has another
        // function, so both keep their bytes.
        const bool values = second.size() >= 3 && second[1] == FunctionCode::kReadRegisters;
        for (size_t i = 3; values && i + 1 < second.size(); i += 2) {
            // The sum is made on the whole value so that it carries: 00 FF becomes 01 00, and FF
            // FF wraps to 00 00.
            const auto value = static_cast<uint16_t>(((second[i] << 8) | second[i + 1]) + 1);
            second[i] = static_cast<uint8_t>(value >> 8);
            second[i + 1] = static_cast<uint8_t>(value & 0xFF);
        }
        // Computed after the values have changed, and valid even when the first answer was sent
        // with a corrupted check word.
        ModbusRtu::AppendCrc(second);
        Schedule(sentAt, silenceMs + twin->second, std::move(second));
    }
}

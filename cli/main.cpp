// drivedesk-cli: reads and writes drive registers over the same link code the window application uses.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "DriveDeskVersion.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/StationDatabase.h"
#include "cli/TrafficTrace.h"
#include "comm/CanBitTiming.h"
#include "comm/CommContext.h"
#include "comm/LinkThread.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "layers/RegisterClient.h"
#include "platform/CanDriver.h"
#include "platform/SerialPortMap.h"
#include "platform/UsbBus.h"
#include "protocol/MessageRecord.h"
#include "sim/CanBusServer.h"
#include "sim/RegisterMapFactory.h"
#include "sim/UsbSimulatedBus.h"

namespace {
// Printing the error together with the usage text and returning the code in one call lets callers
// leave with a single return statement.
int UsageError(const std::string& error) {
    CliOutput::UsageError(error, CliOptions::Usage());
    return kExitUsage;
}

// "COMn" names a port number; anything else is a device path given the lowest free number.
int PortNumber(const std::string& port) {
    // The size check makes a bare "COM" count as a path. "COM7" gives 7, while "COM0", "COM11" and
    // "COMx" fail the range 1 to 10 and give 0, which OpenLink reports as a bad --port.
    if (port.size() > 3 && port.compare(0, 3, "COM") == 0) {
        long n = 0;
        return ParseNumber(port.substr(3), 1, 10, n) ? static_cast<int>(n) : 0;
    }
    return SerialPortMap::Instance().PortForPath(port);
}

// Needs no link, database or context, and finding no ports is not an error: nothing is printed and
// the exit code is still kExitDone.
int ListPorts() {
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    for (const std::string& p : ports) CliOutput::Result(p);
    return kExitDone;
}

// A simulated drive run in this process for --can virtual and --usb sim; it outlives every link.
struct InProcessDrive {
    // The server is built on a reference to the drive, so the drive is declared first: members are
    // destroyed in reverse order, and the server goes before the drive it serves.
    std::unique_ptr<SimulatedDrive> drive;
    std::unique_ptr<CanBusServer> canServer;
};
// Being a function-local static, it is created on first use and destroyed only at program exit,
// after the CommContext local to Run is gone.
InProcessDrive& LocalDrive() {
    static InProcessDrive local;
    return local;
}

// Why a link could not be opened, and the exit code that says so.
struct LinkFailure {
    int exitCode;
    std::string message;
};
// Marks a failure the user can cure by changing the options; Run shows the usage text for this
// exit code and not for the other.
LinkFailure BadOption(std::string message) {
    return {kExitUsage, std::move(message)};
}
LinkFailure Unusable(std::string message) {
    return {kExitLink, std::move(message)};
}

// The register map is built first, so a database that cannot be used leaves LocalDrive untouched.
// The drive answers for one station only, the one named in the options. An empty result means
// success, here and in the functions that open links.
std::optional<LinkFailure> StartLocalDrive(const CliOptions& options) {
    std::string error;
    std::unique_ptr<RegisterMap> registers = MakeRegisterMap(options.database, error);
    if (!registers) return Unusable("cannot start the simulated drive: " + error);
    LocalDrive().drive =
        std::make_unique<SimulatedDrive>(std::set<int>{options.station}, std::move(registers));
    return std::nullopt;
}

// The steps depend on their order: the backend is chosen and, if virtual, its server is running
// before the card opens, because Open has to find something at the other end.
std::optional<LinkFailure> OpenCanLink(CommContext& context, const CliOptions& options) {
    // Without --can the current choice stays in force; Parse overwrites it only when the option
    // has text.
    CanBackendChoice choice = CurrentCanBackendChoice();
    std::string error;
    if (!options.can.empty() && !CanBackendChoice::Parse(options.can, choice, error)) return BadOption(error);
    SetCanBackendChoice(choice);
    if (choice.kind == CanBackendChoice::Kind::Virtual) {
        if (auto failure = StartLocalDrive(options)) return failure;
        LocalDrive().canServer = std::make_unique<CanBusServer>(*LocalDrive().drive);
        LocalDrive().canServer->Start();
    }
    context.linkType = CommContext::kCanLink;
    RZM_CanlinkCard& card = *context.canCard;
    card.SetAdapter(CanBitTiming::AdapterFromLabel(options.adapter));
    card.SetBaudRateK(options.canRateK);
    if (!card.Open())
        return Unusable("cannot open the CAN adapter (" + choice.Text() + "): " + card.OpenFailure());
    // The adapter is open by now, so a driver message is only a notice: it is printed and the
    // command goes on.
    if (const std::string notice = CanDriverMessage(); !notice.empty()) {
        CliOutput::Error(notice);
    }
    return std::nullopt;
}

std::optional<LinkFailure> OpenUsbLink(CommContext& context, const CliOptions& options) {
    if (options.usb == "sim") {
        if (auto failure = StartLocalDrive(options)) return failure;
        // The simulated bus must have its drive plugged in and be set as the USB bus before Open
        // below looks for the device. It carries the same vendor and product numbers the link
        // searches for, so the link code runs unchanged.
        auto bus = std::make_shared<UsbSimulatedBus>();
        bus->PlugIn({UsbLink::kVendorId, UsbLink::kProductId, LocalDrive().drive.get()});
        SetUsbBus(bus);
    }
    context.linkType = CommContext::kUsbLink;
    if (!context.usbLink->Open()) {
        return Unusable("cannot open the USB drive (0804:0201): " + context.usbLink->OpenFailure());
    }
    return std::nullopt;
}

// Opens the link the options describe.
std::optional<LinkFailure> OpenLink(CommContext& context, const CliOptions& options) {
    // Any link other than "can" or "usb" is treated as serial, so a new link type needs its own
    // branch above the port check.
    if (options.link == "can") return OpenCanLink(context, options);
    if (options.link == "usb") return OpenUsbLink(context, options);
    if (options.port.empty()) return BadOption("--port is needed");
    const int port = PortNumber(options.port);
    if (port == 0) return BadOption("bad --port " + options.port);
    RZM_485NetCard& card = *context.serialCard;
    // The line settings are given to the card before Open, so that the port is opened with them.
    card.SetPort(port);
    card.SetBaudRate(options.line.baudRate);
    card.SetParity(options.line.parity);
    card.SetDataBits(options.line.dataBits);
    card.SetStopBits(options.line.stopBits);
    if (!card.Open()) return Unusable("cannot open " + options.port + ": " + card.OpenFailure());
    return std::nullopt;
}

// Holds the program's end while the link lets the line fall quiet after a late answer: the answer still
// on its way would otherwise reach the next program's first request on this line, and pass for its
// answer.
class QuietLineAtExit {
public:
    // The limit is worked out once, from the timing at construction. With 3 resends and a timeout
    // of 500 ms (if not below the minimum) it is (2 * (3 + 1) + 1) * 500 = 4500 ms. A resend count
    // of 0 is taken as 1, which gives 5 timeouts.
    QuietLineAtExit(const LinkDevice& device, const LinkTiming& timing)
        : device(device),
          longest(
              std::chrono::milliseconds((2 * (std::max(timing.resendCount, 1) + 1) + 1) *
                                        std::max(timing.communicationTimeout, LinkThread::kMinTimeoutMs))) {}
    // Waits until the link reports a quiet line or the limit is reached, so a line that never
    // falls quiet cannot keep the program from ending. A device without a link thread has nothing
    // to wait for.
    ~QuietLineAtExit() {
        const LinkThread* link = device.GetLink();
        if (link == nullptr) return;
        const auto deadline = std::chrono::steady_clock::now() + longest;
        while (link->IsQuietingLine() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kLook);
    }
    QuietLineAtExit(const QuietLineAtExit&) = delete;
    QuietLineAtExit& operator=(const QuietLineAtExit&) = delete;

private:
    static constexpr std::chrono::milliseconds kLook{5};
    // Held by reference, so the device's owner must outlive this object; in Run the context is
    // declared first for that.
    const LinkDevice& device;
    const std::chrono::milliseconds longest;
};

// The register of ADDR: a number, or with a database a function code.
struct Target {
    long address = 0;
    const ParameterRecord* record = nullptr;
};

// A number is tried first, so the database is asked only for text that does not parse as one. On
// failure the result is empty and error holds the message for the user.
std::optional<Target> ResolveTarget(const std::string& text, const StationDatabase* database,
                                    std::string& error) {
    Target target;
    if (ParseNumber(text, 0, 0xFFFF, target.address)) return target;
    // The cast matters because std::isalpha is undefined for negative values, which a plain char
    // can have for non-ASCII text.
    if (database != nullptr && !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        target.record = database->Find(text);
        if (target.record == nullptr) {
            error = "no function code " + text + " in the database";
            return std::nullopt;
        }
        target.address = target.record->registerAddress;
        return target;
    }
    error = "bad address " + text;
    return std::nullopt;
}

// A refusal or a wrong echo is an error the drive reported (standard error); a missing answer is the
// read's result; a lost link is the tool's error.
int Report(const RegisterClient::Result& result, const Target& target, const StationDatabase* database) {
    // The failing outcomes return from within the switch; only Answered breaks out and reaches the
    // printing below.
    switch (result.outcome) {
        case RegisterClient::Outcome::Exception:
        case RegisterClient::Outcome::Refused:
        case RegisterClient::Outcome::WrongEcho:
            CliOutput::Failure(CliOutput::ReadFailure(result));
            return kExitException;
        case RegisterClient::Outcome::LinkLost:
            CliOutput::Error(CliOutput::LinkLost("no answer"));
            return kExitLink;
        case RegisterClient::Outcome::NoAnswer:
            CliOutput::Result(CliOutput::ReadFailure(result));
            return kExitNoAnswer;
        case RegisterClient::Outcome::Answered:
            break;
    }
    // A database line describes one parameter, so it is used only for a single value. A longer
    // read that began at a function code falls through to plain register lines.
    if (target.record != nullptr && database != nullptr && result.values.size() == 1) {
        CliOutput::Result(database->Line(*target.record, result.values[0]));
        return kExitDone;
    }
    // Values belong to consecutive registers: a read of 3 from 0x0100 prints lines for 0x0100,
    // 0x0101 and 0x0102.
    for (size_t i = 0; i < result.values.size(); ++i) {
        CliOutput::Result(CliOutput::RegisterLine(
            static_cast<uint32_t>(target.address + static_cast<long>(i)), result.values[i]));
    }
    return kExitDone;
}

// Everything that can be refused from the arguments alone is checked before the context exists, so
// a mistyped address, count or value never opens a link or sends a frame.
int Run(const CliOptions& options) {
    if (options.command == "ports") return ListPorts();
    if (options.command == "monitor") return RunMonitor(options.monitor);

    // Declared at this level because target may point to one of its records until the final
    // Report.
    std::optional<StationDatabase> database;
    if (!options.database.empty()) {
        std::string error;
        database.emplace();
        if (!database->Load(options.database, error)) {
            CliOutput::Error("cannot use " + options.database + ": " + error);
            return kExitLink;
        }
    }
    if (options.command == "groups") {
        database->PrintGroups();
        return kExitDone;
    }

    std::string error;
    std::optional<Target> target;
    long count = 1;
    uint16_t value = 0;
    if (options.command == "read" || options.command == "write") {
        target = ResolveTarget(options.arguments[0], database ? &*database : nullptr, error);
        if (!target) return UsageError(error);
    }
    // With one argument the count stays 1.
    if (options.command == "read" && options.arguments.size() == 2 &&
        !ParseNumber(options.arguments[1], 1, MessageRecord::kMaxRegisters, count)) {
        return UsageError("COUNT must be 1 to 10");
    }
    // The CAN thread cuts every read to one register, so a larger count is refused here and not
    // silently shortened.
    if (count > 1 && options.link != "serial")
        return UsageError("the CAN and USB links read one register at a time");
    if (options.command == "write") {
        if (target->record != nullptr) {
            const WriteValue v = database->ValueFor(*target->record, options.arguments[1]);
            if (!v.ok) {
                CliOutput::Error(options.arguments[1] + " refused: " + v.refusal);
                return kExitUsage;
            }
            // Only the low 16 bits go to the register.
            value = static_cast<uint16_t>(v.raw & 0xFFFF);
        } else {
            long number = 0;
            // The range takes both signed and unsigned notation for a 16-bit register: -5 becomes
            // 0xFFFB, the same word as 65531.
            if (!ParseNumber(options.arguments[1], -32768, 0xFFFF, number)) return UsageError("bad value");
            value = static_cast<uint16_t>(number & 0xFFFF);
        }
    }

    CommContext context;
    context.SetLinkErrorSink(CliOutput::LinkError);
    // The exchange thread and the queues exist only after this call, and the client below
    // dereferences both.
    context.StartExchange();
    context.timing.communicationTimeout = options.timeoutMs;
    context.timing.resendCount = options.resendCount;
    // Ends after the line has fallen quiet, so it prints the frames dropped meanwhile too.
    std::optional<TrafficTrace> trace;
    // Created before the link opens, so that frames from the opening are traced too. It writes to
    // stderr, apart from the command's results.
    if (options.trace) trace.emplace(context.traffic, stderr);
    if (auto failure = OpenLink(context, options)) {
        if (failure->exitCode == kExitUsage) return UsageError(failure->message);
        CliOutput::Error(failure->message);
        return failure->exitCode;
    }
    // Locals are destroyed in reverse order: this wait runs first, then the trace prints its last
    // frames, then the context closes the link. Moving this declaration above trace or context
    // would break that.
    const QuietLineAtExit quietLine(context.ActiveDevice(), context.timing);

    RegisterClient client(*context.exchangeThread, *context.requestQueue,
                          {context.timing.communicationTimeout, context.timing.resendCount,
                           context.linkType == CommContext::kSerialLink});
    const uint32_t station = static_cast<uint32_t>(options.station);
    if (options.command == "dump")
        return database->Dump(client, options.station, options.format == "json", options.single);
    if (CommissioningOptions::Serves(options.command)) {
        return RunCommissioningCommand({options, database ? &*database : nullptr, client, context.integrity});
    }
    // The commands without a target have returned by now; read and write had theirs resolved
    // above.
    const auto result =
        options.command == "read"
            ? client.Read(station, static_cast<uint32_t>(target->address), static_cast<int>(count))
            : client.Write(station, static_cast<uint32_t>(target->address), value);
    return Report(result, *target, database ? &*database : nullptr);
}
}  // namespace

int main(int argc, char** argv) {
    // Handled before the options are parsed, and only when it is the sole argument; beside others
    // it is left to Parse.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        CliOutput::Result(std::string("drivedesk-cli ") + kDriveDeskVersion);
        return kExitDone;
    }
    CliOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) return UsageError(error);
    return Run(options);
}

// drivedesk-cli: reads and writes drive registers over the same link code the window application uses.
// Exit codes: 0 done, 2 bad arguments, 3 exception reply, 4 no answer, 1 the link could not be opened.
#include <cstdio>
#include <string>

#include "cli/CliOptions.h"
#include "cli/RegisterClient.h"
#include "comm/CommContext.h"
#include "comm/MessageRecord.h"
#include "comm/RZM_485NetCard.h"
#include "platform/SerialPortMap.h"

namespace {
constexpr int kExitUsage = 2;
constexpr int kExitException = 3;
constexpr int kExitNoAnswer = 4;
constexpr int kExitLink = 1;

int UsageError(const std::string& error) {
    std::fprintf(stderr, "drivedesk-cli: %s\n%s\n", error.c_str(), CliOptions::Usage());
    return kExitUsage;
}

// "COMn" names a port number; anything else is a device path given the lowest free number.
int PortNumber(const std::string& port) {
    if (port.size() > 3 && port.compare(0, 3, "COM") == 0) {
        long n = 0;
        return ParseNumber(port.substr(3), 1, 10, n) ? static_cast<int>(n) : 0;
    }
    return SerialPortMap::Instance().PortForPath(port);
}

int ListPorts() {
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    for (const std::string& p : ports) std::printf("%s\n", p.c_str());
    return 0;
}

int Report(const RegisterClient::Result& result, long address) {
    switch (result.outcome) {
        case RegisterClient::Outcome::Exception:
            std::fprintf(stderr, "exception %d\n", result.exceptionCode);
            return kExitException;
        case RegisterClient::Outcome::NoAnswer:
            std::printf("no answer\n");
            return kExitNoAnswer;
        case RegisterClient::Outcome::Answered:
            for (size_t i = 0; i < result.values.size(); ++i) {
                std::printf("0x%04lX %u\n", address + static_cast<long>(i), result.values[i]);
            }
            return 0;
    }
    return kExitNoAnswer;
}
}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) return UsageError(error);
    if (options.command == "ports") return ListPorts();

    long address = 0;
    if (!ParseNumber(options.arguments[0], 0, 0xFFFF, address)) return UsageError("bad address");
    long second = 1;
    if (options.command == "read" && options.arguments.size() == 2 &&
        !ParseNumber(options.arguments[1], 1, MessageRecord::kMaxRegisters, second)) {
        return UsageError("COUNT must be 1 to 10");
    }
    if (options.command == "write" && !ParseNumber(options.arguments[1], -32768, 0xFFFF, second)) {
        return UsageError("bad value");
    }
    if (options.port.empty()) return UsageError("--port is needed");
    const int port = PortNumber(options.port);
    if (port == 0) return UsageError("bad --port " + options.port);

    CommContext context;
    context.StartExchange();
    context.communicationTimeout = options.timeoutMs;
    context.resendCount = options.resendCount;
    RZM_485NetCard& card = *context.serialCard;
    card.SetPort(port);
    card.SetBaudRate(options.line.baudRate);
    card.SetParity(options.line.parity);
    card.SetDataBits(options.line.dataBits);
    card.SetStopBits(options.line.stopBits);
    if (!card.Open()) {
        std::fprintf(stderr, "drivedesk-cli: cannot open %s\n", options.port.c_str());
        return kExitLink;
    }

    RegisterClient client(context);
    const auto result = options.command == "read"
                            ? client.Read(options.station, static_cast<uint32_t>(address), static_cast<int>(second))
                            : client.Write(options.station, static_cast<uint32_t>(address),
                                           static_cast<uint16_t>(second & 0xFFFF));
    return Report(result, address);
}

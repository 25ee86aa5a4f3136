/*
 * Fills CliOptions from the argument list in two stages. Options are read up to the first argument
 * without a leading "--"; that one becomes the command and the rest its arguments. --format is
 * then taken out of those arguments, and what remains is checked by command: monitor and the
 * commissioning commands use their own parsers, the others are checked here. The first problem
 * ends parsing with false and a message in error.
 */
#include "cli/CliOptions.h"

#include <cstdlib>

namespace {
bool IsFormat(const std::string& text) {
    return text == "text" || text == "json";
}

// Takes "--format X" out of the arguments after the command, where it may stand anywhere.
bool TakeFormat(std::vector<std::string>& arguments, std::string& format, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--format") continue;
        // The bound is tested first, since a --format at the end has no next element to look at.
        // The comma operator stores the message and then returns false, a form used throughout
        // Parse.
        if (i + 1 >= arguments.size() || !IsFormat(arguments[i + 1])) return error = "bad --format", false;
        format = arguments[i + 1];
        arguments.erase(arguments.begin() + static_cast<long>(i),
                        arguments.begin() + static_cast<long>(i) + 2);
        // The erase moves the next argument into slot i, so the index steps back for ++i to land
        // on it. With a, --format, json, b the pair is found at i = 1, b moves to slot 1, and i
        // goes to 0 and back to 1. At i = 0 the unsigned index wraps and the increment returns it
        // to 0.
        --i;
    }
    return true;
}
}  // namespace

// A good value leaves error untouched, so a caller passes in an empty string and looks at it
// afterwards. The port text is stored unchecked.
bool ParseLineOption(const std::string& option, const std::string& value, std::string& port,
                     SerialLineSettings& line, std::string& error) {
    long n = 0;
    if (option == "--port") {
        port = value;
    } else if (option == "--baud") {
        if (!ParseNumber(value, 1200, 921600, n)) error = "bad --baud";
        else line.baudRate = static_cast<int>(n);
    } else if (option == "--parity") {
        if (value != "N" && value != "E" && value != "O") error = "bad --parity";
        else line.parity = value[0];
    } else {
        return false;
    }
    return true;
}

// Both ends of the range are allowed, and out is written only on success. Base 0 lets the prefix
// choose the notation: 0x10 is 16, and 010 is octal, hence 8.
bool ParseNumber(const std::string& text, long low, long high, long& out) {
    // For a text without digits strtol leaves end at its start, which in an empty text is already
    // the terminator; without this test it would pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // Anything left after the digits, as in 12x, rejects the text.
    if (*end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

const char* CliOptions::Usage() {
    return "usage: drivedesk-cli --port PATH|COMn [--baud B] [--parity N|E|O] [--databits 7|8] [--stopbits "
           "1|2]\n"
           "                     [--timeout MS] [--resend N] [--station N] [--db FILE] [--single] [--trace]\n"
           "                     [--link serial|can|usb] [--can virtual|slcan:PATH|socketcan:IFACE]\n"
           "                     [--can-rate K] [--adapter USBCAN1|USBCAN2|USBCAN_2E_U] [--usb sim]\n"
           "                     [--format text|json]\n"
           "                     read ADDR [COUNT] | write ADDR VALUE | ports | dump | groups\n"
           "                     | backup FILE.parameters [--type DEVICETYPE] [--partial]\n"
           "                     | restore FILE.parameters [--yes] [--only-changed] [--skip-missing]\n"
           "                     | diff FILE.parameters [--skip-missing] | diff --defaults | diff --station N\n"
           "                     | copy --to 2,3,7-9 [--codes F01.00-F01.20]\n"
           "                     | scan [--from 1] [--to 247] [--register ADDR]\n"
           "                     | report --stations 1,2,3 --out FILE.html|FILE.pdf [--language en|cn]\n"
           "       drivedesk-cli monitor --port PATH|COMn [--baud B] [--parity N|E|O] [--seconds S]\n"
           "                     listens on a line another master drives, never sending, and prints each\n"
           "                     frame heard: time, station, master or drive, meaning, bytes, [CRC error].\n"
           "ADDR is a register (0x0102) or, with --db, a function code (F01.02). --station is the station\n"
           "worked on (copy: the source). --format json is for dump, diff, copy and scan. dump and report "
           "read\n"
           "consecutive registers together, and code by code a station that does not answer them; --single\n"
           "reads one register per request. --trace prints every frame sent and\n"
           "received on standard error: ms since the first frame, ms since its request, direction, station,\n"
           "meaning, bytes and what was wrong with it.\n"
           "Exit codes: 0 done, 1 link or file unusable, 2 bad arguments, 3 a drive refused something or\n"
           "answered wrongly, 4 a drive did not answer (or gave no reliable answer), 5 differences found (diff).";
}

bool CliOptions::Parse(int argc, char** argv, std::string& error) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // Searching back from position 0 can match only at the start, so this is a prefix test.
        // Options after the command never get here: in diff --station 2 the option goes into
        // arguments and station keeps its value.
        if (arg.rfind("--", 0) != 0) break;
        if (arg == "--single") {
            single = true;
            continue;
        }
        if (arg == "--trace") {
            trace = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string v = argv[++i];
        long n = 0;
        // True with a lineError is a known option with a bad value; false passes the option on to
        // the chain below.
        if (std::string lineError; ParseLineOption(arg, v, port, line, lineError)) {
            if (!lineError.empty()) return error = lineError, false;
        } else if (arg == "--databits") {
            if (!ParseNumber(v, 7, 8, n)) return error = "bad --databits", false;
            line.dataBits = static_cast<int>(n);
        } else if (arg == "--stopbits") {
            if (!ParseNumber(v, 1, 2, n)) return error = "bad --stopbits", false;
            line.stopBits = static_cast<int>(n);
        } else if (arg == "--timeout") {
            if (!ParseNumber(v, 1, 60000, n)) return error = "bad --timeout", false;
            timeoutMs = static_cast<int>(n);
            // Kept apart from the number because an explicit --timeout 100 equals the default, and
            // scan must still tell the two apart.
            timeoutGiven = true;
        } else if (arg == "--resend") {
            if (!ParseNumber(v, 0, 100, n)) return error = "bad --resend", false;
            resendCount = static_cast<int>(n);
        } else if (arg == "--link") {
            if (v != "serial" && v != "can" && v != "usb") return error = "bad --link", false;
            link = v;
        } else if (arg == "--can") {
            can = v;
        } else if (arg == "--can-rate") {
            if (!ParseNumber(v, 1, 1000, n)) return error = "bad --can-rate", false;
            canRateK = static_cast<int>(n);
        } else if (arg == "--adapter") {
            if (v != "USBCAN1" && v != "USBCAN2" && v != "USBCAN_2E_U") return error = "bad --adapter", false;
            adapter = v;
        } else if (arg == "--usb") {
            if (v != "sim") return error = "bad --usb", false;
            usb = v;
        } else if (arg == "--db") {
            database = v;
        } else if (arg == "--format") {
            if (!IsFormat(v)) return error = "bad --format", false;
            format = v;
        } else if (arg == "--station") {
            if (!ParseNumber(v, 1, 247, n)) return error = "bad --station", false;
            station = static_cast<int>(n);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (i >= argc) {
        error = "no command";
        return false;
    }
    command = argv[i++];
    for (; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Runs before the arguments are parsed or counted, so no command meets --format among them. A
    // value given here overrides one given before the command.
    if (!TakeFormat(arguments, format, error)) return false;
    if (format == "json" && command != "dump" && command != "diff" && command != "copy" &&
        command != "scan") {
        return error = "--format json is for dump, diff, copy and scan", false;
    }

    if (command == "monitor") {
        // The port and framing given before the command are copied first, as starting values for
        // monitor's own arguments.
        monitor.port = port;
        monitor.line = line;
        return monitor.Parse(arguments, error);
    }
    if (CommissioningOptions::Serves(command)) {
        if (!commissioning.Parse(command, arguments, error)) return false;
        // Returns ahead of the --db requirement below, which the other commissioning commands must
        // meet.
        if (command == "scan") {
            if (!timeoutGiven) timeoutMs = kScanTimeoutMs;
            return true;
        }
        return !database.empty() || (error = command + " needs --db", false);
    }

    if (command == "ports") return arguments.empty() || (error = "ports takes no arguments", false);
    if (command == "dump" || command == "groups") {
        if (!arguments.empty()) return error = command + " takes no arguments", false;
        return !database.empty() || (error = command + " needs --db", false);
    }
    // Only the number of arguments is settled here, not whether they are valid numbers.
    if (command == "read" && (arguments.size() == 1 || arguments.size() == 2)) return true;
    if (command == "write" && arguments.size() == 2) return true;
    error = "unknown command or wrong arguments: " + command;
    return false;
}

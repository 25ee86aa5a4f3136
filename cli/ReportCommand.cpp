// report --stations 1,2,3 --out FILE.html|FILE.pdf [--language en|cn]: reads every function code of each
// station and writes a commissioning report of the codes set away from their defaults.
#include <algorithm>
#include <chrono>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/DeviceIdentity.h"
#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/StationTransfer.h"
#include "devicedata/DeviceCatalogue.h"
#include "files/AtomicFile.h"
#include "files/CommissioningReport.h"
#include "files/ReportPdf.h"

#include <filesystem>

namespace {
// Fills only the fields of the link in use; the others keep their defaults. Any link other than
// can or usb is described as a serial line.
ReportLink LinkOf(const CliOptions& options) {
    ReportLink link;
    if (options.link == "can") {
        link.kind = ReportLink::Kind::Can;
        link.canBackend = options.can.empty() ? "socketcan:can0" : options.can;
        link.canRateK = options.canRateK;
        link.adapter = options.adapter;
    } else if (options.link == "usb") {
        link.kind = ReportLink::Kind::Usb;
    } else {
        link.port = options.port;
        link.baudRate = options.line.baudRate;
        link.parity = options.line.parity;
        link.dataBits = options.line.dataBits;
        link.stopBits = options.line.stopBits;
    }
    return link;
}

// The device type and software version the device catalogue beside the database gives for it.
void DescribeDevice(const std::string& databasePath, ReportStation& station) {
    const DeviceIdentity identity = DeviceIdentity::Of(databasePath);
    // Set before the catalogue is loaded, so the type stays in the report when the catalogue
    // cannot be read or holds no match. There must be at least one type, as front() on an empty
    // list is undefined.
    station.deviceType = identity.types.front();
    DeviceCatalogue catalogue;
    if (!catalogue.LoadCatalogue((std::filesystem::path(databasePath).parent_path() / "DeviceList.xml").string()))
        return;
    for (const auto& group : catalogue.Groups()) {
        for (const auto& device : group.devices) {
            // One database can serve several types, so both must match; the first match wins.
            if (device.database == identity.dataBase && device.type == station.deviceType) {
                station.softwareVersion = device.version;
                return;
            }
        }
    }
}

// Every function code of the station, read in blocks of consecutive registers (with single, one request
// per code). The first code goes alone: a station that does not answer it is not asked for the rest.
std::vector<RegisterClient::Result> ReadStation(RegisterClient& client, int station, const StationDatabase& database,
                                                bool single) {
    const auto addresses = database.DumpAddresses();
    Progress progress("station " + std::to_string(station) + ": reading", addresses.size());
    const auto address = static_cast<uint32_t>(station);
    // Must come before the probe, which takes the first address.
    if (addresses.empty()) return {};
    // An exception still proves that the station is there, so only silence or a lost link ends the
    // work here. The probe's value is dropped and the code is read again with the rest, which
    // keeps the results in one run.
    const auto probe = client.ReadEach(address, {addresses.front()}, [](size_t) {});
    const RegisterClient::Outcome first = probe.front().outcome;
    if (first == RegisterClient::Outcome::NoAnswer || first == RegisterClient::Outcome::LinkLost) {
        // The failure is repeated for each address, because RunReport looks up a result for every
        // code by index.
        return std::vector<RegisterClient::Result>(addresses.size(), probe.front());
    }
    const auto update = [&](size_t done) { progress.Update(done); };
    return single ? client.ReadEach(address, addresses, update)
                  : client.ReadBlocks(address, database.DumpBlocks(), update);
}

// The extension is compared exactly, case included; any other one gets HTML.
bool IsPdf(const std::string& path) {
    return std::filesystem::path(path).extension() == ".pdf";
}
}  // namespace

// Reads the stations one after another and writes the file once, after the last. A lost link ends
// the run with no file, while a silent station or a refused code is still reported, as unread
// codes, and only raises the exit code.
int RunReport(const CommissioningRun& run) {
    const CommissioningOptions& arguments = run.options.commissioning;
    const auto codes = run.database->FunctionCodesInGroupOrder();
    CommissioningReport report;
    report.link = LinkOf(run.options);
    report.readAt = ReportTimeText(std::chrono::system_clock::now());
    int exitCode = kExitDone;
    for (const int address : arguments.reportStations) {
        const auto reads = ReadStation(run.client, address, *run.database, run.options.single);
        const int readExit = StationTransfer::ExitCodeOf(reads);
        // Returning here also drops the stations already read.
        if (readExit == kExitLink) {
            CliOutput::Error(CliOutput::LinkLost("no report written"));
            return kExitLink;
        }
        // One unanswered code is enough for the message; the other codes of that station are still
        // reported.
        const bool silent = std::any_of(reads.begin(), reads.end(), [](const RegisterClient::Result& read) {
            return read.outcome == RegisterClient::Outcome::NoAnswer;
        });
        if (silent) CliOutput::Error(CliOutput::Silent(address));
        if (!run.client.TakesBlockReads(static_cast<uint32_t>(address)))
            CliOutput::Error(CliOutput::NoBlockReads(address));
        // Ranked by meaning, not by number: after a 4 (no answer), a later station's 3 (exception)
        // leaves it at 4.
        exitCode = WorseExit(exitCode, readExit);
        std::vector<CodeReading> readings;
        // Results carry no address, so reads[i] must belong to codes[i]: DumpAddresses and
        // DumpBlocks have to follow the order of FunctionCodesInGroupOrder, one register per code.
        for (size_t i = 0; i < codes.size(); ++i) {
            const bool answered = reads[i].outcome == RegisterClient::Outcome::Answered && !reads[i].values.empty();
            // The 0 only fills the place of a missing value; the answered flag tells it from a
            // real 0, and the text says why the read failed.
            readings.push_back({codes[i], answered, answered ? reads[i].values[0] : uint16_t{0},
                                answered ? std::string() : CliOutput::ReadFailure(reads[i])});
        }
        ReportStation station = ReportStationFrom(address, run.database->Data(), readings, arguments.reportLanguage);
        DescribeDevice(run.options.database, station);
        report.stations.push_back(std::move(station));
    }

    // Both formats start from this HTML, so a change to it shows in the PDF too.
    const std::string html = ReportHtml(report, arguments.reportLanguage);
    std::string error;
    const bool written = IsPdf(arguments.reportOut) ? WriteReportPdf(html, arguments.reportOut, error)
                                                    : WriteFileAtomically(arguments.reportOut, html, &error);
    if (!written) {
        CliOutput::Error(error);
        return kExitLink;
    }
    // Counted per station: a code changed on two stations adds 2.
    size_t changed = 0;
    size_t unread = 0;
    for (const ReportStation& station : report.stations) {
        changed += station.changes.size();
        unread += station.unread.size();
    }
    CliOutput::Result(arguments.reportOut + "  " + std::to_string(report.stations.size()) + " stations, " +
                      std::to_string(changed) + " function codes changed, " + std::to_string(unread) +
                      " not read");
    // Can be nonzero although the file was written, for example 4 when a station stayed silent.
    return exitCode;
}

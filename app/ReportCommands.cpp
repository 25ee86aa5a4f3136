/*
 * Reads the codes of the project's stations on a worker thread and writes them up as an HTML or
 * PDF report. Press is the way in: it stops a running reading or hands the chosen path to Start,
 * which copies what the worker needs, rests the polling and starts Read. The worker leaves the
 * report and the button alone; it posts progress, answers and the end to the window thread, where
 * TakeStation builds the report and End writes it. cancel carries a stop to the worker, and
 * finished turns true only in End, so a reading counts as running until its last post is handled.
 */
#include "app/ReportCommands.h"

#include <QFileDialog>
#include <filesystem>

#include "app/ApplicationContext.h"
#include "app/BusPageControls.h"
#include "app/CommandGuards.h"
#include "app/MessageBoxes.h"
#include "app/WindowServices.h"
#include "comm/LinkDevice.h"
#include "files/AtomicFile.h"
#include "files/ReportPdf.h"
#include "layers/QuietLine.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "views/NetBus.h"

namespace {

// Why a register could not be read, in the report's words.
std::string FailureOf(const RegisterClient::Result& result) {
    switch (result.outcome) {
        case RegisterClient::Outcome::Exception:
            return "exception " + std::to_string(result.exceptionCode);
        case RegisterClient::Outcome::Refused:
            return "refused";
        case RegisterClient::Outcome::LinkLost:
            return "link lost";
        // Besides NoAnswer this takes an Answered result without values, which TakeStation passes
        // on as a failure.
        default:
            return "no answer";
    }
}

bool IsPdf(const QString& path) {
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

}  // namespace

ReportCommands::ReportCommands(ApplicationContext& context, WindowServices& window)
    : context(context), window(window) {
    // This is the default chooser, which SetPathChooser can replace; an empty string means
    // cancelled. The member is reached through this->window because the constructor's parameter
    // hides it and is not captured.
    choosePath = [this] {
        // Qt's own dialog, so screen readers (and the window tests) can fill in the name.
        QFileDialog dialog(this->window.DialogOwner(), QString(), QString(),
                           QStringLiteral("HTML (*.html);;PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAccessibleDescription(QStringLiteral("ExportFileDialog"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        QString path = dialog.selectedFiles().constFirst();
        // A name without a known extension gets that of the chosen filter: "plant.v2" under the
        // PDF filter becomes "plant.v2.pdf". A typed .html or .pdf wins over the filter, since End
        // picks the format by the path alone.
        if (!path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) && !IsPdf(path)) {
            path += dialog.selectedNameFilter().startsWith(QLatin1String("PDF")) ? QStringLiteral(".pdf")
                                                                                : QStringLiteral(".html");
        }
        return path;
    };
}

ReportCommands::~ReportCommands() {
    // The worker posts to the window: it is over before the commands go (one exchange at most).
    cancel = true;
    if (worker.joinable()) worker.join();
}

QString ReportCommands::Text(int id) const {
    return QString::fromStdString(context.languageTexts.Text(id));
}

void ReportCommands::Press() {
    if (Reading()) {
        cancel = true;
        return;
    }
    if (!window.Guards().RequireIdle() || !window.Guards().RequireOpenLink()) return;
    if (!context.exchangeThread || !context.requestQueue) return;
    const QString path = choosePath ? choosePath() : QString();
    if (path.isEmpty()) return;
    Start(path);
}

void ReportCommands::Start(const QString& path) {
    if (worker.joinable()) worker.join();  // the last report's worker has posted its end
    std::vector<StationToRead> stations;
    // Addresses and registers are copied here on the window thread, so the worker does not need
    // the station list, which may change while it reads. The order of groups and codes matters:
    // TakeStation walks the records the same way to match answers to codes.
    for (const auto& entry : context.stationList) {
        StationToRead station{entry->station, {}};
        const DeviceData& records = entry->Records();
        for (const auto& group : records.groups) {
            for (const ParameterRecord* record : group->parameters)
                station.registers.push_back(static_cast<uint32_t>(record->registerAddress));
        }
        stations.push_back(std::move(station));
    }
    outPath = path;
    report = CommissioningReport{};
    if (projectName) report.project = projectName();
    report.link = LinkInWords();
    report.readAt = ReportTimeText(std::chrono::system_clock::now());

    // The caption has to be kept before ShowProgress writes over it; RestorePolling puts it back.
    if (ui::Control* button = window.FindControl(bus_page::kReportButton)) buttonText = button->GetText();
    if (NetBus* bus = window.GetNetBus()) bus->SuspendPolling();
    const bool serial = context.linkType.load() == CommContext::kSerialLink;
    const RegisterClient::LinkBehaviour link{context.timing.communicationTimeout, context.timing.resendCount,
                                             serial};
    // Both flags are set before the thread starts. A cancel left from the last stop would end this
    // reading before its first station.
    cancel = false;
    finished = false;
    ShowProgress(stations.empty() ? 0 : stations.front().address, 0, static_cast<int>(stations.size()));
    worker = std::thread([this, stations = std::move(stations), link] { Read(stations, link, link); });
}

void ReportCommands::Read(std::vector<StationToRead> stations, RegisterClient::LinkBehaviour link,
                          RegisterClient::LinkBehaviour lineBefore) {
    ui::PaintManager& controls = window.Controls();
    // Polling has just been suspended, but one of its exchanges may still be under way, so the
    // worker waits for the line before sending its own requests.
    WaitForQuietLine(*context.exchangeThread, *context.requestQueue, lineBefore, cancel);
    int linkLostAt = 0;
    {
        RegisterClient client(*context.exchangeThread, *context.requestQueue, link);
        const int total = static_cast<int>(stations.size());
        // cancel is looked at between stations here, so a stop takes effect once the current
        // station has been dealt with.
        for (int i = 0; i < total && !cancel.load(); ++i) {
            const StationToRead& station = stations[static_cast<size_t>(i)];
            controls.Post([this, address = station.address, i, total] { ShowProgress(address, i, total); });
            // A station without codes has no front() to ask for; it is passed over and gets no
            // part in the report.
            if (station.registers.empty()) continue;
            const auto address = static_cast<uint32_t>(station.address);
            // A station that does not answer its first code is not asked for the rest.
            std::vector<RegisterClient::Result> results = client.ReadEach(address, {station.registers.front()}, [](size_t) {});
            const RegisterClient::Outcome first = results.front().outcome;
            if (first == RegisterClient::Outcome::LinkLost) {
                linkLostAt = station.address;
                break;
            }
            if (first == RegisterClient::Outcome::NoAnswer) {
                results.assign(station.registers.size(), results.front());
            } else {
                // An exception or a refusal on the first code does not end the station: the blocks
                // read that code again along with the others.
                results = client.ReadBlocks(address, RegisterClient::ConsecutiveBlocks(station.registers), [](size_t) {});
            }
            // A link lost partway drops this station's answers altogether, and End then writes no
            // report.
            if (!results.empty() && results.back().outcome == RegisterClient::Outcome::LinkLost) {
                linkLostAt = station.address;
                break;
            }
            controls.Post([this, address = station.address, results = std::move(results)] {
                TakeStation(address, results);
            });
        }
    }
    // cancel is read a last time here; a press after this point no longer counts as a stop.
    const bool stopped = cancel.load();
    controls.Post([this, stopped, linkLostAt] { End(stopped, linkLostAt); });
}

void ReportCommands::TakeStation(int32_t address, const std::vector<RegisterClient::Result>& results) {
    const StationEntry* entry = context.stationList.Find(address);
    if (entry == nullptr) return;  // removed while it was read
    const DeviceData& records = entry->Records();
    std::vector<CodeReading> readings;
    // index runs on across the groups: with groups of 3 and 2 codes, results 0 to 2 belong to the
    // first and 3 to 4 to the second. The check against results.size() keeps it in range should
    // the station have more codes now than when the reading began.
    size_t index = 0;
    for (const auto& group : records.groups) {
        for (const ParameterRecord* record : group->parameters) {
            if (index >= results.size()) break;
            const RegisterClient::Result& result = results[index++];
            // An answer counts only with a value in it. Otherwise the reading holds 0 and the
            // reason in words, and answered tells that 0 from one the drive sent.
            const bool answered = result.outcome == RegisterClient::Outcome::Answered && !result.values.empty();
            readings.push_back({record, answered, answered ? result.values.front() : uint16_t{0},
                                answered ? std::string() : FailureOf(result)});
        }
    }
    const ReportLanguage language =
        context.language == LanguageTable::kChinese ? ReportLanguage::Chinese : ReportLanguage::English;
    ReportStation station = ReportStationFrom(address, records, readings, language);
    station.deviceType = entry->description.type;
    station.softwareVersion = entry->description.version;
    report.stations.push_back(std::move(station));
}

void ReportCommands::ShowProgress(int station, int done, int total) {
    if (ui::Control* button = window.FindControl(bus_page::kReportButton))
        button->SetText(Text(kProgressText).arg(station).arg(done + 1).arg(total));
}

void ReportCommands::RestorePolling() {
    if (ui::Control* button = window.FindControl(bus_page::kReportButton)) button->SetText(buttonText);
    // The link may have gone meanwhile; polling comes back only on the link it ran for.
    if (NetBus* bus = window.GetNetBus(); bus != nullptr && context.ActiveDevice().IsOpen()) bus->ResumePolling();
}

void ReportCommands::End(bool stopped, int linkLostAt) {
    // finished, the button and the polling are seen to before the early returns, so a lost link, a
    // stop and a failed write go through them too.
    finished = true;
    RestorePolling();
    // A lost link is told ahead of a stop, so when both happened the user learns at which station
    // the link went.
    if (linkLostAt != 0) {
        ShowMessageText(context, kLinkLostText, Text(kLinkLostText).arg(linkLostAt));
        return;
    }
    if (stopped) {
        ShowMessageText(context, kStoppedText, Text(kStoppedText));
        return;
    }
    const ReportLanguage language =
        context.language == LanguageTable::kChinese ? ReportLanguage::Chinese : ReportLanguage::English;
    const std::string html = ReportHtml(report, language);
    std::string error;
    const std::string path = outPath.toStdString();
    const bool written = IsPdf(outPath) ? WriteReportPdf(html, path, error) : WriteFileAtomically(path, html, &error);
    if (!written) {
        ShowMessageText(context, kFailedText, Text(kFailedText).arg(QString::fromStdString(error)));
        return;
    }
    size_t changed = 0;
    size_t unread = 0;
    for (const ReportStation& station : report.stations) {
        changed += station.changes.size();
        unread += station.unread.size();
    }
    ShowMessageText(context, kWrittenText,
                    Text(kWrittenText)
                        .arg(outPath)
                        .arg(report.stations.size())
                        .arg(changed)
                        .arg(unread));
}

ReportLink ReportCommands::LinkInWords() const {
    ReportLink link;
    const CommunicationSettings& settings = context.linkSettings.Records();
    switch (context.linkType.load()) {
        case CommContext::kCanLink:
            link.kind = ReportLink::Kind::Can;
            link.canRateK = settings.can.baudRateK;
            link.adapter = context.ActiveDevice().Endpoint();
            break;
        case CommContext::kUsbLink:
            link.kind = ReportLink::Kind::Usb;
            break;
        // Any other link type is described by the serial settings, with kind left at ReportLink's
        // own default. A port of 3 becomes "COM3".
        default:
            link.port = "COM" + std::to_string(settings.serial.port);
            link.baudRate = settings.serial.baudRate;
            link.parity = settings.serial.parity;
            link.dataBits = settings.serial.dataBits;
            link.stopBits = settings.serial.stopBits;
            break;
    }
    return link;
}

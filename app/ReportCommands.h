#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devicedata/TextIds.h"
#include "files/CommissioningReport.h"
#include "layers/RegisterClient.h"

class ApplicationContext;
class WindowServices;

// "CommissioningReport" on the bus page: with the link open, asks for a file (HTML, or PDF by its
// extension), reads every function code of each station of the project in blocks on a worker of its
// own, and writes the commissioning report of the codes set away from their defaults. The button shows
// the station being read and, pressed again, stops the reading (nothing is written then). The bus
// view's polling rests while the report reads, so the two do not share the line.
class ReportCommands {
public:
    using PathChooser = std::function<QString()>;

    ReportCommands(ApplicationContext& context, WindowServices& window);
    ~ReportCommands();
    ReportCommands(const ReportCommands&) = delete;
    ReportCommands& operator=(const ReportCommands&) = delete;

    void SetPathChooser(PathChooser chooser) { choosePath = std::move(chooser); }
    // The project's name as the report gives it.
    void SetProjectName(std::function<std::string()> name) { projectName = std::move(name); }
    // Starts a report, or stops the one reading.
    void Press();
    bool Reading() const { return worker.joinable() && !finished; }

    static constexpr int kProgressText = TextId::ID_TEXT_REPORT_PROGRESS;
    static constexpr int kWrittenText = TextId::ID_MSG_REPORT_WRITTEN;
    static constexpr int kFailedText = TextId::ID_MSG_REPORT_FAILED;
    static constexpr int kStoppedText = TextId::ID_MSG_REPORT_STOPPED;
    static constexpr int kLinkLostText = TextId::ID_MSG_REPORT_LINK_LOST;

private:
    // What the worker reads of one station: every function code's register, in the groups' order.
    struct StationToRead {
        int32_t address = 0;
        std::vector<uint32_t> registers;
    };

    void Start(const QString& path);
    void Read(std::vector<StationToRead> stations, RegisterClient::LinkBehaviour link,
              RegisterClient::LinkBehaviour lineBefore);
    // On the window thread: one station's answers, turned into its part of the report.
    void TakeStation(int32_t address, const std::vector<RegisterClient::Result>& results);
    void ShowProgress(int station, int done, int total);
    // On the window thread, after the worker's last post: writes the report or says why not.
    void End(bool stopped, int linkLostAt);
    void RestorePolling();
    ReportLink LinkInWords() const;
    QString Text(int id) const;

    ApplicationContext& context;
    WindowServices& window;
    PathChooser choosePath;
    std::function<std::string()> projectName;
    std::thread worker;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{true};
    QString outPath;
    CommissioningReport report;
    QString buttonText;
};

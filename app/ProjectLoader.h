#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/ProjectFile.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/TextIds.h"

class ApplicationContext;
class NetBus;
class DeviceData;
class StationEntry;

namespace ui {
class PaintManager;
}

// Turns a project file into the running project and back: the link settings it carries go into force
// (over the saved defaults) and to the link devices, the stations to the station list and the bus view, the
// parameter-area station to its label. Runs on the window thread while no link is open.
class ProjectLoader {
public:
    static constexpr int kLanguageMismatchBox = TextId::ID_MSG_FILE_MISMATCH;
    static constexpr int kParameterAreaText = TextId::ID_PARAMETER_AREA;
    // Stations left out for an address outside 1 to 247; the addresses as written follow the text.
    static constexpr int kRefusedAddressesText = TextId::ID_MSG_STATION_ADDRESS_REFUSED;
    // Stations and monitor groups the project names more than once: the first of each loads, the
    // repeats are left out; each repeated element follows the text once.
    static constexpr int kRepeatsLeftOutText = TextId::ID_MSG_PROJECT_REPEATS_LEFT_OUT;
    // A project file that could not be read: the file and the reason fill the text.
    static constexpr int kUnreadableText = TextId::ID_MSG_PROJECT_UNREADABLE;
    // A station left out because its device database could not be read: one line per station, the
    // station, the database and the reason filling the text; the rest of the project loads.
    static constexpr int kDatabaseUnreadableText = TextId::ID_MSG_STATION_DATABASE_UNREADABLE;

    struct Hooks {
        std::function<int(int)> showBox;                    // message box N
        std::function<void(StationEntry&)> showParameters;  // the station of the parameter area
        // The monitor page: add a group for a station of the project, remove every group, and the
        // stations of the groups in view order.
        std::function<void(int32_t)> addMonitorGroup;
        std::function<void()> clearMonitor;
        std::function<std::vector<int32_t>()> monitorStations;
        std::function<void(int, const QString&)> showText;  // message box N with a text of its own
    };

    ProjectLoader(ApplicationContext& context, NetBus* netBus, ui::PaintManager& manager, Hooks hooks);

    // Reads the file and replaces the project with it. False when the file was not read (nothing
    // changed) or the language check refused it.
    bool Load(const std::filesystem::path& path);
    // Applies a parsed project (the part of Load after reading).
    bool Apply(const ProjectFile::Document& document);

    // Removes every station icon, station and monitor group.
    void ClearProject();

    // The running project as the writer saves it.
    ProjectSnapshot Capture() const;

private:
    void ApplySerial(const ProjectFile::Step& step);
    void ApplyCan(const ProjectFile::Step& step);
    void ApplyUsb(const ProjectFile::Step& step);
    // The settings the project carries for a link type: that type becomes current and they go into force.
    void TakeLinkSettings(int linkType, const CommunicationSettings& carried);
    // False when the station's database could not be read; the station is then left out.
    bool AddStation(const ProjectStation& station);
    // One message naming every station address the project gave that no station can have.
    void ReportRefusedAddresses(const std::vector<std::string>& refused);
    // One message naming every station and monitor group given more than once, each name once.
    void ReportRepeats(const std::vector<QString>& repeats);
    // One message with a line for every station left out for its database.
    void ReportUnreadableDatabases(const std::vector<QString>& lines);
    // The line of ReportUnreadableDatabases for a station whose database was not read.
    QString UnreadableDatabaseLine(const ProjectStation& station, DeviceDataFailure failure) const;
    void ShowParameterArea(int32_t address);

    ApplicationContext& context;
    NetBus* netBus;
    ui::PaintManager& manager;
    Hooks hooks;
    // Each database the load read, by name: its stations share this read until one is worked on.
    std::map<std::string, std::shared_ptr<const DeviceData>> readDatabases;
    // Why each database the load could not read failed, by name: it is tried once a load.
    std::map<std::string, DeviceDataFailure> unreadableDatabases;
};

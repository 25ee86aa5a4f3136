/*
 * Replaces the running project with the contents of a project file, and collects the running
 * project into a snapshot for the writer. Load reads the whole file before it touches anything;
 * Apply then clears the old project and walks the steps in file order, so a step can refer only to
 * stations loaded by earlier steps. Problems with single stations or groups are gathered on the
 * way and reported together afterwards, while the rest still loads. Stations that name the same
 * database share one read through maps that last for one load. Changes to the bus view are made
 * under the context's monitor lock.
 */
#include "app/ProjectLoader.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "app/ApplicationContext.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "views/NetBus.h"
#include "views/ParameterArea.h"
#include "views/StationIcon.h"

namespace {

// Tells whether the file really gave this attribute. The link steps need that to tell a missing
// value, which keeps its default, from one that was written.
bool Has(const ProjectFile::Step& step, const char* name) {
    return std::find(step.present.begin(), step.present.end(), name) != step.present.end();
}

// A repeated element as the file writes it, e.g. 'Inverter MacAddress="3"'.
QString RepeatName(const ProjectFile::Step& step) {
    if (step.type == ProjectFile::Step::Type::kMonitorGroup)
        return QStringLiteral("InventerMonitorGroup Address=\"%1\"").arg(step.address);
    const QString element = step.station.kind == ProjectStation::Kind::kServo ? QStringLiteral("Servo")
                                                                              : QStringLiteral("Inverter");
    return element + QStringLiteral(" MacAddress=\"%1\"").arg(step.station.address);
}

// Names each repeat once, however often the file repeats it.
void NoteRepeat(const ProjectFile::Step& step, std::vector<QString>& repeats) {
    // The name is the key, so kind and address both count: if station 3 is loaded and the file
    // then gives inverter 3 twice and servo 3 once, two names are noted, one for the inverter and
    // one for the servo.
    const QString name = RepeatName(step);
    if (std::find(repeats.begin(), repeats.end(), name) == repeats.end()) repeats.push_back(name);
}

}  // namespace

// netBus may be null: clearing, adding and capturing each check it. The context and the manager
// are held by reference and must outlive the loader.
ProjectLoader::ProjectLoader(ApplicationContext& context, NetBus* netBus, ui::PaintManager& manager,
                             Hooks hooks)
    : context(context), netBus(netBus), manager(manager), hooks(std::move(hooks)) {}

bool ProjectLoader::Load(const std::filesystem::path& path) {
    ProjectFile::Document document;
    std::string reason;
    // Nothing of the running project has changed at this point, so an unreadable file leaves it as
    // it was.
    if (!ProjectFile::Read(path, context.language, document, &reason)) {
        if (hooks.showText) {
            const QString text = QString::fromStdString(context.languageTexts.Text(kUnreadableText));
            // Both values go into one arg call, which fills the markers in a single pass. With
            // chained calls, a "%2" inside the path would be taken for the marker of the reason.
            hooks.showText(kUnreadableText, text.arg(QString::fromStdString(path.string()),
                                                     QString::fromStdString(reason)));
        }
        return false;
    }
    return Apply(document);
}

bool ProjectLoader::Apply(const ProjectFile::Document& document) {
    using ProjectFile::LanguageCheck;
    using Type = ProjectFile::Step::Type;
    // Every result but kKnownLanguage shows the box, yet only kRefuse stops the load, and it does
    // so before ClearProject, so the old project survives.
    if (document.languageCheck != LanguageCheck::kKnownLanguage && hooks.showBox)
        hooks.showBox(kLanguageMismatchBox);
    if (document.languageCheck == LanguageCheck::kRefuse) return false;
    ClearProject();
    // The maps belong to the loader, which can apply more than one document. Emptying them makes
    // each load read the databases afresh and try the failed ones again.
    readDatabases.clear();
    unreadableDatabases.clear();
    std::vector<QString> unreadable;
    // The defaults are in force until the project hands over the settings it carries.
    context.linkSettings.OpenProject();
    // A project without a link step goes on with these defaults instead of the settings of the
    // project before it.
    context.linkSettings.ApplyTo(context);
    std::vector<std::string> refusedAddresses;
    // Every station and group builds widgets and reads a database: a file that repeats one must not
    // cost more than one, so only the first of each address loads.
    std::vector<QString> repeats;
    std::set<int32_t> groupedStations;
    // Each parameter area fills the parameter tree: only the last one that names a loaded station shows.
    std::optional<int32_t> parameterArea;
    // Order matters: a parameter area or monitor group that comes before its station finds nothing
    // in the list and is passed over without a message.
    for (const ProjectFile::Step& step : document.steps) {
        switch (step.type) {
            case Type::kSerial:
                ApplySerial(step);
                break;
            case Type::kCan:
                ApplyCan(step);
                break;
            case Type::kUsb:
                ApplyUsb(step);
                break;
            case Type::kNetBus:
                // The old project is already gone here and the earlier steps stay applied, so
                // false does not mean that nothing changed. The stations left out so far are
                // reported before returning, because the reports below the loop are not reached.
                if (!step.languageAccepted) {
                    ReportUnreadableDatabases(unreadable);
                    ReportRefusedAddresses(refusedAddresses);
                    if (hooks.showBox) hooks.showBox(kLanguageMismatchBox);
                    return false;
                }
                break;
            case Type::kStation:
                // Broadcast (0), the reserved addresses and unreadable texts would be polled on the wire.
                if (step.addressValid && context.stationList.Find(step.station.address) != nullptr) {
                    // Only loaded stations hold an address. If station 5 was left out for its
                    // database, a second station 5 with a readable database is no repeat and still
                    // loads.
                    NoteRepeat(step, repeats);
                } else if (step.addressValid) {
                    if (!AddStation(step.station)) {
                        // AddStation returns false only for a database that is already in
                        // unreadableDatabases, so this lookup finds the recorded reason.
                        unreadable.push_back(
                            UnreadableDatabaseLine(step.station, unreadableDatabases[step.station.database]));
                    }
                } else {
                    // No valid number exists here, so the text from the file is kept for the
                    // message.
                    refusedAddresses.push_back(step.addressText);
                }
                break;
            case Type::kParameterArea:
                // An area whose station is not loaded does not replace an earlier one: areas for
                // 3, 5 and 9 with 9 missing show 5.
                if (context.stationList.Find(step.address) != nullptr) parameterArea = step.address;
                break;
            case Type::kMonitorGroup:
                // The break leaves the switch, not the loop. A group whose station was left out is
                // dropped silently, as the station itself has been reported.
                if (!hooks.addMonitorGroup || context.stationList.Find(step.address) == nullptr) break;
                // insert reports true in second only for the first group of an address; later ones
                // are noted as repeats.
                if (groupedStations.insert(step.address).second) {
                    hooks.addMonitorGroup(step.address);
                } else {
                    NoteRepeat(step, repeats);
                }
                break;
        }
    }
    // Done once after the loop, so the parameter tree is filled a single time however many areas
    // the file names.
    if (parameterArea) ShowParameterArea(*parameterArea);
    ReportUnreadableDatabases(unreadable);
    ReportRefusedAddresses(refusedAddresses);
    ReportRepeats(repeats);
    return true;
}

void ProjectLoader::ReportRepeats(const std::vector<QString>& repeats) {
    if (repeats.empty() || !hooks.showText) return;
    const QStringList names(repeats.begin(), repeats.end());
    const QString text = QString::fromStdString(context.languageTexts.Text(kRepeatsLeftOutText));
    hooks.showText(kRepeatsLeftOutText, text + QLatin1Char('\n') + names.join(QStringLiteral(", ")));
}

QString ProjectLoader::UnreadableDatabaseLine(const ProjectStation& station, DeviceDataFailure failure) const {
    // Stands for every failure that is neither a missing file nor a refused name.
    int reason = TextId::ID_REASON_NOT_A_DEVICE_DATABASE;
    if (failure == DeviceDataFailure::kMissing) reason = TextId::ID_REASON_DATABASE_MISSING;
    if (failure == DeviceDataFailure::kNameRefused) reason = TextId::ID_REASON_DATABASE_NAME_REFUSED;
    const QString text = QString::fromStdString(context.languageTexts.Text(kDatabaseUnreadableText));
    return text.arg(QString::number(station.address), QString::fromStdString(station.database),
                    QString::fromStdString(context.languageTexts.Text(reason)));
}

void ProjectLoader::ReportUnreadableDatabases(const std::vector<QString>& lines) {
    if (lines.empty() || !hooks.showText) return;
    const QStringList all(lines.begin(), lines.end());
    // Each line is already a full sentence with its station, database and reason, so no heading is
    // put in front.
    hooks.showText(kDatabaseUnreadableText, all.join(QLatin1Char('\n')));
}

void ProjectLoader::ReportRefusedAddresses(const std::vector<std::string>& refused) {
    if (refused.empty() || !hooks.showText) return;
    QStringList quoted;
    // The quotes keep an empty or blank address visible in the list.
    for (const std::string& address : refused)
        quoted << QLatin1Char('"') + QString::fromStdString(address) + QLatin1Char('"');
    const QString text = QString::fromStdString(context.languageTexts.Text(kRefusedAddressesText));
    hooks.showText(kRefusedAddressesText, text + QLatin1Char('\n') + quoted.join(QStringLiteral(", ")));
}

void ProjectLoader::ClearProject() {
    // Held to the end of the function, so the clearMonitor hook runs under the lock too.
    std::lock_guard guard(context.monitorLock);
    if (netBus != nullptr) {
        while (netBus->GetCount() > NetBus::kFirstStation) netBus->RemoveDeviceAt(NetBus::kFirstStation);
    }
    // The icons were added with references to the entries of this list, so they are removed before
    // it is emptied.
    context.stationList.Clear();
    if (hooks.clearMonitor) hooks.clearMonitor();
}

void ProjectLoader::ApplySerial(const ProjectFile::Step& step) {
    // Starts from the defaults, not from the settings in force: if a file gives only BaudRate
    // 19200, the port and the timeouts come from the defaults and not from the last project.
    CommunicationSettings carried = context.linkSettings.Defaults();
    SerialSettings& serial = carried.serial;
    if (Has(step, "COM")) serial.port = step.serial.port;
    if (Has(step, "BaudRate")) serial.baudRate = step.serial.baudRate;
    if (Has(step, "Check")) serial.parity = step.serial.parity;
    if (Has(step, "DataBit")) serial.dataBits = step.serial.dataBits;
    if (Has(step, "StopBit")) serial.stopBits = step.serial.stopBits;
    if (Has(step, "CommunicationTimeout")) serial.timeoutMs = step.serial.timeoutMs;
    if (Has(step, "FrameTimeout")) serial.frameTimeoutMs = step.serial.frameTimeoutMs;
    if (Has(step, "ResendCount")) serial.resendCount = step.serial.resendCount;
    TakeLinkSettings(CommContext::kSerialLink, carried);
    // The project names it only when on: a serial record without it reads in blocks.
    serial.oneRequestPerCode = step.serial.oneRequestPerCode;
}

void ProjectLoader::ApplyCan(const ProjectFile::Step& step) {
    // Holds the settings of all link types, but only the CAN part is filled from the step. An
    // attribute the file lacks keeps its default.
    CommunicationSettings carried = context.linkSettings.Defaults();
    CanSettings& can = carried.can;
    if (Has(step, "Type")) can.deviceType = step.can.deviceType;
    if (Has(step, "BaudRate")) can.baudRateK = step.can.baudRateK;
    if (Has(step, "CommunicationTimeout")) can.timeoutMs = step.can.timeoutMs;
    if (Has(step, "ResendCount")) can.resendCount = step.can.resendCount;
    TakeLinkSettings(CommContext::kCanLink, carried);
}

void ProjectLoader::ApplyUsb(const ProjectFile::Step& step) {
    // Only the two values below can come from a USB step; as with the other links, a missing one
    // stays at its default.
    CommunicationSettings carried = context.linkSettings.Defaults();
    UsbSettings& usb = carried.usb;
    if (Has(step, "CommunicationTimeout")) usb.timeoutMs = step.usb.timeoutMs;
    if (Has(step, "ResendCount")) usb.resendCount = step.usb.resendCount;
    TakeLinkSettings(CommContext::kUsbLink, carried);
}

void ProjectLoader::TakeLinkSettings(int linkType, const CommunicationSettings& carried) {
    // Each link step sets this, so with several in one file the last decides: serial followed by
    // USB leaves USB current.
    context.linkType = linkType;
    context.linkSettings.TakeFromProject(linkType, carried);
    // Storing the settings is not enough; this call brings them into force in the context, as it
    // did for the defaults.
    context.linkSettings.ApplyTo(context);
}

// Expects an address that Apply has found valid and not yet in the list; neither is checked again
// here.
bool ProjectLoader::AddStation(const ProjectStation& station) {
    DeviceDescription description;
    description.type = station.type;
    description.picture = station.image;
    description.database = station.database;
    description.kind = station.kind == ProjectStation::Kind::kServo ? "Servo" : "Inventer";
    auto entry = std::make_unique<StationEntry>(description);
    // The database is read once a load, and its stations share that read until one is worked on.
    if (unreadableDatabases.count(station.database) != 0) return false;
    // With ten stations on one database, the first finds nothing here and reads the file; the
    // other nine take the stored data and skip the reading.
    auto read = readDatabases.find(station.database);
    if (read == readDatabases.end()) {
        // A station whose database is refused or unreadable stays out; the rest of the project loads.
        DeviceDataFailure failure = DeviceDataFailure::kNone;
        // No error text is asked for, because the message is built later from the failure code.
        if (LoadDeviceDataFile(DataBaseFolder(), station.database, entry.get(), nullptr, &failure) != 1) {
            // Serves twice: Apply takes the reason for its message from here, and later stations
            // with this database fail at once without reading it again.
            unreadableDatabases[station.database] = failure;
            return false;
        }
        // The map keeps a copy of its own, so the shared data does not depend on the first
        // station's entry, which is about to move into the list.
        read = readDatabases.emplace(station.database, std::shared_ptr<const DeviceData>(entry->Data().Copy())).first;
    }
    // The first station switches to the shared data as well, so all stations of this database are
    // treated alike.
    entry->ShareData(read->second);
    entry->SetStation(station.address);
    StationEntry* added = context.stationList.Append(std::move(entry));
    // Taken only now, so the lock is not held while a database file is read.
    std::lock_guard guard(context.monitorLock);
    if (netBus != nullptr) netBus->AddDevice(*added, station.address);
    return true;
}

void ProjectLoader::ShowParameterArea(int32_t address) {
    StationEntry* station = context.stationList.Find(address);
    if (station == nullptr) return;
    // A caller with this hook fills the whole area itself. The code below serves a loader without
    // it and sets just the label, the device type and the list's address.
    if (hooks.showParameters) {
        hooks.showParameters(*station);
        return;
    }
    if (ui::Control* label = manager.FindControl(QString::fromLatin1(parameter_area::kAreaLabel))) {
        label->SetText(QString::fromStdString(context.languageTexts.Text(kParameterAreaText)) +
                       QString::number(address));
        label->SetRegisterAddr(static_cast<uint32_t>(address));
    }
    context.currentDeviceType = station->description.type;
    if (ui::Control* list = manager.FindControl(QString::fromLatin1(parameter_area::kList))) {
        // The list's register address carries the station address; Capture reads it back from
        // there as the project's parameter area.
        list->SetRegisterAddr(static_cast<uint32_t>(address));
    }
}

ProjectSnapshot ProjectLoader::Capture() const {
    ProjectSnapshot project;
    project.language = context.language;
    project.linkType = context.linkType.load();
    project.settings = context.linkSettings.Records();
    if (netBus != nullptr) {
        // Stations are saved in the order of the bus view, not of the station list, and none are
        // saved without a bus view. Positions below kFirstStation hold no station, and
        // ClearProject keeps them too.
        for (int i = NetBus::kFirstStation; i < netBus->GetCount(); ++i) {
            const StationIcon* icon = netBus->IconAt(i);
            if (icon == nullptr) continue;
            ProjectStation station;
            // The kind comes from the icon's class; any class other than RZM_SERVO is saved as an
            // inverter.
            station.kind = icon->GetClass() == QLatin1String("RZM_SERVO") ? ProjectStation::Kind::kServo
                                                                          : ProjectStation::Kind::kInverter;
            station.address = icon->GetStationAddress();
            // The texts come from the station's own record, byte for byte: a device type in an older
            // single-byte encoding must be saved as it was read, or no parameter file matches it again.
            if (const StationEntry* entry = context.stationList.Find(station.address)) {
                station.type = entry->description.type;
                // A picture name the icon refused (not a plain file name) is not carried on.
                station.image = icon->GetDeviceImage().isEmpty() ? std::string() : entry->description.picture;
                station.database = entry->description.database;
            } else {
                // An icon without an entry in the station list can give only its own texts, so
                // these are saved instead.
                station.type = icon->GetDeviceType().toStdString();
                station.image = icon->GetDeviceImage().toStdString();
                station.database = icon->GetDataBase().toStdString();
            }
            project.stations.push_back(std::move(station));
        }
    }
    // Without the list control the parameter area keeps the snapshot's initial value.
    if (ui::Control* list = manager.FindControl(QString::fromLatin1(parameter_area::kList))) {
        project.parameterArea = static_cast<int32_t>(list->GetRegisterAddr());
    }
    // The hook gives the groups in view order, so they are saved, and added again on loading, in
    // that order.
    if (hooks.monitorStations) project.monitorGroups = hooks.monitorStations();
    return project;
}

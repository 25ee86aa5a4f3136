/*
 * Runs the wizard that picks a device from the catalogue and adds stations of it to the project.
 * The choices form a chain from kind through company, type and version to link type: each step
 * stores its choice, refills the next combo box and calls the next step directly, so a change at
 * one level renews everything below it. The result gathers in targets.choice and
 * targets.chosenLinkType. OnConfirm checks the addresses and hands that choice to addStation once
 * for each address.
 */
#include "app/NewProject.h"

#include <QStringList>
#include <algorithm>

#include "devicedata/DeviceCatalogue.h"
#include "devicedata/StationList.h"
#include "protocol/DriveCodes.h"
#include "ui/ComboBox.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/ListLabelElement.h"
#include "ui/Option.h"
#include "ui/WindowMessages.h"
#include "views/CDeviceTreeUI.h"
#include "dialogs/DialogControls.h"

namespace {

// Compared letter for letter with the kind of the catalogue's groups, so a new spelling here would
// no longer match groups that carry this one.
constexpr const char* kInverterKind = "Inventer";
constexpr const char* kServoKind = "Servo";
// Shown when the catalogue names no version for the model.
constexpr const char* kDefaultVersion = "1.00";

// One link type: the text matched against the link combo box, the code stored as the chosen link
// type, and the skin pages for the basic and the detailed settings. "USB", for example, gives code
// 3 with USBConfig.xml and USBConfigDetail.xml.
struct LinkPages {
    const char* linkType;
    int code;
    const char* basic;
    const char* detail;
};
constexpr LinkPages kLinkPages[] = {
    {"COM", 1, "COMConfig.xml", "COMConfigDetail.xml"},
    {"CANBUS", 2, "CANBUSConfig.xml", "CANBUSConfigDetail.xml"},
    {"USB", 3, "USBConfig.xml", "USBConfigDetail.xml"},
};

// Keeps the order of first appearance, so the values A, B, A give the list A, B. That order
// decides which entry FillCombo preselects.
void AddUnique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

NewProject::NewProject(NewProjectTargets targets) : targets(std::move(targets)) {
    // A catalogue that cannot be read keeps the previous one.
    this->targets.catalogue.LoadCatalogue(this->targets.catalogueFile.string());
}

ui::Control* NewProject::CreateControl(const QString& className) {
    if (className != new_project_dialog::kDeviceTreeClass) return nullptr;
    // Kept so that FillDemonstrationTree and Notify can reach the tree. It stays null when the
    // skin has none, which both of them check.
    deviceTree = new CDeviceTreeUI(&GetPaintManager());
    return deviceTree;
}

qintptr NewProject::HandleMessage(quint32 message, quintptr wParam, qintptr lParam) {
    if (message == ui::Msg::kCreate) {
        OnCreate();
        return 0;
    }
    // The low four bits of a system command are not part of its code, so 0xF063 counts as 0xF060.
    // Closing goes through CloseWizard so that the kind page is emptied here too.
    if (message == ui::Msg::kSysCommand && (wParam & 0xFFF0) == ui::SysCommand::kClose) {
        CloseWizard();
        return 0;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

bool NewProject::OnEscape() {
    CloseWizard();
    return true;
}

void NewProject::OnCreate() {
    SetStyle((GetStyle() & ~ui::WindowStyle::kCaption) | ui::WindowStyle::kClipSiblings |
             ui::WindowStyle::kClipChildren);
    // The skin has to be built before the lines below, since they look up its controls by name.
    BuildSkin(QStringLiteral("NewProject.xml"), this, this);
    closeButton = GetPaintManager().FindControl(new_project_dialog::kClose);
    ChooseKind(kInverterKind);
    // ChooseKind has already proposed addresses if it ended at a known link type; this call covers
    // a catalogue that offers none.
    ProposeAddresses();
    // One station at the proposed address until a range is chosen.
    SetAddressesEditable(true, false);
}

void NewProject::FillDemonstrationTree() {
    // A tree that already has nodes is left alone, so a repeated "windowinit" adds nothing twice.
    if (deviceTree == nullptr || !deviceTree->Root()->children.empty()) return;
    struct Leaf {
        int folder;
        const char* id;
        const char* logo;
        const char* name;
        const char* description;
    };
    static constexpr const char* kFolderIds[] = {"Inverters", "Servos"};
    static constexpr Leaf kLeaves[] = {
        {0, "DD300", "Inverter.png", "DD300 Inverter", "COM, CANBUS"},
        {0, "DD300U", "Inverter.png", "DD300U Inverter", "USB"},
        {1, "DS200", "Servo.png", "DS200 Servo", "COM"},
        {1, "DS200C", "Servo.png", "DS200C Servo", "CANBUS"},
    };
    // The skin names the folders in its language ("Inverters|Servo drives" as the tree's user data).
    const QStringList captions = deviceTree->GetUserData().split(QLatin1Char('|'));
    // Indexed by Leaf::folder, so the folders are created first and in the order of kFolderIds.
    CDeviceTreeUI::Node* folders[2] = {};
    for (int i = 0; i < 2; ++i) {
        CDeviceTreeUI::NodeInfo info;
        info.folder = true;
        info.id = QString::fromLatin1(kFolderIds[i]);
        // A missing or empty caption falls back to the id: "Inverters|" splits into "Inverters"
        // and an empty text, so the second folder is called "Servos".
        info.nickname = i < captions.size() && !captions[i].isEmpty() ? captions[i] : info.id;
        folders[i] = deviceTree->AddNode(info);
        if (folders[i] == nullptr) return;
    }
    for (const Leaf& leaf : kLeaves) {
        CDeviceTreeUI::NodeInfo info;
        info.id = QString::fromLatin1(leaf.id);
        info.logo = QString::fromLatin1(leaf.logo);
        info.nickname = QString::fromLatin1(leaf.name);
        info.description = QString::fromLatin1(leaf.description);
        deviceTree->AddNode(info, folders[leaf.folder]);
    }
}

void NewProject::Notify(ui::Notification& msg) {
    if (msg.type == QLatin1String("windowinit")) {
        FillDemonstrationTree();
        return;
    }
    if (msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("selectchanged")) {
        // An option that reports a change without being selected is ignored; otherwise switching
        // one off would act like choosing it.
        if (!IsOptionSelected(name)) return;
        if (name == new_project_dialog::kInverterProject) {
            ChooseKind(kInverterKind);
        } else if (name == new_project_dialog::kServoProject) {
            ChooseKind(kServoKind);
        } else if (name == new_project_dialog::kSingleAddress) {
            SetAddressesEditable(true, false);
        } else if (name == new_project_dialog::kAddressRange) {
            SetAddressesEditable(true, true);
        }
    } else if (msg.type == QLatin1String("itemselect")) {
        if (name == new_project_dialog::kCompany) {
            OnCompanyChosen();
        } else if (name == new_project_dialog::kDeviceType) {
            OnDeviceTypeChosen();
        } else if (name == new_project_dialog::kSoftwareVersion) {
            OnVersionChosen();
        } else if (name == new_project_dialog::kLinkType) {
            OnLinkTypeChosen();
        }
    } else if (msg.type == QLatin1String("itemclick") || msg.type == QLatin1String("itemactivate")) {
        // A folder's row opens or closes it.
        if (deviceTree != nullptr) {
            // Senders without a node and rows of devices are passed over; only folders toggle.
            if (CDeviceTreeUI::Node* node = deviceTree->NodeOfRow(msg.sender);
                node != nullptr && node->folder) {
                deviceTree->SetChildVisible(node, !node->childVisible);
            }
        }
    } else if (msg.type == QLatin1String("click")) {
        if (name == new_project_dialog::kConfirm) {
            OnConfirm();
        } else if (name == new_project_dialog::kCancel || msg.sender == closeButton) {
            CloseWizard();
        }
    }
}

void NewProject::ChooseKind(const std::string& kind) {
    targets.choice.kind = kind;
    // The page is replaced before the combo boxes are filled, since replacing it removes the
    // controls it held together with their entries.
    PutPage(new_project_dialog::kKindPage, kind == kServoKind ? QStringLiteral("NewServoProject.xml")
                                                              : QStringLiteral("NewInventerProject.xml"));
    std::vector<std::string> companies;
    for (const DeviceCatalogue::MakerGroup& group : targets.catalogue.Groups()) {
        // Several groups can share a company, which must still be listed once.
        if (group.kind == kind) AddUnique(companies, group.company);
    }
    FillCombo(new_project_dialog::kCompany, companies);
    OnCompanyChosen();
}

void NewProject::OnCompanyChosen() {
    // Read back from the combo box, so the same code serves the user's pick and the first entry
    // that ChooseKind has just preselected.
    targets.choice.company = SelectedText(new_project_dialog::kCompany);
    std::vector<std::string> types;
    for (const DeviceCatalogue::MakerGroup& group : targets.catalogue.Groups()) {
        if (group.kind != targets.choice.kind || group.company != targets.choice.company) continue;
        for (const DeviceDescription& device : group.devices) AddUnique(types, device.type);
    }
    FillCombo(new_project_dialog::kDeviceType, types);
    OnDeviceTypeChosen();
}

void NewProject::OnDeviceTypeChosen() {
    targets.choice.type = SelectedText(new_project_dialog::kDeviceType);
    // The versions the catalogue lists for the model, so that the model can be found again by them.
    std::vector<std::string> versions;
    for (const DeviceCatalogue::MakerGroup& group : targets.catalogue.Groups()) {
        if (group.kind != targets.choice.kind || group.company != targets.choice.company) continue;
        for (const DeviceDescription& device : group.devices) {
            if (device.type == targets.choice.type && !device.version.empty())
                AddUnique(versions, device.version);
        }
    }
    if (versions.empty()) versions.push_back(kDefaultVersion);
    FillCombo(new_project_dialog::kSoftwareVersion, versions);
    OnVersionChosen();
}

void NewProject::OnVersionChosen() {
    const std::string type = SelectedText(new_project_dialog::kDeviceType);
    std::string commType;
    bool found = false;
    // The first device of that type in each group; a later group overrides an earlier one.
    for (const DeviceCatalogue::MakerGroup& group : targets.catalogue.Groups()) {
        for (const DeviceDescription& device : group.devices) {
            if (device.type != type) continue;
            commType = device.linkType;
            found = true;
            break;
        }
    }
    // A type that is not found empties the link combo box, so OnLinkTypeChosen then works with an
    // empty text and puts no link page.
    FillCombo(new_project_dialog::kLinkType,
              found ? DeviceCatalogue::SplitLinkTypes(commType) : std::vector<std::string>{});
    // Must be stored before the next call, which looks up the picture and the database by this
    // version.
    targets.choice.version = SelectedText(new_project_dialog::kSoftwareVersion);
    OnLinkTypeChosen();
}

void NewProject::OnLinkTypeChosen() {
    ui::PaintManager& manager = GetPaintManager();
    // Emptied even when no new page follows, so that an unknown link type does not leave the
    // former settings on show.
    for (const char* container : {"BasicConfig", "MoreDetailConfig"}) {
        if (auto* holder = dynamic_cast<ui::Container*>(manager.FindControl(QLatin1String(container))))
            holder->RemoveAll();
    }
    const std::string linkText = SelectedText(new_project_dialog::kLinkType);
    for (const LinkPages& pages : kLinkPages) {
        if (linkText != pages.linkType) continue;
        // Set only for a link type in the table; with any other text the previous code stays.
        targets.chosenLinkType = pages.code;
        PutPage(new_project_dialog::kBasicPage, QLatin1String(pages.basic));
        PutPage(new_project_dialog::kDetailPage, QLatin1String(pages.detail));
        // Overwrites addresses typed before the link type, or a choice above it in the chain, was
        // changed.
        ProposeAddresses();
    }
    DeviceDescription& choice = targets.choice;
    choice.linkType = linkText;
    SetTextOf(new_project_dialog::kProjectName, QString::fromStdString(choice.type));
    // Cleared before the search, so that a model without an exact match does not keep the previous
    // model's files. The search does not stop at a match, so the last matching device wins.
    choice.picture.clear();
    choice.database.clear();
    for (const DeviceCatalogue::MakerGroup& group : targets.catalogue.Groups()) {
        if (group.kind != choice.kind || group.company != choice.company) continue;
        for (const DeviceDescription& device : group.devices) {
            if (device.type != choice.type || device.version != choice.version) continue;
            choice.picture = device.picture;
            choice.database = device.database;
        }
    }
    if (ui::Control* picture = manager.FindControl(new_project_dialog::kDevicePicture)) {
        picture->SetBkImage(QString::fromStdString(choice.picture));
    }
    SetTextOf(new_project_dialog::kPicturePath, QString::fromStdString(choice.picture));
    SetTextOf(new_project_dialog::kDatabasePath, QString::fromStdString(choice.database));
}

void NewProject::OnConfirm() {
    // The addresses are checked before anything is asked or changed: a refused one leaves the wizard
    // open as it was, with the message that says what a station address is.
    const bool range = IsOptionSelected(new_project_dialog::kAddressRange);
    const std::optional<int32_t> start = AddressOf(new_project_dialog::kStartAddress);
    // A single address is treated as a range of one, with the end equal to the start, so the
    // checks and loops below serve both cases.
    const std::optional<int32_t> end = range ? AddressOf(new_project_dialog::kEndAddress) : start;
    if (!start || !end || *end < *start) {
        if (targets.askUser) targets.askUser(kAddressInvalidText);
        return;
    }
    // The whole range is checked before the first station is added: with 3 to 6 chosen and 5
    // taken, none of the four is added.
    for (int32_t address = *start; address <= *end; ++address) {
        if (targets.stations.Find(address) != nullptr) {
            if (targets.askUser) targets.askUser(kStationExistsText);
            return;
        }
    }
    // The project's link type changes only on an OK answer. With another answer, or with no
    // askUser to ask, it stays as it is, and the stations are added in each case.
    if (targets.chosenLinkType != targets.projectLinkType.load()) {
        if (targets.askUser && targets.askUser(kSwitchLinkTypeText) == kAnswerOk) {
            targets.projectLinkType.store(targets.chosenLinkType);
        }
    }
    for (int32_t address = *start; address <= *end; ++address) {
        if (targets.addStation) targets.addStation(targets.choice, address);
    }
    CloseWizard();
}

// The common way out for confirm, cancel, the close button, the system command and Esc. The result
// is 1 in all of them, so it does not tell whether stations were added.
void NewProject::CloseWizard() {
    if (auto* page =
            dynamic_cast<ui::Container*>(GetPaintManager().FindControl(new_project_dialog::kKindPage)))
        page->RemoveAll();
    Close(1);
}

// With 4 as the highest station, this proposes 5 as the start and 6 as the end. The end is filled
// in even while a single address is chosen, ready for a switch to a range.
void NewProject::ProposeAddresses() {
    const int32_t highest = targets.stations.HighestStation();
    SetTextOf(new_project_dialog::kStartAddress, QString::number(highest + 1));
    SetTextOf(new_project_dialog::kEndAddress, QString::number(highest + 2));
}

// The arguments say what may be edited, the reverse of what SetReadOnly takes.
void NewProject::SetAddressesEditable(bool start, bool end) {
    if (auto* edit = dynamic_cast<ui::Edit*>(GetPaintManager().FindControl(new_project_dialog::kStartAddress)))
        edit->SetReadOnly(!start);
    if (auto* edit = dynamic_cast<ui::Edit*>(GetPaintManager().FindControl(new_project_dialog::kEndAddress)))
        edit->SetReadOnly(!end);
}

void NewProject::PutPage(const QString& containerName, const QString& page) {
    auto* holder = dynamic_cast<ui::Container*>(GetPaintManager().FindControl(containerName));
    if (holder == nullptr) return;
    // Without this the new page would be added beside the old one, and lookups by name could find
    // the old page's controls.
    holder->RemoveAll();
    ui::DialogBuilder builder;
    // Built with the window's own paint manager, so that FindControl can find the page's controls
    // afterwards.
    builder.Create(page, QString(), this, &GetPaintManager(), holder);
}

// Replaces the entries and preselects the first; true only when there is one to select. Callers
// run the next step of the chain themselves, also after an empty list, so that the lower levels
// are cleared as well.
bool NewProject::FillCombo(const QString& name, const std::vector<std::string>& entries) {
    auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(name));
    if (combo == nullptr) return false;
    combo->RemoveAll();
    for (const std::string& entry : entries) {
        auto* item = new ui::ListLabelElement;
        item->SetText(QString::fromStdString(entry));
        combo->Add(item);
    }
    if (entries.empty()) return false;
    combo->SelectItem(0, false);
    return true;
}

std::vector<QString> NewProject::EntriesOf(const QString& comboName) {
    std::vector<QString> entries;
    if (auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(comboName))) {
        for (int i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetItemAt(i)->GetText());
    }
    return entries;
}

// Empty when the combo box is missing or nothing is selected, which lets the chain run on without
// special cases.
std::string NewProject::SelectedText(const QString& comboName) {
    auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(comboName));
    if (combo == nullptr || combo->GetCurSel() < 0) return {};
    ui::Control* item = combo->GetItemAt(combo->GetCurSel());
    return item == nullptr ? std::string() : item->GetText().toStdString();
}

void NewProject::SetTextOf(const QString& name, const QString& text) {
    if (ui::Control* control = GetPaintManager().FindControl(name)) control->SetText(text);
}

bool NewProject::IsOptionSelected(const QString& name) {
    auto* option = dynamic_cast<ui::Option*>(GetPaintManager().FindControl(name));
    return option != nullptr && option->IsSelected();
}

// A missing field gives no address, just like a text that Parse refuses, and OnConfirm answers
// both with the same message. Spaces around the number are dropped first, so " 12 " is read as
// "12".
std::optional<int32_t> NewProject::AddressOf(const QString& editName) {
    ui::Control* edit = GetPaintManager().FindControl(editName);
    if (edit == nullptr) return std::nullopt;
    return StationAddress::Parse(edit->GetText().trimmed().toStdString());
}

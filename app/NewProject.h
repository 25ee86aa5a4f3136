#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicedata/DeviceDescription.h"
#include "ui/DialogBuilder.h"
#include "ui/Notification.h"
#include "ui/WindowBase.h"
#include "devicedata/TextIds.h"
#include "protocol/DriveCodes.h"

class CDeviceTreeUI;
class DeviceCatalogue;
class StationList;

// What the new-project wizard works on; none of it is owned.
struct NewProjectTargets {
    DeviceCatalogue& catalogue;
    // The catalogue file, reloaded whenever a wizard is made.
    std::filesystem::path catalogueFile;
    const StationList& stations;
    // The model being chosen, filled step by step.
    DeviceDescription& choice;
    // The link type chosen in a wizard (1 serial, 2 CAN, 3 USB); kept for the next wizard.
    int& chosenLinkType;
    std::atomic<int>& projectLinkType;
    // Shows message box N and returns its answer (2 is OK).
    std::function<int(int)> askUser;
    // Adds one station of the model with the address; false when it could not be added.
    std::function<bool(const DeviceDescription&, int32_t)> addStation;
};

// The modal wizard that adds stations of one drive model to the project: kind, company, device
// type, software version and link type from the device catalogue, then one address or a range.
// An address that is already a station refuses the whole choice with message box 26; an address outside
// 1 to 247 (or a range whose end is before its start) with the station address message.
class NewProject : public ui::WindowBase, public ui::NotifyReceiver, public ui::CreationCallback {
public:
    static constexpr int kSwitchLinkTypeText = TextId::ID_MSG_LINK_TYPE_CHANGE;
    static constexpr int kStationExistsText = TextId::ID_MSG_STATION_EXISTS;
    static constexpr int kAddressInvalidText = TextId::ID_MSG_STATION_ADDRESS_INVALID;
    static constexpr int kAnswerOk = 2;
    static constexpr int32_t kLowestAddress = StationAddress::kFirst;
    static constexpr int32_t kHighestAddress = StationAddress::kLast;

    explicit NewProject(NewProjectTargets targets);

    QString GetWindowClassName() const override { return QStringLiteral("UINewProject"); }
    ui::Control* CreateControl(const QString& className) override;
    void Notify(ui::Notification& msg) override;

    // The entries a combo box offers now (for callers that check the cascade).
    std::vector<QString> EntriesOf(const QString& comboName);
    CDeviceTreeUI* DeviceTree() const { return deviceTree; }

protected:
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override;
    bool OnEscape() override;

private:
    void OnCreate();
    void FillDemonstrationTree();
    void ChooseKind(const std::string& kind);
    void OnCompanyChosen();
    void OnDeviceTypeChosen();
    void OnVersionChosen();
    void OnLinkTypeChosen();
    void OnConfirm();
    void CloseWizard();
    void ProposeAddresses();
    void SetAddressesEditable(bool start, bool end);
    // Empties the container and builds the page into it.
    void PutPage(const QString& containerName, const QString& page);
    // Replaces a combo box's entries, selects the first and returns whether there was one.
    bool FillCombo(const QString& name, const std::vector<std::string>& entries);
    std::string SelectedText(const QString& comboName);
    void SetTextOf(const QString& name, const QString& text);
    bool IsOptionSelected(const QString& name);
    // The station address an edit holds (StationAddress::Parse); none when the text is not one.
    std::optional<int32_t> AddressOf(const QString& editName);

    NewProjectTargets targets;
    CDeviceTreeUI* deviceTree = nullptr;
    ui::Control* closeButton = nullptr;
};

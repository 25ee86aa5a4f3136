/*
 * Opens the bus scan dialog on the open link and gives it access to the project and the window
 * through callbacks. The dialog drives the rest: scanRunning marks the start and end of a scan,
 * resting the polling and switching the link to the short timing and back, and addStation puts a
 * station into the project. Once the dialog has closed, Open refreshes the project only for an OK
 * result. savedTiming holds the link's own timing while a scan runs and is empty otherwise.
 */
#include "app/ScanBusCommand.h"

#include <QDir>

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MainWindowControls.h"
#include "app/MessageBoxes.h"
#include "app/ProjectCommands.h"
#include "app/WindowServices.h"
#include "comm/LinkDevice.h"
#include "devicedata/DeviceCatalogue.h"
#include "dialogs/ScanBusWnd.h"
#include "views/NetBus.h"

namespace {

// Every model of the catalogue beside the skins, each knowing its kind, in catalogue order.
std::vector<DeviceDescription> KnownModels() {
    DeviceCatalogue catalogue;
    catalogue.LoadCatalogue(
        QDir(ui::PaintManager::GetResourcePath()).filePath(QStringLiteral("DeviceList.xml")).toStdString());
    std::vector<DeviceDescription> models;
    for (const DeviceCatalogue::MakerGroup& group : catalogue.Groups()) {
        // Taken by value, because the kind is copied from the group into each model and the model
        // is then moved out of the loop.
        for (DeviceDescription model : group.devices) {
            model.kind = group.kind;
            models.push_back(std::move(model));
        }
    }
    return models;
}

}  // namespace

void ScanBusCommand::Open() {
    if (!window.Guards().RequireOpenLink() || !context.exchangeThread || !context.requestQueue) return;
    ScanBusWnd::Collaborators parts;
    parts.exchange = context.exchangeThread.get();
    parts.requests = context.requestQueue.get();
    parts.integrity = context.integrity;
    const bool serial = context.linkType.load() == CommContext::kSerialLink;
    // Zero resends keep an empty address to one wait: 10 of them cost about 1 second of waiting at
    // 100 ms.
    parts.link = {kScanTimeoutMs, 0, serial};
    parts.lineBefore = {context.timing.communicationTimeout, context.timing.resendCount, serial};
    parts.models = KnownModels();
    parts.inProject = [this](int32_t address) { return context.stationList.Find(address) != nullptr; };
    parts.addStation = [this](const DeviceDescription& model, int32_t address) {
        return projects.AddStation(model, address);
    };
    parts.scanRunning = [this](bool running) {
        PausePolling(running);
        UseScanTiming(running);
    };
    parts.text = [this](int id) { return QString::fromStdString(context.languageTexts.Text(id)); };
    parts.showMessage = [this](int id, const QString& text) { ShowMessageText(context, id, text); };
    int32_t result = 0;
    OpenModalChild(new ScanBusWnd(std::move(parts), result), window.DialogOwner(), main_window::kScanBusWindow);
    if (result == DialogWnd::kResultOk) {
        projects.Refresh();
        projects.ShowTitle();
    }
}

void ScanBusCommand::PausePolling(bool pause) {
    NetBus* bus = window.GetNetBus();
    if (bus == nullptr) return;
    if (pause) {
        bus->SuspendPolling();
    } else if (context.ActiveDevice().IsOpen()) {
        // The link may have gone meanwhile; polling comes back only on the link it ran for.
        bus->ResumePolling();
    }
}

void ScanBusCommand::UseScanTiming(bool scanning) {
    LinkDevice& device = context.ActiveDevice();
    if (scanning) {
        // A second start without an end between keeps the first copy. With 500 ms and 2 resends
        // the device goes to 100 ms and 0, then back to 500 ms and 2.
        if (!savedTiming) savedTiming = context.timing;
        device.SetTimeout(kScanTimeoutMs);
        device.SetResendCount(0);
        return;
    }
    // An end without a start leaves the device as it is.
    if (!savedTiming) return;
    device.SetTimeout(savedTiming->communicationTimeout);
    device.SetResendCount(savedTiming->resendCount);
    savedTiming.reset();
}

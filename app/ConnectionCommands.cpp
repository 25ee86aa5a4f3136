#include "app/ConnectionCommands.h"

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MainWindowControls.h"
#include "app/MessageBoxes.h"
#include "comm/LinkDevice.h"
#include "devicedata/TextIds.h"
#include "layers/ParameterLayerThread.h"
#include "ui/Control.h"
#include "app/WindowServices.h"
#include "views/NetBus.h"
#include "views/ParameterArea.h"

namespace {

constexpr int kNoStationBox = TextId::ID_MSG_NO_STATION;
constexpr int kSerialFailedBox = TextId::ID_MSG_OPEN_485_FIRST;
constexpr int kCanFailedBox = TextId::ID_MSG_OPEN_DEVICE_FIRST;
constexpr int kUsbFailedBox = TextId::ID_MSG_USB_OPEN_FAILED;
constexpr int kOpenReasonText = TextId::ID_MSG_LINK_OPEN_REASON;

}  // namespace

void ConnectionCommands::Connect(ui::Control* sender) {
    if (context.stationList.Empty()) {
        ShowMessageBox(context, kNoStationBox);
        return;
    }
    const int linkType = context.linkType.load();
    // The link opens with the settings in force, the ones the settings dialog shows.
    context.linkSettings.ApplyTo(context);
    LinkDevice& device = context.ActiveDevice();
    if (!device.Open()) {
        const int box = linkType == CommContext::kCanLink   ? kCanFailedBox
                        : linkType == CommContext::kUsbLink ? kUsbFailedBox
                                                            : kSerialFailedBox;
        // The box's own text says what to do; the port and the driver's reason say what went wrong.
        const QString reason = QString::fromStdString(context.languageTexts.Text(kOpenReasonText))
                                   .arg(QString::fromStdString(device.Endpoint()),
                                        QString::fromStdString(device.OpenFailure()));
        ShowMessageText(context, box,
                        QString::fromStdString(context.languageTexts.Text(box)) + QLatin1Char('\n') + reason);
        return;
    }
    if (linkType == CommContext::kCanLink) FlushQueues();
    // What was learnt of the drives' block reads held for the last connection only.
    if (ParameterLayerThread* layer = context.ParameterLayer()) layer->ForgetSingleReadStations();
    if (sender != nullptr) sender->SetEnabled(false);
    window.SetEnabledOf(main_window::kDisconnect, true);
    if (NetBus* bus = window.GetNetBus()) {
        bus->LinkOpened();
        if (linkType == CommContext::kSerialLink) bus->StartPolling(kSerialPollMs);
        if (linkType == CommContext::kCanLink) bus->StartPolling(kCanPollMs);
    }
    // The link is up, but the driver has something to say the user must know (the CAN bus runs at
    // another bit rate than the settings ask for): its own words, with the port they concern.
    if (const std::string notice = device.OpenNotice(); !notice.empty()) {
        ShowMessageText(context, 0,
                        QString::fromStdString(device.Endpoint()) + QLatin1Char('\n') + QString::fromStdString(notice));
    }
}

void ConnectionCommands::Disconnect(ui::Control* sender) {
    if (!window.Guards().RequireIdle() || !window.Guards().RequireOpenLink()) return;
    if (context.ActiveDevice().Close()) {
        if (sender != nullptr) sender->SetEnabled(false);
        window.SetEnabledOf(main_window::kConnect, true);
    }
    // Nothing refreshes the indicators once the link is closed or the polling stopped.
    if (NetBus* bus = window.GetNetBus()) bus->LinkClosed();
    // What the rows read over the closed link may no longer hold: an export now names them missing.
    parameter_area::ForgetSessionValues(window.Controls());
}

void ConnectionCommands::FlushQueues() {
    if (context.requestQueue) context.requestQueue->Reset();
    if (context.exchangeThread) context.exchangeThread->ResetQueues();
    context.ResetLayerInboxes();
    if (context.replyQueue) context.replyQueue->Reset();
}

#include "app/ConnectionCommands.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MessageBoxes.h"
#include "comm/LinkDevice.h"
#include "devicedata/TextIds.h"
#include "layers/MonitorLayerThread.h"
#include "layers/NetLayerThread.h"
#include "layers/ParameterLayerThread.h"
#include "ui/Control.h"
#include "views/NetBus.h"

namespace {

constexpr int kNoStationBox = TextId::ID_MSG_NO_STATION;
constexpr int kSerialFailedBox = 9;
constexpr int kCanFailedBox = 10;
constexpr int kUsbFailedBox = 23;
constexpr int kOpenReasonText = 38;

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
    if (sender != nullptr) sender->SetEnabled(false);
    window.SetEnabledOf(QStringLiteral("DisConnectDevice"), true);
    if (NetBus* bus = window.GetNetBus()) {
        bus->LinkOpened();
        if (linkType == CommContext::kSerialLink) bus->StartPolling(kSerialPollMs);
        if (linkType == CommContext::kCanLink) bus->StartPolling(kCanPollMs);
    }
}

void ConnectionCommands::Disconnect(ui::Control* sender) {
    if (!window.Guards().RequireIdle() || !window.Guards().RequireOpenLink()) return;
    if (context.ActiveDevice().Close()) {
        if (sender != nullptr) sender->SetEnabled(false);
        window.SetEnabledOf(QStringLiteral("ConnectDevice"), true);
    }
    // Nothing refreshes the indicators once the link is closed or the polling stopped.
    if (NetBus* bus = window.GetNetBus()) bus->LinkClosed();
}

void ConnectionCommands::FlushQueues() {
    if (context.requestQueue) context.requestQueue->Reset();
    if (context.exchangeThread) context.exchangeThread->ResetQueues();
    if (auto* monitor = dynamic_cast<MonitorLayerThread*>(context.monitorLayer.get())) monitor->Inbox().Reset();
    if (auto* net = dynamic_cast<NetLayerThread*>(context.netLayer.get())) net->Inbox().Reset();
    if (auto* parameters = dynamic_cast<ParameterLayerThread*>(context.parameterLayer.get())) {
        parameters->Inbox().Reset();
    }
    if (context.replyQueue) context.replyQueue->Reset();
}

#include "app/CommandGuards.h"

#include "app/ApplicationContext.h"
#include "app/MessageBoxes.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"

bool CommandGuards::RequireOpenLink() {
    switch (context.linkType.load()) {
        case CommContext::kSerialLink:
            if (context.serialCard->IsOpen()) return true;
            ShowMessageBox(context, 9);
            return false;
        case CommContext::kCanLink:
            if (context.canCard->IsOpen()) return true;
            ShowMessageBox(context, 10);
            return false;
        case CommContext::kUsbLink:
            if (context.usbLink->IsOpen()) return true;
            ShowMessageBox(context, 10);
            return false;
        default:
            return true;
    }
}

bool CommandGuards::RequireNoLink(int usbCode) {
    int code = 0;
    if (context.serialCard->IsOpen()) {
        code = 6;
    } else if (context.canCard->IsOpen()) {
        code = 5;
    } else if (context.usbLink->IsOpen()) {
        code = usbCode;
    }
    if (code == 0) return true;
    ShowMessageBox(context, code);
    return false;
}

bool CommandGuards::RequireIdle() {
    ui::Control* readAll = manager.FindControl(QStringLiteral("ReadAllParam"));
    if (readAll == nullptr || readAll->IsEnabled()) return true;
    ShowMessageBox(context, 19);
    return false;
}

/*
 * Checks that commands run before they act; a failed check has already told the user, so the
 * caller just returns. RequireOpenLink looks at the device of the current link type, while
 * RequireNoLink looks at all three devices whatever the type is.
 */
#include "app/CommandGuards.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "app/MessageBoxes.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "devicedata/TextIds.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "views/ParameterArea.h"

bool CommandGuards::RequireOpenLink() {
    switch (context.linkType.load()) {
        case CommContext::kSerialLink:
            if (context.serialCard->IsOpen()) return true;
            ShowMessageBox(context, TextId::ID_MSG_OPEN_485_FIRST);
            return false;
        case CommContext::kCanLink:
            if (context.canCard->IsOpen()) return true;
            ShowMessageBox(context, TextId::ID_MSG_OPEN_DEVICE_FIRST);
            return false;
        case CommContext::kUsbLink:
            if (context.usbLink->IsOpen()) return true;
            ShowMessageBox(context, TextId::ID_MSG_OPEN_DEVICE_FIRST);
            return false;
        default:
            return true;
    }
}

bool CommandGuards::RequireNoLink(int usbCode) {
    // Zero stands for no open link. The devices are asked in a fixed order, so with serial and USB
    // both open only the serial message appears.
    int code = 0;
    if (context.serialCard->IsOpen()) {
        code = TextId::ID_MSG_CLOSE_485_FIRST;
    } else if (context.canCard->IsOpen()) {
        code = TextId::ID_MSG_CLOSE_LINK_FIRST;
    } else if (context.usbLink->IsOpen()) {
        code = usbCode;
    }
    if (code == 0) return true;
    ShowMessageBox(context, code);
    return false;
}

bool CommandGuards::RequireIdle() {
    // The enabled state of the read-all button serves as the busy flag; a skin without that button
    // counts as idle.
    ui::Control* readAll = manager.FindControl(QString::fromLatin1(parameter_area::kReadAll));
    if (readAll == nullptr || readAll->IsEnabled()) return true;
    ShowMessageBox(context, TextId::ID_MSG_BUSY);
    return false;
}

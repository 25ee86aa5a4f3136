#include "app/BusPollLink.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "comm/LinkDevice.h"
#include "ui/TabLayout.h"

bool BusPollLink::LinkReady() {
    LinkDevice& device = context.ActiveDevice();
    return device.GetLink() != nullptr && !device.IsBusy();
}

void BusPollLink::PutRequest(const MessageRecord& request) {
    if (context.requestQueue) context.requestQueue->Put(request);
}

bool BusPollLink::PollingShown() {
    if (context.mainWindow == nullptr) return false;
    auto* pages =
        dynamic_cast<ui::TabLayout*>(window.GetPaintManager().FindControl(QStringLiteral("switch")));
    return pages != nullptr && pages->GetCurSel() == 0;
}

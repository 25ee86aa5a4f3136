#include "app/BusPollLink.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "app/WindowServices.h"
#include "comm/LinkDevice.h"

bool BusPollLink::LinkReady() {
    LinkDevice& device = context.ActiveDevice();
    return device.GetLink() != nullptr && !device.IsBusy();
}

void BusPollLink::PutRequest(const MessageRecord& request) {
    if (context.requestQueue) context.requestQueue->Put(request);
}

bool BusPollLink::PollingShown() {
    if (context.mainWindow == nullptr) return false;
    return window.ShownPage() == main_window::kBusPageIndex;
}

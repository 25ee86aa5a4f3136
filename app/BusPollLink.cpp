/*
 * Answers the bus view's questions about when it may poll, from the state of the current link, the
 * queues, the parameter layer and the page shown.
 */
#include "app/BusPollLink.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "app/WindowServices.h"
#include "comm/LinkDevice.h"
#include "layers/ParameterLayerThread.h"

bool BusPollLink::LinkReady() {
    LinkDevice& device = context.ActiveDevice();
    return device.GetLink() != nullptr && !device.IsBusy();
}

void BusPollLink::PutRequest(const MessageRecord& request) {
    // Without a request queue the check is dropped silently.
    if (context.requestQueue) context.requestQueue->Put(request);
}

bool BusPollLink::PollingShown() {
    if (context.mainWindow == nullptr) return false;
    return window.ShownPage() == main_window::kBusPageIndex;
}

bool BusPollLink::LinkFree() {
    if (!LinkReady() || context.modeWord.Get() != CommParts::kModeNormal) return false;
    if (context.monitorPageShown.load()) return false;
    if (context.requestQueue && context.requestQueue->HasData()) return false;
    const ParameterLayerThread* parameters = context.ParameterLayer();
    return parameters == nullptr || parameters->Outstanding().Count() == 0;
}

// Counts the first send plus every resend. With a timeout of 500 ms and 2 resends the limit is 500
// * 3 + 200 = 1700 ms.
int BusPollLink::CheckLimitMs() {
    // Every send waits the timeout; a little more lets the link's own giving up come first.
    return context.timing.communicationTimeout * (context.timing.resendCount + 1) + kCheckMarginMs;
}

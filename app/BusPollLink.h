#pragma once

#include "views/NetBus.h"

class ApplicationContext;
class WindowServices;

// The bus view's polling reaches the links through this: the link of the current type must have a
// link thread with nothing pending, checks go on the RequestQueue, and polling runs only while the
// main window shows the bus page. The view sweeps back to back only while the link is free of other work.
class BusPollLink : public NetBusLink {
public:
    BusPollLink(ApplicationContext& context, WindowServices& window) : context(context), window(window) {}

    bool LinkReady() override;
    void PutRequest(const MessageRecord& request) override;
    bool PollingShown() override;
    // Normal operation (no sampling run), no parameter operation waiting for answers, the monitor page
    // not polling, and nothing queued for the link.
    bool LinkFree() override;
    int CheckLimitMs() override;

private:
    static constexpr int kCheckMarginMs = 200;

    ApplicationContext& context;
    WindowServices& window;
};

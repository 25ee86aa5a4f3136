#pragma once

class ApplicationContext;
class WindowServices;
namespace ui {
class Control;
}

// "ConnectDevice" and "DisConnectDevice": open or close the link of the current type, keep the two
// buttons mutually enabled and run the bus view's polling while the link is open.
class ConnectionCommands {
public:
    static constexpr int kSerialPollMs = 200;
    static constexpr int kCanPollMs = 100;

    ConnectionCommands(ApplicationContext& context, WindowServices& window)
        : context(context), window(window) {}

    void Connect(ui::Control* sender);
    void Disconnect(ui::Control* sender);

private:
    // Drops whatever was queued before a CAN connection.
    void FlushQueues();

    ApplicationContext& context;
    WindowServices& window;
};

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "devicedata/DeviceDescription.h"
#include "dialogs/DialogWnd.h"
#include "layers/StationScanner.h"

class RecordQueue;
class ThreadReporter;

// "Scan bus": asks every address of a range on the open link and lists the stations that answer, each
// with its response time and a tick; "Add" puts the ticked ones into the project as the chosen model.
// The scan runs on a worker of the dialog's own and reaches the dialog only by posting to the window
// thread; Cancel or closing the dialog stops it between two addresses. Only a clean answer lists an
// address: one answered twice each time is named in a message (two drives may answer there), those with
// no reliable answer in another, and the spoiled frames heard meanwhile are told with the result. A close asked for during a scan
// waits for the worker's end to come in, so the window thread never waits on the link.
class ScanBusWnd : public DialogWnd {
public:
    struct Collaborators {
        // The open link's road: requests go on requests, replies come from exchange.
        ThreadReporter* exchange = nullptr;
        RecordQueue* requests = nullptr;
        // How the scan asks each address.
        RegisterClient::LinkBehaviour link;
        // How long an exchange still on the line when the scan starts may take (the link's own timing):
        // the scan begins only after the line has been quiet that long.
        RegisterClient::LinkBehaviour lineBefore;
        uint32_t registerAsked = 0;
        // The open link's count of what spoiled its exchanges, read before and after the scan; may be null.
        std::shared_ptr<const LineIntegrity> integrity;
        // The models a station can be added as, in catalogue order.
        std::vector<DeviceDescription> models;
        std::function<bool(int32_t address)> inProject;
        std::function<bool(const DeviceDescription&, int32_t address)> addStation;
        // Told true when a scan starts and false when it is over: the bus view's polling keeps off the
        // line meanwhile.
        std::function<void(bool running)> scanRunning;
        std::function<QString(int textId)> text;
        std::function<void(int textId, const QString& text)> showMessage;
    };

    ScanBusWnd(Collaborators collaborators, int32_t& result);
    ~ScanBusWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("UIScanBusWnd"); }
    void Notify(ui::Notification& msg) override;

    bool IsScanning() const { return scanning; }

protected:
    void OnSkinBuilt() override;
    bool OnEscape() override;

private:
    void StartScan();
    // Closes now when no scan runs; else cancels it and closes when its end comes in.
    void CloseWhenIdle(int32_t answer);
    void StopWorker();
    void AddTicked();
    // Run on the window thread, posted by the worker.
    void ShowProgress(int station, int done, int total);
    void ShowFound(const StationScanner::Found& found);
    void ScanEnded(const StationScanner::Outcome& outcome, int total);

    void SetScanning(bool running);
    QString Text(int textId) const;

    Collaborators parts;
    int32_t closedResult = 0;
    bool scanning = false;
    int32_t closeAnswer = 0;  // the close asked for during a scan
    std::atomic<bool> cancel{false};
    std::thread worker;
};

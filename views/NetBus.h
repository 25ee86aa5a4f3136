#pragma once

#include <QPoint>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "comm/RecordQueue.h"
#include "protocol/MessageRecord.h"
#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "views/NetWire.h"

class StationEntry;
class StationIcon;
class StationPresence;

// What the bus view's polling cycle needs from the links.
class NetBusLink {
public:
    virtual ~NetBusLink() = default;
    // The link of the current type has a link thread with nothing pending.
    virtual bool LinkReady() = 0;
    virtual void PutRequest(const MessageRecord& request) = 0;
    // The bus page is the one shown: polling runs only then.
    virtual bool PollingShown() = 0;
    // No one else's work uses the link (no parameter operation, monitor polling or sampling run, nothing
    // queued): the view may check its stations back to back.
    virtual bool LinkFree() { return false; }
    // How long a check may take at most before it counts as unanswered (every send's wait).
    virtual int CheckLimitMs() { return 1000; }
};

// The network bus diagram: the PC, a wire to the communication card, a wire to the right edge and
// down, and the station icons in rows under bus wires. It owns the icons, lays them out, scrolls
// vertically, opens the context menus through its hooks and, on each tick of its timer, either
// sends the next station check (the first state-word register of each inverter in turn) or shows
// every inverter's online state.
//
// A station goes offline when the check it was sent in the previous round has gone unanswered by the
// time its next check is due; an answer of any kind in between keeps it online. A check is never
// judged while other stations' checks are still ahead of it on the link, so a slow or absent station
// never takes a healthy one offline. While the link is closed every icon is offline.
//
// While the link is free of everyone else's work the view sweeps instead: it sends the next check as
// soon as the previous one has ended (its station answered, or the link gave up on it or its time limit
// passed) and judges each check when it ends, so a whole bus is checked at the pace of the wire. As
// soon as other work uses the link the ticks take over again, one check every second tick.
class NetBus : public ui::Container, public ui::CreationCallback {
public:
    static constexpr int kPollTimerId = 0;
    static constexpr int kPollQueueCapacity = 255;
    static constexpr int kFixedWires = 3;
    static constexpr int kFirstStation = 2;  // children 0 and 1 are the PC and the card
    static constexpr int kScrollBarWidth = 12;
    static constexpr quint32 kFocusedColor = 0xFFCFFFA0;
    static constexpr quint32 kUnfocusedColor = 0xFF7AFFFD;

    struct Hooks {
        std::function<void(StationIcon*, const QPoint&)> onDeviceMenu;
        std::function<void(const QPoint&)> onAreaMenu;
        std::function<void(StationIcon*)> onStationFocus;
    };

    explicit NetBus(StationPresence& presence);
    ~NetBus() override;

    QString GetClass() const override { return QStringLiteral("NetBusUI"); }
    ui::Control* CreateControl(const QString& className) override;
    void SetManager(ui::PaintManager* paintManager, ui::Control* parent) override;

    void SetHooks(Hooks value) { hooks = std::move(value); }
    void SetLink(NetBusLink* value) { link = value; }

    // Adds an icon for the station (its kind, picture, database and first state-word register come
    // from the entry). Callers hold the monitor lock. A skin that builds nothing adds nothing.
    bool AddDevice(const StationEntry& entry, int32_t stationAddress);
    // Removes and destroys the child at the index (a station icon: 2 or more).
    bool RemoveDeviceAt(int index);
    bool RemoveDevice(StationIcon* icon);
    StationIcon* IconAt(int index) const;
    int StationCount() const { return GetCount() > kFirstStation ? GetCount() - kFirstStation : 0; }
    // Labels each inverter with its position: "-  1  -", "-  2  -", ...
    void RenumberIcons();

    // The link has opened: answers count from now on, and every station starts unchecked.
    void LinkOpened();
    // The link has closed: polling stops and every icon, inverter or servo, shows offline at once;
    // answers still on their way mark nothing.
    void LinkClosed();

    // Polling: the timer runs every intervalMs (0 stops it).
    void StartPolling(int intervalMs);
    void StopPolling();
    bool IsPolling() const;
    // Takes the polling off the line while a command uses it; ResumePolling brings it back at the pace it
    // had, unless the link closed meanwhile.
    void SuspendPolling();
    void ResumePolling();
    // Queues one check request per inverter icon.
    void PollStations();
    void DoTimer(int timerId) override;
    // A reply the net layer took in normal operation (from any asker): when it ends the sweep's check
    // (the checked station's answer, or the link's failure), the check is judged and the next one sent.
    void ReplyTaken(uint32_t station, bool failed);
    // A sweep check is on the link, not yet ended.
    bool SweepCheckOut() const { return sweepCheckOut; }

    const std::vector<NetWire>& Wires() const { return wires; }
    int RequiredHeight() const { return requiredHeight; }
    ui::Control* PcIcon() const { return pcIcon; }
    ui::Control* CardNode() const { return cardNode; }

    // What a press on the icon does, for other views of the same stations: the station becomes the
    // selected one; and what its context menu opens.
    void FocusStation(StationIcon* icon) { OnIconFocus(icon); }
    void OpenDeviceMenu(StationIcon* icon, const QPoint& at) {
        if (hooks.onDeviceMenu) hooks.onDeviceMenu(icon, at);
    }

    // Gives every station icon of the address the focused colour and the others the unfocused one.
    void HighlightStation(int32_t stationAddress);

    void LineUp() { ScrollBy(-LineStep()); }
    void LineDown() { ScrollBy(LineStep()); }
    void PageUp() { ScrollBy(-PageStep()); }
    void PageDown() { ScrollBy(PageStep()); }
    void HomeUp() { SetScrollPos(QSize(0, 0)); }
    void EndDown() { SetScrollPos(QSize(0, GetScrollRange().height())); }

protected:
    // The children laid out in the rows under the bus wires (station icons here).
    virtual bool TakesRowWidth(const ui::Control* child) const;
    // The skin of the communication card drawn beside the PC.
    virtual QString CardSkin() const { return QStringLiteral("485NetCard.xml"); }
    void LayoutChildren() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SendPhase();
    void ShowPhase();
    // Takes the next check from pollQueue (refilled when empty), judges the station's previous check
    // and sends this one; false when there is no inverter to check.
    bool SendNextCheck();
    void SendSweepCheck();
    // Ends the sweep's check: judges it at once and shows the station's state.
    void EndSweepCheck();
    // Starts every station afresh: no check out, nothing waiting in pollQueue, the cycle at its send phase.
    void ForgetChecks();
    // Lays everything out for a scroll offset; returns the height the content needs.
    int LayOut(int scrollOffset);
    void PlaceTopRow(const QRect& inner, const QPoint& origin);
    void OnIconFocus(StationIcon* focused);
    int LineStep() const;
    int PageStep() const;
    void ScrollBy(int delta);
    QString IconSkin(const QString& kind);

    StationPresence& presence;
    Hooks hooks;
    NetBusLink* link = nullptr;
    ui::Control* pcIcon = nullptr;
    ui::Control* cardNode = nullptr;
    std::vector<NetWire> wires;
    RecordQueue pollQueue{kPollQueueCapacity};
    bool sendPhase = true;
    uint32_t stationUnderTest = 0;
    bool sweepCheckOut = false;
    std::chrono::steady_clock::time_point sweepDeadline{};
    int requiredHeight = 0;
    int pollInterval = 0;
    int suspendedInterval = 0;
};

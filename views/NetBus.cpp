/*
 * Draws device icons in wrapped rows under a PC and a card, and finds out which inverters answer
 * by reading one register from each in turn. The PC is child 0, the card child 1, and devices
 * follow from kFirstStation; the layout and the station loops depend on that order. On a free link
 * each awaited reply brings the next check, with the timer as a fallback; on a busy one the ticks
 * alternate between sending and showing. LayoutChildren places icons and wires, and paintEvent
 * draws the wires where it left them.
 */
#include "views/NetBus.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/StationEntry.h"
#include "devicedata/XmlNesting.h"
#include "layers/StationPresence.h"
#include "protocol/DriveCodes.h"
#include "ui/Progress.h"
#include "views/NetCardNode.h"
#include "views/StationIcon.h"

namespace {

constexpr quint32 kFixedWireColor = 0xFF654321;
constexpr quint32 kRowWireColor = 0xFF123456;
constexpr int kWireThickness = 5;
constexpr int kRowWireIndent = 10;
constexpr int kIconSize = 200;
constexpr int kIconPaddingLeft = 10;

int OuterWidth(const ui::Control* control) {
    return control->GetFixedWidth() + control->GetPadding().left() + control->GetPadding().right();
}

int OuterHeight(const ui::Control* control) {
    return control->GetFixedHeight() + control->GetPadding().top() + control->GetPadding().bottom();
}

bool IsStationIcon(const ui::Control* control) {
    const QString cls = control->GetClass();
    return cls == QLatin1String("RZM_INVENTER") || cls == QLatin1String("RZM_SERVO");
}

bool IsInverter(const ui::Control* control) {
    return control->GetClass() == QLatin1String("RZM_INVENTER");
}

}  // namespace

NetBus::NetBus(StationPresence& presence) : presence(presence) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("NetBus"));
    EnableScrollBar(true);

    // Added first so that it is child 0; SetManager later puts the card at 1.
    pcIcon = new ui::Control;
    pcIcon->SetFixedWidth(80);
    pcIcon->SetFixedHeight(80);
    pcIcon->SetBkImage(QStringLiteral("file='pc.png' "));
    pcIcon->SetBorderColor(0x0000FFFFu);
    pcIcon->SetPadding(QMargins(10, 10, 0, 20));
    Add(pcIcon);

    // wires[0] runs from the PC to the card, wires[1] from the card to the right edge and wires[2]
    // down that edge. The layout addresses them by these indexes. A length given as 0 here is
    // worked out at layout time.
    wires.emplace_back(NetWire::Direction::kHorizontal, QColor::fromRgba(kFixedWireColor),
                       QMargins(0, 100, 0, 20), 100, kWireThickness);
    wires.emplace_back(NetWire::Direction::kHorizontal, QColor::fromRgba(kFixedWireColor),
                       QMargins(0, 100, 0, 20), 0, kWireThickness);
    wires.emplace_back(NetWire::Direction::kVertical, QColor::fromRgba(kFixedWireColor),
                       QMargins(0, 100, 0, 0), kWireThickness, 0);
}

NetBus::~NetBus() {
    // A timer left in the manager would go on naming a view that no longer exists.
    if (ui::PaintManager* manager = GetManager()) manager->KillTimers(this);
}

ui::Control* NetBus::CreateControl(const QString& className) {
    if (className == QLatin1String("Inventer")) return new RZM_Inventer;
    if (className == QLatin1String("Servo")) return new RZM_Servo;
    // XML names cannot start with a digit: skins write the card node as "NetCard".
    if (className == QLatin1String("NetCard") || className == QLatin1String("485NetCard"))
        return new NetCardNode;
    return nullptr;
}

QString NetBus::IconSkin(const QString& kind) {
    // "SingleDevice.xml" holds one element per kind; the icon is built from the one asked for.
    QFile file(QDir(ui::PaintManager::GetResourcePath()).filePath(QStringLiteral("SingleDevice.xml")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The nesting is tested on the raw bytes, before pugixml builds a tree from them. A failure at
    // any step gives an empty string, which AddDevice takes as having no icon to build.
    if (XmlNestedTooDeep(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) return {};
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                              pugi::encoding_utf8))
        return {};
    const pugi::xml_node element = document.document_element().find_child(
        [&kind](const pugi::xml_node& node) { return QLatin1String(node.name()) == kind; });
    if (!element) return {};
    std::ostringstream text;
    // The element is turned back into text because the dialog builder takes the skin as a string.
    element.print(text, "", pugi::format_raw);
    return QString::fromStdString(text.str());
}

void NetBus::SetManager(ui::PaintManager* paintManager, ui::Control* parent) {
    ui::Container::SetManager(paintManager, parent);
    // The card is built once; a later call with another manager keeps it. CardSkin is virtual, so
    // this could not be done in the constructor, where a derived class's override is not yet
    // reached.
    if (cardNode != nullptr || paintManager == nullptr) return;
    // The card node comes from its own skin once the view belongs to a window.
    ui::DialogBuilder builder;
    ui::Control* card = builder.Create(CardSkin(), {}, this, paintManager);
    // A plain node stands in when the skin yields nothing, so that child 1 is still a card and the
    // stations start where the loops expect them.
    if (card == nullptr) card = new NetCardNode;
    card->SetFixedHeight(95);
    card->SetFixedWidth(130);
    cardNode = card;
    AddAt(card, 1);
}

// A description kind of "Servo" gives a servo icon and any other kind an inverter. The result is
// true on each path, also when the skin gave no icon, so it does not tell whether one was added.
bool NetBus::AddDevice(const StationEntry& entry, int32_t stationAddress) {
    const QString kind =
        entry.description.kind == "Servo" ? QStringLiteral("Servo") : QStringLiteral("Inventer");
    const QString skin = IconSkin(kind);
    if (skin.isEmpty()) return true;
    ui::DialogBuilder builder;
    ui::Control* built = builder.Create(skin, {}, this, GetManager());
    auto* icon = dynamic_cast<StationIcon*>(built);
    if (icon == nullptr) {
        delete built;
        return true;
    }
    icon->SetOnline(0);
    icon->SetStationAddress(stationAddress);
    icon->SetFixedWidth(kIconSize);
    icon->SetFixedHeight(kIconSize);
    icon->SetPadding(QMargins(kIconPaddingLeft, 0, 0, 0));
    // The picture name comes from a project or the catalogue. Like a database name it must be a plain
    // file name inside its folder (and hold no quote that would end the image descriptor's text); any
    // other is dropped, so the icon shows no picture and a saved project does not carry the name on.
    const std::string& named = entry.description.picture;
    const QString picture = IsPlainFileName(named) && named.find('\'') == std::string::npos
                                ? QString::fromStdString(named)
                                : QString();
    icon->SetDescription(QString::fromStdString(entry.description.type), picture,
                         QString::fromStdString(entry.description.database));
    if (!picture.isEmpty()) {
        if (ui::Control* pictureChild = icon->GetItemAt(StationIcon::kPictureChild)) {
            pictureChild->SetBkImage(QStringLiteral("file='%1' ").arg(picture));
        }
    }
    if (auto* inverter = dynamic_cast<RZM_Inventer*>(icon)) {
        // This is the register PollStations asks for. It comes from the device's first state-word
        // record; without a record the icon keeps the register it was created with.
        if (const StateWordRecord* state = entry.Records().stateWords.At(0)) {
            inverter->SetStateRegister(static_cast<uint32_t>(state->registerAddress));
        }
    }
    // Inverters are redrawn by the polling code. A servo is not polled, so it needs this callback
    // to have its online state shown.
    std::function<void()> onMarked;
    if (dynamic_cast<RZM_Servo*>(icon) != nullptr) {
        // Runs on the net layer's thread while the icon is registered, so the manager is alive.
        onMarked = [manager = GetManager(), target = QPointer<StationIcon>(icon)] {
            if (manager != nullptr) {
                // The redraw is posted to the manager instead of touching the icon from this
                // thread. The QPointer is tested when the posted function runs, because the icon
                // may have been deleted in between.
                manager->Post([target] {
                    if (target) target->ShowOnline();
                });
            }
        };
    }
    icon->AttachPresence(&presence, std::move(onMarked));
    icon->SetHooks({hooks.onDeviceMenu, [this](StationIcon* focused) { OnIconFocus(focused); }});
    Add(icon);
    return true;
}

bool NetBus::RemoveDeviceAt(int index) {
    if (index < kFirstStation || index >= GetCount()) return false;
    ui::Control* child = GetItemAt(index);
    // Detached before the removal, so that the presence table is not left with an icon that is
    // about to go.
    if (auto* icon = dynamic_cast<StationIcon*>(child)) icon->AttachPresence(nullptr);
    return RemoveAt(index);
}

bool NetBus::RemoveDevice(StationIcon* icon) {
    const int index = GetItemIndex(icon);
    return index >= kFirstStation && RemoveDeviceAt(index);
}

StationIcon* NetBus::IconAt(int index) const {
    return index >= kFirstStation ? dynamic_cast<StationIcon*>(GetItemAt(index)) : nullptr;
}

void NetBus::RenumberIcons() {
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* icon = dynamic_cast<ui::Container*>(GetItemAt(i));
        if (icon == nullptr) continue;
        ui::Control* count = icon->GetItemAt(StationIcon::kCountChild);
        if (count != nullptr && count->GetName() == QLatin1String("CurrentCount")) {
            // An icon at child index 2 shows "-  1  -", because the PC and the card take indexes 0
            // and 1.
            count->SetText(QStringLiteral("-  %1  -").arg(i - 1));
        }
    }
}

void NetBus::LinkOpened() {
    ForgetChecks();
    presence.Open();
}

void NetBus::LinkClosed() {
    // Cleared so that a later ResumePolling does not start polling again on a closed link.
    suspendedInterval = 0;
    StopPolling();
    presence.Close();
    ForgetChecks();
    // The icons are redrawn last, so that they show the state left by presence.Close and
    // ForgetChecks.
    for (int i = kFirstStation; i < GetCount(); ++i) {
        if (StationIcon* icon = IconAt(i)) icon->ShowOnline();
    }
}

void NetBus::ForgetChecks() {
    pollQueue.Reset();
    // The next tick on a busy link will then send first instead of showing.
    sendPhase = true;
    sweepCheckOut = false;
    for (int i = kFirstStation; i < GetCount(); ++i) {
        if (auto* inverter = dynamic_cast<RZM_Inventer*>(GetItemAt(i))) inverter->ForgetCheck();
    }
}

void NetBus::StartPolling(int intervalMs) {
    pollInterval = intervalMs;
    ui::PaintManager* manager = GetManager();
    if (manager == nullptr) return;
    // The earlier timer goes first, so a new interval replaces the old one and an interval of 0
    // just stops the ticks.
    manager->KillTimer(this, kPollTimerId);
    if (intervalMs > 0) manager->SetTimer(this, kPollTimerId, intervalMs);
    // A free link need not wait for the first tick.
    if (intervalMs > 0 && link != nullptr && link->PollingShown() && link->LinkFree() && !sweepCheckOut) {
        SendSweepCheck();
    }
}

void NetBus::StopPolling() {
    pollInterval = 0;
    // With no check out, an answer that arrives late is ignored by ReplyTaken and cannot start the
    // sweep again.
    sweepCheckOut = false;
    if (ui::PaintManager* manager = GetManager()) manager->KillTimer(this, kPollTimerId);
}

void NetBus::SuspendPolling() {
    // A second call finds pollInterval at 0 and leaves the saved value alone: after two suspends
    // at 500, one resume still starts at 500.
    if (pollInterval > 0) suspendedInterval = pollInterval;
    StopPolling();
}

void NetBus::ResumePolling() {
    const int interval = suspendedInterval;
    suspendedInterval = 0;
    if (interval > 0) StartPolling(interval);
}

bool NetBus::IsPolling() const {
    ui::PaintManager* manager = GetManager();
    return manager != nullptr && manager->HasTimer(const_cast<NetBus*>(this), kPollTimerId);
}

void NetBus::PollStations() {
    // Queues one round: a read of a single register for each inverter, in child order. Servos are
    // passed over.
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* inverter = dynamic_cast<RZM_Inventer*>(GetItemAt(i));
        if (inverter == nullptr) continue;
        MessageRecord request{};
        request.station = static_cast<uint32_t>(inverter->GetStationAddress());
        request.function = FunctionCode::kReadRegisters;
        request.SetAddress(inverter->GetStateRegister());
        request.count = 1;
        request.byteCount = 0;
        pollQueue.Put(request);
    }
}

// On a free link ReplyTaken drives the sweep and the tick keeps it from stalling. On a busy link
// one tick sends and the next shows, so with an interval of 500 ms and a ready link one station is
// asked per second, and a round of four inverters takes four seconds.
void NetBus::DoTimer(int timerId) {
    if (timerId != kPollTimerId || link == nullptr || !link->PollingShown()) return;
    if (link->LinkFree()) {
        // The tick only restarts a sweep that stalled: one not begun, or a check whose end never came
        // (a link that stays silent when a station does).
        if (sweepCheckOut && std::chrono::steady_clock::now() >= sweepDeadline) EndSweepCheck();
        if (!sweepCheckOut) SendSweepCheck();
        ShowPhase();
        return;
    }
    // Others use the link: a sweep check still out is judged when its station's next check is due.
    sweepCheckOut = false;
    if (sendPhase) {
        SendPhase();
    } else {
        ShowPhase();
    }
}

void NetBus::ReplyTaken(uint32_t station, bool failed) {
    if (!sweepCheckOut || link == nullptr || pollInterval <= 0) return;
    // Another asker's answer says nothing about the check; a failure is the link giving up on it.
    if (!failed && station != stationUnderTest) return;
    EndSweepCheck();
    // Asking the next station at once makes the sweep run at the speed of the answers, not of the
    // timer. SendNextCheck refills an empty queue, so round follows round until polling stops or
    // the link is no longer free.
    if (link->PollingShown() && link->LinkFree()) SendSweepCheck();
}

void NetBus::SendSweepCheck() {
    // With no inverter in the view nothing is sent. Marking a check as out would then make the
    // ticks wait for a reply that cannot come.
    if (!SendNextCheck()) return;
    sweepCheckOut = true;
    sweepDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(link->CheckLimitMs());
}

void NetBus::EndSweepCheck() {
    sweepCheckOut = false;
    // The walk does not stop at the first match, so two icons with the same address are both
    // judged and redrawn.
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* inverter = dynamic_cast<RZM_Inventer*>(GetItemAt(i));
        if (inverter == nullptr || static_cast<uint32_t>(inverter->GetStationAddress()) != stationUnderTest) {
            continue;
        }
        if (inverter->CheckWentUnanswered()) inverter->SetOnline(0);
        inverter->ShowOnline();
    }
}

void NetBus::SendPhase() {
    // Turned over even when the link is not ready: the next tick shows, and the one after that
    // tries again. The queue has not been touched, so no station loses its turn.
    sendPhase = false;
    if (!link->LinkReady()) return;
    SendNextCheck();
}

bool NetBus::SendNextCheck() {
    MessageRecord request{};
    if (!pollQueue.Get(request)) {
        PollStations();
        // Still empty after a refill means that there is no inverter to ask.
        if (!pollQueue.Get(request)) return false;
    }
    stationUnderTest = request.station;
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* inverter = dynamic_cast<RZM_Inventer*>(GetItemAt(i));
        if (inverter == nullptr || static_cast<uint32_t>(inverter->GetStationAddress()) != stationUnderTest) {
            continue;
        }
        // The station's previous check went out a round ago and the link, being ready, has taken it and
        // everything after it: no answer since then means the station no longer answers. Only an
        // unanswered check takes a station offline, never the asking, so a station whose answer waits
        // behind a silent one's timeouts stays online.
        if (inverter->CheckWentUnanswered()) inverter->SetOnline(0);
        // Counted before the request goes, so that no answer to it can be missed.
        inverter->CheckSent();
    }
    link->PutRequest(request);
    return true;
}

void NetBus::ShowPhase() {
    sendPhase = true;
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* inverter = dynamic_cast<RZM_Inventer*>(GetItemAt(i));
        if (inverter == nullptr) continue;
        ui::Control* indicator = inverter->GetItemAt(StationIcon::kIndicatorChild);
        // The indicator's user data selects the icons to redraw; an inverter without this mark is
        // left as it is.
        if (indicator != nullptr && indicator->GetUserData() == QLatin1String("OnlineShowProgress")) {
            inverter->ShowOnline();
        }
    }
}

bool NetBus::TakesRowWidth(const ui::Control* child) const {
    return IsStationIcon(child);
}

void NetBus::HighlightStation(int32_t stationAddress) {
    for (int i = kFirstStation; i < GetCount(); ++i) {
        auto* icon = dynamic_cast<StationIcon*>(GetItemAt(i));
        if (icon != nullptr)
            icon->SetBkColor(icon->GetStationAddress() == stationAddress ? kFocusedColor : kUnfocusedColor);
    }
}

void NetBus::OnIconFocus(StationIcon* focused) {
    // Focus on a servo changes no colours and calls no hook. Focus on an inverter also takes the
    // highlight off servo icons.
    if (!IsInverter(focused)) return;
    for (int i = kFirstStation; i < GetCount(); ++i) {
        ui::Control* child = GetItemAt(i);
        if (IsStationIcon(child)) child->SetBkColor(child == focused ? kFocusedColor : kUnfocusedColor);
    }
    if (hooks.onStationFocus) hooks.onStationFocus(focused);
}

void NetBus::LayoutChildren() {
    const int offset = GetScrollPos().height();
    requiredHeight = LayOut(offset);
    // The height LayOut returns does not depend on the offset, so the first pass is enough to set
    // the range. If the position was 300 and the shorter content allows 120, the second pass
    // places everything again for 120.
    const int clamped = UpdateScrollRange(requiredHeight);
    // A shorter content may have pulled the scroll position back.
    if (clamped != offset) LayOut(clamped);
    update();
}

void NetBus::PlaceTopRow(const QRect& inner, const QPoint& origin) {
    NetWire& toCard = wires[0];
    NetWire& toEdge = wires[1];
    const NetWire& down = wires[2];
    const QMargins pcPad = pcIcon->GetPadding();
    const QRect pc(origin.x() + pcPad.left(), origin.y() + pcPad.top(), pcIcon->GetFixedWidth(),
                   pcIcon->GetFixedHeight());
    pcIcon->SetPos(pc);
    // Centred on the PC's height: with a PC of 80 and a wire of 5 it starts 37 below the PC's top.
    // The same sum for the card, 95 high, gives -7, so the card starts slightly above the PC.
    const int wireTop = pc.top() + (pc.height() - toCard.GetFixedHeight()) / 2;
    const int toCardLeft = pc.left() + pc.width() + pcPad.right() + toCard.GetPadding().left();
    toCard.SetPos(QRect(toCardLeft, wireTop, toCard.GetFixedWidth(), toCard.GetFixedHeight()));
    int cardRight = toCardLeft + toCard.GetFixedWidth() + toCard.GetPadding().right();
    if (cardNode != nullptr) {
        const int cardLeft = cardRight + cardNode->GetPadding().left();
        const int cardTop = pc.top() + (pc.height() - cardNode->GetFixedHeight()) / 2;
        cardNode->SetPos(QRect(cardLeft, cardTop, cardNode->GetFixedWidth(), cardNode->GetFixedHeight()));
        cardRight = cardLeft + cardNode->GetFixedWidth() + cardNode->GetPadding().right();
    }
    const int edgeRight = inner.left() + inner.width() - down.GetFixedWidth() - down.GetPadding().left() -
                          down.GetPadding().right();
    // Fills the space between the card and the vertical wire. The lower bound of 0 keeps the width
    // from going negative when the two meet.
    toEdge.SetPos(QRect(cardRight, wireTop, std::max(0, edgeRight - cardRight), toEdge.GetFixedHeight()));
}

// Places the top row, then the wrapped icon rows with a wire above each, and returns the height
// they need. When the top row does not fit it returns 0 and leaves the controls where they were.
int NetBus::LayOut(int scrollOffset) {
    QRect inner = rect().marginsRemoved(GetInset());
    // The view keeps room for its vertical scroll bar whether it shows or not.
    inner.setWidth(inner.width() - kScrollBarWidth);
    // Drops the row wires of the previous layout; without this each layout would add another set.
    // The fixed wires stay in front.
    wires.resize(kFixedWires, wires.front());

    const int cardOuter = cardNode != nullptr ? OuterWidth(cardNode) : 0;
    const int topRowWidth = OuterWidth(pcIcon) + wires[0].OuterWidth() + cardOuter + wires[1].OuterWidth() +
                            wires[2].OuterWidth();
    if (topRowWidth > inner.width()) return 0;

    QPoint origin(inner.left(), inner.top() - scrollOffset);
    int topRowHeight = std::max({OuterHeight(pcIcon), wires[0].OuterHeight(), wires[1].OuterHeight()});
    if (cardNode != nullptr) topRowHeight = std::max(topRowHeight, OuterHeight(cardNode));
    PlaceTopRow(inner, origin);

    const int rowWidth = inner.width() - wires[2].OuterWidth();
    int required = topRowHeight;
    int index = kFirstStation;
    while (index < GetCount()) {
        int remaining = rowWidth;
        int rowHeight = 0;
        int end = index;
        bool hasIcon = false;
        // With a rowWidth of 700 and icons of 210 including padding, three leave 70 and a fourth
        // would leave -140, so it opens the next row. The break needs hasIcon, so end moves at
        // least one child past index and the outer loop comes to an end.
        for (; end < GetCount(); ++end) {
            ui::Control* child = GetItemAt(end);
            if (!TakesRowWidth(child)) continue;
            const int width = OuterWidth(child);
            // A row always takes at least one icon, even one wider than the row.
            if (hasIcon && remaining - width < 0) break;
            remaining -= width;
            rowHeight = std::max(rowHeight, OuterHeight(child));
            hasIcon = true;
        }
        NetWire rowWire(NetWire::Direction::kHorizontal, QColor::fromRgba(kRowWireColor),
                        QMargins(kRowWireIndent, 0, 0, 0), 0, kWireThickness);
        const int wireTop = origin.y() + topRowHeight;
        rowWire.SetPos(
            QRect(origin.x() + kRowWireIndent, wireTop, rowWidth - wires[2].OuterWidth(), kWireThickness));
        wires.push_back(rowWire);
        int x = origin.x();
        const int wireBottom = wireTop + kWireThickness;
        for (int i = index; i < end; ++i) {
            ui::Control* child = GetItemAt(i);
            const QMargins pad = child->GetPadding();
            child->SetPos(QRect(x + pad.left(), wireBottom + pad.top(), child->GetFixedWidth(),
                                child->GetFixedHeight()));
            x += OuterWidth(child);
        }
        origin.ry() += rowHeight;
        required += rowHeight + kWireThickness;
        index = end;
    }

    // This reference may be taken only after the last push_back, which can move the vector's
    // elements; inside the loop the wire is reached as wires[2] for that reason. Its top is the
    // position PlaceTopRow gave wires[0].
    NetWire& down = wires[2];
    const int downLeft = inner.left() + rowWidth + down.GetPadding().left();
    const int downTop = wires[0].GetPos().top();
    down.SetPos(
        QRect(downLeft, downTop, down.GetFixedWidth(), std::max(0, required - down.GetPadding().top())));
    return required;
}

void NetBus::paintEvent(QPaintEvent* event) {
    ui::Container::paintEvent(event);
    QPainter painter(this);
    // Wires are plain values, not child controls, so the view has to draw them itself, after the
    // container's own painting.
    for (const NetWire& wire : wires) wire.Paint(painter);
}

int NetBus::LineStep() const {
    ui::PaintManager* manager = GetManager();
    if (manager == nullptr) return 8;
    // One line is a text line plus 8: a font 16 high scrolls by 24.
    return QFontMetrics(manager->GetDefaultFontInfo().ToFont()).height() + 8;
}

int NetBus::PageStep() const {
    return height() - GetInset().top() - GetInset().bottom();
}

void NetBus::ScrollBy(int delta) {
    const int range = GetScrollRange().height();
    // A step past either end stops there: at position 90 of a range of 100, a step of 24 gives
    // 100.
    SetScrollPos(QSize(0, std::clamp(GetScrollPos().height() + delta, 0, range)));
}

void NetBus::keyPressEvent(QKeyEvent* event) {
    // With nothing to scroll, or while disabled, the base class gets the key, so the arrows are
    // not swallowed here.
    if (GetScrollRange().height() <= 0 || !IsEnabled()) {
        ui::Container::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_PageUp:
            PageUp();
            break;
        case Qt::Key_PageDown:
            PageDown();
            break;
        case Qt::Key_Home:
            HomeUp();
            break;
        case Qt::Key_End:
            EndDown();
            break;
        case Qt::Key_Up:
            LineUp();
            break;
        case Qt::Key_Down:
            LineDown();
            break;
        default:
            ui::Container::keyPressEvent(event);
            // Returns before the accept below, which would claim a key that this view does not
            // use.
            return;
    }
    event->accept();
}

void NetBus::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel: 240 gives two line steps up, -120 gives one
    // down.
    const int notches = event->angleDelta().y() / 120;
    if (notches > 0) {
        for (int i = 0; i < notches; ++i) LineUp();
    } else {
        for (int i = 0; i < -notches; ++i) LineDown();
    }
    event->accept();
}

void NetBus::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && IsEnabled() && hooks.onAreaMenu) {
        hooks.onAreaMenu(event->globalPosition().toPoint());
    }
    // The base class gets the press whether or not the menu hook was called.
    ui::Container::mousePressEvent(event);
}

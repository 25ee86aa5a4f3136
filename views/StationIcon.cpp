/*
 * Keeps a station's picture on the bus diagram in step with its address, online word and link
 * health, and hands presses, keys and focus to the view through hooks. The online word is a shared
 * atomic that the presence table also receives, so storing to it and showing it are separate
 * steps: the indicator changes only when ShowOnline runs. Children are looked up by position or
 * name and checked before use, so a skin without them is tolerated.
 */
#include "views/StationIcon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "layers/StationPresence.h"
#include "ui/Progress.h"

namespace {

constexpr const char* kDigitNames[] = {"MacAddressH", "MacAddressT", "MacAddressB"};
constexpr int kOnlineValue = 100;
constexpr const char* kHealthMark = "HealthMark";
constexpr int kGoodPercent = 95;
constexpr int kFairPercent = 80;

}  // namespace

QString HealthMarkColor(const HealthFigures& figures) {
    // With no exchange ended the percentage has no meaning, so this test comes before the
    // thresholds. These are inclusive: 95 is green, 94 orange, 80 orange, 79 red.
    if (figures.answers + figures.noAnswers == 0) return QStringLiteral("#FFA0A8B0");
    if (figures.answeredPercent >= kGoodPercent) return QStringLiteral("#FF2EAD4B");
    if (figures.answeredPercent >= kFairPercent) return QStringLiteral("#FFF0A020");
    return QStringLiteral("#FFD93030");
}

StationIcon::StationIcon() {
    setFocusPolicy(Qt::StrongFocus);
}

StationIcon::~StationIcon() {
    // The table was given this pointer, so the icon withdraws it before it is destroyed.
    if (presence != nullptr) presence->Remove(this);
}

void StationIcon::AttachPresence(StationPresence* table, std::function<void()> onMarked) {
    // Leaving the previous table first keeps the icon in one table at most; passing null only
    // detaches it.
    if (presence != nullptr) presence->Remove(this);
    presence = table;
    if (presence != nullptr) presence->Add(this, stationAddress, online, std::move(onMarked));
}

QString StationIcon::DigitImage(int digit) {
    // The last two source numbers are the right and bottom edges, not a size: digit 3 is cut from
    // x 93 to 124.
    return QStringLiteral("file='RovuNumber.png' dest='0,0,%1,%2' source='%3,0,%4,%2' ")
        .arg(kDigitWidth)
        .arg(kDigitHeight)
        .arg(digit * kDigitWidth)
        .arg((digit + 1) * kDigitWidth);
}

void StationIcon::SetStationAddress(int32_t address) {
    if (!AcceptsAddress(address)) return;
    stationAddress = address;
    // The table was handed the earlier address when the icon was added, so it has to be told of
    // the change.
    if (presence != nullptr) presence->SetAddress(this, address);
    // Address 37 gives 0, 3 and 7, so leading zeros are shown.
    const int digits[] = {address / 100, (address / 10) % 10, address % 10};
    for (int i = 0; i < 3; ++i) {
        ui::Control* child = GetItemAt(kHundredsChild + i);
        // The name is checked as well as the position, so a different child at that place keeps
        // its image.
        if (child != nullptr && child->GetName() == QLatin1String(kDigitNames[i])) {
            child->SetBkImage(DigitImage(digits[i]));
        }
    }
    if (HasCountLabel()) {
        ui::Control* count = GetItemAt(kCountChild);
        if (count != nullptr && count->GetName() == QLatin1String("CurrentCount")) {
            count->SetText(QStringLiteral("-  %1  -").arg(address));
        }
    }
    UpdateAccessibleNames();
}

void StationIcon::UpdateAccessibleNames() {
    // Icons are made in code: screen readers and tests know them by address.
    const QString base = QStringLiteral("NetBus/%1").arg(stationAddress);
    setAccessibleDescription(base);
    // Until a device type is set the class name stands in, which is why SetDescription runs this
    // again.
    setAccessibleName(
        QStringLiteral("%1 %2").arg(deviceType.isEmpty() ? GetClass() : deviceType).arg(stationAddress));
    if (ui::Control* indicator = GetItemAt(kIndicatorChild)) {
        indicator->setAccessibleDescription(base + QStringLiteral("/online"));
        indicator->setAccessibleName(QStringLiteral("Online %1").arg(stationAddress));
    }
    if (ui::Control* mark = FindControl(QLatin1String(kHealthMark))) {
        mark->setAccessibleDescription(base + QStringLiteral("/health"));
    }
}

void StationIcon::ShowHealth(const HealthFigures& figures, const QString& figuresText) {
    // Kept even when there is no mark to colour, because Health() hands these figures to the
    // station table.
    health = figures;
    auto* mark = dynamic_cast<ui::Progress*>(FindControl(QLatin1String(kHealthMark)));
    if (mark == nullptr) return;
    const QString color = HealthMarkColor(figures);
    // One colour for the bar and its ground: a solid mark, whose value the bus reads.
    mark->SetAttribute(QStringLiteral("forecolor"), color);
    mark->SetAttribute(QStringLiteral("bkcolor"), color);
    mark->SetValue(figures.answeredPercent);
    mark->SetToolTip(figuresText);
    mark->setAccessibleName(figuresText);
}

uint32_t StationIcon::AnswerCount() const {
    return presence != nullptr ? presence->Answers(this) : 0;
}

void StationIcon::SetOnline(int32_t flag) {
    online->store(flag);
}

void StationIcon::SetDescription(const QString& type, const QString& image, const QString& database) {
    deviceType = type;
    deviceImage = image;
    dataBase = database;
    UpdateAccessibleNames();
}

void StationIcon::ShowOnline() {
    if (auto* indicator = dynamic_cast<ui::Progress*>(GetItemAt(kIndicatorChild))) {
        indicator->SetValue(IsOnline() ? kOnlineValue : 0);
    }
}

void StationIcon::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!IsEnabled()) return;
    // A right press opens the menu without taking the focus, so onFocus does not run for it.
    if (event->button() == Qt::RightButton) {
        if (hooks.onMenu) hooks.onMenu(this, event->globalPosition().toPoint());
        return;
    }
    setFocus(Qt::MouseFocusReason);
}

void StationIcon::wheelEvent(QWheelEvent* event) {
    // A wheel over an icon does not scroll the view.
    event->accept();
}

void StationIcon::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the numeric keypad carries the keypad modifier; without masking it the key would
    // not count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool opensMenu = (key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                           (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
                           ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
                            modifiers == Qt::NoModifier);
    if (!opensMenu || !IsEnabled()) {
        ui::Container::keyPressEvent(event);
        return;
    }
    event->accept();
    if (hooks.onMenu) hooks.onMenu(this, mapToGlobal(rect().center()));
}

void StationIcon::focusInEvent(QFocusEvent* event) {
    ui::Container::focusInEvent(event);
    if (hooks.onFocus) hooks.onFocus(this);
}

void RZM_Servo::SetOnline(int32_t flag) {
    // exchange stores the flag and returns the old value in one atomic step, so the indicator is
    // redrawn only when this call changed the word.
    const int32_t previous = OnlineWord()->exchange(flag);
    if (previous != flag) ShowOnline();
}

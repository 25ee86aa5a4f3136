#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "comm/StationHealth.h"
#include "ui/Container.h"

class QPoint;
class StationPresence;

// One drive on the bus diagram: its picture, its station address in three digit images cut from
// "RovuNumber.png", and an online indicator. Its children come from "SingleDevice.xml" and are
// addressed by position: 0 picture, 2 to 4 the address digits, 5 the online indicator and, on
// inverters, 7 the "CurrentCount" label. The link health mark is the child named "HealthMark".
class StationIcon : public ui::Container {
public:
    static constexpr int kDigitWidth = 31;
    static constexpr int kDigitHeight = 43;
    static constexpr int kPictureChild = 0;
    static constexpr int kHundredsChild = 2;
    static constexpr int kTensChild = 3;
    static constexpr int kUnitsChild = 4;
    static constexpr int kIndicatorChild = 5;
    static constexpr int kCountChild = 7;

    StationIcon();
    ~StationIcon() override;

    // Registers the online word, so replies of the station mark this icon; undone on destruction.
    void AttachPresence(StationPresence* table, std::function<void()> onMarked = {});

    int32_t GetStationAddress() const { return stationAddress; }
    // Shows the address in the digits (and the count label of an inverter); an address outside
    // 0 to 255 is ignored.
    void SetStationAddress(int32_t address);
    bool AcceptsAddress(int32_t address) const { return address >= minimumAddress && address <= maximumAddress; }

    // How many answers of the station have marked this icon (0 while it is not registered).
    uint32_t AnswerCount() const;

    // The online word the net layer marks from its own thread; 1 online, 0 offline.
    const std::shared_ptr<std::atomic<int32_t>>& OnlineWord() const { return online; }
    bool IsOnline() const { return online->load() != 0; }
    virtual void SetOnline(int32_t flag);

    int32_t GetTimeout() const { return timeout; }
    void SetTimeout(int32_t ms) { timeout = ms; }
    int32_t GetTimeoutCount() const { return timeoutCount; }
    void SetTimeoutCount(int32_t count) { timeoutCount = count; }

    QString GetDeviceType() const { return deviceType; }
    QString GetDeviceImage() const { return deviceImage; }
    QString GetDataBase() const { return dataBase; }
    void SetDescription(const QString& type, const QString& image, const QString& database);

    // Writes "online" indicator child 5 from the online word (100 online, 0 offline).
    void ShowOnline();

    // Shows the station's link health on its mark: green from 95 % answered, orange from 80 %, red
    // below, grey before any exchange ended; the figures' text as tooltip and spoken name, the answered
    // percentage as value.
    void ShowHealth(const HealthFigures& figures, const QString& figuresText);
    // The figures last shown on the mark (no exchange ended before the first).
    const HealthFigures& Health() const { return health; }

    // What the view does when the icon is pressed with the right button or takes the focus.
    struct Hooks {
        std::function<void(StationIcon*, const QPoint&)> onMenu;
        std::function<void(StationIcon*)> onFocus;
    };
    void SetHooks(Hooks value) { hooks = std::move(value); }

    // The digit strip's source rectangle for a digit, as the image descriptor writes it.
    static QString DigitImage(int digit);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The menu key, Shift+F10, Enter and Space open the icon's menu, as the right button does.
    void keyPressEvent(QKeyEvent* event) override;
    virtual bool HasCountLabel() const { return false; }
    void UpdateAccessibleNames();

    Hooks hooks;

private:
    int32_t stationAddress = 0;
    int32_t minimumAddress = 0;
    int32_t maximumAddress = 255;
    std::shared_ptr<std::atomic<int32_t>> online = std::make_shared<std::atomic<int32_t>>(0);
    int32_t timeoutCount = 5;
    int32_t timeout = 1000;
    QString deviceType;
    QString deviceImage;
    QString dataBase;
    StationPresence* presence = nullptr;
    HealthFigures health;
};

// The colour of a health mark for the figures (grey before any exchange ended).
QString HealthMarkColor(const HealthFigures& figures);

// An inverter station: polled by the view through its first state-word register.
class RZM_Inventer : public StationIcon {
public:
    QString GetClass() const override { return QStringLiteral("RZM_INVENTER"); }
    uint32_t GetStateRegister() const { return stateRegister; }
    void SetStateRegister(uint32_t address) { stateRegister = address; }

    // The view's last check of the station: sent and not yet judged, and the answer count it was
    // sent at. An answer of any kind after that count rose answers the check.
    void CheckSent() {
        checkPending = true;
        answersAtCheck = AnswerCount();
    }
    // True when a check was sent and nothing has been heard from the station since; ends the check.
    bool CheckWentUnanswered() {
        const bool unanswered = checkPending && AnswerCount() == answersAtCheck;
        checkPending = false;
        return unanswered;
    }
    void ForgetCheck() { checkPending = false; }

protected:
    bool HasCountLabel() const override { return true; }

private:
    uint32_t stateRegister = 0;
    bool checkPending = false;
    uint32_t answersAtCheck = 0;
};

// A servo station: not polled; its indicator follows the replies the net layer sees.
class RZM_Servo : public StationIcon {
public:
    QString GetClass() const override { return QStringLiteral("RZM_SERVO"); }
    void SetOnline(int32_t flag) override;
};

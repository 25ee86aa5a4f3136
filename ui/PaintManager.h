#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/Notification.h"

class QTimer;
class QWidget;

namespace ui {

class Control;
class Option;

struct FontInfo {
    QString family;
    int size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;

    QFont ToFont() const;
    // Whether the installed family has a real bold face.
    static bool HasBoldFace(const QString& family);
};

// The hub of one window's control tree: its root, lookup by name, notifications to the registered
// receivers, timers bound to controls, fonts, option groups, images, the window attributes its skin
// set, and Post() to run a closure on the window thread.
class PaintManager : public QObject {
public:
    explicit PaintManager(QObject* parent = nullptr);
    ~PaintManager() override;

    // The folder that skins and images are read from (the executable's folder plus the skin folder).
    static void SetResourcePath(const QString& path);
    static QString GetResourcePath();

    void Init(QWidget* host) { hostWidget = host; }
    QWidget* GetHost() const { return hostWidget; }

    bool AttachDialog(Control* root);
    Control* GetRoot() const;
    Control* FindControl(const QString& name) const;
    Control* FindSubControlByName(Control* parent, const QString& name) const;
    // The deepest visible control at a point of the host widget.
    Control* FindControlAt(const QPoint& hostPoint) const;

    bool AddNotifier(NotifyReceiver* receiver);
    bool RemoveNotifier(NotifyReceiver* receiver);
    void SendNotify(Control* sender, const QString& type, qintptr wParam = 0, qintptr lParam = 0);

    // A periodic timer whose ticks go to the control's DoTimer(id); one per control and id.
    bool SetTimer(Control* control, int timerId, int intervalMs);
    bool KillTimer(Control* control, int timerId);
    void KillTimers(Control* control);
    bool HasTimer(Control* control, int timerId) const;

    // Runs the closure on the window thread; may be called from any thread. The closure should find
    // its controls by name when it runs: they may be gone by then.
    void Post(std::function<void()> closure);

    // Fonts: numbered by the skin (first Font is 0 unless it gives an id), and the default font.
    void AddFont(int id, const FontInfo& info);
    bool HasFont(int id) const;
    FontInfo GetFontInfo(int id) const;
    int GetFontCount() const { return static_cast<int>(fonts.size()); }
    QFont GetFont(int id) const;  // -1 or unknown: the default font
    FontInfo GetDefaultFontInfo() const { return defaultFont; }
    void SetDefaultFont(const FontInfo& info);

    // Attribute lists a skin gives for every control of a class ("Default" elements).
    void AddDefaultAttributeList(const QString& className, const QString& list);
    QString GetDefaultAttributeList(const QString& className) const;

    void AddOptionGroup(const QString& group, Option* option);
    void RemoveOptionGroup(const QString& group, Option* option);
    std::vector<Option*> GetOptionGroup(const QString& group) const;

    // Images of the resource folder, loaded once; mask turns that colour transparent. Only regular
    // files of at most kMaxImageFileBytes are read; anything else gives no image.
    static constexpr std::size_t kMaxImageFileBytes = 64u * 1024u * 1024u;
    const QImage* GetImage(const QString& file, const QColor& mask = {});

    // Window attributes from the skin's Window element.
    QSize GetInitSize() const { return initSize; }
    void SetInitSize(const QSize& size) { initSize = size; }
    QRect GetCaptionRect() const { return captionRect; }
    void SetCaptionRect(const QRect& rect) { captionRect = rect; }
    QMargins GetSizeBox() const { return sizeBox; }
    void SetSizeBox(const QMargins& margins) { sizeBox = margins; }
    QSize GetRoundCorner() const { return roundCorner; }
    void SetRoundCorner(const QSize& size) { roundCorner = size; }
    QSize GetMinInfo() const { return minInfo; }
    void SetMinInfo(const QSize& size) { minInfo = size; }
    // The window's name as the user reads it (title bar, screen reader), in the skin's language.
    QString GetTitle() const { return title; }
    void SetTitle(const QString& value) { title = value; }
    // The control that holds the focus when the window is shown (its default answer).
    QString GetDefaultFocus() const { return defaultFocus; }
    void SetDefaultFocus(const QString& name) { defaultFocus = name; }

    void OnControlDestroyed(Control* control);

    // Runs the application's event loop until the quit message.
    static int MessageLoop();

private:
    struct TimerKey {
        Control* control;
        int id;
        bool operator<(const TimerKey& other) const {
            return control != other.control ? control < other.control : id < other.id;
        }
    };

    QWidget* hostWidget = nullptr;
    QPointer<Control> rootControl;
    std::vector<NotifyReceiver*> notifiers;
    std::map<TimerKey, QTimer*> timers;
    std::map<int, FontInfo> fonts;
    FontInfo defaultFont;
    QHash<QString, QString> defaultAttributes;
    QHash<QString, std::vector<Option*>> optionGroups;
    QHash<QString, QImage> images;
    QSize initSize;
    QRect captionRect;
    QMargins sizeBox;
    QSize roundCorner;
    QSize minInfo;
    QString title;
    QString defaultFocus;
};

}  // namespace ui

#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/PaintManager.h"

class QEventLoop;

namespace ui {

// A top-level window of the application: frameless, its whole face drawn by its control tree, and
// its behaviour routed through a message handler in the style of the window messages the handlers
// are written against (create, destroy, size, close, hit test, system commands, application
// messages from 0x400 on). Subclasses override HandleMessage and pass on what they do not handle.
class WindowBase : public QWidget {
public:
    WindowBase();
    ~WindowBase() override;

    virtual QString GetWindowClassName() const { return QStringLiteral("UIWindow"); }

    // Creates the native window (not yet shown) and sends it the create message.
    bool Create(QWidget* parent, const QString& windowName, quint32 style, quint32 exStyle, int x, int y,
                int cx, int cy);
    void CenterWindow();
    void ShowWindow(bool show = true);
    // Gives the focus to the control the skin names as the window's default ("defaultfocus"), when it
    // can take it; showing the window does this, so Enter answers with the default button.
    void FocusDefaultControl();
    // Shows the window modally and returns its result once it has closed.
    int ShowModal();
    // Ends the window with a result (what ShowModal returns).
    void Close(int result = 1);
    qintptr SendMessage(quint32 message, quintptr wParam = 0, qintptr lParam = 0);
    // Queues a message to the window thread; may be called from any thread.
    void PostMessage(quint32 message, quintptr wParam = 0, qintptr lParam = 0);

    PaintManager& GetPaintManager() { return paintManager; }
    const PaintManager& GetPaintManager() const { return paintManager; }
    quint32 GetStyle() const { return styleBits; }
    void SetStyle(quint32 value) { styleBits = value; }
    bool IsZoomed() const { return zoomed; }
    bool IsDestroyed() const { return destroyed; }
    // Heap windows (dialogs, menus) delete themselves after their last message.
    void SetDeleteOnFinalMessage(bool value) { deleteOnFinalMessage = value; }

protected:
    virtual qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam);
    virtual void OnFinalMessage();
    virtual Qt::WindowFlags NativeFlags(quint32 style) const;

    // Sizing edges within the skin's size box, the caption rectangle over controls of other classes
    // than the excluded ones, the client area elsewhere. The point is in client coordinates.
    qintptr HitTestCaption(const QPoint& point, const QStringList& excludedClasses) const;
    // Builds the skin into this window's manager with the given callback and registers the receiver.
    Control* BuildSkin(const QString& skin, class CreationCallback* callback, NotifyReceiver* receiver);
    void ApplyRoundCorners();
    // What Esc does when no control used it: nothing here; menus close, dialogs answer Cancel.
    virtual bool OnEscape() { return false; }
    void Maximize();
    void Restore();
    void SwapMaxRestoreButtons();

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab follow the control tree's reading order.
    bool focusNextPrevChild(bool next) override;

private:
    void DestroyWindow();

    PaintManager paintManager;
    quint32 styleBits = 0;
    QEventLoop* modalLoop = nullptr;
    int* modalResultSink = nullptr;
    int result = 0;
    bool destroyed = false;
    bool initSent = false;
    bool zoomed = false;
    bool deleteOnFinalMessage = false;
    QRect restoreGeometry;
    bool dragging = false;
    QPoint dragOffset;
};

}  // namespace ui

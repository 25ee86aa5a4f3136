/*
 * Runs a frameless top-level window by turning Qt events into numbered messages that HandleMessage
 * answers, so a subclass can intercept them in one place. Create sets up the window, sends the
 * create message and then applies the title, sizes and layout that the skin asks for. Mouse
 * presses are hit-tested against the skin's size box and caption to start moves and resizes. Close
 * requests lead to DestroyWindow, which does its work once: it hides the window, ends a modal loop
 * and queues OnFinalMessage.
 */
#include "ui/WindowBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "ui/Control.h"
#include "ui/DialogBuilder.h"
#include "ui/FocusChain.h"
#include "ui/WindowMessages.h"

namespace ui {

WindowBase::WindowBase() {
    setAttribute(Qt::WA_DeleteOnClose, false);
    paintManager.Init(this);
}

WindowBase::~WindowBase() {
    // Deleting the window while ShowModal waits has to end its loop, or the caller would never get
    // control back.
    if (modalLoop) modalLoop->quit();
}

Qt::WindowFlags WindowBase::NativeFlags(quint32) const {
    return Qt::Window | Qt::FramelessWindowHint;
}

bool WindowBase::Create(QWidget* parent, const QString& windowName, quint32 style, quint32, int x, int y,
                        int cx, int cy) {
    styleBits = style;
    setParent(parent, NativeFlags(style));
    setObjectName(windowName);
    setWindowTitle(windowName.isEmpty() ? QApplication::applicationName() : windowName);
    setGeometry(x, y, cx, cy);
    // The create message goes out before the skin's values are read, so an override that builds
    // its skin while handling it gets the title, sizes and layout below applied.
    SendMessage(Msg::kCreate);
    // A skin that names its window gives the title that the title bar and screen readers show.
    if (const QString title = paintManager.GetTitle(); !title.isEmpty()) setWindowTitle(title);
    // The skin may give the window its own size.
    const QSize skinSize = paintManager.GetInitSize();
    if (skinSize.width() > 0 && skinSize.height() > 0) resize(skinSize);
    const QSize minimum = paintManager.GetMinInfo();
    if (minimum.width() > 0 && minimum.height() > 0) setMinimumSize(minimum);
    // Hidden windows get their resize event only when shown; lay the tree out now.
    if (Control* root = paintManager.GetRoot()) root->SetPos(rect());
    return true;
}

Control* WindowBase::BuildSkin(const QString& skin, CreationCallback* callback, NotifyReceiver* receiver) {
    DialogBuilder builder;
    Control* root = builder.Create(skin, QString(), callback, &paintManager, nullptr);
    // A failed build returns before anything is attached or registered, so the manager keeps the
    // state it had.
    if (root == nullptr) {
        qWarning("window %s: %s", qPrintable(GetWindowClassName()), qPrintable(builder.GetLastError()));
        return nullptr;
    }
    paintManager.AttachDialog(root);
    if (receiver) paintManager.AddNotifier(receiver);
    return root;
}

// Centers over a visible parent, else in the screen's available area. A 400 by 300 window over an
// 800 by 600 parent at 100,100 lands at 300,250. With no usable area it stays where it is.
void WindowBase::CenterWindow() {
    QRect area;
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen* s = screen()) {
        area = s->availableGeometry();
    }
    if (area.isEmpty()) return;
    QRect frame = geometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void WindowBase::ShowWindow(bool show) {
    if (destroyed) return;
    setVisible(show);
    if (show) {
        raise();
        activateWindow();
        FocusDefaultControl();
    }
}

int WindowBase::ShowModal() {
    if (destroyed) return result;
    // The result lives on this stack frame and is written through modalResultSink, so it can be
    // returned even after the window object has been deleted.
    int outcome = result;
    modalResultSink = &outcome;
    setWindowModality(Qt::ApplicationModal);
    ShowWindow(true);
    if (!destroyed) {
        QEventLoop loop;
        modalLoop = &loop;
        // The window may be deleted while the loop runs; this pointer is then null and the members
        // must not be touched.
        QPointer<WindowBase> self(this);
        loop.exec(QEventLoop::DialogExec);
        if (self) {
            modalLoop = nullptr;
            modalResultSink = nullptr;
        }
    }
    return outcome;
}

// The result is recorded before the close message goes out, because DestroyWindow copies it to the
// modal caller. An override that swallows the message keeps the window open with the new result
// already stored.
void WindowBase::Close(int code) {
    result = code;
    if (modalResultSink) *modalResultSink = code;
    SendMessage(Msg::kClose, static_cast<quintptr>(code));
}

qintptr WindowBase::SendMessage(quint32 message, quintptr wParam, qintptr lParam) {
    return HandleMessage(message, wParam, lParam);
}

void WindowBase::PostMessage(quint32 message, quintptr wParam, qintptr lParam) {
    // With this window as the context, Qt runs the call on the window's thread and drops it if the
    // window is deleted first.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

qintptr WindowBase::HandleMessage(quint32 message, quintptr wParam, qintptr lParam) {
    switch (message) {
        case Msg::kNcHitTest:
            return HitTestCaption(QPoint(PointX(lParam), PointY(lParam)),
                                  {QStringLiteral("ButtonUI"), QStringLiteral("OptionUI")});
        case Msg::kSysCommand:
            // The low four bits are masked off before comparing, so 0xF032 is handled as 0xF030,
            // maximize.
            switch (wParam & 0xFFF0) {
                case SysCommand::kMinimize:
                    showMinimized();
                    break;
                case SysCommand::kMaximize:
                    Maximize();
                    break;
                case SysCommand::kRestore:
                    if (isMinimized()) {
                        showNormal();
                        // A window that was maximized before it was minimized comes back
                        // maximized, since zoomed is kept while it is minimized.
                        if (zoomed) Maximize();
                    } else {
                        Restore();
                    }
                    break;
                case SysCommand::kClose:
                    // Closing goes through the message, not straight to DestroyWindow, so an
                    // override can refuse it.
                    return SendMessage(Msg::kClose);
                default:
                    break;
            }
            return 0;
        case Msg::kClose:
            DestroyWindow();
            return 0;
        case Msg::kSize:
            ApplyRoundCorners();
            return 0;
        default:
            return 0;
    }
}

void WindowBase::OnFinalMessage() {
    if (deleteOnFinalMessage) deleteLater();
}

void WindowBase::DestroyWindow() {
    if (destroyed) return;
    // Set first, so that a close request caused by hiding or by the destroy message returns at the
    // check above and the teardown runs once.
    destroyed = true;
    if (modalResultSink) *modalResultSink = result;
    hide();
    HandleMessage(Msg::kDestroy, 0, 0);
    if (modalLoop) modalLoop->quit();
    // Queued so that handlers now on the call stack can return before OnFinalMessage schedules a
    // deletion.
    QMetaObject::invokeMethod(
        this, [this] { OnFinalMessage(); }, Qt::QueuedConnection);
}

qintptr WindowBase::HitTestCaption(const QPoint& point, const QStringList& excludedClasses) const {
    const QRect client = rect();
    // Only a normal window has sizing edges. With a client width of 800 and a box of 4 on each
    // side, x from 0 to 3 is left and 796 to 799 is right.
    if (!zoomed && !isMinimized()) {
        const QMargins box = paintManager.GetSizeBox();
        const bool left = point.x() < client.left() + box.left();
        const bool right = point.x() > client.right() - box.right();
        const bool top = point.y() < client.top() + box.top();
        const bool bottom = point.y() > client.bottom() - box.bottom();
        // Corners are tested before single edges, because a corner point also passes both edge
        // tests.
        if (top && left) return HitTest::kTopLeft;
        if (top && right) return HitTest::kTopRight;
        if (bottom && left) return HitTest::kBottomLeft;
        if (bottom && right) return HitTest::kBottomRight;
        if (top) return HitTest::kTop;
        if (bottom) return HitTest::kBottom;
        if (left) return HitTest::kLeft;
        if (right) return HitTest::kRight;
    }
    // The caption rectangle's right value is a distance from the right edge.
    const QRect caption = paintManager.GetCaptionRect();
    // With a client width of 800 and a right distance of 100, this gives 799 + 1 - 100 = 700, so
    // the caption ends at x = 699.
    const int captionRight = client.right() + 1 - (caption.right() + 1);
    if (point.x() >= caption.left() && point.x() < captionRight && point.y() >= caption.top() &&
        point.y() < caption.bottom() + 1) {
        Control* control = paintManager.FindControlAt(point);
        if (control && !excludedClasses.contains(control->GetClass())) return HitTest::kCaption;
    }
    return HitTest::kClient;
}

void WindowBase::ApplyRoundCorners() {
    const QSize corner = paintManager.GetRoundCorner();
    if (corner.isEmpty() || isMinimized()) return;
    // The mask is dropped while maximized; Restore calls this method again to bring the rounded
    // shape back.
    if (zoomed) {
        clearMask();
        return;
    }
    QPainterPath path;
    // The corner size is the full width and height of the corner ellipse, so it is halved into
    // radii: 10 by 10 gives 5 by 5.
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), corner.width() / 2.0, corner.height() / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void WindowBase::Maximize() {
    QScreen* s = screen();
    if (s == nullptr) return;
    // Saved only on entering the maximized state; a repeated call would overwrite it with the
    // maximized geometry, and Restore would have nothing to go back to.
    if (!zoomed) restoreGeometry = geometry();
    // Set before setGeometry, because the resize event it causes runs ApplyRoundCorners, which
    // reads this flag.
    zoomed = true;
    setGeometry(s->availableGeometry());
    SwapMaxRestoreButtons();
    ApplyRoundCorners();
}

void WindowBase::Restore() {
    if (!zoomed) return;
    zoomed = false;
    if (restoreGeometry.isValid()) setGeometry(restoreGeometry);
    SwapMaxRestoreButtons();
    ApplyRoundCorners();
}

void WindowBase::SwapMaxRestoreButtons() {
    if (Control* maxButton = paintManager.FindControl(QStringLiteral("maxbtn")))
        maxButton->SetVisible(!zoomed);
    if (Control* restoreButton = paintManager.FindControl(QStringLiteral("restorebtn"))) {
        restoreButton->SetVisible(zoomed);
    }
}

void WindowBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tree is laid out before the size message, so its handlers see the controls in their new
    // places.
    if (Control* root = paintManager.GetRoot()) root->SetPos(rect());
    SendMessage(Msg::kSize, 0, PackPoint(width(), height()));
}

void WindowBase::closeEvent(QCloseEvent* event) {
    if (destroyed) {
        event->accept();
        return;
    }
    if (windowFlags().testFlag(Qt::Popup)) {
        // A popup closed by a click elsewhere is simply gone.
        event->accept();
        DestroyWindow();
        return;
    }
    // The window system's close request (Alt+F4) is the close system command.
    event->ignore();
    SendMessage(Msg::kSysCommand, SysCommand::kClose);
}

void WindowBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (initSent) return;
    // Makes windowinit a one-time notice: hiding and showing the window again sends no second one.
    initSent = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Control* root = paintManager.GetRoot())
                paintManager.SendNotify(root, QStringLiteral("windowinit"));
        },
        Qt::QueuedConnection);
}

void WindowBase::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (windowType() == Qt::Popup && !rect().contains(point)) {
        // Qt's own popup handling closes the popup and hands the click to what lies under it.
        QWidget::mousePressEvent(event);
        return;
    }
    const qintptr hit = SendMessage(Msg::kNcHitTest, 0, PackPoint(point.x(), point.y()));
    if (event->button() == Qt::RightButton) {
        if (hit == HitTest::kCaption) {
            // This message carries screen coordinates, unlike the hit test, which takes client
            // coordinates.
            const QPoint global = event->globalPosition().toPoint();
            SendMessage(Msg::kNcRButtonDown, static_cast<quintptr>(hit), PackPoint(global.x(), global.y()));
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    QWindow* native = windowHandle();
    if (hit == HitTest::kCaption) {
        if (zoomed) return;
        if (native == nullptr || !native->startSystemMove()) {
            // Without a window manager that moves windows, drag by hand.
            dragging = true;
            // The distance from the frame corner to the cursor stays constant during the drag. A
            // press at 500,300 with the frame at 450,280 gives 50,20, so moving the cursor to
            // 510,310 puts the window at 460,290.
            dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        return;
    }
    // A corner hit sets two edges and a side hit one; a client hit sets none, and no resize
    // starts.
    Qt::Edges edges;
    if (hit == HitTest::kLeft || hit == HitTest::kTopLeft || hit == HitTest::kBottomLeft)
        edges |= Qt::LeftEdge;
    if (hit == HitTest::kRight || hit == HitTest::kTopRight || hit == HitTest::kBottomRight)
        edges |= Qt::RightEdge;
    if (hit == HitTest::kTop || hit == HitTest::kTopLeft || hit == HitTest::kTopRight) edges |= Qt::TopEdge;
    if (hit == HitTest::kBottom || hit == HitTest::kBottomLeft || hit == HitTest::kBottomRight) {
        edges |= Qt::BottomEdge;
    }
    if (edges && native) native->startSystemResize(edges);
}

void WindowBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && OnEscape()) return;
    QWidget::keyPressEvent(event);
}

void WindowBase::FocusDefaultControl() {
    const QString name = paintManager.GetDefaultFocus();
    if (name.isEmpty()) return;
    Control* control = paintManager.FindControl(name);
    if (control != nullptr && FocusChain::IsStop(control, this)) control->setFocus(Qt::ActiveWindowFocusReason);
}

bool WindowBase::focusNextPrevChild(bool next) {
    // The search starts from the widget that has the focus now; returning false tells Qt that the
    // focus did not move.
    Control* target = FocusChain::Next(paintManager.GetRoot(), this, QApplication::focusWidget(), next);
    if (target == nullptr) return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WindowBase::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) move(event->globalPosition().toPoint() - dragOffset);
}

void WindowBase::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
}

void WindowBase::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    if (SendMessage(Msg::kNcHitTest, 0, PackPoint(point.x(), point.y())) != HitTest::kCaption) return;
    // Sent as a system command, so an override sees a double click and a close request by the same
    // route.
    SendMessage(Msg::kSysCommand, zoomed ? SysCommand::kRestore : SysCommand::kMaximize);
}

}  // namespace ui

/*
 * One manager serves the control tree of one window: it holds the root, passes notifications of
 * controls to the registered receivers, runs their timers and supplies fonts, default attributes,
 * option groups and cached images. Timers and option groups refer to controls by plain pointers,
 * so a control has to be taken out of them before it dies. Calls that hand control to receivers or
 * timer targets guard against controls removed meanwhile.
 */
#include "ui/PaintManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <algorithm>

#include "devicedata/RegularFile.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/ControlAccessible.h"
#include "ui/Option.h"
#include "ui/ThreadCheck.h"

namespace ui {

namespace {
// One path shared by all managers; the local static is built at first use, whatever the start-up
// order of other globals.
QString& ResourcePath() {
    static QString path;
    return path;
}
}  // namespace

bool FontInfo::HasBoldFace(const QString& family) {
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::weight(family, style) >= QFont::DemiBold) return true;
    }
    return false;
}

QFont FontInfo::ToFont() const {
    QFont font(family);
    // A size of zero or less becomes 12 pixels, since Qt refuses such pixel sizes.
    font.setPixelSize(size > 0 ? size : 12);
    // A family without a bold face would be smeared into a fake bold: it stays regular then.
    font.setBold(bold && HasBoldFace(family));
    font.setUnderline(underline);
    font.setItalic(italic);
    return font;
}

PaintManager::PaintManager(QObject* parent) : QObject(parent) {
    InstallAccessibility();
    defaultFont.family = QStringLiteral("DejaVu Sans");
    defaultFont.size = 12;
}

PaintManager::~PaintManager() {
    // The tree goes while this manager is still whole: controls unregister from it as they go.
    if (rootControl) delete rootControl.data();
    // Timers are created without a parent, so those still listed are deleted here.
    for (auto& [key, timer] : timers) delete timer;
}

void PaintManager::SetResourcePath(const QString& path) {
    ResourcePath() = path;
}

QString PaintManager::GetResourcePath() {
    return ResourcePath();
}

bool PaintManager::AttachDialog(Control* root) {
    UI_CHECK_WINDOW_THREAD();
    if (root == nullptr) return false;
    rootControl = root;
    if (hostWidget) {
        root->setParent(hostWidget);
        // Qt hides a widget when its parent changes, so the root's visibility is applied again.
        root->setVisible(root->IsVisible());
        root->SetPos(hostWidget->rect());
    }
    root->SetManager(this, nullptr);
    root->NeedUpdate();
    return true;
}

Control* PaintManager::GetRoot() const {
    return rootControl.data();
}

Control* PaintManager::FindControl(const QString& name) const {
    if (!rootControl || name.isEmpty()) return nullptr;
    return rootControl->FindControl(name);
}

Control* PaintManager::FindSubControlByName(Control* parent, const QString& name) const {
    if (parent == nullptr || name.isEmpty()) return nullptr;
    return parent->FindControl(name);
}

Control* PaintManager::FindControlAt(const QPoint& hostPoint) const {
    if (!rootControl || hostWidget == nullptr) return nullptr;
    QWidget* widget = hostWidget->childAt(hostPoint);
    // The deepest widget at the point may be a plain Qt widget inside a control, so the search
    // climbs to the nearest control and stops at the host.
    for (; widget != nullptr && widget != hostWidget; widget = widget->parentWidget()) {
        if (auto* control = dynamic_cast<Control*>(widget)) return control;
    }
    return nullptr;
}

bool PaintManager::AddNotifier(NotifyReceiver* receiver) {
    // A second registration is refused, so no receiver hears the same notification twice.
    if (receiver == nullptr || std::find(notifiers.begin(), notifiers.end(), receiver) != notifiers.end()) {
        return false;
    }
    notifiers.push_back(receiver);
    return true;
}

bool PaintManager::RemoveNotifier(NotifyReceiver* receiver) {
    const auto it = std::find(notifiers.begin(), notifiers.end(), receiver);
    if (it == notifiers.end()) return false;
    notifiers.erase(it);
    return true;
}

void PaintManager::SendNotify(Control* sender, const QString& type, qintptr wParam, qintptr lParam) {
    UI_CHECK_WINDOW_THREAD();
    QPointer<Control> guard(sender);
    // Receivers may register or leave while being told, so the loop runs over a copy. If the first
    // of A, B and C removes B, the look-up below skips B and C is still told; a newly added one
    // hears from the next notification on.
    const std::vector<NotifyReceiver*> receivers = notifiers;
    for (NotifyReceiver* receiver : receivers) {
        // A receiver may have removed the sender; the others are not told about a dead control.
        if (sender != nullptr && !guard) return;
        if (std::find(notifiers.begin(), notifiers.end(), receiver) == notifiers.end()) continue;
        // Built anew for each receiver, so changes one makes to the message do not reach the next.
        Notification msg{type, sender, wParam, lParam};
        receiver->Notify(msg);
    }
}

bool PaintManager::SetTimer(Control* control, int timerId, int intervalMs) {
    UI_CHECK_WINDOW_THREAD();
    if (control == nullptr || intervalMs <= 0) return false;
    // The key is the control together with the id, so two controls can use the same id. A new key
    // starts as a null pointer; an existing timer is restarted with the new interval rather than
    // doubled.
    QTimer*& timer = timers[TimerKey{control, timerId}];
    if (timer == nullptr) {
        timer = new QTimer;
        QPointer<Control> target(control);
        QObject::connect(timer, &QTimer::timeout, this, [target, timerId] {
            if (target) target->DoTimer(timerId);
        });
    }
    timer->start(intervalMs);
    return true;
}

bool PaintManager::KillTimer(Control* control, int timerId) {
    UI_CHECK_WINDOW_THREAD();
    const auto it = timers.find(TimerKey{control, timerId});
    if (it == timers.end()) return false;
    delete it->second;
    timers.erase(it);
    return true;
}

void PaintManager::KillTimers(Control* control) {
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.control == control) {
            delete it->second;
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool PaintManager::HasTimer(Control* control, int timerId) const {
    return timers.find(TimerKey{control, timerId}) != timers.end();
}

void PaintManager::Post(std::function<void()> closure) {
    // The closure runs later from the event loop of this manager's thread, even when posted from
    // that thread, and is dropped if the manager is destroyed first.
    QMetaObject::invokeMethod(this, std::move(closure), Qt::QueuedConnection);
}

void PaintManager::AddFont(int id, const FontInfo& info) {
    fonts[id] = info;
}

bool PaintManager::HasFont(int id) const {
    return fonts.count(id) > 0;
}

FontInfo PaintManager::GetFontInfo(int id) const {
    const auto it = fonts.find(id);
    // An unknown id yields the default font, so callers need not check HasFont first.
    return it == fonts.end() ? defaultFont : it->second;
}

QFont PaintManager::GetFont(int id) const {
    return GetFontInfo(id).ToFont();
}

void PaintManager::SetDefaultFont(const FontInfo& info) {
    defaultFont = info;
}

void PaintManager::AddDefaultAttributeList(const QString& className, const QString& list) {
    defaultAttributes.insert(className, list);
}

QString PaintManager::GetDefaultAttributeList(const QString& className) const {
    return defaultAttributes.value(className);
}

void PaintManager::AddOptionGroup(const QString& group, Option* option) {
    auto& members = optionGroups[group];
    // SetManager may register an option again with the same manager; the check keeps it listed
    // once.
    if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void PaintManager::RemoveOptionGroup(const QString& group, Option* option) {
    auto it = optionGroups.find(group);
    if (it == optionGroups.end()) return;
    auto& members = it.value();
    members.erase(std::remove(members.begin(), members.end(), option), members.end());
}

std::vector<Option*> PaintManager::GetOptionGroup(const QString& group) const {
    // Returns a copy, empty for an unknown group; later changes to the group do not show in it.
    return optionGroups.value(group);
}

const QImage* PaintManager::GetImage(const QString& file, const QColor& mask) {
    if (file.isEmpty()) return nullptr;
    // The mask is part of the key, as it changes the pixels: "a.png" and "a.png|#ffff00ff" are
    // separate entries. The result points into the cache, so the manager keeps ownership.
    const QString key = mask.isValid() ? file + '|' + mask.name(QColor::HexArgb) : file;
    auto it = images.find(key);
    if (it != images.end()) return it->isNull() ? nullptr : &it.value();
    // Relative names are resolved at the first look-up; a later change of the resource path does
    // not reload names already cached.
    const QString path = QFileInfo(file).isAbsolute() ? file : QDir(ResourcePath()).filePath(file);
    QImage image;
    // Only a regular file is read: a FIFO would hold the window thread until some writer came.
    std::string bytes;
    if (ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxImageFileBytes, bytes)) {
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    if (!image.isNull() && mask.isValid()) {
        // This format stores each pixel as one 32-bit QRgb, which the loop below relies on.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = mask.rgb() | 0xFF000000u;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Alpha is ignored in the comparison: with mask FF00FF, a pixel 80FF00FF matches
                // too and becomes fully transparent.
                if ((line[x] | 0xFF000000u) == key) line[x] = 0;
            }
        }
    }
    // Missing files are remembered too, so a broken skin costs one look-up only.
    it = images.insert(key, image);
    return it->isNull() ? nullptr : &it.value();
}

void PaintManager::OnControlDestroyed(Control* control) {
    // The pointer serves as a key here and is not dereferenced. Left in place, the timers could be
    // taken for those of a later control at the same address.
    KillTimers(control);
}

int PaintManager::MessageLoop() {
    return QApplication::exec();
}

}  // namespace ui

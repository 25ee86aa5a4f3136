#pragma once

#include <functional>

#include "ui/Button.h"

namespace ui {

// A button with a selected state. Options of one group (same "group" name in one window) are
// mutually exclusive: selecting one clears the others and raises "selectchanged" for it. Options
// without a group toggle and raise "selectchanged" on every change.
class Option : public Button {
public:
    ~Option() override;

    QString GetClass() const override { return QStringLiteral("OptionUI"); }

    bool IsSelected() const { return selected; }
    virtual void Selected(bool value, bool notify = true);
    QString GetGroup() const { return group; }
    void SetGroup(const QString& value);
    void SetSelectedImage(const QString& descriptor);
    void SetSelectedHotImage(const QString& descriptor);

    // Lets a compound control (a tree node) follow the state without being a notification receiver.
    void SetSelectionHook(std::function<void(bool)> hook) { selectionHook = std::move(hook); }

    void Activate() override;
    void SetAttribute(const QString& attribute, const QString& value) override;
    void SetManager(PaintManager* paintManager, Control* parent) override;

protected:
    void PaintStatusImage(QPainter& painter) override;
    void PaintText(QPainter& painter) override;

private:
    bool selected = false;
    QString group;
    QString selectedImage;
    QString selectedHotImage;
    QColor selectedTextColor;
    QColor selectedBkColor;
    std::function<void(bool)> selectionHook;
};

}  // namespace ui

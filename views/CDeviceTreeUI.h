#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "ui/List.h"
#include "views/WheelGlide.h"

namespace ui {
class ListContainerElement;
class PaintManager;
}  // namespace ui

// A list that shows a two-level tree of folders and leaves, one row per entry built from the item
// template "friend_list_item.xml": folders expand and collapse, the selected leaf grows and shows
// its "operation" control, the wheel scrolls with an eased glide, and the right button opens the
// menu "menu1.xml". Only rows of class "ListContainerElementUI" enter the list.
class CDeviceTreeUI : public ui::List {
public:
    static constexpr int kTextPaddingLeft = 10;
    static constexpr int kIndent = 10;
    static constexpr int kRowHeight = 32;
    static constexpr int kSelectedLeafHeight = 50;
    static constexpr int kGlideTimerId = 10;
    static constexpr int kGlideIntervalMs = 50;
    static constexpr const char* kExpandedPrefix = "<i list_icon_b.png>";
    static constexpr const char* kCollapsedPrefix = "<i list_icon_a.png>";

    // What a caller gives for a new entry.
    struct NodeInfo {
        bool folder = false;
        bool empty = false;  // a folder that will never have children
        QString id;
        QString logo;
        QString nickname;
        QString description;
    };

    // One entry; owned by its parent, the root by the control.
    struct Node {
        int level = -1;
        bool folder = false;
        bool childVisible = false;
        bool hasChild = false;
        QString text;
        QString value;
        ui::ListContainerElement* element = nullptr;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    explicit CDeviceTreeUI(ui::PaintManager* manager = nullptr);
    ~CDeviceTreeUI() override;

    QString GetClass() const override { return QStringLiteral("DeviceTreeUI"); }

    Node* Root() { return &root; }
    // Adds an entry under parent (the root when none); none when its row could not be made.
    Node* AddNode(const NodeInfo& info, Node* parent = nullptr);
    // Removes the entry, its descendants and their rows; the root stays.
    bool RemoveNode(Node* node);
    void SetChildVisible(Node* node, bool visible);
    // The entry whose row was clicked or is at the index; none for other rows.
    Node* NodeOfRow(const ui::Control* row) const;

    bool SelectItem(int index) override { return SelectItem(index, false); }
    bool SelectItem(int index, bool takeFocus);

    bool Add(ui::Control* control) override;
    bool AddAt(ui::Control* control, int index) override;
    bool Remove(ui::Control* control) override;

    // The eased scroll of one wheel notch, as the wheel does it.
    void WheelNotch(bool up);
    const WheelGlide& Glide() const { return glide; }
    void DoTimer(int timerId) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ui::ListContainerElement* BuildRow();
    static QString FolderCaption(const Node& node);
    // The row after which a new child of parent goes; none to insert at the top.
    ui::Control* LastRowUnder(const Node& node) const;
    void ShowDescendants(Node& node, bool visible);
    void StopGlide();
    static bool IsRow(const ui::Control* control);

    Node root;
    ui::PaintManager* constructionManager;
    QString itemTemplate;
    ui::ListContainerElement* selectedLeaf = nullptr;
    WheelGlide glide;
};

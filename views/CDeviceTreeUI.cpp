/*
 * Keeps a tree of nodes and a flat list of rows in step. AddNode builds a row, stores the node's
 * address in the row's tag and inserts the row after the parent's last descendant, so the list
 * order is the tree read from top to bottom. NodeOfRow follows the tag back, which is how the menu
 * and SelectItem get from a row to its node. Collapsing a folder hides rows but leaves them in the
 * list. Wheel notches feed a glide that a manager timer plays out step by step.
 */
#include "views/CDeviceTreeUI.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>

#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/Label.h"
#include "ui/ListBody.h"
#include "ui/ListContainerElement.h"
#include "ui/MenuWnd.h"
#include "ui/PaintManager.h"

namespace {

const QString kItemTemplate = QStringLiteral("friend_list_item.xml");

// The menu of an entry: "Open" expands or collapses a folder and selects a leaf, "Remove" takes the
// entry out of the tree. The row is looked up again when an item is chosen (it may be gone).
class EntryMenu : public ui::MenuWnd {
public:
    static constexpr int kOpen = 3;
    static constexpr int kRemove = 4;

    EntryMenu(CDeviceTreeUI* tree, ui::Control* row) : tree(tree), row(row) {}

    void Receive(int value) override {
        if (tree != nullptr && row != nullptr) {
            if (CDeviceTreeUI::Node* node = tree->NodeOfRow(row)) {
                if (value == kOpen && node->folder) {
                    tree->SetChildVisible(node, !node->childVisible);
                } else if (value == kOpen) {
                    tree->SelectItem(tree->GetItemIndex(row), true);
                } else if (value == kRemove) {
                    tree->RemoveNode(node);
                }
            }
        }
        // The base class gets the value even when the row is gone or the choice did nothing here.
        ui::MenuWnd::Receive(value);
    }

private:
    // Both pointers turn null if their object is deleted while the menu is open, which Receive
    // checks before using them.
    QPointer<CDeviceTreeUI> tree;
    QPointer<ui::Control> row;
};

}  // namespace

CDeviceTreeUI::CDeviceTreeUI(ui::PaintManager* manager) : constructionManager(manager) {
    // The root has no row. Level -1 puts its children at level 0, and childVisible lets them show
    // from the start.
    root.level = -1;
    root.childVisible = true;
    root.hasChild = true;
}

CDeviceTreeUI::~CDeviceTreeUI() {
    // The manager's timer must not outlive the control it was set for.
    StopGlide();
}

bool CDeviceTreeUI::IsRow(const ui::Control* control) {
    return control != nullptr && control->GetClass() == QLatin1String("ListContainerElementUI");
}

bool CDeviceTreeUI::Add(ui::Control* control) {
    return IsRow(control) && List::Add(control);
}

bool CDeviceTreeUI::AddAt(ui::Control* control, int index) {
    return IsRow(control) && List::AddAt(control, index);
}

bool CDeviceTreeUI::Remove(ui::Control* control) {
    return IsRow(control) && List::Remove(control);
}

ui::ListContainerElement* CDeviceTreeUI::BuildRow() {
    // A tree that is not yet attached to a manager builds its rows with the one given to the
    // constructor.
    ui::PaintManager* manager = GetManager() != nullptr ? GetManager() : constructionManager;
    // The template is read once and every later row is built from the same text.
    if (itemTemplate.isEmpty()) {
        QFile file(QDir(ui::PaintManager::GetResourcePath()).filePath(kItemTemplate));
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        itemTemplate = QString::fromUtf8(file.readAll());
    }
    ui::DialogBuilder builder;
    ui::Control* built = builder.Create(itemTemplate, QString(), nullptr, manager);
    auto* row = dynamic_cast<ui::ListContainerElement*>(built);
    if (row == nullptr) delete built;
    return row;
}

QString CDeviceTreeUI::FolderCaption(const Node& node) {
    QString caption;
    if (node.hasChild) {
        caption = QString::fromLatin1(node.childVisible ? kExpandedPrefix : kCollapsedPrefix) +
                  QStringLiteral("<x %1>").arg(kIndent);
    }
    return caption + node.text;
}

ui::Control* CDeviceTreeUI::LastRowUnder(const Node& node) const {
    // Follows the last child down to the end of the subtree. A node without children yields its
    // own row, which is null for the root.
    const Node* last = &node;
    while (!last->children.empty()) last = last->children.back().get();
    return last->element;
}

CDeviceTreeUI::Node* CDeviceTreeUI::AddNode(const NodeInfo& info, Node* parent) {
    if (parent == nullptr) parent = &root;
    ui::ListContainerElement* row = BuildRow();
    if (row == nullptr) return nullptr;

    auto node = std::make_unique<Node>();
    node->level = parent->level + 1;
    node->folder = info.folder;
    node->hasChild = info.folder && !info.empty;
    node->childVisible = false;
    node->text = info.nickname;
    node->value = info.id;
    node->element = row;
    node->parent = parent;

    // A parent can be marked expanded while its own row is hidden under a collapsed ancestor; the
    // new row must then stay hidden too.
    const bool parentHidden = parent != &root && parent->element != nullptr && !parent->element->IsVisible();
    row->SetVisible(parent->childVisible && !parentHidden);
    // The left padding is 10 at level 0 and 20 at level 1.
    row->SetPadding(QMargins(kTextPaddingLeft + node->level * kIndent, 0, 0, 0));

    ui::Control* logo = row->FindControl(QStringLiteral("logo"));
    if (!info.folder && !info.logo.isEmpty() && logo != nullptr) {
        logo->SetAttribute(QStringLiteral("normalimage"), info.logo);
    } else if (ui::Control* logoContainer = row->FindControl(QStringLiteral("logo_container"))) {
        logoContainer->SetVisible(false);
    }
    if (auto* nickname = dynamic_cast<ui::Label*>(row->FindControl(QStringLiteral("nickname")))) {
        nickname->SetShowHtml(true);
        nickname->SetText(FolderCaption(*node));
        // A folder's name takes the whole row.
        if (info.folder) nickname->SetFixedWidth(0);
    }
    if (auto* description = dynamic_cast<ui::Label*>(row->FindControl(QStringLiteral("description")))) {
        if (!info.folder && !info.description.isEmpty()) {
            description->SetShowHtml(true);
            description->SetText(QStringLiteral("<x 20><c #808080>%1</c>").arg(info.description));
        } else {
            description->SetVisible(false);
        }
    }
    row->SetFixedHeight(kRowHeight);
    // The tag is a plain address and owns nothing. It stays valid when the children vector grows,
    // because only the unique_ptr moves and not the node.
    row->SetTag(reinterpret_cast<quintptr>(node.get()));
    row->setAccessibleDescription(QStringLiteral("friends/") + info.id);

    // With folder A at row 0, its leaves at 1 and 2 and folder B at 3, a new leaf of A goes to 2 +
    // 1 = 3 and B moves to 4. A folder's first child goes just below the folder's own row.
    int index = 0;
    if (!parent->children.empty()) {
        index = GetItemIndex(LastRowUnder(*parent)) + 1;
    } else if (parent != &root) {
        index = GetItemIndex(parent->element) + 1;
    }
    if (!AddAt(row, index)) {
        delete row;
        return nullptr;
    }
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

bool CDeviceTreeUI::RemoveNode(Node* node) {
    if (node == nullptr || node == &root || node->parent == nullptr) return false;
    // Rows of the descendants first, deepest last-added first, then the node's own.
    std::function<void(Node&)> removeRows = [&](Node& current) {
        for (auto& child : current.children) removeRows(*child);
        // Cleared so that the next SelectItem does not try to shrink a row that has left the list.
        if (current.element == selectedLeaf) selectedLeaf = nullptr;
        if (current.element != nullptr) List::Remove(current.element);
        current.element = nullptr;
    };
    removeRows(*node);
    auto& siblings = node->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == node) {
            // Erasing frees the node and all its descendants, so the caller's pointer is invalid
            // from here on. The rows had to go first, since their tags point at these nodes.
            siblings.erase(it);
            return true;
        }
    }
    return false;
}

void CDeviceTreeUI::SetChildVisible(Node* node, bool visible) {
    if (node == nullptr || node == &root || node->childVisible == visible) return;
    node->childVisible = visible;
    if (node->element != nullptr) {
        if (auto* nickname =
                dynamic_cast<ui::Label*>(node->element->FindControl(QStringLiteral("nickname")))) {
            nickname->SetText(FolderCaption(*node));
        }
    }
    // The new flag is kept even if this folder's own row is hidden; its descendants then stay
    // hidden until the folder itself shows again.
    ShowDescendants(*node, visible && (node->element == nullptr || node->element->IsVisible()));
}

// The childVisible flags are only read here, so closing and reopening an outer folder brings its
// inner folders back as they were.
void CDeviceTreeUI::ShowDescendants(Node& node, bool visible) {
    for (auto& child : node.children) {
        if (child->element != nullptr) child->element->SetVisible(visible);
        // A grandchild shows only under an expanded child.
        ShowDescendants(*child, visible && child->childVisible);
    }
}

CDeviceTreeUI::Node* CDeviceTreeUI::NodeOfRow(const ui::Control* row) const {
    // Membership in this list is tested before the tag is read as a pointer, because the tag of a
    // row elsewhere need not hold a node.
    if (!IsRow(row) || GetItemIndex(const_cast<ui::Control*>(row)) < 0) return nullptr;
    return reinterpret_cast<Node*>(row->GetTag());
}

bool CDeviceTreeUI::SelectItem(int index, bool takeFocus) {
    ui::Control* row = GetItemAt(index);
    Node* node = NodeOfRow(row);
    // Choosing a folder leaves the earlier leaf at height 50 with its operation control showing;
    // only another leaf sets it back to 32.
    if (node != nullptr && !node->folder) {
        if (selectedLeaf != nullptr && selectedLeaf != row) {
            selectedLeaf->SetFixedHeight(kRowHeight);
            if (ui::Control* operation = selectedLeaf->FindControl(QStringLiteral("operation")))
                operation->SetVisible(false);
        }
        selectedLeaf = node->element;
        selectedLeaf->SetFixedHeight(kSelectedLeafHeight);
        if (ui::Control* operation = selectedLeaf->FindControl(QStringLiteral("operation")))
            operation->SetVisible(true);
    }
    const bool selected = List::SelectItem(index);
    if (takeFocus && row != nullptr) row->setFocus();
    return selected;
}

void CDeviceTreeUI::WheelNotch(bool up) {
    glide.Notch(up);
    if (GetManager() != nullptr) GetManager()->SetTimer(this, kGlideTimerId, kGlideIntervalMs);
}

void CDeviceTreeUI::StopGlide() {
    glide.Stop();
    if (GetManager() != nullptr) GetManager()->KillTimer(this, kGlideTimerId);
}

void CDeviceTreeUI::DoTimer(int timerId) {
    if (timerId != kGlideTimerId) {
        List::DoTimer(timerId);
        return;
    }
    int32_t offset = 0;
    if (!glide.Step(offset)) {
        StopGlide();
        return;
    }
    const QSize position = GetScrollPos();
    const int end = GetBody()->GetScrollRange().height();
    // A positive offset scrolls up: position 100 with offset 15 becomes 85. The glide ends when
    // the list is already at the end it is moving towards, or when the offset is 0.
    if ((offset > 0 && position.height() != 0) || (offset < 0 && position.height() != end)) {
        SetScrollPos(QSize(position.width(), position.height() - offset));
    } else {
        StopGlide();
    }
}

void CDeviceTreeUI::wheelEvent(QWheelEvent* event) {
    // One notch is 120 units, so 240 gives two notches up and -120 gives one down. Smaller deltas
    // divide to 0 and start no glide.
    const int notches = event->angleDelta().y() / 120;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) WheelNotch(notches > 0);
    event->accept();
}

void CDeviceTreeUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && IsEnabled()) {
        // The entry under the cursor, if any, is what the menu works on.
        ui::Control* row = nullptr;
        // The click can land on a widget deep inside a row, so the walk climbs from there towards
        // this list. Over empty space row stays null, and the menu still opens but its choices
        // change nothing in the tree.
        for (QWidget* at = childAt(event->position().toPoint()); at != nullptr && at != this;
             at = at->parentWidget()) {
            if (auto* control = dynamic_cast<ui::Control*>(at); NodeOfRow(control) != nullptr) row = control;
        }
        (new EntryMenu(this, row))
            ->Init(window(), QStringLiteral("menu1.xml"), event->globalPosition().toPoint());
        event->accept();
        return;
    }
    List::mousePressEvent(event);
}

/*
 * Builds a tree row from two check boxes and a label, and keeps the links between parent and child
 * nodes. Those links exist with or without a tree view; when there is one, changes to the children
 * are carried over to its flat list of rows. Row order is depth first: a node, then each child
 * followed by its own descendants. Collapsing and checking work through selection hooks on the two
 * boxes, so the setters here only change a box.
 */
#include "ui/TreeNode.h"

#include <algorithm>

#include "ui/AttributeValues.h"
#include "ui/CheckBox.h"
#include "ui/Label.h"
#include "ui/ThreadCheck.h"
#include "ui/TreeView.h"

namespace ui {

namespace {
constexpr int kIndentPerLevel = 16;
}

TreeNode::TreeNode() : folderButton(new CheckBox), checkBox(new CheckBox), itemLabel(new Label) {
    SetFixedHeight(24);
    SetChildPadding(2);
    // The tree view takes the focus; its arrow keys reach the nodes.
    folderButton->setFocusPolicy(Qt::NoFocus);
    checkBox->setFocusPolicy(Qt::NoFocus);
    folderButton->SetFixedWidth(16);
    folderButton->SetFixedHeight(16);
    // The 4 pixels above and below the 16 pixel box add up to the row height of 24.
    folderButton->SetPadding(QMargins(0, 4, 0, 4));
    checkBox->SetFixedWidth(16);
    checkBox->SetFixedHeight(16);
    checkBox->SetPadding(QMargins(0, 4, 0, 4));
    Add(folderButton);
    Add(checkBox);
    Add(itemLabel);
    folderButton->SetVisible(false);
    // Hides or shows the rows below. A node outside a tree view has no rows to update, and
    // InsertNodeRows works out their visibility when they are added.
    folderButton->SetSelectionHook([this](bool) {
        if (TreeView* view = GetTreeView()) view->UpdateRowVisibility(this);
    });
    // Passes the state to the direct children, whose own hooks carry it further down. Nothing goes
    // upwards: changing a child leaves its parent's box alone.
    checkBox->SetSelectionHook([this](bool selected) {
        for (TreeNode* child : childNodes) child->SetCheckBoxSelected(selected);
    });
}

// Unlinks both ways so that neither the parent nor the children keep a pointer to this node. The
// children are not deleted here.
TreeNode::~TreeNode() {
    DetachFromParentNode();
    for (TreeNode* child : childNodes) child->parentNode = nullptr;
}

void TreeNode::DetachFromParentNode() {
    if (parentNode == nullptr) return;
    auto& siblings = parentNode->childNodes;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // A node without children has nothing to collapse, so its folder button goes with the last
    // child.
    if (siblings.empty()) parentNode->folderButton->SetVisible(false);
    parentNode = nullptr;
}

QString TreeNode::GetText() const {
    return itemLabel->GetText();
}

void TreeNode::SetText(const QString& value) {
    itemLabel->SetText(value);
}

bool TreeNode::AddChildNode(TreeNode* child) {
    return AddChildNodeAt(child, GetCountChild());
}

bool TreeNode::AddChildNodeAt(TreeNode* child, int index) {
    UI_CHECK_WINDOW_THREAD();
    if (child == nullptr || child == this || index < 0 || index > GetCountChild()) return false;
    // A child that belongs to another node is moved: it leaves the old parent's list before it
    // gets a new one.
    child->DetachFromParentNode();
    // Where the child's row goes: after the previous sibling's last descendant, or after this node.
    TreeNode* before = index == 0 ? this : childNodes[static_cast<size_t>(index - 1)]->LastDescendant();
    childNodes.insert(childNodes.begin() + index, child);
    child->parentNode = this;
    // Needs parentNode, since the indent is counted from the chain of parents; the row insertion
    // below needs it too, to tell whether the child is hidden.
    child->UpdateIndent();
    folderButton->SetVisible(true);
    // A checked parent checks the new child, while an unchecked one leaves the child's state as it
    // was.
    if (checkBox->IsSelected()) child->SetCheckBoxSelected(true);
    if (TreeView* view = GetTreeView()) view->InsertNodeRows(child, view->GetItemIndex(before) + 1);
    return true;
}

bool TreeNode::RemoveChildNode(TreeNode* child) {
    UI_CHECK_WINDOW_THREAD();
    if (GetChildNodeIndex(child) < 0) return false;
    // The view's Remove also takes out the rows of the descendants and detaches the child, so
    // neither is done here.
    if (TreeView* view = GetTreeView()) return view->Remove(child);
    child->DetachFromParentNode();
    delete child;
    return true;
}

TreeNode* TreeNode::GetChildNode(int index) const {
    if (index < 0 || index >= GetCountChild()) return nullptr;
    return childNodes[static_cast<size_t>(index)];
}

int TreeNode::GetChildNodeIndex(TreeNode* child) const {
    const auto it = std::find(childNodes.begin(), childNodes.end(), child);
    return it == childNodes.end() ? -1 : static_cast<int>(it - childNodes.begin());
}

int TreeNode::GetTreeLevel() const {
    int level = 0;
    for (TreeNode* p = parentNode; p != nullptr; p = p->parentNode) ++level;
    return level;
}

// Follows the last child at each level and returns the node itself when it has none. In row order
// this is where the node's subtree ends.
TreeNode* TreeNode::LastDescendant() {
    TreeNode* node = this;
    while (!node->childNodes.empty()) node = node->childNodes.back();
    return node;
}

TreeView* TreeNode::GetTreeView() const {
    return dynamic_cast<TreeView*>(GetOwnerList());
}

bool TreeNode::IsCheckBoxSelected() const {
    return checkBox->IsSelected();
}

void TreeNode::SetCheckBoxSelected(bool value) {
    checkBox->Selected(value, false);
}

// The button's state is inverted: selected means collapsed, so a node whose button is not selected
// counts as expanded.
bool TreeNode::IsExpanded() const {
    return !folderButton->IsSelected();
}

void TreeNode::SetExpanded(bool value) {
    folderButton->Selected(!value, false);
}

void TreeNode::SetVisibleFolderBtn(bool value) {
    folderButton->SetVisible(value);
}

void TreeNode::SetVisibleCheckBtn(bool value) {
    checkBox->SetVisible(value);
}

// Looks at the ancestors and not at the node's own state, so a collapsed node can itself be shown.
// A top-level node has no ancestors and is shown.
bool TreeNode::IsShownInTree() const {
    for (TreeNode* p = parentNode; p != nullptr; p = p->parentNode) {
        if (!p->IsExpanded()) return false;
    }
    return true;
}

void TreeNode::UpdateIndent() {
    // A node at level 2 gets a left inset of 2 * 16 + 2 = 34 pixels. The children follow because
    // their levels depend on this one.
    SetInset(QMargins(GetTreeLevel() * kIndentPerLevel + 2, 0, 2, 0));
    for (TreeNode* child : childNodes) child->UpdateIndent();
}

void TreeNode::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "folderattr") {
        folderButton->ApplyAttributeList(value);
    } else if (attribute == "checkboxattr") {
        checkBox->ApplyAttributeList(value);
    } else if (attribute == "itemattr") {
        itemLabel->ApplyAttributeList(value);
    } else if (attribute == "text") {
        SetText(value);
    } else if (attribute == "expanded" || attribute == "expand") {
        SetExpanded(ParseBool(value));
    } else if (attribute == "checked") {
        SetCheckBoxSelected(ParseBool(value));
    } else if (attribute == "visiblefolderbtn") {
        SetVisibleFolderBtn(ParseBool(value));
    } else if (attribute == "visiblecheckbtn") {
        SetVisibleCheckBtn(ParseBool(value));
    } else if (attribute == "textcolor" || attribute == "font" || attribute == "align") {
        itemLabel->SetAttribute(attribute, value);
    } else {
        ListContainerElement::SetAttribute(attribute, value);
    }
}

}  // namespace ui

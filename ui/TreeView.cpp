/*
 * Shows a tree of nodes as the flat rows of a list. Adding a node walks its subtree and inserts
 * one row after another; removing one takes the subtree out from the bottom up. The nodes hold the
 * tree itself, and each row's visibility is worked out from its ancestors. Controls that are not
 * tree nodes are handled as plain list items.
 */
#include "ui/TreeView.h"

#include <QKeyEvent>

#include "ui/TreeNode.h"

namespace ui {

bool TreeView::Add(Control* control) {
    return AddAt(control, GetCount());
}

bool TreeView::AddAt(Control* control, int index) {
    auto* node = dynamic_cast<TreeNode*>(control);
    if (node == nullptr) return List::AddAt(control, index);
    if (index < 0 || index > GetCount()) return false;
    InsertNodeRows(node, index);
    return true;
}

int TreeView::InsertNodeRows(TreeNode* node, int index) {
    // Calls the base version by name, because this class's AddAt would lead back here. If the list
    // refuses the node, its descendants are skipped and the row number comes back unchanged.
    if (!List::AddAt(node, index)) return index;
    node->SetVisible(node->IsShownInTree());
    int next = index + 1;
    // A node with two leaf children inserted at row 3 fills rows 3 to 5 and returns 6.
    for (TreeNode* child : node->childNodes) next = InsertNodeRows(child, next);
    return next;
}

bool TreeView::Remove(Control* control) {
    auto* node = dynamic_cast<TreeNode*>(control);
    if (node == nullptr) return List::Remove(control);
    if (GetItemIndex(node) < 0) return false;
    // Children first, deepest last-added first, so every row leaves together with its node.
    while (!node->childNodes.empty()) Remove(node->childNodes.back());
    // Comes before the list's Remove, after which the node may no longer exist. Detaching also
    // shortens the parent's childNodes, which is what ends the loop above in the calling level.
    node->DetachFromParentNode();
    return List::Remove(node);
}

bool TreeView::RemoveAt(int index) {
    return Remove(GetItemAt(index));
}

std::vector<TreeNode*> TreeView::GetRootNodes() const {
    std::vector<TreeNode*> roots;
    for (int i = 0; i < GetCount(); ++i) {
        auto* node = dynamic_cast<TreeNode*>(GetItemAt(i));
        if (node && node->GetParentNode() == nullptr) roots.push_back(node);
    }
    return roots;
}

void TreeView::UpdateRowVisibility(TreeNode* node) {
    for (TreeNode* child : node->childNodes) {
        // Checks the whole chain of ancestors, so expanding an outer node keeps rows hidden below
        // an inner node that is still collapsed.
        child->SetVisible(child->IsShownInTree());
        UpdateRowVisibility(child);
    }
}

void TreeView::keyPressEvent(QKeyEvent* event) {
    auto* node = dynamic_cast<TreeNode*>(GetItemAt(GetCurSel()));
    if (node != nullptr) {
        switch (event->key()) {
            case Qt::Key_Right:
                if (node->IsHasChild()) node->SetExpanded(true);
                // Left and Right stop here even for a node without children, so the list does not
                // act on them.
                return;
            case Qt::Key_Left:
                if (node->IsHasChild()) node->SetExpanded(false);
                return;
            case Qt::Key_Space:
                node->SetCheckBoxSelected(!node->IsCheckBoxSelected());
                return;
            default:
                break;
        }
    }
    List::keyPressEvent(event);
}

}  // namespace ui

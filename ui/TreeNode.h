#pragma once

#include <vector>

#include "ui/ListContainerElement.h"

namespace ui {

class CheckBox;
class Label;
class TreeView;

// A row of a tree view: a folder button (selected while the node is collapsed), a check box and
// its text, indented by its depth. A node holds its child nodes; the tree view shows them as rows
// below it. Checking a node checks all nodes below it.
class TreeNode : public ListContainerElement {
public:
    TreeNode();
    ~TreeNode() override;

    QString GetClass() const override { return QStringLiteral("TreeNodeUI"); }

    CheckBox* GetFolderButton() const { return folderButton; }
    CheckBox* GetCheckBox() const { return checkBox; }
    Label* GetItemLabel() const { return itemLabel; }

    QString GetText() const override;
    void SetText(const QString& value) override;
    QString GetItemText() const { return GetText(); }
    void SetItemText(const QString& value) { SetText(value); }

    bool AddChildNode(TreeNode* child);
    bool AddChildNodeAt(TreeNode* child, int index);
    // Removes and destroys the child and everything below it.
    bool RemoveChildNode(TreeNode* child);
    int GetCountChild() const { return static_cast<int>(childNodes.size()); }
    TreeNode* GetChildNode(int index) const;
    int GetChildNodeIndex(TreeNode* child) const;
    TreeNode* GetParentNode() const { return parentNode; }
    int GetTreeLevel() const;
    bool IsHasChild() const { return !childNodes.empty(); }
    TreeNode* LastDescendant();
    TreeView* GetTreeView() const;

    bool IsCheckBoxSelected() const;
    void SetCheckBoxSelected(bool value);
    bool IsExpanded() const;
    void SetExpanded(bool value);
    void SetVisibleFolderBtn(bool value);
    void SetVisibleCheckBtn(bool value);
    // Shown unless an ancestor is collapsed.
    bool IsShownInTree() const;

    void SetAttribute(const QString& attribute, const QString& value) override;

private:
    friend class TreeView;
    void UpdateIndent();
    void DetachFromParentNode();

    CheckBox* folderButton;
    CheckBox* checkBox;
    Label* itemLabel;
    TreeNode* parentNode = nullptr;
    std::vector<TreeNode*> childNodes;
};

}  // namespace ui

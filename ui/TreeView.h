#pragma once

#include "ui/List.h"

namespace ui {

class TreeNode;

// A list of tree nodes. Adding a node also adds the rows of its child nodes below it; removing a
// node removes its descendants; a collapsed node hides every row below it.
class TreeView : public List {
public:
    QString GetClass() const override { return QStringLiteral("TreeViewUI"); }

    bool Add(Control* control) override;
    bool AddAt(Control* control, int index) override;
    bool Remove(Control* control) override;
    bool RemoveAt(int index) override;

    // Top-level nodes in row order.
    std::vector<TreeNode*> GetRootNodes() const;

protected:
    // Right expands the selected node, Left collapses it; Space toggles its check box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TreeNode;
    // Inserts the rows of a node and its descendants from the given row on; returns the next row.
    int InsertNodeRows(TreeNode* node, int index);
    void UpdateRowVisibility(TreeNode* node);
};

}  // namespace ui

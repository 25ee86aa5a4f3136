/*
 * Turns a device's parameter groups into a two-level tree: a collapsed node for each group and
 * under it a child for each record the filter lets through. Both levels come from the same node
 * factory, so they share the folder and check box images. A group whose records are all filtered
 * out still gets its node.
 */
#include "views/ParameterTree.h"

#include "devicedata/DeviceData.h"
#include "devicedata/TextConversion.h"
#include "ui/CheckBox.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"

const char* const kTreeFolderAttributes =
    "padding=\"0,1,0,0\" width=\"16\" height=\"16\" "
    "normalimage=\"file='Icon/treeview_b.png' source='0,0,16,16' \" "
    "hotimage=\"file='Icon/treeview_b.png' source='16,0,32,16' \" "
    "selectedimage=\"file='Icon/treeview_a.png' source='0,0,16,16' \" "
    "selectedhotimage=\"file='Icon/treeview_a.png' source='16,0,32,16' \"";
const char* const kTreeCheckBoxAttributes =
    "width=\"16\" height=\"16\" normalimage=\"file='Icon/unchecked.png' \" "
    "selectedimage=\"file='Icon/checked.png'\"";

ui::TreeNode* CreateParameterTreeNode() {
    auto* node = new ui::TreeNode;
    node->SetAttribute(QStringLiteral("folderattr"), QString::fromLatin1(kTreeFolderAttributes));
    node->SetAttribute(QStringLiteral("checkboxattr"), QString::fromLatin1(kTreeCheckBoxAttributes));
    return node;
}

void BuildParameterTree(ui::TreeView& tree, const DeviceData& device, TreeTextStyle style,
                        const std::function<bool(const ParameterRecord&)>& filter) {
    tree.RemoveAll();
    const QString separator = style == TreeTextStyle::OneBlank ? QStringLiteral(" ") : QStringLiteral("  ");
    for (const auto& groupPointer : device.groups) {
        const ParameterGroup& group = *groupPointer;
        ui::TreeNode* groupNode = CreateParameterTreeNode();
        groupNode->SetText(QString::fromStdString(group.code));
        groupNode->SetExpanded(false);
        for (const ParameterRecord* record : group.parameters) {
            // An empty std::function tests false, so without a filter every record passes.
            if (filter && !filter(*record)) continue;
            ui::TreeNode* child = CreateParameterTreeNode();
            // A refused child has no parent to own it, so it is deleted here and the record is
            // left out.
            if (!groupNode->AddChildNode(child)) {
                delete child;
                continue;
            }
            child->SetText(QString::fromStdString(Utf8ToAnsi(record->functionCode)) + separator +
                           QString::fromStdString(Utf8ToAnsi(record->name)));
            // The step through uint32_t keeps a negative value from being sign-extended into a
            // 64-bit tag: -1 is stored as 4294967295.
            child->SetTag(static_cast<quintptr>(static_cast<uint32_t>(record->lastValue.load())));
            child->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
        }
        tree.Add(groupNode);
        groupNode->SetExpanded(false);
        if (ui::CheckBox* folder = groupNode->GetFolderButton()) folder->SetCheck(true, false);
    }
}

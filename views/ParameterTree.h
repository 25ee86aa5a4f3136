#pragma once

#include <functional>

class DeviceData;
struct ParameterRecord;

namespace ui {
class TreeNode;
class TreeView;
}  // namespace ui

// Attribute lists every node of a parameter tree gets: its expand button and its check box.
extern const char* const kTreeFolderAttributes;
extern const char* const kTreeCheckBoxAttributes;

// A node with the two attribute lists applied.
ui::TreeNode* CreateParameterTreeNode();

// Text joining function code and name: one blank in the parameter area, two when a project or a
// parameter set is loaded.
enum class TreeTextStyle { OneBlank, TwoBlanks };

// Clears the tree and adds one collapsed node per parameter group (text: the group code) with one child
// per function code (text: code and name; RegisterAddr: register address; tag: last known value).
// A filter, when given, decides which function codes get a node.
void BuildParameterTree(ui::TreeView& tree, const DeviceData& device,
                        TreeTextStyle style = TreeTextStyle::OneBlank,
                        const std::function<bool(const ParameterRecord&)>& filter = {});

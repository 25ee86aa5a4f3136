/*
 * Maps a skin element name to a function that makes a new control of the matching class. Create
 * looks the name up in one constant table of plain function pointers, all produced from the same
 * template, so a further class needs its header and one more entry. A name without an entry yields
 * null, which leaves the caller free to try another source.
 */
#include "ui/ControlRegistry.h"

#include <functional>
#include <unordered_map>

#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/CommandBar.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/HorizontalLayout.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/ListHeader.h"
#include "ui/ListHeaderItem.h"
#include "ui/ListLabelElement.h"
#include "ui/MenuElement.h"
#include "ui/Option.h"
#include "ui/Progress.h"
#include "ui/RichEdit.h"
#include "ui/TabLayout.h"
#include "ui/Text.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "ui/VerticalLayout.h"

namespace ui {

namespace {

// T must have a constructor that takes no arguments and must convert to Control*; that lets one
// function type serve the whole table.
template <typename T>
Control* Make() {
    return new T;
}

using Factory = Control* (*)();

const std::unordered_map<std::string, Factory>& Factories() {
    static const std::unordered_map<std::string, Factory> table = {
        {"Control", &Make<Control>},
        {"Container", &Make<Container>},
        {"VerticalLayout", &Make<VerticalLayout>},
        {"HorizontalLayout", &Make<HorizontalLayout>},
        {"CommandBar", &Make<CommandBar>},
        {"TabLayout", &Make<TabLayout>},
        {"Label", &Make<Label>},
        {"Text", &Make<Text>},
        {"Button", &Make<Button>},
        {"Option", &Make<Option>},
        {"CheckBox", &Make<CheckBox>},
        {"Edit", &Make<Edit>},
        {"RichEdit", &Make<RichEdit>},
        {"ComboBox", &Make<ComboBox>},
        {"Progress", &Make<Progress>},
        {"List", &Make<List>},
        {"ListHeader", &Make<ListHeader>},
        {"ListHeaderItem", &Make<ListHeaderItem>},
        {"ListContainerElement", &Make<ListContainerElement>},
        {"ListLabelElement", &Make<ListLabelElement>},
        {"TreeView", &Make<TreeView>},
        {"TreeNode", &Make<TreeNode>},
        {"MenuElement", &Make<MenuElement>},
    };
    return table;
}

}  // namespace

Control* ControlRegistry::Create(const QString& elementName) {
    const auto& table = Factories();
    // The match is exact, case included: "Button" finds its entry, "button" gives null.
    const auto it = table.find(elementName.toStdString());
    return it == table.end() ? nullptr : it->second();
}

}  // namespace ui

#pragma once

#include <cstdint>
#include <functional>

class ListOption;

namespace ui {
class List;
class PaintManager;
}  // namespace ui

// The parameter area's controls as the parameter layer and the main window's commands reach them by
// name. Window thread only.
namespace parameter_area {

inline constexpr const char* kList = "ParameterList";
inline constexpr const char* kProgress = "ParamSettingProgress";
inline constexpr const char* kSelectAll = "SelectAllParameter";
inline constexpr const char* kOperationButtons[] = {"ReadSelectedParam", "WriteSelectedParam", "ReadAllParam",
                                                    "WriteAllParam", "ParamCopyButton"};

ui::List* FindList(ui::PaintManager& manager);
// Calls visit for every parameter row of the list in order.
void ForEachRow(ui::List& list, const std::function<void(ListOption&, int index)>& visit);
// The first parameter row with the register address, or none.
ListOption* FindRow(ui::List& list, uint32_t registerAddress);
void SetOperationButtonsEnabled(ui::PaintManager& manager, bool enabled);
// What the end of a parameter operation restores: the five buttons enabled, every row's check box
// cleared and enabled with its read and write buttons, "SelectAllParameter" cleared.
void EndOperation(ui::PaintManager& manager);

}  // namespace parameter_area

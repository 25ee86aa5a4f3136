#pragma once

#include <cstdint>
#include <functional>

class ListOption;

namespace ui {
class List;
class PaintManager;
class Progress;
class TreeView;
}  // namespace ui

// The parameter page's controls as the window's commands, the window's side of the parameter layer and
// the parameter dialogs reach them by name: the one table of their names. Window thread only.
namespace parameter_area {

// The page's tab, which names the shown station and holds its address.
inline constexpr const char* kAreaLabel = "paramterArea";
inline constexpr const char* kList = "ParameterList";
inline constexpr const char* kTree = "ParamsettingTree";
inline constexpr const char* kTreeSelectAll = "SelectAll";
inline constexpr const char* kProgress = "ParamSettingProgress";
inline constexpr const char* kSelectAll = "SelectAllParameter";
inline constexpr const char* kReadAll = "ReadAllParam";
inline constexpr const char* kReadSelected = "ReadSelectedParam";
inline constexpr const char* kWriteAll = "WriteAllParam";
inline constexpr const char* kWriteSelected = "WriteSelectedParam";
inline constexpr const char* kCopy = "ParamCopyButton";
inline constexpr const char* kCancel = "ParamCancelButton";
inline constexpr const char* kShowTicked = "JoinParamSetting";
inline constexpr const char* kRemoveTicked = "CancelParamSetting";
inline constexpr const char* kImport = "OpenDataBase";
inline constexpr const char* kExport = "SaveParameters";
inline constexpr const char* kOnlyChanged = "OnlyChanged";
inline constexpr const char* kOperationButtons[] = {kReadSelected, kWriteSelected, kReadAll, kWriteAll,
                                                    kCopy};

ui::List* FindList(ui::PaintManager& manager);
ui::Progress* FindProgress(ui::PaintManager& manager);
ui::TreeView* FindTree(ui::PaintManager& manager);
// Calls visit for every parameter row of the list in order.
void ForEachRow(ui::List& list, const std::function<void(ListOption&, int index)>& visit);
// The first parameter row with the register address, or none.
ListOption* FindRow(ui::List& list, uint32_t registerAddress);
// While "OnlyChanged" is ticked, only the rows the drive answered with a value other than the default
// are shown; otherwise every row is. ShowRowAsFiltered does the same for one row whose value came in.
void ApplyOnlyChangedFilter(ui::PaintManager& manager);
void ShowRowAsFiltered(ui::PaintManager& manager, ListOption& row);
void SetOperationButtonsEnabled(ui::PaintManager& manager, bool enabled);
// Every row of the list forgets its session value (the link closed: what it read may no longer hold).
void ForgetSessionValues(ui::PaintManager& manager);
// What the end of a parameter operation restores: the five buttons enabled, every row's check box
// cleared and enabled with its read and write buttons, "SelectAllParameter" cleared.
void EndOperation(ui::PaintManager& manager);

}  // namespace parameter_area

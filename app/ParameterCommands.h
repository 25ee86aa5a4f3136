#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "views/ParameterTree.h"

class ApplicationContext;
class ListOption;
class WindowServices;
class ParameterLayerThread;
class StationEntry;
struct ParameterOperation;
struct ParameterRowRequest;

namespace ui {
class Control;
class List;
class PaintManager;
}  // namespace ui

// The row as one row of a parameter operation of the list's station. A write takes the value a write of
// the row carries, on its way to the drive: a row without one (never read, loaded or typed, or failing
// the check) is marked as not written and goes without a value, so the layer sends nothing for it.
ParameterRowRequest RowRequest(ListOption& row, uint32_t station, bool write);
// The rows of the list that taken accepts, in order, as one read or write.
ParameterOperation RowsOperation(ui::List& list, bool write, const std::function<bool(ListOption&)>& taken);

// The main window's commands of the parameter area: the row buttons, reading and writing the ticked
// or all rows through the parameter layer, cancelling, the copy to other stations, choosing the listed
// function codes, selecting all, importing and exporting parameter sets, the value check when a value
// box loses the focus, and loading a station into the area.
class ParameterCommands {
public:
    ParameterCommands(ApplicationContext& context, WindowServices& window);

    // Each returns true when the notification was a parameter-area command (handled here).
    bool OnClick(ui::Control* sender);
    bool OnSelectChanged(ui::Control* sender);
    bool OnKillFocus(ui::Control* sender);

    // Shows the station's function codes in the list (all of them) and its groups in the tree, whose
    // nodes join function code and name as the style says.
    void LoadStationParameters(StationEntry& station, TreeTextStyle treeText = TreeTextStyle::OneBlank);
    // The shown station has a new address: the page's title and the rows' requests follow it, and the
    // values shown stay.
    void ReaddressShownStation(int32_t from, int32_t to);

    // Replaces the open and save dialogs of the parameters file (tests answer them); an empty path is
    // a cancelled dialog.
    void SetFileChooser(std::function<QString(bool save)> chooser) { chooseFile = std::move(chooser); }

private:
    ParameterLayerThread* Layer() const;
    ui::PaintManager& Manager() const;
    void SendLayer(uint32_t type, ParameterOperation operation);
    void OnRowClick(ui::Control* sender, int childIndex, int rowIndex);
    void ShowDetail(uint32_t registerAddress);
    void RunGroupOperation(bool all, bool write);
    void CancelOperation();
    void OpenCopyDialog();
    void JoinParamSetting();
    void CancelParamSetting();
    void ImportParameters();
    void ExportParameters();
    QString ChooseFile(bool save);
    void SetProgress(int value, int maximum);
    void ClearSelectAllParameter();

    ApplicationContext& context;
    WindowServices& window;
    std::function<QString(bool save)> chooseFile;
};

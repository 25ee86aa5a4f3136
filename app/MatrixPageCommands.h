#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layers/ParameterViewSink.h"
#include "views/MatrixValues.h"

class ApplicationContext;
class MatrixGrid;
class WindowServices;

namespace ui {
class Control;
}

// The parameter matrix page: the function codes of every station of one device type side by side.
// "Read" asks the parameter layer for every code of every station of the chosen type in one operation;
// the values come back through the layer's sink (MatrixParameterSink) and fill the grid. "Copy to row"
// (the button or the selected cell's menu) writes the selected cell's value to the row's other stations
// through the layer and then reads them back, so the row shows what the drives hold afterwards.
class MatrixPageCommands {
public:
    MatrixPageCommands(ApplicationContext& context, WindowServices& window);
    ~MatrixPageCommands();

    // Connects the grid once the skin has built it.
    void Start();
    // The page came to the front: the device types follow the project.
    void OnShown();

    // True when the notification was one of the page's commands or choices (handled here).
    bool OnClick(ui::Control* sender);
    bool OnSelectChanged(ui::Control* sender);
    bool OnItemSelect(ui::Control* sender);

    // What the parameter layer reported, on the window thread.
    void ShowValue(const ParameterRowKey& row, int32_t value);
    void ShowRefusal(const ParameterRowKey& row);
    // The layer asked for the cell and has no clean value for it: the cell holds none.
    void ShowUnread(const ParameterRowKey& row);
    void ShowProgress(uint64_t operation, int done, int total);
    void OperationEnded(const ParameterOperationEnd& end);

    void Read();
    void Cancel();
    // Copies the selected cell's value to its row's other stations, then reads them back. Only a value the
    // source drive answered in this session is copied, and only one that passes the code's value check
    // (limits, select list); otherwise nothing is written and the user is told why.
    void CopySelectedToRow();
    // Opens the selected cell's menu at the global point.
    void OpenCellMenu(const QPoint& at);

    const MatrixValues& Values() const { return values; }
    bool IsBusy() const { return readOperation != 0 || copy.has_value(); }
    // The databases of the device types offered, in the order of the choice.
    const std::vector<std::string>& DeviceTypes() const { return deviceTypes; }

private:
    // The copy of one cell to its row: the write to the other stations, then their read-back.
    struct RowCopy {
        std::size_t row = 0;
        int32_t value = 0;
        std::vector<int32_t> stations;
        uint64_t writeOperation = 0;
        uint64_t readOperation = 0;
    };

    MatrixGrid* Grid() const;
    void UpdateDeviceTypes();
    void ChooseDeviceType();
    void UpdateGroups();
    void ApplyFilter();
    void ShowStatus();
    void SetBusy(bool busy);
    void SetProgress(int done, int total);
    QString ValueText(std::size_t row, int32_t raw) const;
    // Hands an operation to the layer; 0 when there is no layer.
    uint64_t StartOperation(const std::vector<ParameterRowKey>& rows, bool write, int32_t value);
    // Why raw, the cell's value, may not be copied; empty when it may.
    QString CopyRefusal(std::size_t row, std::size_t column, int32_t raw) const;
    void StartReadBack();
    void FinishCopy();
    QString Text(int id) const;

    ApplicationContext& context;
    WindowServices& window;
    MatrixValues values;
    std::vector<std::string> deviceTypes;
    std::string shownType;
    std::vector<std::string> groupCodes;
    uint64_t readOperation = 0;
    std::optional<RowCopy> copy;
};

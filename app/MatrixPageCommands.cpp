/*
 * Shows one device type's parameters as a table, codes as rows and stations as columns, and reads
 * or copies values through the parameter layer. The project's station list gives the device types,
 * the chosen type fills the values, and ApplyFilter picks the rows the grid shows. Read and
 * CopySelectedToRow start an operation and keep its id; progress and end reports are matched by
 * that id, while answers land by station and register address. A copy is two operations in turn, a
 * write to the other stations and a read-back of them, and the read-back alone decides whether it
 * succeeded.
 */
#include "app/MatrixPageCommands.h"

#include <QMenu>
#include <algorithm>

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MainWindowControls.h"
#include "app/MatrixPageControls.h"
#include "app/MessageBoxes.h"
#include "app/WindowServices.h"
#include "comm/ExChangeThread.h"
#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/StationList.h"
#include "devicedata/TextIds.h"
#include "layers/ParameterLayerThread.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/ListLabelElement.h"
#include "ui/Progress.h"
#include "views/MatrixGrid.h"

namespace {

// The group box has this entry before the real groups, so box entry n belongs to groupCodes[n -
// 1].
constexpr int kAllGroupsChoice = 0;

// A control that is missing or of another type counts as unchecked, so its filter is simply off.
bool IsChecked(WindowServices& window, QLatin1String name) {
    auto* box = dynamic_cast<ui::CheckBox*>(window.FindControl(name));
    return box != nullptr && box->GetCheck();
}

ui::ComboBox* Combo(WindowServices& window, QLatin1String name) {
    return dynamic_cast<ui::ComboBox*>(window.FindControl(name));
}

void FillCombo(ui::ComboBox& combo, const QStringList& texts, int selected) {
    combo.RemoveAll();
    for (const QString& text : texts) {
        auto* entry = new ui::ListLabelElement;
        entry->SetText(text);
        combo.Add(entry);
    }
    // The index is clamped to the entries: 5 with three texts selects entry 2. With no texts
    // nothing is selected.
    if (!texts.isEmpty()) combo.SelectItem(std::clamp(selected, 0, static_cast<int>(texts.size()) - 1));
}

}  // namespace

MatrixPageCommands::MatrixPageCommands(ApplicationContext& context, WindowServices& window)
    : context(context), window(window) {}

MatrixPageCommands::~MatrixPageCommands() = default;

// Looked up by name at each call, and null when the skin has no such grid, so callers have to test
// the result.
MatrixGrid* MatrixPageCommands::Grid() const {
    return dynamic_cast<MatrixGrid*>(window.FindControl(matrix_page::kGrid));
}

QString MatrixPageCommands::Text(int id) const {
    return QString::fromStdString(context.languageTexts.Text(id));
}

void MatrixPageCommands::Start() {
    if (MatrixGrid* grid = Grid()) {
        // Both hooks capture this object, so it must live as long as the grid can call them.
        MatrixGrid::Hooks hooks;
        hooks.valueText = [this](std::size_t row, int32_t raw) { return ValueText(row, raw); };
        hooks.openMenu = [this](const QPoint& at) { OpenCellMenu(at); };
        grid->SetHooks(std::move(hooks));
    }
    SetBusy(false);
    OnShown();
}

void MatrixPageCommands::OnShown() {
    UpdateDeviceTypes();
}

// True means the click belonged to this page; false leaves it for the caller to handle.
bool MatrixPageCommands::OnClick(ui::Control* sender) {
    const QString name = sender->GetName();
    if (name == matrix_page::kRead) {
        Read();
    } else if (name == matrix_page::kCancel) {
        Cancel();
    } else if (name == matrix_page::kCopyToRow) {
        CopySelectedToRow();
    } else {
        return false;
    }
    return true;
}

bool MatrixPageCommands::OnSelectChanged(ui::Control* sender) {
    const QString name = sender->GetName();
    if (name == matrix_page::kOnlyDifferences || name == matrix_page::kOnlyNonDefault) {
        ApplyFilter();
        return true;
    }
    // The page's own option: the device types follow the project, and the page switch goes on.
    if (name == main_window::kMatrixPage) OnShown();
    return false;
}

bool MatrixPageCommands::OnItemSelect(ui::Control* sender) {
    const QString name = sender->GetName();
    if (name == matrix_page::kDeviceType) {
        ChooseDeviceType();
    } else if (name == matrix_page::kGroup) {
        ApplyFilter();
    } else {
        return false;
    }
    return true;
}

// Rebuilds the list of device types from the project. Stations with the same database share one
// choice, labelled with the first one's type text, or with the database name when that text is
// empty.
void MatrixPageCommands::UpdateDeviceTypes() {
    // One choice per device database, in the order its first station has in the project.
    std::vector<std::string> types;
    QStringList texts;
    for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
        const DeviceDescription& description = context.stationList.At(i)->description;
        if (std::find(types.begin(), types.end(), description.database) != types.end()) continue;
        types.push_back(description.database);
        texts << QString::fromStdString(description.type.empty() ? description.database : description.type);
    }
    if (types != deviceTypes) {
        deviceTypes = types;
        if (ui::ComboBox* combo = Combo(window, matrix_page::kDeviceType)) {
            // Keeps the shown type selected when its position moves: if B is shown and the list
            // changes from A, B to C, A, B, entry 2 is selected. A type that has left the project
            // gives way to the first entry.
            const auto kept = std::find(deviceTypes.begin(), deviceTypes.end(), shownType);
            FillCombo(*combo, texts, kept == deviceTypes.end() ? 0 : static_cast<int>(kept - deviceTypes.begin()));
        }
    }
    // Needed even when the types are unchanged, because stations of the shown type may have been
    // added or removed.
    ChooseDeviceType();
}

// Makes the table for the selected type: its stations in project order become the columns, and the
// first of them supplies the codes for the rows.
void MatrixPageCommands::ChooseDeviceType() {
    ui::ComboBox* combo = Combo(window, matrix_page::kDeviceType);
    const int choice = combo != nullptr ? combo->GetCurSel() : 0;
    const std::string type =
        choice >= 0 && choice < static_cast<int>(deviceTypes.size()) ? deviceTypes[choice] : std::string();
    std::vector<int32_t> stations;
    const StationEntry* first = nullptr;
    for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
        const StationEntry* entry = context.stationList.At(i);
        if (entry->description.database != type) continue;
        if (first == nullptr) first = entry;
        stations.push_back(entry->station);
    }
    // Same type and same stations: the table stays as it is, and the values already read survive a
    // return to the page.
    if (type == shownType && stations == values.Stations()) return;
    shownType = type;
    std::vector<MatrixValues::Code> codes;
    if (first != nullptr) {
        for (const auto& record : first->Records().parameters) {
            // One row per register address. When several records share an address the first one
            // gives the row its code, name and initial value.
            if (std::any_of(codes.begin(), codes.end(), [&](const MatrixValues::Code& code) {
                    return code.registerAddress == record->registerAddress;
                })) {
                continue;
            }
            codes.push_back({record->functionCode, record->name, record->registerAddress, record->initialValue});
        }
    }
    values.Reset(std::move(codes), std::move(stations));
    // The groups come before the filter, which reads the group box and looks its choice up in
    // groupCodes.
    UpdateGroups();
    ApplyFilter();
}

// Takes the groups from the first station of the shown type and goes back to the choice for all
// groups. The codes and the box texts are filled in step, which keeps their positions one apart.
void MatrixPageCommands::UpdateGroups() {
    groupCodes.clear();
    QStringList texts{Text(TextId::ID_TEXT_MATRIX_ALL_GROUPS)};
    for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
        const StationEntry* entry = context.stationList.At(i);
        if (entry->description.database != shownType) continue;
        for (const auto& group : entry->Records().groups) {
            groupCodes.push_back(group->code);
            texts << QString::fromStdString(group->code + " " + group->name);
        }
        break;
    }
    if (ui::ComboBox* combo = Combo(window, matrix_page::kGroup)) FillCombo(*combo, texts, kAllGroupsChoice);
}

void MatrixPageCommands::ApplyFilter() {
    MatrixValues::Filter filter;
    filter.onlyDifferences = IsChecked(window, matrix_page::kOnlyDifferences);
    filter.onlyNonDefault = IsChecked(window, matrix_page::kOnlyNonDefault);
    ui::ComboBox* group = Combo(window, matrix_page::kGroup);
    const int choice = group != nullptr ? group->GetCurSel() : kAllGroupsChoice;
    // Choice 3 filters by groupCodes[2]; choice 0, or no selection, leaves the group filter unset.
    if (choice > kAllGroupsChoice && choice - 1 < static_cast<int>(groupCodes.size())) {
        filter.groupCode = groupCodes[choice - 1];
    }
    // The grid gets a pointer to the values held here, along with the indexes of the rows that
    // pass the filter.
    if (MatrixGrid* grid = Grid()) grid->Show(&values, values.ShownRows(filter));
    ShowStatus();
}

void MatrixPageCommands::ShowStatus() {
    ui::Control* status = window.FindControl(matrix_page::kStatus);
    MatrixGrid* grid = Grid();
    if (status == nullptr || grid == nullptr) return;
    status->SetText(Text(TextId::ID_TEXT_MATRIX_STATUS)
                        .arg(grid->ShownRows().size())
                        .arg(values.RowCount())
                        .arg(values.ColumnCount()));
}

// Formats a raw value with the parameter record of the first station of the shown type, whichever
// column the value came from. Without a record for the address the plain number is shown.
QString MatrixPageCommands::ValueText(std::size_t row, int32_t raw) const {
    const int32_t address = values.CodeAt(row).registerAddress;
    for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
        const StationEntry* entry = context.stationList.At(i);
        if (entry->description.database != shownType) continue;
        const ParameterRecord* record = entry->Records().FindParameter(address);
        if (record == nullptr) break;
        return QString::fromStdString(DisplayParameterValue(entry->Records(), *record, raw));
    }
    return QString::number(raw);
}

// Switches the controls only; the operation ids are kept separately. The device type is locked
// while busy because another choice would replace the codes that a running copy's row index refers
// to.
void MatrixPageCommands::SetBusy(bool busy) {
    window.SetEnabledOf(matrix_page::kRead, !busy);
    window.SetEnabledOf(matrix_page::kCopyToRow, !busy);
    window.SetEnabledOf(matrix_page::kDeviceType, !busy);
    window.SetEnabledOf(matrix_page::kCancel, busy);
}

void MatrixPageCommands::SetProgress(int done, int total) {
    if (auto* bar = dynamic_cast<ui::Progress*>(window.FindControl(matrix_page::kProgress))) {
        // The maximum is at least 1, so a total of 0 still gives the bar a valid range.
        bar->SetMaxValue(std::max(total, 1));
        bar->SetValue(done);
    }
}

// Starts one operation over the rows and returns its id, or 0 when there is no parameter layer. A
// write gives every row the same value; a read leaves the value empty, and the parameter is
// ignored.
uint64_t MatrixPageCommands::StartOperation(const std::vector<ParameterRowKey>& rows, bool write, int32_t value) {
    ParameterLayerThread* layer = context.ParameterLayer();
    if (layer == nullptr) return 0;
    context.modeWord.Set(CommContext::kModeNormal);
    ParameterOperation operation;
    operation.write = write;
    for (const ParameterRowKey& row : rows) {
        operation.rows.push_back({row, write ? std::optional<int32_t>(value) : std::nullopt});
    }
    return layer->StartOperation(operation);
}

void MatrixPageCommands::Read() {
    if (IsBusy()) {
        ShowMessageBox(context, TextId::ID_MSG_MATRIX_BUSY);
        return;
    }
    if (!window.Guards().RequireOpenLink()) return;
    // The project may have changed since the page was shown, so the stations and codes are brought
    // up to date before the rows are built from them.
    UpdateDeviceTypes();
    if (values.ColumnCount() == 0 || values.RowCount() == 0) {
        ShowMessageBox(context, TextId::ID_MSG_MATRIX_NO_STATIONS);
        return;
    }
    // Station by station, so the layer asks each station's consecutive codes in blocks.
    std::vector<ParameterRowKey> rows;
    for (int32_t station : values.Stations()) {
        for (std::size_t row = 0; row < values.RowCount(); ++row) {
            rows.push_back({static_cast<uint32_t>(station), static_cast<uint32_t>(values.CodeAt(row).registerAddress)});
        }
    }
    // Old values go first, so a cell that gets no answer in this read stays empty instead of
    // showing an earlier result.
    values.ClearValues();
    ApplyFilter();
    SetProgress(0, static_cast<int>(rows.size()));
    SetBusy(true);
    readOperation = StartOperation(rows, false, 0);
    // Nothing was started, so no end report will come to enable the controls again.
    if (readOperation == 0) SetBusy(false);
}

// Drops what is waiting in the layer, the exchange queues and the link as well as the operation
// itself. Values that have already arrived stay in the table.
void MatrixPageCommands::Cancel() {
    if (ParameterLayerThread* layer = context.ParameterLayer()) {
        layer->Inbox().Reset();
        layer->CancelOperation();
    }
    if (context.exchangeThread) context.exchangeThread->ResetQueues();
    if (LinkThread* link = context.ActiveDevice().GetLink()) link->Inbox().Reset();
    // With the ids cleared, a late progress or end report of the cancelled operation matches
    // nothing. A cancelled copy therefore starts no read-back and reports no missing stations.
    readOperation = 0;
    copy.reset();
    SetProgress(0, 1);
    SetBusy(false);
}

// Writes the selected cell's value to the same parameter of all the other stations in the table.
// It needs a cell whose value is known and at least two columns.
void MatrixPageCommands::CopySelectedToRow() {
    if (IsBusy()) {
        ShowMessageBox(context, TextId::ID_MSG_MATRIX_BUSY);
        return;
    }
    MatrixGrid* grid = Grid();
    const auto selected = grid != nullptr ? grid->Selected() : std::nullopt;
    const std::optional<int32_t> value = selected ? values.Value(selected->first, selected->second) : std::nullopt;
    if (!value || values.ColumnCount() < 2) {
        ShowMessageBox(context, TextId::ID_MSG_MATRIX_NO_CELL);
        return;
    }
    // The value is checked before anything is sent, so a refused one reaches no station.
    const QString refusal = CopyRefusal(selected->first, selected->second, *value);
    if (!refusal.isEmpty()) {
        ShowMessageText(context, TextId::ID_MSG_MATRIX_COPY_REFUSED,
                        Text(TextId::ID_MSG_MATRIX_COPY_REFUSED)
                            .arg(QString::fromStdString(values.CodeAt(selected->first).code),
                                 ValueText(selected->first, *value), refusal));
        return;
    }
    if (!window.Guards().RequireOpenLink()) return;
    RowCopy started;
    started.row = selected->first;
    started.value = *value;
    std::vector<ParameterRowKey> rows;
    const auto address = static_cast<uint32_t>(values.CodeAt(started.row).registerAddress);
    for (std::size_t column = 0; column < values.ColumnCount(); ++column) {
        // The source station already has the value and is neither written nor read back.
        if (column == selected->second) continue;
        started.stations.push_back(values.StationAt(column));
        rows.push_back({static_cast<uint32_t>(values.StationAt(column)), address});
    }
    // The bar covers both halves of the copy: with four columns there are three writes and three
    // reads, so it runs to 6.
    SetProgress(0, static_cast<int>(rows.size()) * 2);
    SetBusy(true);
    copy = started;
    copy->writeOperation = StartOperation(rows, true, started.value);
    if (copy->writeOperation == 0) {
        copy.reset();
        SetBusy(false);
    }
}

// Returns an empty text when the value may be copied, otherwise the reason to show. The source
// station's records serve for the whole row, since all columns share one device database.
QString MatrixPageCommands::CopyRefusal(std::size_t row, std::size_t column, int32_t raw) const {
    const StationEntry* source = context.stationList.Find(values.StationAt(column));
    const ParameterRecord* record =
        source != nullptr ? source->Records().FindParameter(values.CodeAt(row).registerAddress) : nullptr;
    if (record == nullptr) return Text(TextId::ID_MSG_MATRIX_NO_CELL);
    const WriteValue checked = CheckParameterValue(source->Records(), *record, raw);
    if (checked.ok) return {};
    // This refusal has a text in the user's language; the others are shown as the check words
    // them.
    if (checked.refusal == kNotInListRefusal) return Text(TextId::ID_NOT_IN_LIST).trimmed();
    return QString::fromStdString(checked.refusal);
}

// Follows the end of the write, whatever its outcome, and needs a copy in progress. What the
// stations answer here is what FinishCopy compares.
void MatrixPageCommands::StartReadBack() {
    // The row shows only what the drives answer now: the cells wait for their read-back.
    std::vector<ParameterRowKey> rows;
    const int32_t address = values.CodeAt(copy->row).registerAddress;
    for (int32_t station : copy->stations) {
        values.ClearValue(station, address);
        rows.push_back({static_cast<uint32_t>(station), static_cast<uint32_t>(address)});
    }
    ApplyFilter();
    copy->readOperation = StartOperation(rows, false, 0);
    // If the read cannot start, the cells just cleared stay empty and FinishCopy lists their
    // stations as not confirmed.
    if (copy->readOperation == 0) FinishCopy();
}

void MatrixPageCommands::FinishCopy() {
    // The details are taken out before the copy is reset, because the comparison and the message
    // below still need them.
    const RowCopy done = *copy;
    copy.reset();
    SetBusy(false);
    QStringList missing;
    for (std::size_t column = 0; column < values.ColumnCount(); ++column) {
        const int32_t station = values.StationAt(column);
        if (std::find(done.stations.begin(), done.stations.end(), station) == done.stations.end()) continue;
        // An empty cell differs from any value, so silence counts as not confirmed. With 50
        // written and stations 2, 3 and 4 giving 50, 48 and no answer, the message names 3 and 4.
        if (values.Value(done.row, column) != done.value) missing << QString::number(station);
    }
    if (missing.isEmpty()) return;
    ShowMessageText(context, TextId::ID_MSG_MATRIX_COPY_NOT_CONFIRMED,
                    Text(TextId::ID_MSG_MATRIX_COPY_NOT_CONFIRMED)
                        .arg(QString::fromStdString(values.CodeAt(done.row).code), ValueText(done.row, done.value),
                             missing.join(QStringLiteral(", "))));
}

void MatrixPageCommands::ShowValue(const ParameterRowKey& row, int32_t value) {
    // Any answer of a shown station is that drive's value now, whichever page asked for it.
    if (!values.SetValue(static_cast<int32_t>(row.station), static_cast<int32_t>(row.registerAddress), value)) return;
    // With both value filters off, a new value cannot change which rows are shown, so a repaint is
    // enough for each answer of a running operation. With either filter on, the answer may add or
    // remove a row.
    if (IsBusy() && !IsChecked(window, matrix_page::kOnlyDifferences) && !IsChecked(window, matrix_page::kOnlyNonDefault)) {
        if (MatrixGrid* grid = Grid()) grid->Refresh();
        return;
    }
    ApplyFilter();
}

// Empties the cell so that it doesn't go on showing a value the station has not confirmed. The
// choice of rows is left alone here; OperationEnded leads to a new filtering for this page's own
// operations.
void MatrixPageCommands::ShowRefusal(const ParameterRowKey& row) {
    values.ClearValue(static_cast<int32_t>(row.station), static_cast<int32_t>(row.registerAddress));
    if (MatrixGrid* grid = Grid()) grid->Refresh();
}

void MatrixPageCommands::ShowUnread(const ParameterRowKey& row) {
    values.ClearValue(static_cast<int32_t>(row.station), static_cast<int32_t>(row.registerAddress));
    if (MatrixGrid* grid = Grid()) grid->Refresh();
}

void MatrixPageCommands::ShowProgress(uint64_t operation, int done, int total) {
    // An idle page has a read id of 0, which a report without an operation would otherwise match.
    if (operation == 0) return;
    if (operation == readOperation) {
        SetProgress(done, total);
    } else if (copy && operation == copy->writeOperation) {
        SetProgress(done, total * 2);
    } else if (copy && operation == copy->readOperation) {
        // The read-back continues where the write stopped: with three stations, its first answer
        // puts the bar at 4 of 6.
        SetProgress(total + done, total * 2);
    }
}

void MatrixPageCommands::OperationEnded(const ParameterOperationEnd& end) {
    if (end.operation == 0) return;
    if (end.operation == readOperation) {
        readOperation = 0;
        SetBusy(false);
        ApplyFilter();
    } else if (copy && end.operation == copy->writeOperation) {
        // The page stays busy from the write to the read-back; FinishCopy releases it.
        StartReadBack();
    } else if (copy && end.operation == copy->readOperation) {
        FinishCopy();
        // The read-back may have changed which rows differ, so the filter runs again once the copy
        // is over.
        ApplyFilter();
    }
}

void MatrixPageCommands::OpenCellMenu(const QPoint& at) {
    MatrixGrid* grid = Grid();
    if (grid == nullptr) return;
    // popup returns at once, so the menu has to outlive this call; it deletes itself when closed.
    auto* menu = new QMenu(grid);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleDescription(matrix_page::kCellMenu);
    QAction* copyAction = menu->addAction(Text(TextId::ID_TEXT_MATRIX_COPY_TO_ROW));
    copyAction->setObjectName(matrix_page::kCellMenuCopy);
    copyAction->setEnabled(!IsBusy());
    // The grid is the connection's context, so the action does nothing once the grid is gone.
    // CopySelectedToRow tests for a running operation again, as one may have started while the
    // menu was open.
    QObject::connect(copyAction, &QAction::triggered, grid, [this] { CopySelectedToRow(); });
    menu->popup(at);
}

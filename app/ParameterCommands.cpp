/*
 * Turns what the user does in the parameter area into work for the parameter layer thread, into
 * dialogs and into parameter files. Events arrive from the controls, and a control is matched
 * first by its parent row, then by its name. Reads and writes are gathered as plain rows of
 * station, register and optional value and handed over in one message. The station on show is kept
 * as the register address of both the area label and the list, while each row keeps its own
 * parameter's register there. Code that rebuilds the list pauses the layer first and resumes it at
 * the end.
 */
#include "app/ParameterCommands.h"

#include <QFileDialog>
#include <optional>

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MessageBoxes.h"
#include "app/WindowServices.h"
#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/ParameterDetail.h"
#include "devicedata/TextConversion.h"
#include "devicedata/TextIds.h"
#include "dialogs/MoreDetail.h"
#include "dialogs/ParamCopyWnd.h"
#include "dialogs/ParameterImportWnd.h"
#include "files/ParametersFile.h"
#include "layers/ParameterLayerThread.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/ListBody.h"
#include "ui/Progress.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"
#include "views/ParameterTree.h"

namespace {

// Message boxes of an operation that has nothing to do.
constexpr int kNoFunctionCodesText = TextId::ID_MSG_NO_FUNCTION_CODES;
constexpr int kNothingTickedText = TextId::ID_MSG_NOTHING_TICKED;
constexpr int kUnreadableParametersText = TextId::ID_MSG_PARAMETERS_UNREADABLE;
// The end of an export that left codes out: written, left out, listed.
constexpr int kExportLeftOutText = TextId::ID_MSG_EXPORT_LEFT_OUT;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// The raw value the row holds from this session, as a file may carry it: the drive's answer or what the
// user typed or chose, when the whole value is one the code can hold. None for a row never read, asked
// again without an answer, or holding a text or drive value outside the code's format or limits.
std::optional<int32_t> SessionValueOf(const ListOption& row) {
    // A row that was never read, or that was asked again without an answer, ends here, so a
    // default shown in it can't pass for a value of the drive.
    if (!row.HoldsSessionValue() || row.HoldsNoValue()) return std::nullopt;
    const WriteValue value = row.ValueToWrite();
    if (!value.ok) return std::nullopt;
    // Both limits belong to the range: with a minimum of 0 and a maximum of 100, a raw value of
    // 100 is returned and 101 gives none.
    if (value.raw < row.GetMinimumRaw() || value.raw > row.GetMaximumRaw()) return std::nullopt;
    return value.raw;
}

// Looks at the direct parent only, so a control nested deeper inside a row gives null, as does a
// null control.
ListOption* RowOf(ui::Control* control) {
    return control ? dynamic_cast<ListOption*>(control->GetParent()) : nullptr;
}

bool IsNamed(const QString& name, const char* controlName) {
    return name == QLatin1String(controlName);
}

}  // namespace

// Builds one row of an operation. The value stays empty for a read, and also for a write whose row
// content PrepareWrite does not accept. The row is still part of the operation in that case, so
// the number of rows keeps matching the number of rows chosen.
ParameterRowRequest RowRequest(ListOption& row, uint32_t station, bool write) {
    ParameterRowRequest request{{station, row.GetRegisterAddr()}, std::nullopt};
    if (write) {
        const WriteValue value = row.PrepareWrite();
        if (value.ok) request.value = value.raw;
    }
    return request;
}

// Collects the rows that the predicate accepts, in the order ForEachRow visits them. The station
// comes from the list and not from the rows, so one operation addresses one station only. For a
// write, the values are taken from the rows during this call; later edits do not change the
// operation.
ParameterOperation RowsOperation(ui::List& list, bool write, const std::function<bool(ListOption&)>& taken) {
    ParameterOperation operation;
    operation.write = write;
    parameter_area::ForEachRow(list, [&](ListOption& row, int) {
        if (taken(row)) operation.rows.push_back(RowRequest(row, list.GetRegisterAddr(), write));
    });
    return operation;
}

ParameterCommands::ParameterCommands(ApplicationContext& context, WindowServices& window)
    : context(context), window(window) {}

// Asked from the context at each use instead of being stored here. The result can be null, so
// callers test it before use.
ParameterLayerThread* ParameterCommands::Layer() const {
    return context.ParameterLayer();
}

ui::PaintManager& ParameterCommands::Manager() const {
    return window.Controls();
}

// Does nothing without a layer. The operation is taken by value and the message carries a bare
// pointer to that copy, which ends with this function, so the record may be used only until
// OnMessage returns. The length is the size of the ParameterOperation object itself and does not
// grow with the number of rows.
void ParameterCommands::SendLayer(uint32_t type, ParameterOperation operation) {
    ParameterLayerThread* layer = Layer();
    if (layer == nullptr) return;
    ThreadMessage message;
    message.type = type;
    message.record = &operation;
    message.length = sizeof(operation);
    layer->OnMessage(0, &message);
}

void ParameterCommands::SetProgress(int value, int maximum) {
    if (ui::Progress* bar = parameter_area::FindProgress(Manager())) {
        bar->SetMaxValue(maximum);
        bar->SetValue(value);
    }
}

// Changes only the select-all box and leaves the ticks of the rows to their own code. A missing
// control, or one of another type, makes the cast null and nothing happens.
void ParameterCommands::ClearSelectAllParameter() {
    if (auto* box = dynamic_cast<ui::CheckBox*>(Manager().FindControl(Latin(parameter_area::kSelectAll)))) {
        box->SetCheck(false, false);
    }
}

// Returns whether the click belonged to the parameter area. The row test comes first, so a click
// on any direct child of a row counts as handled, even when OnRowClick has no action for that
// child. Other controls are told apart by name, and an unknown name gives false.
bool ParameterCommands::OnClick(ui::Control* sender) {
    if (sender == nullptr) return false;
    if (ListOption* row = RowOf(sender)) {
        OnRowClick(sender, row->GetItemIndex(sender), row->GetIndex());
        return true;
    }
    using namespace parameter_area;
    const QString name = sender->GetName();
    if (IsNamed(name, kReadAll)) {
        // The first argument chooses all rows over the ticked ones, the second a write over a
        // read; the four group buttons are the four combinations.
        RunGroupOperation(true, false);
    } else if (IsNamed(name, kReadSelected)) {
        RunGroupOperation(false, false);
    } else if (IsNamed(name, kWriteAll)) {
        RunGroupOperation(true, true);
    } else if (IsNamed(name, kWriteSelected)) {
        RunGroupOperation(false, true);
    } else if (IsNamed(name, kCancel)) {
        CancelOperation();
    } else if (IsNamed(name, kCopy)) {
        OpenCopyDialog();
    } else if (IsNamed(name, kShowTicked)) {
        JoinParamSetting();
    } else if (IsNamed(name, kRemoveTicked)) {
        CancelParamSetting();
    } else if (IsNamed(name, kImport)) {
        ImportParameters();
    } else if (IsNamed(name, kExport)) {
        ExportParameters();
    } else {
        return false;
    }
    return true;
}

// Handles check boxes only. Once a name matches, the result is true even if the tree or list it
// acts on can't be found; false means that the control is not one of these boxes.
bool ParameterCommands::OnSelectChanged(ui::Control* sender) {
    if (sender == nullptr) return false;
    const QString name = sender->GetName();
    auto* box = dynamic_cast<ui::CheckBox*>(sender);
    if (box == nullptr) return false;
    if (IsNamed(name, parameter_area::kTreeSelectAll)) {
        if (ui::TreeView* tree = parameter_area::FindTree(Manager())) {
            for (ui::TreeNode* node : tree->GetRootNodes()) node->SetCheckBoxSelected(box->GetCheck());
        }
        return true;
    }
    if (IsNamed(name, parameter_area::kOnlyChanged)) {
        parameter_area::ApplyOnlyChangedFilter(Manager());
        return true;
    }
    if (IsNamed(name, parameter_area::kSelectAll)) {
        if (ui::List* list = parameter_area::FindList(Manager())) {
            parameter_area::ForEachRow(*list, [&](ListOption& row, int) { row.SetTicked(box->GetCheck()); });
        }
        return true;
    }
    return false;
}

// Checks a value when its edit loses the focus. The format code and the raw limits come from the
// edit's parent through ValueRowFields, so the check works for any row type with that interface,
// not just ListOption. A null sender is fine, because the cast then gives null.
bool ParameterCommands::OnKillFocus(ui::Control* sender) {
    auto* edit = dynamic_cast<ui::Edit*>(sender);
    if (edit == nullptr) return false;
    auto* fields = dynamic_cast<ValueRowFields*>(edit->GetParent());
    if (fields == nullptr) return false;
    ValidateValueText(edit, fields->GetFormatCode(), fields->GetMinimumRaw(), fields->GetMaximumRaw());
    return true;
}

void ParameterCommands::OnRowClick(ui::Control* sender, int childIndex, int rowIndex) {
    // The detail button is served before the link is required, because the help text is read from
    // the device database and not from the drive.
    if (childIndex == ListOption::kDetailButton) {
        if (ListOption* row = RowOf(sender)) ShowDetail(row->GetRegisterAddr());
        return;
    }
    if (!window.Guards().RequireOpenLink()) return;
    if (childIndex != ListOption::kReadButton && childIndex != ListOption::kWriteButton) return;
    SetProgress(0, 1);
    context.modeWord.Set(CommContext::kModeNormal);
    const bool write = childIndex == ListOption::kWriteButton;
    ParameterOperation operation;
    operation.write = write;
    ui::List* list = parameter_area::FindList(Manager());
    auto* row = list && rowIndex >= 0 && rowIndex < list->GetCount()
                    ? dynamic_cast<ListOption*>(list->GetItemAt(rowIndex))
                    : nullptr;
    if (row != nullptr) {
        // The request is built before the row forgets its value. A write keeps the session value,
        // since the row already shows what is being sent.
        operation.rows.push_back(RowRequest(*row, list->GetRegisterAddr(), write));
        // A row asked again holds what this answer brings, or nothing.
        if (!write) row->ForgetSessionValue();
    }
    SendLayer(write ? ParameterLayerThread::kWriteRow : ParameterLayerThread::kReadRow, std::move(operation));
}

// Finds the station through the list's register address and reads the details of one register from
// that station's database. It returns silently when the list, the station or the database can't be
// found. A dialog is opened for each record, so a register without details opens none.
void ParameterCommands::ShowDetail(uint32_t registerAddress) {
    ui::List* list = parameter_area::FindList(Manager());
    if (list == nullptr) return;
    StationEntry* station = context.stationList.Find(static_cast<int32_t>(list->GetRegisterAddr()));
    if (station == nullptr) return;
    // The help text in the language the station's rows were loaded in.
    const std::optional<std::filesystem::path> path =
        ResolveDeviceDatabase(DataBaseFolder(), station->description.database, DeviceTextLanguage());
    if (!path) return;
    for (const ParameterDetail& detail :
         ReadParameterDetails(path->string(), static_cast<int32_t>(registerAddress))) {
        auto* dialog = new MoreDetail(context.messageBoxResult);
        dialog->SetDetail(QString::fromStdString(Utf8ToAnsi(detail.functionCode)),
                          QString::fromStdString(Utf8ToAnsi(detail.minimumText)),
                          QString::fromStdString(Utf8ToAnsi(detail.maximumText)),
                          QString::fromStdString(Utf8ToAnsi(detail.defaultText)),
                          QString::fromStdString(Utf8ToAnsi(detail.helpText)));
        OpenModalChild(dialog, window.DialogOwner(), QStringLiteral("MessageBox"));
    }
}

// Runs a read or write over all rows or the ticked ones. The rows are counted first, so that an
// empty choice ends with a message before the mode, the rows or the buttons are touched. A missing
// list counts as zero rows, which is also why the list may be dereferenced further down.
void ParameterCommands::RunGroupOperation(bool all, bool write) {
    if (!window.Guards().RequireOpenLink()) return;
    ui::List* list = parameter_area::FindList(Manager());
    // An operation without rows would never be counted to its end: it ends before it starts, and the
    // buttons stay usable.
    int rows = 0;
    if (list != nullptr) {
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            if (all || row.IsTicked()) ++rows;
        });
    }
    if (rows == 0) {
        ShowMessageBox(context, all ? kNoFunctionCodesText : kNothingTickedText);
        return;
    }
    context.modeWord.Set(CommContext::kModeNormal);
    // The rows go to the layer as data: their stations, registers and, for a write, the values to send.
    ParameterOperation operation =
        RowsOperation(*list, write, [all](ListOption& row) { return all || row.IsTicked(); });
    // This second pass must use the same choice as the operation above and come after it, so that
    // the values to write are collected before the row controls are disabled. With 3 of 10 rows
    // ticked, those 3 are sent and disabled and the other 7 stay as they are.
    parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
        if (!all && !row.IsTicked()) return;
        row.SetRowControlsEnabled(false);
        // A row asked again holds what this read brings, or nothing.
        if (!write) row.ForgetSessionValue();
    });
    // The size has to be read before the operation is moved into SendLayer. One step stands for
    // one row, so 3 rows give a range of 0 to 3.
    SetProgress(0, static_cast<int>(operation.rows.size()));
    SendLayer(write ? ParameterLayerThread::kWriteSelected : ParameterLayerThread::kReadSelected,
              std::move(operation));
    parameter_area::SetOperationButtonsEnabled(Manager(), false);
}

// Drops the work at each stage it may have reached: the layer's inbox and running operation, the
// exchange thread's queues, then the link's inbox. Each stage is optional and tested on its own.
// The controls are released afterwards even when none of them exists, so the area can't stay
// locked.
void ParameterCommands::CancelOperation() {
    if (ParameterLayerThread* layer = Layer()) {
        layer->Inbox().Reset();
        layer->CancelOperation();
    }
    if (context.exchangeThread) context.exchangeThread->ResetQueues();
    if (LinkThread* link = context.ActiveDevice().GetLink()) link->Inbox().Reset();
    context.modeWord.Set(CommContext::kModeNormal);
    parameter_area::EndOperation(Manager());
    if (ui::Progress* bar = parameter_area::FindProgress(Manager())) bar->SetValue(0);
    ClearSelectAllParameter();
}

void ParameterCommands::OpenCopyDialog() {
    ui::List* list = parameter_area::FindList(Manager());
    auto* tree = parameter_area::FindTree(Manager());
    if (list != nullptr && tree != nullptr) {
        // The tree's nodes follow the rows' values, so a copy made later still sees them.
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            // Both tests below are prefix tests, in opposite directions: the row's code must start
            // with the group's text, and the node's text must start with the row's code. A row
            // with code P01.05 thus passes a group P01 and updates a node whose text begins with
            // P01.05.
            const std::string code = row.FunctionCode().toStdString();
            const int32_t value = row.CurrentValue();
            for (ui::TreeNode* group : tree->GetRootNodes()) {
                if (code.rfind(group->GetText().toStdString(), 0) != 0) continue;
                for (int i = 0; i < group->GetCountChild(); ++i) {
                    ui::TreeNode* node = group->GetChildNode(i);
                    if (node->GetText().toStdString().rfind(code, 0) != 0) continue;
                    node->SetRegisterAddr(row.GetRegisterAddr());
                    node->SetRegister(value);
                }
            }
        });
    }
    // Copy mode lasts as long as the dialog call. The dialog is entered in the context before it
    // opens and taken out as soon as the call returns, so the context keeps no pointer to a closed
    // dialog; then the mode goes back to normal.
    context.modeWord.Set(CommContext::kModeCopy);
    auto* dialog =
        new ParamCopyWnd(ParamCopyWnd::Collaborators{context.Parts(), context.stationList, Manager(),
                                                     context.currentDeviceType, Layer(),
                                                     [this](int code) { ShowMessageBox(context, code); }},
                         context.messageBoxResult);
    context.copyDialog = dialog;
    OpenModalChild(dialog, window.DialogOwner(), QStringLiteral("ParamCopyWnd"));
    context.copyDialog = nullptr;
    context.modeWord.Set(CommContext::kModeNormal);
}

// Rebuilds the list from the parameters ticked in the tree. The idle check comes before the layer
// is paused, and there is no return between the pause and Resume; an early exit added there would
// leave the layer paused.
void ParameterCommands::JoinParamSetting() {
    ClearSelectAllParameter();
    if (!window.Guards().RequireIdle()) return;
    ParameterLayerThread* layer = Layer();
    if (layer) layer->PauseAndWait();
    ui::List* list = parameter_area::FindList(Manager());
    auto* label = Manager().FindControl(Latin(parameter_area::kAreaLabel));
    auto* tree = parameter_area::FindTree(Manager());
    if (list != nullptr) {
        list->RemoveAll();
        list->SetScrollPos(QSize(0, 0));
        StationEntry* station =
            label ? context.stationList.Find(static_cast<int32_t>(label->GetRegisterAddr())) : nullptr;
        // The list has already been emptied here, so it stays empty when the mode is not normal or
        // when the station or the tree is missing.
        if (context.modeWord.Get() == CommContext::kModeNormal && station != nullptr && tree != nullptr) {
            const DeviceData& device = station->Data();
            for (ui::TreeNode* group : tree->GetRootNodes()) {
                for (int i = 0; i < group->GetCountChild(); ++i) {
                    ui::TreeNode* node = group->GetChildNode(i);
                    // Only child nodes yield rows; the box of a group node adds none by itself.
                    // The node's register address is the key to the parameter record, and a node
                    // without a matching record is skipped.
                    if (!node->IsCheckBoxSelected()) continue;
                    const ParameterRecord* record =
                        device.FindParameter(static_cast<int32_t>(node->GetRegisterAddr()));
                    if (record == nullptr) continue;
                    auto* row = new ListOption;
                    list->Add(row);
                    row->SetFixedHeight(ListOption::kRowHeight);
                    row->SetRegisterAddr(node->GetRegisterAddr());
                    // Starts from the last known value of the parameter, whereas
                    // LoadStationParameters starts from its initial value. The value is loaded
                    // atomically.
                    row->SetRegister(record->lastValue.load());
                    row->BuildRow(device, *record, context.languageTexts);
                }
            }
        }
    }
    parameter_area::ApplyOnlyChangedFilter(Manager());
    if (layer) layer->Resume();
}

void ParameterCommands::CancelParamSetting() {
    if (!window.Guards().RequireIdle()) return;
    ui::List* list = parameter_area::FindList(Manager());
    if (list == nullptr) return;
    // The ticked rows are collected first and removed afterwards, because removing a row during
    // the walk would change the list that is being walked.
    std::vector<ListOption*> ticked;
    parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
        if (row.IsTicked()) ticked.push_back(&row);
    });
    for (ListOption* row : ticked) list->Remove(row);
    SetProgress(0, list->GetCount());
    list->SetScrollPos(QSize(0, 0));
}

// The chooseFile function, when set, replaces the file dialog completely. An empty path means that
// the user cancelled, and both callers then stop without a message.
QString ParameterCommands::ChooseFile(bool save) {
    if (chooseFile) return chooseFile(save);
    const QString filter = QStringLiteral("parameters File (*.parameters)");
    return save ? QFileDialog::getSaveFileName(window.DialogOwner(), QString(), QString(), filter)
                : QFileDialog::getOpenFileName(window.DialogOwner(), QString(), QString(), filter);
}

// Checks everything that needs no file before asking for one: idle state, at least one station and
// a tree that is not empty. The file must then be readable, and its device type and database must
// both be known among the stations, before the import dialog opens.
void ParameterCommands::ImportParameters() {
    if (!window.Guards().RequireIdle()) return;
    if (context.stationList.Empty()) {
        ShowMessageBox(context, TextId::ID_MSG_NO_STATION);
        return;
    }
    auto* tree = parameter_area::FindTree(Manager());
    if (tree != nullptr && tree->GetCount() == 0) {
        ShowMessageBox(context, TextId::ID_MSG_NO_PARAMETERS);
        return;
    }
    const QString path = ChooseFile(false);
    if (path.isEmpty()) return;
    // Replaced by an empty set before reading, so nothing of an earlier import remains if this
    // file gives only part of the data or fails.
    context.importedParameters = ParameterSet{};
    std::string error;
    if (!ParametersFile::Read(path.toStdString(), context.importedParameters, &error)) {
        // Its device type and database are unknown, so a mismatch would only hide why.
        ShowMessageText(context, kUnreadableParametersText,
                        QString::fromStdString(context.languageTexts.Text(kUnreadableParametersText)) +
                            QLatin1Char('\n') + path + QLatin1Char('\n') + QString::fromStdString(error));
        return;
    }
    context.currentDeviceType = context.importedParameters.deviceType;
    bool typeKnown = false;
    bool dataBaseKnown = false;
    for (const auto& station : context.stationList) {
        typeKnown = typeKnown || station->description.type == context.currentDeviceType;
        dataBaseKnown = dataBaseKnown || station->description.database == context.importedParameters.dataBase;
    }
    if (!typeKnown) {
        ShowMessageBox(context, TextId::ID_MSG_TYPE_MISMATCH);
        return;
    }
    if (!dataBaseKnown) {
        ShowMessageBox(context, TextId::ID_MSG_FILE_MISMATCH);
        return;
    }
    auto* dialog = new ParameterImportWnd(
        ParameterImportWnd::Collaborators{
            context.importedParameters, DataBaseFolder(), Manager(), context.languageTexts, Layer(),
            [this](const QString& error) { ShowMessageText(context, 0, error); }},
        context.messageBoxResult);
    OpenModalChild(dialog, window.DialogOwner(), QStringLiteral("ParameterImportWnd"));
}

// Writes the shown rows of the shown station to a file. A missing label gives station 0, which is
// below the lowest address a station can have, so it ends with the same message as an unknown
// station.
void ParameterCommands::ExportParameters() {
    ui::Control* label = Manager().FindControl(Latin(parameter_area::kAreaLabel));
    const int32_t station = label ? static_cast<int32_t>(label->GetRegisterAddr()) : 0;
    if (context.stationList.Find(station) == nullptr) {
        ShowMessageBox(context, TextId::ID_MSG_NO_SUCH_STATION);
        return;
    }
    if (!window.Guards().RequireIdle()) return;
    const QString chosen = ChooseFile(true);
    if (chosen.isEmpty()) return;
    // The station whose rows are shown, so the file always matches the list it was made from.
    StationEntry* source = context.stationList.Find(station);
    // A plain copy of what the export needs from a row, so that the lookups below work on strings
    // and numbers and not on controls.
    struct ListedRow {
        std::string code;
        std::optional<int32_t> value;  // none: the row holds no value of this session
    };
    std::vector<ListedRow> rows;
    if (ui::List* list = parameter_area::FindList(Manager())) {
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            rows.push_back({row.FunctionCode().toStdString(), SessionValueOf(row)});
        });
    }
    // A function code is listed when a row starts with its group's code and with its own code.
    const auto rowOf = [&](const ParameterGroup& group, const ParameterRecord& record) -> const ListedRow* {
        for (const ListedRow& row : rows) {
            if (row.code.rfind(group.code, 0) == 0 && row.code.rfind(record.functionCode, 0) == 0) return &row;
        }
        return nullptr;
    };
    // Only what was read or typed in this session is written; every other listed code is named missing,
    // so that no value nobody read reaches a file, nor through it a drive.
    const auto listed = [&](const ParameterGroup& group, const ParameterRecord& record) {
        return rowOf(group, record) != nullptr;
    };
    // Together with the test above this gives three cases: no row, so the code is not listed; a
    // row without a session value, so it is listed but missing; a row with a value, so it is
    // written. With three rows of which one was never read, two codes are written and one is named
    // missing.
    const auto known = [&](const ParameterGroup& group, const ParameterRecord& record) -> std::optional<int32_t> {
        const ListedRow* row = rowOf(group, record);
        return row != nullptr ? row->value : std::nullopt;
    };
    const ParameterSet set =
        ParametersFile::FromKnownValues(source->Data(), station, source->description.type,
                                        source->description.database, known, listed);
    std::string error;
    if (!ParametersFile::Write(ParametersFile::WithExtension(chosen.toStdString()), set, &error)) {
        ShowMessageText(context, 0, QString::fromStdString(error));
        return;
    }
    if (!set.missing.empty()) {
        size_t written = 0;
        // Counts what is really in the set, group by group, rather than the rows of the list.
        for (const ParameterSet::Group& g : set.groups) written += g.functionCodes.size();
        const QString text = QString::fromStdString(context.languageTexts.Text(kExportLeftOutText));
        // Each arg call fills the lowest-numbered marker left in the text, so the order must stay
        // written, left out, total: 40 written and 3 missing are reported as 40, 3 and 43.
        ShowMessageText(context, kExportLeftOutText,
                        text.arg(written).arg(set.missing.size()).arg(written + set.missing.size()));
    }
}

// Follows a change of station address in the area on show. Label and list are compared separately,
// and each changes only if it shows the old address. The rows need no change, since they hold
// parameter registers and requests take their station from the list.
void ParameterCommands::ReaddressShownStation(int32_t from, int32_t to) {
    ui::Control* label = Manager().FindControl(Latin(parameter_area::kAreaLabel));
    if (label != nullptr && label->GetRegisterAddr() == static_cast<uint32_t>(from)) {
        label->SetText(QString::fromStdString(context.languageTexts.Text(13)) + QString::number(to));
        label->SetRegisterAddr(static_cast<uint32_t>(to));
    }
    ui::List* list = parameter_area::FindList(Manager());
    if (list != nullptr && list->GetRegisterAddr() == static_cast<uint32_t>(from))
        list->SetRegisterAddr(static_cast<uint32_t>(to));
}

// Shows a station's complete parameter set in the label, list and tree. The layer is paused while
// the rows are replaced and resumed once all are built and filtered; as in JoinParamSetting, no
// return may come in between.
void ParameterCommands::LoadStationParameters(StationEntry& station, TreeTextStyle treeText) {
    ParameterLayerThread* layer = Layer();
    if (layer) layer->PauseAndWait();
    const DeviceData& device = station.Data();
    if (ui::Control* label = Manager().FindControl(Latin(parameter_area::kAreaLabel))) {
        label->SetText(QString::fromStdString(context.languageTexts.Text(13)) +
                       QString::number(station.station));
        label->SetRegisterAddr(static_cast<uint32_t>(station.station));
    }
    context.currentDeviceType = station.description.type;
    if (ui::List* list = parameter_area::FindList(Manager())) {
        list->GetBody()->SetDelayedDestroy(false);
        list->RemoveAll();
        // Requests, details and readdressing all take the station from this address, so it has to
        // change together with the rows.
        list->SetRegisterAddr(static_cast<uint32_t>(station.station));
        for (const auto& group : device.groups) {
            for (const ParameterRecord* record : group->parameters) {
                auto* row = new ListOption;
                row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
                // A freshly loaded row shows the record's initial value, which is not a reading of
                // the drive; export therefore relies on SessionValueOf and not on the number
                // shown.
                row->SetRegister(record->initialValue);
                list->Add(row);
                row->BuildRow(device, *record, context.languageTexts);
                row->SetFixedHeight(ListOption::kRowHeight);
            }
        }
    }
    if (auto* tree = parameter_area::FindTree(Manager())) {
        BuildParameterTree(*tree, device, treeText);
    }
    // The filter works on the rows in the list, so it is applied after they have been built.
    parameter_area::ApplyOnlyChangedFilter(Manager());
    if (layer) layer->Resume();
    ClearSelectAllParameter();
}

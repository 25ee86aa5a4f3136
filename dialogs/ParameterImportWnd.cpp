/*
 * Loads the device database that the imported set names into a station entry of the dialog's own,
 * and carries the file's values through it to the main window's list. A value goes from the file
 * into its record, from there into a row of the dialog's list, and on confirming into a new row of
 * the main list. The dialog's list can be refilled from the records at will, while the tree is
 * built once, from the first filling. Refused values are kept aside by register address, and both
 * the filling and the confirming look them up there.
 */
#include "dialogs/ParameterImportWnd.h"

#include <QTimer>
#include <set>

#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/StationEntry.h"
#include "devicedata/TextConversion.h"
#include "files/ParametersFile.h"
#include "layers/ParameterLayerThread.h"
#include "ui/CheckBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/ListBody.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"
#include "views/ParameterInputItem.h"
#include "views/ParameterTree.h"

namespace {

ui::List* FindNamedList(ui::PaintManager& manager, const char* name) {
    return dynamic_cast<ui::List*>(manager.FindControl(QString::fromLatin1(name)));
}

}  // namespace

ParameterImportWnd::ParameterImportWnd(Collaborators collaborators, int32_t& result)
    : DialogWnd(QStringLiteral("ParameterImport.xml"), result, QStringLiteral("closebtn")),
      parts(std::move(collaborators)) {}

ParameterImportWnd::~ParameterImportWnd() = default;

void ParameterImportWnd::OnSkinBuilt() {
    if (ui::List* list = FindNamedList(GetPaintManager(), "ParameterList")) list->RemoveAll();
    importEntry = std::make_unique<StationEntry>();
    std::string error;
    // Only a result of 1 counts as loaded; on any other, error holds the text shown to the user.
    if (LoadDeviceDataFile(parts.dataBaseFolder, parts.imported.dataBase, importEntry.get(), &error) != 1) {
        // The main window's list stays as it was; the user reads why and the dialog goes away.
        if (parts.showError) parts.showError(QString::fromStdString(error));
        // The close waits for the event loop because the window is still inside its own building
        // here. With this as the timer's context, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { CloseWithResult(kResultClosed); });
        return;
    }
    // Notify checks this flag before SelectAll, JoinParamSetting and Confirm, so none of them
    // works on an entry whose database failed to load.
    loaded = true;
    // The loop runs over the database's records, so a code that only the file knows is passed
    // over. A record that the file lacks keeps its lastValue and is left out by the filter given
    // to FillList below.
    for (const auto& record : importEntry->Data().parameters) {
        if (const ParameterSet::FunctionCode* code = parts.imported.Find(record->registerAddress)) {
            const TakenValue value = TakeRawValue(ValueRuleOf(importEntry->Data(), *record), code->value);
            if (value.ok()) {
                record->lastValue = value.raw;
            } else {
                // The record's lastValue stays untouched, and the refusal text is what FillList
                // shows in place of a value.
                refusedValues[static_cast<uint32_t>(record->registerAddress)] = value.refusal;
            }
        }
    }
    FillList(
        [this](uint32_t address) { return parts.imported.Find(static_cast<int32_t>(address)) != nullptr; });
    // Must follow FillList, because the tree takes its codes from the rows that are in the list
    // now.
    BuildTree();
}

// Rebuilds the list from the records of the database's groups, in group order, and not from the
// rows shown before. A row the user removed therefore comes back when include accepts its address
// again. Needs importEntry to be loaded.
void ParameterImportWnd::FillList(const std::function<bool(uint32_t)>& include) {
    ui::List* list = FindNamedList(GetPaintManager(), "ParameterList");
    if (list == nullptr) return;
    list->RemoveAll();
    const DeviceData& device = importEntry->Data();
    const QString outsideMark = QString::fromStdString(parts.texts.Text(kNotInListText));
    const QString checkReason = QString::fromStdString(parts.texts.Text(kCheckReasonText));
    for (const auto& group : device.groups) {
        for (const ParameterRecord* record : group->parameters) {
            if (!include(static_cast<uint32_t>(record->registerAddress))) continue;
            auto* row = new ParameterInputItem;
            row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
            row->SetRegister(record->lastValue.load());
            row->SetFormatCode(record->formatCode);
            list->Add(row);
            row->BuildRow(device, *record, outsideMark);
            row->SetFixedHeight(ListOption::kRowHeight);
            row->SetMinimumRaw(record->minimum);
            row->SetMaximumRaw(record->maximum);
            const auto refused = refusedValues.find(static_cast<uint32_t>(record->registerAddress));
            if (refused == refusedValues.end()) {
                ShowRawValue(row->ValueCell(), *row, row->GetRegister(), outsideMark);
                continue;
            }
            // A refused code still gets its row, but the value cell shows the refusal, and the
            // cell's reason is the general text followed by the same refusal.
            const QString message = QString::fromStdString(refused->second);
            if (auto* edit = dynamic_cast<ui::Edit*>(row->ValueCell())) edit->SetText(message);
            SetValueCellReason(row->ValueCell(), checkReason + QLatin1Char(' ') + message);
        }
    }
}

// Shows in the tree only the records that have a row in the list. It is called once, so removing
// rows or narrowing the list later leaves the tree whole and the user can choose again from all
// the importable codes.
void ParameterImportWnd::BuildTree() {
    auto* tree =
        dynamic_cast<ui::TreeView*>(GetPaintManager().FindControl(QStringLiteral("ParamsettingTree")));
    ui::List* list = FindNamedList(GetPaintManager(), "ParameterList");
    if (tree == nullptr || list == nullptr) return;
    std::set<uint32_t> listed;
    for (int i = 0; i < list->GetCount(); ++i) listed.insert(list->GetItemAt(i)->GetRegisterAddr());
    BuildParameterTree(*tree, importEntry->Data(), TreeTextStyle::TwoBlanks,
                       [&](const ParameterRecord& record) {
                           return listed.count(static_cast<uint32_t>(record.registerAddress)) > 0;
                       });
}

void ParameterImportWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String("click") || msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    if (name == QLatin1String("Cancel")) {
        CloseWithResult(kResultOk);
    } else if (name == QLatin1String("SelectAll") && loaded) {
        auto* box = dynamic_cast<ui::CheckBox*>(msg.sender);
        auto* tree =
            dynamic_cast<ui::TreeView*>(GetPaintManager().FindControl(QStringLiteral("ParamsettingTree")));
        // The click arrives before the check box changes: the new state is the opposite of the old.
        if (box != nullptr && tree != nullptr) {
            for (ui::TreeNode* node : tree->GetRootNodes()) node->SetCheckBoxSelected(!box->GetCheck());
        }
    } else if (name == QLatin1String("JoinParamSetting") && loaded) {
        JoinParamSetting();
    } else if (name == QLatin1String("CancelParamSetting")) {
        // Takes the selected row out of the list only; the record and the tree node stay, so
        // JoinParamSetting can bring the code back. A selection below 0 means that no row is
        // selected.
        ui::List* list = FindNamedList(GetPaintManager(), "ParameterList");
        if (list != nullptr && list->GetCurSel() >= 0) list->RemoveAt(list->GetCurSel());
    } else if (name == QLatin1String("Confirm") && loaded) {
        Confirm();
    } else {
        // Takes the other clicks, and also those on the buttons above that need a loaded database
        // when there is none.
        DialogWnd::Notify(msg);
    }
}

// Refills the list with exactly the codes ticked in the tree. Only the nodes directly below the
// root nodes are read: a tick on a group does not count by itself, and with no child ticked the
// list ends up empty.
void ParameterImportWnd::JoinParamSetting() {
    auto* tree =
        dynamic_cast<ui::TreeView*>(GetPaintManager().FindControl(QStringLiteral("ParamsettingTree")));
    if (tree == nullptr) return;
    std::set<uint32_t> chosen;
    for (ui::TreeNode* group : tree->GetRootNodes()) {
        for (int i = 0; i < group->GetCountChild(); ++i) {
            ui::TreeNode* node = group->GetChildNode(i);
            if (node->IsCheckBoxSelected()) chosen.insert(node->GetRegisterAddr());
        }
    }
    FillList([&](uint32_t address) { return chosen.count(address) > 0; });
}

// Replaces the main window's rows with new ones made from the dialog's rows. The parameter layer
// is paused before the first row is touched and resumed after the last step, so the list is not
// swapped while the layer works. If either list is missing, the main list stays as it is, but the
// dialog still closes and the layer still resumes.
void ParameterImportWnd::Confirm() {
    if (parts.layer) parts.layer->PauseAndWait();
    ui::List* source = FindNamedList(GetPaintManager(), "ParameterList");
    ui::List* target = parameter_area::FindList(parts.mainWindow);
    if (source != nullptr && target != nullptr) {
        target->GetBody()->SetDelayedDestroy(false);
        target->RemoveAll();
        // The main list carries the station number as its own register address, and the imported
        // entry takes on that station.
        importEntry->SetStation(static_cast<int32_t>(target->GetRegisterAddr()));
        const DeviceData& device = importEntry->Data();
        for (int i = 0; i < source->GetCount(); ++i) {
            auto* imported = dynamic_cast<ParameterInputItem*>(source->GetItemAt(i));
            if (imported == nullptr) continue;
            // The row gives only the address, so its record is searched again; the new rows keep
            // the order of the dialog's list, and rows the user removed there do not come across.
            for (const auto& record : device.parameters) {
                if (static_cast<uint32_t>(record->registerAddress) != imported->GetRegisterAddr()) continue;
                auto* row = new ListOption;
                row->SetRegisterAddr(imported->GetRegisterAddr());
                row->SetRegister(imported->GetRegister());
                target->Add(row);
                row->BuildRow(device, *record, parts.texts);
                row->SetFormatCode(imported->GetFormatCode());
                row->SetFixedHeight(ListOption::kRowHeight);
                // A refused code gets its row in the main list too, but no value is shown as an
                // answer for it.
                if (refusedValues.count(imported->GetRegisterAddr()) == 0)
                    row->ShowAnswer(row->GetRegister());
            }
        }
    }
    CloseWithResult(kResultOk);
    // Reads a member after CloseWithResult, so closing must not destroy the dialog at once.
    if (parts.layer) parts.layer->Resume();
}

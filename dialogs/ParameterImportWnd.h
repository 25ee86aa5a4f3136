#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dialogs/DialogWnd.h"

class LanguageTable;
class ParameterLayerThread;
class StationEntry;
struct ParameterSet;

// The parameter import dialog: shows the function codes that both the imported parameter set and its
// device database know, with the imported values, lets the user narrow them with the group tree, and
// on "Confirm" replaces the main window's parameter list with rows that carry the imported values.
// A file value is held to the same rule as a typed one (limits, select list); a refused one is shown
// with the reason and its row in the main list holds no value, so nothing of it can be written.
class ParameterImportWnd : public DialogWnd {
public:
    struct Collaborators {
        const ParameterSet& imported;
        std::filesystem::path dataBaseFolder;
        ui::PaintManager& mainWindow;  // holds "ParameterList"
        const LanguageTable& texts;
        ParameterLayerThread* layer = nullptr;
        // Shows a database error; the dialog then closes without touching the main window's list.
        std::function<void(const QString& error)> showError;
    };

    ParameterImportWnd(Collaborators collaborators, int32_t& result);
    ~ParameterImportWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("UIParameterImportWnd"); }
    void Notify(ui::Notification& msg) override;

    // False when the database could not be read (the dialog then closes itself).
    bool IsLoaded() const { return loaded; }
    const StationEntry* ImportEntry() const { return importEntry.get(); }

protected:
    void OnSkinBuilt() override;

private:
    void FillList(const std::function<bool(uint32_t registerAddress)>& include);
    void BuildTree();
    void JoinParamSetting();
    void Confirm();

    Collaborators parts;
    std::unique_ptr<StationEntry> importEntry;
    // Codes whose value in the file the code's own rule refuses, with the message; they are shown
    // with the reason and carry no value into the main list.
    std::map<uint32_t, std::string> refusedValues;
    bool loaded = false;
};

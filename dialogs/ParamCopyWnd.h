#pragma once

#include <functional>
#include <string>

#include "comm/CommParts.h"
#include "dialogs/DialogWnd.h"
#include "layers/CopyReport.h"

class ParameterLayerThread;
class StationList;

// The parameter copy dialog: writes the values of the function codes ticked in the main window's
// parameter list to a list of destination stations, shows the progress of the answers and one line per
// refused or unanswered write (the parameter layer reports into it while it is open).
class ParamCopyWnd : public DialogWnd, public CopyReport {
public:
    struct Collaborators {
        CommParts comm;
        StationList& stations;
        ui::PaintManager& mainWindow;   // holds "ParameterList"
        std::string currentDeviceType;  // the device type of the station shown in the parameter area
        ParameterLayerThread* layer = nullptr;
        std::function<void(int code)> showMessage;  // message box N
    };

    ParamCopyWnd(Collaborators collaborators, int32_t& result);

    QString GetWindowClassName() const override { return QStringLiteral("UIParamCopyWnd"); }
    void Notify(ui::Notification& msg) override;

    ui::PaintManager& ReportManager() override { return GetPaintManager(); }
    int32_t GetCopyCounter() const override { return copyCounter; }
    int32_t IncrementCopyCounter() override { return ++copyCounter; }
    void SetCopyCounter(int32_t value) { copyCounter = value; }

protected:
    void OnSkinBuilt() override;

private:
    void AddRange();
    void StartCopy();
    void CancelCopy();
    void RemoveSelected(const QString& listName);
    bool LinkIsOpen();
    void SetButtonsEnabled(bool enabled);

    Collaborators parts;
    int32_t copyCounter = 0;
};

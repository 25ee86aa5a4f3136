#pragma once

#include <functional>
#include <string>

#include "comm/CommParts.h"
#include "dialogs/DialogWnd.h"

class ParameterLayerThread;
class StationList;

// The parameter copy dialog: writes the values of the function codes ticked in the main window's
// parameter list to a list of destination stations, shows the progress of the answers and one line per
// refused or unanswered write, as the window's side of the parameter layer hands them over while it is open.
class ParamCopyWnd : public DialogWnd {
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

    // done of the copy's total writes are answered.
    void ShowCopyProgress(int done, int total);
    // One more line of the report: a refused or unanswered write.
    void AddReportLine(const QString& line);
    // The copy is over: its buttons work again.
    void CopyEnded();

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
};

/*
 * Turns the ticked rows of the main window's parameter list into write requests for several
 * stations. The values are taken once, when the skin is built, and from then on the dialog's two
 * list controls hold the working data: codes with their raw values in one, station addresses in
 * the other. StartCopy combines every address with every code, announces the writes to the
 * parameter layer and only then queues them. Progress, report lines and the end of the copy come
 * in through the public methods, while CancelCopy empties the queues along the way and frees the
 * buttons itself.
 */
#include "dialogs/ParamCopyWnd.h"

#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "devicedata/NumberScanner.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "ui/List.h"
#include "ui/ListLabelElement.h"
#include "ui/Progress.h"
#include "ui/RichEdit.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

// Disabled while a copy runs. Button_ParamCopyCancel is not among them, so a running copy can
// still be stopped.
const char* const kCopyButtons[] = {"AddressAddButton", "AddressDecButton", "AddressDeleteButton",
                                    "Button_ParamCopy"};

// Used in two cases: an address typed into the range that the station list does not hold, and a
// copy started with an empty destination list.
constexpr int kNoStationMessage = 7;
constexpr int kOtherTypeMessage = 8;
constexpr int kSerialClosedMessage = 9;
constexpr int kCanClosedMessage = 10;
constexpr int kUsbClosedMessage = 24;
constexpr int kNothingTickedMessage = 30;

}  // namespace

ParamCopyWnd::ParamCopyWnd(Collaborators collaborators, int32_t& result)
    : DialogWnd(QStringLiteral("ParamCopy.xml"), result), parts(std::move(collaborators)) {}

// Takes a snapshot: each item keeps the raw value its row would have sent at this moment, so a
// later change in the main window does not reach the copy.
void ParamCopyWnd::OnSkinBuilt() {
    auto* destination =
        dynamic_cast<ui::List*>(GetPaintManager().FindControl(QStringLiteral("CopyParamDest")));
    ui::List* source = parameter_area::FindList(parts.mainWindow);
    if (destination == nullptr || source == nullptr) return;
    QString notCopied;
    parameter_area::ForEachRow(*source, [&](ListOption& row, int) {
        if (!row.IsTicked()) return;
        // The value copied is the one a write of the row would send: read from the drive, loaded from
        // a file or typed, and valid. A row that holds none is left out and says why, in its row and here.
        const WriteValue value = row.PrepareWrite();
        if (!value.ok) {
            notCopied +=
                row.FunctionCode() + QStringLiteral("  ") + row.NotWrittenReason() + QLatin1Char('\n');
            return;
        }
        auto* item = new ui::ListLabelElement;
        item->SetText(row.FunctionCode() + QStringLiteral("  ") + row.Name());
        // The register address and raw value stored on the item are what StartCopy sends; the text
        // is for the user only.
        item->SetRegisterAddr(row.GetRegisterAddr());
        item->SetRegister(value.raw);
        item->SetFixedHeight(24);
        destination->Add(item);
    });
    if (!notCopied.isEmpty()) {
        if (ui::Control* output = GetPaintManager().FindControl(QStringLiteral("ErrorOutput"))) {
            output->SetText(notCopied);
        }
    }
}

void ParamCopyWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String("click") || msg.sender == nullptr) return;
    if (msg.sender == CloseButton()) {
        // The mode word goes back to normal before the base class handles the click on the close
        // button.
        parts.comm.modeWord.Set(CommParts::kModeNormal);
        DialogWnd::Notify(msg);
        return;
    }
    const QString name = msg.sender->GetName();
    if (name == QLatin1String("AddressAddButton")) {
        AddRange();
    } else if (name == QLatin1String("AddressDecButton")) {
        RemoveSelected(QStringLiteral("CopyParamAddressList"));
    } else if (name == QLatin1String("AddressDeleteButton")) {
        if (auto* list = dynamic_cast<ui::List*>(
                GetPaintManager().FindControl(QStringLiteral("CopyParamAddressList")))) {
            list->RemoveAll();
        }
    } else if (name == QLatin1String("CancelCopy")) {
        // Takes the selected line out of both lists. It does not stop a running copy; that is the
        // job of Button_ParamCopyCancel.
        RemoveSelected(QStringLiteral("CopyParamDest"));
        RemoveSelected(QStringLiteral("CopyParamAddressList"));
    } else if (name == QLatin1String("Button_ParamCopy")) {
        StartCopy();
    } else if (name == QLatin1String("Button_ParamCopyCancel")) {
        CancelCopy();
    }
}

void ParamCopyWnd::RemoveSelected(const QString& listName) {
    auto* list = dynamic_cast<ui::List*>(GetPaintManager().FindControl(listName));
    // A negative selection means that no line is selected, and nothing is removed.
    if (list == nullptr || list->GetCurSel() < 0) return;
    list->RemoveAt(list->GetCurSel());
}

// Adds the stations from start to end, both included; a start above the end adds nothing and shows
// no message. The first address that is refused ends the loop, but those added before it stay.
// With 3 to 6 typed and no station 5, stations 3 and 4 are listed, message 7 appears and 6 is not
// looked at.
void ParamCopyWnd::AddRange() {
    ui::PaintManager& manager = GetPaintManager();
    ui::Control* startEdit = manager.FindControl(QStringLiteral("StartAddressEdit"));
    ui::Control* endEdit = manager.FindControl(QStringLiteral("EndAddressEdit"));
    auto* addresses = dynamic_cast<ui::List*>(manager.FindControl(QStringLiteral("CopyParamAddressList")));
    if (startEdit == nullptr || endEdit == nullptr || addresses == nullptr) return;
    const int32_t start = ParseDecimalPrefix(startEdit->GetText().toStdString());
    const int32_t end = ParseDecimalPrefix(endEdit->GetText().toStdString());
    for (int32_t address = start; address <= end; ++address) {
        StationEntry* station = parts.stations.Find(address);
        if (station == nullptr) {
            if (parts.showMessage) parts.showMessage(kNoStationMessage);
            return;
        }
        // The codes and register addresses to copy come from a station of the current device type,
        // so a destination has to be of the same type.
        if (station->description.type != parts.currentDeviceType) {
            if (parts.showMessage) parts.showMessage(kOtherTypeMessage);
            return;
        }
        // An address listed twice would get each write twice. Adding 1 to 3 and then 2 to 4 leaves
        // 1, 2, 3 and 4.
        bool listed = false;
        for (int i = 0; i < addresses->GetCount(); ++i) {
            listed = listed || addresses->GetItemAt(i)->GetRegisterAddr() == static_cast<uint32_t>(address);
        }
        if (listed) continue;
        auto* item = new ui::ListLabelElement;
        item->SetText(QString::number(address));
        item->SetRegisterAddr(static_cast<uint32_t>(address));
        item->SetFixedHeight(24);
        addresses->Add(item);
    }
}

// Checks the device that belongs to the current link type and shows the matching message itself,
// so the caller just stops on false. A refusal of 0 means open; a link type outside the three
// cases keeps that 0 and passes.
bool ParamCopyWnd::LinkIsOpen() {
    int refusal = 0;
    switch (parts.comm.linkType.load()) {
        case CommParts::kSerialLink:
            refusal = parts.comm.serialCard.IsOpen() ? 0 : kSerialClosedMessage;
            break;
        case CommParts::kCanLink:
            refusal = parts.comm.canCard.IsOpen() ? 0 : kCanClosedMessage;
            break;
        case CommParts::kUsbLink:
            refusal = parts.comm.usbLink.IsOpen() ? 0 : kUsbClosedMessage;
            break;
        default:
            break;
    }
    if (refusal != 0 && parts.showMessage) parts.showMessage(refusal);
    return refusal == 0;
}

void ParamCopyWnd::StartCopy() {
    if (!LinkIsOpen()) return;
    ui::PaintManager& manager = GetPaintManager();
    auto* addresses = dynamic_cast<ui::List*>(manager.FindControl(QStringLiteral("CopyParamAddressList")));
    auto* codes = dynamic_cast<ui::List*>(manager.FindControl(QStringLiteral("CopyParamDest")));
    RecordQueue* queue = parts.comm.requestQueue.get();
    if (queue) queue->Reset();
    // Holds one write per pair of station and code, station by station: 2 stations and 3 codes
    // give 6 writes, the first three for the first station.
    std::vector<MessageRecord> writes;
    if (addresses != nullptr && codes != nullptr) {
        for (int a = 0; a < addresses->GetCount(); ++a) {
            const uint32_t station =
                static_cast<uint32_t>(ParseDecimalPrefix(addresses->GetItemAt(a)->GetText().toStdString()));
            for (int c = 0; c < codes->GetCount(); ++c) {
                ui::Control* code = codes->GetItemAt(c);
                // A write carries 16 bits, so just the low half of the stored value is sent:
                // 0x12345 goes out as 0x2345.
                writes.push_back(MessageRecord::WriteRequest(
                    station, code->GetRegisterAddr(), static_cast<uint16_t>(code->GetRegister() & 0xFFFF)));
            }
        }
    }
    if (writes.empty()) {
        // Nothing to copy, or nowhere to copy it: the dialog stays ready and says which.
        const bool noCodes = codes == nullptr || codes->GetCount() == 0;
        // The codes are checked first: with both lists empty the user gets the message about
        // ticked codes.
        if (parts.showMessage) parts.showMessage(noCodes ? kNothingTickedMessage : kNoStationMessage);
        return;
    }
    // The layer knows the writes before the first answer can arrive.
    if (parts.layer) parts.layer->BeginCopy(writes);
    for (const MessageRecord& write : writes) {
        if (queue) queue->Put(write);  // a refused request still counts: the watchdog reports it
    }
    if (auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(QStringLiteral("ParamCopyProgress")))) {
        bar->SetMinValue(0);
        // One step per write, so 6 writes fill the bar at 6 answers. ShowCopyProgress sets the
        // same maximum again from the total it is given.
        bar->SetMaxValue(static_cast<int>(writes.size()));
        bar->SetValue(0);
    }
    // Stays in force until CopyEnded or CancelCopy; until then the address buttons and a second
    // start are blocked.
    SetButtonsEnabled(false);
}

// Resets each place where something of this copy may still wait: the request queue, the layer's
// inbox, the exchange thread's queues and the inbox of the active device's link. The layer also
// has to drop the operation that BeginCopy announced. The report is cleared too, including the
// lines about rows left out when the dialog opened.
void ParamCopyWnd::CancelCopy() {
    if (parts.comm.requestQueue) parts.comm.requestQueue->Reset();
    if (parts.layer) {
        parts.layer->Inbox().Reset();
        parts.layer->CancelOperation();
    }
    if (parts.comm.exchangeThread) parts.comm.exchangeThread->ResetQueues();
    if (LinkThread* link = parts.comm.ActiveDevice().GetLink()) link->Inbox().Reset();
    ui::PaintManager& manager = GetPaintManager();
    if (ui::Control* output = manager.FindControl(QStringLiteral("ErrorOutput"))) output->SetText(QString());
    if (auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(QStringLiteral("ParamCopyProgress")))) {
        bar->SetValue(0);
    }
    SetButtonsEnabled(true);
}

void ParamCopyWnd::ShowCopyProgress(int done, int total) {
    if (auto* bar =
            dynamic_cast<ui::Progress*>(GetPaintManager().FindControl(QStringLiteral("ParamCopyProgress")))) {
        bar->SetMaxValue(total);
        bar->SetValue(done);
    }
}

// A rich edit gets the line appended. Any other control has its whole text set again, with the new
// line and a line break at the end.
void ParamCopyWnd::AddReportLine(const QString& line) {
    ui::Control* output = GetPaintManager().FindControl(QStringLiteral("ErrorOutput"));
    if (auto* edit = dynamic_cast<ui::RichEdit*>(output)) {
        edit->AppendText(line);
    } else if (output != nullptr) {
        output->SetText(output->GetText() + line + QLatin1Char('\n'));
    }
}

// Only the buttons change: the lists, the bar and the report stay, so the user can read the
// outcome or start again with the same choice.
void ParamCopyWnd::CopyEnded() {
    SetButtonsEnabled(true);
}

void ParamCopyWnd::SetButtonsEnabled(bool enabled) {
    for (const char* name : kCopyButtons) {
        if (ui::Control* button = GetPaintManager().FindControl(QString::fromLatin1(name)))
            button->SetEnabled(enabled);
    }
}

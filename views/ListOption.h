#pragma once

#include <memory>
#include <optional>

#include "ui/ListContainerElement.h"
#include "views/ValueCell.h"

class DeviceData;
class LanguageTable;
struct ParameterRecord;

// One function code in the parameter list: eleven children addressed by index (check box, code, name,
// value cell, read, write and detail buttons, minimum, maximum, default, note). RegisterAddr holds the
// register address, Register the last raw value the view knows.
//
// A station has thousands of function codes, and eleven widgets per row make loading slow. So BuildRow
// only records what the children will show; the children are created the first time the row is laid
// out inside its list's visible area or anyone asks for them (GetCount, GetItemAt, Child, ValueCell,
// FindControl by the value cell's name). To callers the children have always been there. The row
// operations below (tick, enable, show an answer, value to write) work on the recorded state while the
// children do not exist yet, so walking every row never creates them.
class ListOption : public ui::ListContainerElement, public ValueRowFields {
public:
    enum Child {
        kCheckBox = 0,
        kCodeLabel = 1,
        kNameLabel = 2,
        kValueCell = 3,
        kReadButton = 4,
        kWriteButton = 5,
        kDetailButton = 6,
        kMinimumLabel = 7,
        kMaximumLabel = 8,
        kDefaultLabel = 9,
        kNoteLabel = 10,
        kChildCount = 11,
    };
    // Low enough for ten rows in a 600-pixel-high window.
    static constexpr int kRowHeight = 32;
    static constexpr quint32 kRefusedColor = 0xFFFF0000;
    // Rows whose request went unanswered when the operation ended.
    static constexpr quint32 kUnansweredColor = 0xFFFFB000;

    ListOption();
    ~ListOption() override;

    QString GetClass() const override { return QStringLiteral("ListOptionUI"); }

    // Prepares the eleven children from the station's device data and the function code. RegisterAddr
    // must already hold the register address (a combo box is chosen when the device has select-list
    // entries for it). The value cell's accessible description is "ParameterList/<station>/<code>".
    // Keeps copies of what it needs: device and record may go away before the children are created.
    void BuildRow(const DeviceData& device, const ParameterRecord& record, const LanguageTable& texts);

    int GetCount() const override;
    ui::Control* GetItemAt(int index) const override;
    ui::Control* FindControl(const QString& controlName) override;
    // Whether the children exist yet.
    bool HasChildren() const { return pending == nullptr; }

    ui::Control* Child(int index) const { return GetItemAt(index); }
    ui::Control* ValueCell() const { return GetItemAt(kValueCell); }
    bool IsTicked() const;
    void SetTicked(bool value);
    QString FunctionCode() const;
    QString Name() const;
    // Enables or disables the check box and the read and write buttons, as an operation does.
    void SetRowControlsEnabled(bool enabled);
    // Shows a value from the drive or a file: a combo box selects entry raw, or shows a raw that is
    // none of its entries as the number it is, marked as outside the list (ShowListValue); an edit box
    // shows the row's Register in the row's format.
    void ShowAnswer(int32_t raw);
    // The row was asked for and has no value from the drive: it shows no value (not an earlier one, not the
    // initial one), counts as never answered, and carries the reason as its tooltip and its value cell's
    // accessible text, as a row that was not written does. The next answer clears it.
    void ShowUnread(const QString& reason);
    // Why the row was last left unread; empty once it holds an answer again.
    QString UnreadReason() const { return unreadReason; }
    // True once the drive has given the row a value (ShowAnswer) and that value is not the function
    // code's initial value. A row never answered counts as unchanged.
    bool AnsweredAwayFromDefault() const;
    // Whether the row holds a value of this session: the last answer it was given (ShowAnswer: the
    // drive's, or a file's through the import) or what the user typed or chose in its value cell since.
    // ForgetSessionValue drops it, as asking the row again does, so a row asked again and not answered
    // no longer counts until the next answer, even though its cell still shows the older value.
    bool HoldsSessionValue() const { return sessionValue; }
    void ForgetSessionValue() { sessionValue = false; }
    // What a write of this row would carry (see ValueOfCell). Changes nothing.
    WriteValue ValueToWrite() const;
    // What a write of this row carries, on the way to the drive: a typed text is checked as a whole and
    // the box shows the tidied value or the check's message. A row that holds no value (never read,
    // loaded or typed) or fails the check is marked as not written, with the reason as its tooltip and
    // its value cell's accessible text; a row that passes loses that mark.
    WriteValue PrepareWrite();
    // Whether the value cell holds nothing: an empty edit box, a combo box with no entry selected.
    bool HoldsNoValue() const;
    QString EditText() const;
    // Puts text into an edit box's value cell as the user types it: it becomes the row's session value.
    void SetEditText(const QString& text);
    void MarkNotWritten(const QString& reason);
    void ClearNotWrittenMark();
    // Why the row was last not written; empty when it was.
    QString NotWrittenReason() const;
    // The value the row stands for: the selected entry of a combo box (or the value outside its list),
    // else Register; Register too for a combo box with nothing selected.
    int32_t CurrentValue() const;

    // Space ticks the row's box; Enter or F2 puts the cursor into its value cell.
    bool OnRowKey(QKeyEvent* event) override;

protected:
    void LayoutChildren() override;

private:
    struct PendingRow;

    bool IsInVisibleArea() const;
    // Creates the recorded children and hands them the state recorded meanwhile.
    void CreateChildren();
    void SetReason(const QString& reason);
    // Marks the value cell's own changes (the user's typing or choice) as the row's session value; the
    // changes this row makes itself run with settingCell set and do not count.
    void WatchUserEdits(ui::Control* cell);
    // The edit box's text, set by the row itself.
    void SetCellText(const QString& text);

    std::unique_ptr<PendingRow> pending;
    bool answered = false;
    bool sessionValue = false;
    bool settingCell = false;
    int32_t initialRaw = 0;
    QString noValueReason;
    QString unreadReason;
    QString checkReason;
    QString outsideListMark = QString::fromLatin1(kNotInListFallback);
};

// The name that makes a value cell findable: "<list>/<station>/<function code>".
QString ValueCellName(const QString& listName, int32_t station, const QString& functionCode);

// Creates a row's value cell: a combo box with the device's select-list texts for the register, or an
// edit box when it has none; 180 x 24 with a one-pixel blue border.
ui::Control* CreateValueCell(const DeviceData& device, uint32_t registerAddress);

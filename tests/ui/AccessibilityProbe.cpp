// A small window with one control of every kind, for driving the toolkit over the accessibility bus.
// The label "ProbeStatus" shows the last notification, so a scenario sees what its action did.
#include <QApplication>

#include "ui/Control.h"
#include "ui/Notification.h"
#include "ui/TabLayout.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

// The code below looks up ProbeStatus and ProbePages and compares with ProbeTabA and ProbeTabB, so
// renaming one of these here needs the same change there. ProbeTabA starts selected and belongs to
// the first child of ProbePages.
constexpr const char* kSkin = R"(<Window size="700,460">
  <Font id="0" name="DejaVu Sans" size="13" default="true" />
  <VerticalLayout inset="10,10,10,10" childpadding="6" bkcolor="#FFFFFFFF">
    <Label name="ProbeStatus" text="ready" height="24" />
    <HorizontalLayout height="30" childpadding="6">
      <Button name="ProbeButton" text="Press me" width="100" />
      <CheckBox name="ProbeCheck" text="Check me" width="120" />
      <Edit name="ProbeEdit" width="160" tooltip="Value" bordersize="1" />
      <ComboBox name="ProbeCombo" width="140">
        <ListLabelElement name="ProbeEntry1" text="First" />
        <ListLabelElement name="ProbeEntry2" text="Second" />
      </ComboBox>
    </HorizontalLayout>
    <Progress name="ProbeProgress" height="14" min="0" max="200" value="42" />
    <RichEdit name="ProbeNotes" height="60" bordersize="1" />
    <HorizontalLayout height="30" childpadding="2">
      <Option name="ProbeTabA" group="probepages" text="Page A" width="90" selected="true" />
      <Option name="ProbeTabB" group="probepages" text="Page B" width="90" />
    </HorizontalLayout>
    <TabLayout name="ProbePages" height="40">
      <Label name="ProbePageA" text="This is page A" />
      <Label name="ProbePageB" text="This is page B" />
    </TabLayout>
    <List name="ProbeList">
      <ListContainerElement name="ProbeRow1" height="24"><Label text="Row one" /></ListContainerElement>
      <ListContainerElement name="ProbeRow2" height="24"><Label text="Row two" /></ListContainerElement>
    </List>
  </VerticalLayout></Window>)";

// Writes each notification into the status label and keeps the shown page in step with the two tab
// options. The label and the pages are looked up by name on each notification, so the class holds
// no control pointers that could outlive the skin.
class ProbeWindow : public ui::WindowBase, public ui::NotifyReceiver {
public:
    void Notify(ui::Notification& msg) override {
        // The sender is used without a further check below, so a notification without one has to
        // stop here. The windowinit notification is left out because it is no result of a
        // scenario's action.
        if (msg.sender == nullptr || msg.type == QLatin1String("windowinit")) return;
        // The status is the type and the sender's name: a click on ProbeButton reads "click
        // ProbeButton". Two types carry more, the new text for textchanged and the number in
        // wParam for itemselect.
        QString status = msg.type + QLatin1Char(' ') + msg.sender->GetName();
        if (msg.type == QLatin1String("textchanged")) status += QLatin1Char(' ') + msg.sender->GetText();
        if (msg.type == QLatin1String("itemselect")) status += QLatin1Char(' ') + QString::number(msg.wParam);
        if (msg.type == QLatin1String("selectchanged")) ShowPageOf(msg.sender->GetName());
        if (ui::Control* label = GetPaintManager().FindControl(QStringLiteral("ProbeStatus")))
            label->SetText(status);
    }

private:
    // Other controls may send selectchanged as well; a name that is neither of the two tabs leaves
    // the page as it is.
    void ShowPageOf(const QString& optionName) {
        auto* pages =
            dynamic_cast<ui::TabLayout*>(GetPaintManager().FindControl(QStringLiteral("ProbePages")));
        // The cast gives null both when no control has that name and when the control is not a
        // TabLayout, so this one check covers both.
        if (pages == nullptr) return;
        if (optionName == QLatin1String("ProbeTabA")) pages->SelectItem(0);
        if (optionName == QLatin1String("ProbeTabB")) pages->SelectItem(1);
    }

protected:
    // The skin is built while the create message is handled, and that message is not passed on to
    // the base class. All others go there.
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override {
        if (message == ui::Msg::kCreate) {
            BuildSkin(QString::fromUtf8(kSkin), nullptr, this);
            return 0;
        }
        return WindowBase::HandleMessage(message, wParam, lParam);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The application object has to exist before any widget is constructed. As it is declared
    // first, it is also destroyed after the window.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("AccessibilityProbe"));
    ProbeWindow window;
    window.Create(nullptr, QStringLiteral("AccessibilityProbe"), ui::WindowStyle::kOverlappedWindow, 0, 0, 0,
                  700, 460);
    window.ShowWindow(true);
    return QApplication::exec();
}

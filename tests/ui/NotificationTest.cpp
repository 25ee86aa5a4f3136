/*
 * Checks which notifications user actions on skin controls raise, and in what order. Open puts a
 * skin fragment into a shown window, waits until the window has reported its initialisation and
 * then empties the recorder, so a test sees just what its own actions cause. Events are kept as
 * "name:type" strings, which lets a whole sequence be compared in one expectation.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "TestApplication.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Option.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

class Recorder : public ui::NotifyReceiver {
public:
    // Stores text rather than the sender pointer, so a record stays readable whatever happens to
    // the control later. A notification without a sender gets "-" as its name.
    void Notify(ui::Notification& msg) override {
        events.push_back((msg.sender ? msg.sender->GetName() : QString("-")) + ":" + msg.type);
    }
    std::vector<QString> events;
};

// A shown window built from a skin, with a receiver of its notifications.
class SkinWindow : public ui::WindowBase {
public:
    explicit SkinWindow(const QString& skin) : skin(skin) {}
    Recorder recorder;

protected:
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override {
        // The skin is built while the window handles its creation message, with the recorder
        // passed as receiver, so notifications raised during start-up are recorded too.
        if (message == ui::Msg::kCreate) {
            BuildSkin(skin, nullptr, &recorder);
            return 0;
        }
        return WindowBase::HandleMessage(message, wParam, lParam);
    }

private:
    QString skin;
};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }

    void Open(const char* body) {
        window = std::make_unique<SkinWindow>(
            QStringLiteral("<Window size=\"400,300\"><VerticalLayout>%1</VerticalLayout></Window>")
                .arg(body));
        window->Create(nullptr, "probe", ui::WindowStyle::kOverlappedWindow, 0, 0, 0, 400, 300);
        window->ShowWindow(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The root has no name in this skin, so the event may read ":windowinit" or, without a
        // sender, "-:windowinit"; either form ends the wait.
        ASSERT_TRUE(ProcessEventsUntil([this] { return Has("-:windowinit") || HasSuffix(":windowinit"); }));
        window->recorder.events.clear();
    }
    ui::Control* Find(const char* name) { return window->GetPaintManager().FindControl(name); }
    bool Has(const QString& event) const {
        const auto& e = window->recorder.events;
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    bool HasSuffix(const QString& suffix) const {
        for (const QString& e : window->recorder.events) {
            if (e.endsWith(suffix)) return true;
        }
        return false;
    }
    std::vector<QString>& Events() { return window->recorder.events; }
    // QTest delivers the click before it returns, so tests can compare the events straight
    // afterwards. The point is the centre in the control's own coordinates, which needs a finished
    // layout.
    void Click(ui::Control* control) {
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }

    std::unique_ptr<SkinWindow> window;
};

TEST_F(Notifications, GroupedOptionsRaiseClickThenSelectChangedAndExcludeEachOther) {
    Open(
        "<HorizontalLayout height='30'><Option name='one' group='pages' selected='true'/>"
        "<Option name='two' group='pages'/></HorizontalLayout>");
    auto* one = dynamic_cast<ui::Option*>(Find("one"));
    auto* two = dynamic_cast<ui::Option*>(Find("two"));
    Click(two);
    // The exact match also proves that "one" raises nothing of its own when it loses the
    // selection.
    EXPECT_EQ(Events(), (std::vector<QString>{"two:click", "two:selectchanged"}));
    EXPECT_TRUE(two->IsSelected());
    EXPECT_FALSE(one->IsSelected());
    Events().clear();
    Click(two);  // already selected: no change
    EXPECT_EQ(Events(), (std::vector<QString>{"two:click"}));
}

TEST_F(Notifications, CheckBoxTogglesAndReportsEveryChange) {
    Open("<CheckBox name='box' height='20'/>");
    auto* box = dynamic_cast<ui::CheckBox*>(Find("box"));
    Click(box);
    Click(box);
    EXPECT_EQ(Events(),
              (std::vector<QString>{"box:click", "box:selectchanged", "box:click", "box:selectchanged"}));
    // Two clicks take the box from unchecked to checked and back again.
    EXPECT_FALSE(box->GetCheck());
}

TEST_F(Notifications, DisabledButtonRaisesNothing) {
    Open("<Button name='b' height='30' enabled='false'/>");
    Click(Find("b"));
    EXPECT_TRUE(Events().empty());
}

TEST_F(Notifications, EditReportsTypingReturnAndLostFocus) {
    Open("<Edit name='value' height='24'/><Edit name='other' height='24'/>");
    auto* edit = dynamic_cast<ui::Edit*>(Find("value"));
    edit->LineEdit()->setFocus();
    // Focus may arrive through the event loop; typing before it is there would not test a focused
    // edit.
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit->LineEdit()->hasFocus(); }));
    QTest::keyClicks(edit->LineEdit(), "12");
    QTest::keyClick(edit->LineEdit(), Qt::Key_Return);
    dynamic_cast<ui::Edit*>(Find("other"))->LineEdit()->setFocus();
    // Moving the focus to the other edit is the last action, so once this event is in, typing and
    // return have been reported as well. Has is used because the number of textchanged events is
    // not fixed here.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Has("value:killfocus"); }));
    EXPECT_EQ(edit->GetText(), "12");
    EXPECT_TRUE(Has("value:textchanged"));
    EXPECT_TRUE(Has("value:return"));
}

TEST_F(Notifications, ComboChoiceRaisesItemSelect) {
    Open(
        "<ComboBox name='mode' height='24'><ListLabelElement text='a'/><ListLabelElement "
        "text='b'/></ComboBox>");
    auto* combo = dynamic_cast<ui::ComboBox*>(Find("mode"));
    ASSERT_EQ(combo->GetCount(), 2);
    // Emitting the combo box's own signal stands for a user's choice without opening the popup.
    Q_EMIT combo->DropDown()->activated(1);
    EXPECT_EQ(Events(), (std::vector<QString>{"mode:itemselect"}));
    EXPECT_TRUE(combo->SelectItem(1));
    EXPECT_EQ(Events().size(), 1u);  // selecting from code tells no one
}

TEST_F(Notifications, ClickingAListRowSelectsIt) {
    Open(
        "<List name='list'><ListContainerElement name='r0' height='30'/>"
        "<ListContainerElement name='r1' height='30'/></List>");
    auto* list = dynamic_cast<ui::List*>(Find("list"));
    // Lets queued layout work finish, so that r1 has its place before the click is aimed at its
    // centre.
    Settle();
    Click(Find("r1"));
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(Events(), (std::vector<QString>{"list:itemselect", "r1:itemclick"}));
}

}  // namespace

// The running program in a 1000 x 600 window, in both languages and both fonts, with a project that fills
// every page (station 1's parameters shown, stations 1 and 2 monitored): on every page each named control
// lies across the window unless a list or the page scrolls it, no caption is cut without its tooltip,
// every run button can be reached, and the parameter list shows at least ten whole rows.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "RunningProgramFixture.h"
#include "app/MainWindowControls.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/ListBody.h"
#include "ui/Option.h"
#include "views/InventerMonitorGroup.h"
#include "views/MonitorNet.h"
#include "views/StationIcon.h"

namespace {

struct FitCase {
    // This becomes the last part of the test's name through the generator at the end of the file,
    // so it must differ from case to case and hold only letters, digits and underscores.
    const char* name;
    int32_t language;
    bool largeFont;
};

// Each string is a lookup key that ShowPage hands to FindControl, so it has to match the control's
// name letter for letter, "paramterArea" included.
const char* const kPages[] = {"hallswitch", "paramterArea", "MonitorArea", "ShowWaveArea", "TrafficArea", "MatrixArea"};

// The walk starts at the parent and stops before root, so neither the widget itself nor root is
// ever tested. A control that scrolls its own content is therefore not excused by that, and a
// direct child of root gives false.
bool HasAncestor(const QWidget* widget, const QWidget* root, const std::function<bool(const QWidget*)>& test) {
    for (const QWidget* at = widget->parentWidget(); at != nullptr && at != root; at = at->parentWidget()) {
        if (test(at)) return true;
    }
    return false;
}

// Inside a container that scrolls up and down (a list's body, the bus or monitor page).
bool ScrollsVertically(const QWidget* widget, const QWidget* root) {
    // A container counts only while its scroll range has some height. A control that sticks out of
    // a container with nothing to scroll is still reported.
    return HasAncestor(widget, root, [](const QWidget* at) {
        const auto* container = dynamic_cast<const ui::Container*>(at);
        return container != nullptr && container->GetScrollRange().height() > 0;
    });
}

// Inside a list whose columns are wider than it, so it scrolls sideways.
bool ScrollsSideways(const QWidget* widget, const QWidget* root) {
    // The visible scroll bar is the sign here. Qt calls a widget visible only when its ancestors
    // are shown too, so this works only after SetUp has shown the window.
    return HasAncestor(widget, root, [](const QWidget* at) {
        const auto* list = dynamic_cast<const ui::List*>(at);
        return list != nullptr && list->GetHorizontalScrollBar()->isVisible();
    });
}

// SetUp starts the program with a prepared project, ShowPage selects a page and settles its
// layout, and the tests then measure. Geometry read without ShowPage first would belong to
// whatever page and layout came before.
class WindowFit : public RunningProgram, public ::testing::WithParamInterface<FitCase> {
protected:
    void SetUp() override {
        // The changed project goes into a file of its own, so demo.RZMProj stays as it is for
        // every other test that reads it.
        const std::filesystem::path project = std::filesystem::path(dir.path().toStdString()) / "full.RZMProj";
        std::ifstream demo(DRIVEDESK_BIN_DIR "/demo.RZMProj", std::ios::binary);
        // If the demo project cannot be opened, the text stays empty and the first Replace reports
        // that its tag was not found.
        std::string text{std::istreambuf_iterator<char>(demo), {}};
        Replace(text, "<ParameterArea />", "<ParameterArea MacAddress=\"1\" />");
        // The second test expects exactly two monitor groups, so the groups added here and that
        // number have to change together.
        Replace(text, "<MonitorArea>",
                "<MonitorArea><InventerMonitorGroup Address=\"1\" /><InventerMonitorGroup Address=\"2\" />");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before Start is given its path.
        std::ofstream(project, std::ios::binary) << text;
        ASSERT_TRUE(Start(GetParam().language, project));
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
        Window().ShowWindow(true);
        Window().SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kRestore);
        // The size is set after the window is shown and restored, so neither of those steps can
        // replace it.
        Window().resize(1000, 600);
        // The font changes through the switch's own click once the window has its size, so the
        // large-font cases also cover a layout that has to adapt at 1000 x 600.
        if (GetParam().largeFont) Manager().FindControl(main_window::kFontSwitch)->Notify(QStringLiteral("click"));
    }

    // Only the first occurrence is replaced. The function returns void because gtest's fatal
    // assertions require it.
    static void Replace(std::string& text, const std::string& what, const std::string& with) {
        const std::size_t at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        text.replace(at, what.size(), with);
    }
    ui::PaintManager& Manager() { return Window().GetPaintManager(); }

    void ShowPage(const char* option) {
        auto* page = dynamic_cast<ui::Option*>(Manager().FindControl(QLatin1String(option)));
        ASSERT_NE(page, nullptr) << option;
        page->Selected(true);
        ui::Control* root = Manager().GetRoot();
        root->SetPos(Window().rect());
        // Laying out one container can change the size of others already handled in the same
        // round, so settling and layout are repeated. The widgets are looked up again each round,
        // so those created while settling are laid out as well.
        for (int i = 0; i < 4; ++i) {
            Settle();
            for (QWidget* widget : Window().findChildren<QWidget*>()) {
                if (auto* container = dynamic_cast<ui::Container*>(widget)) container->LayoutNow();
            }
        }
    }

    // What does not fit on the page shown now, each naming the control.
    std::vector<std::string> Problems(const std::string& page) {
        std::vector<std::string> problems;
        const QRect bounds = Window().rect();
        for (QWidget* widget : Window().findChildren<QWidget*>()) {
            auto* control = dynamic_cast<ui::Control*>(widget);
            // Controls without a name are passed over, since a report could not point to them.
            // isVisibleTo drops the controls of pages that are hidden inside the window.
            if (control == nullptr || control->GetName().isEmpty() || !control->isVisibleTo(&Window())) continue;
            const std::string name = control->GetName().toStdString() + " (" + page + ")";
            // Mapped to window coordinates because a control's own position is relative to its
            // parent. QRect's right and bottom are the last pixels inside: in a window 1000 wide,
            // a control at 900 with width 100 ends at 999 and fits, while one with width 101 ends
            // at 1000 and does not.
            const QRect place(control->mapTo(&Window(), QPoint(0, 0)), control->size());
            const bool across = place.left() >= bounds.left() && place.right() <= bounds.right();
            const bool down = place.top() >= bounds.top() && place.bottom() <= bounds.bottom();
            // The two directions have separate excuses: a page that scrolls up and down does not
            // excuse a control that is too wide for the window.
            if (!across && !ScrollsSideways(control, &Window())) problems.push_back(name + " reaches out sideways");
            if (!down && !ScrollsVertically(control, &Window())) problems.push_back(name + " reaches out below");
            if (control->IsCaptionClipped()) {
                problems.push_back(name + " has its caption \"" + control->GetText().toStdString() + "\" cut");
            }
        }
        return problems;
    }
};

TEST_P(WindowFit, EveryPageIsUsableAt1000By600) {
    std::vector<std::string> problems;
    // Problems are gathered over all pages before anything is expected, so a single run lists them
    // all.
    for (const char* page : kPages) {
        ShowPage(page);
        const std::vector<std::string> found = Problems(page);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    std::string report;
    for (const std::string& problem : problems) report += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << report;
}

TEST_P(WindowFit, EveryRunButtonIsInReachAndTenParameterRowsShow) {
    ShowPage("MonitorArea");
    auto* monitor = dynamic_cast<MonitorNet*>(Window().GetMonitorNet());
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(monitor->Groups().size(), 2u);
    // In window coordinates, like the buttons' places below. The check that subtracts the scroll
    // range takes the page to be at its top: with a range of 450, a button ending at 900 would end
    // at 450 once scrolled down.
    const int pageBottom = monitor->mapTo(&Window(), QPoint(0, monitor->height())).y();
    for (InventerMonitorGroup* group : monitor->Groups()) {
        const std::vector<ui::Button*> buttons = group->RunButtons();
        // Without this, a group that returned no buttons would pass the loop unchecked.
        ASSERT_FALSE(buttons.empty());
        for (ui::Button* button : buttons) {
            const QRect place(button->mapTo(&Window(), QPoint(0, 0)), button->size());
            EXPECT_GE(place.left(), 0) << button->GetName().toStdString();
            EXPECT_LE(place.right(), Window().width() - 1) << button->GetName().toStdString();
            EXPECT_FALSE(button->IsCaptionClipped()) << button->GetName().toStdString();
            // Scrolled as far down as the page goes, the button is above the page's bottom edge.
            EXPECT_LE(place.bottom() - monitor->GetScrollRange().height(), pageBottom)
                << button->GetName().toStdString();
        }
    }

    ShowPage("paramterArea");
    auto* list = dynamic_cast<ui::List*>(Manager().FindControl(QStringLiteral("ParameterList")));
    ASSERT_NE(list, nullptr);
    // With more than ten rows in the list, a count below ten can only come from lack of room, not
    // from lack of parameters.
    ASSERT_GT(list->GetCount(), 10);
    // rect() starts at 0,0 in the body's own coordinates. Comparing it with a row's geometry(),
    // which is relative to the row's parent, relies on the rows being direct children of the body.
    const QRect body = list->GetBody()->rect();
    int whole = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        // Rows are as wide as the columns and scroll sideways: only their height counts here.
        const QRect row = list->GetItemAt(i)->geometry();
        // A row cut by an edge does not count. With rows 30 pixels high in a body of 300, the row
        // from 270 to 299 is the tenth whole one and the next, starting at 300, is left out.
        if (list->GetItemAt(i)->isVisibleTo(list) && row.top() >= body.top() && row.bottom() <= body.bottom()) ++whole;
    }
    EXPECT_GE(whole, 10) << "in a body " << body.height() << " pixels high";
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndFonts, WindowFit,
                         ::testing::Values(FitCase{"English", LanguageTable::kEnglish, false},
                                           FitCase{"EnglishLargeFont", LanguageTable::kEnglish, true},
                                           FitCase{"Chinese", LanguageTable::kChinese, false},
                                           FitCase{"ChineseLargeFont", LanguageTable::kChinese, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Every skin file of both languages, at the window's own size and at its smallest, with the skin's
// default font and with its large font: no named control may lie outside its window and no caption
// may be cut (a caption too long for its control must be shortened with a tooltip holding it whole).
// New skin files are checked as soon as they are in the skin folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "TestApplication.h"
#include "ui/Button.h"
#include "ui/CommandBar.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/TabLayout.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

// The size from which Fonts() takes a skin's font as its large one.
constexpr int kLargeFontSize = 18;

// One test parameter: the language folder and the file name within it, which together also make up
// the test's name.
struct SkinFile {
    std::string language;
    std::string file;
};

// Runs while the tests are being registered, before any SetUp, and so does no more than list
// files. Sorting by name keeps the order of the tests steady, and a language folder that is
// missing adds nothing.
std::vector<SkinFile> AllSkinFiles() {
    std::vector<SkinFile> files;
    for (const char* language : {"EN", "CN"}) {
        const QDir folder(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/") + QLatin1String(language));
        for (const QString& name : folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            files.push_back({language, name.toStdString()});
        }
    }
    return files;
}

// Any skin, its own classes standing in as empty containers (views fill them at run time).
class SkinWindow : public ui::WindowBase, public ui::CreationCallback {
public:
    explicit SkinWindow(QString skin) : skin(std::move(skin)) {}
    ui::Control* CreateControl(const QString&) override { return new ui::Container; }

protected:
    // The skin is built during the create message, so the control tree is there when Create
    // returns and SetUp can check its root. Passing this as the callback brings the skin's own
    // classes to CreateControl.
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override {
        if (message == ui::Msg::kCreate) {
            BuildSkin(skin, this, nullptr);
            return 0;
        }
        return WindowBase::HandleMessage(message, wParam, lParam);
    }

private:
    QString skin;
};

// Adds the control and everything below it, parents before their children. The control must not be
// null. The pointers are borrowed from the tree and hold only as long as it keeps those controls.
void CollectControls(ui::Control* control, std::vector<ui::Control*>& out) {
    out.push_back(control);
    if (auto* container = dynamic_cast<ui::Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) CollectControls(container->GetItemAt(i), out);
    }
}

class SkinFit : public ::testing::TestWithParam<SkinFile> {
protected:
    // The order matters: widgets need the application object, and the skin is given by file name
    // alone, so the resource path must point to the language folder before Create builds it.
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/") +
                                          QString::fromStdString(GetParam().language));
        window = std::make_unique<SkinWindow>(QString::fromStdString(GetParam().file));
        window->Create(nullptr, QStringLiteral("skin"), ui::WindowStyle::kOverlappedWindow, 0, 0, 0, 1000,
                       600);
        // A skin that did not build leaves no root. Stopping here keeps the test body, which goes
        // through the tree from the root, from running on null.
        ASSERT_NE(window->GetPaintManager().GetRoot(), nullptr) << "skin did not load";
        window->ShowWindow(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The skin's initial size comes first, or 1000x600 if it gives none. With a size box, an
    // initial size of 800x500 and a minimum of 640x400, the result is 800x500, 1000x600 and
    // 640x400. A minimum of 0x0 counts as empty and is left out.
    std::vector<QSize> Sizes() const {
        const ui::PaintManager& manager = window->GetPaintManager();
        std::vector<QSize> sizes{manager.GetInitSize().isValid() ? manager.GetInitSize() : QSize(1000, 600)};
        // A window the user can size is also checked at the main window's size and at its smallest.
        if (!manager.GetSizeBox().isNull()) {
            sizes.emplace_back(1000, 600);
            if (manager.GetMinInfo().isValid() && !manager.GetMinInfo().isEmpty())
                sizes.push_back(manager.GetMinInfo());
        }
        return sizes;
    }

    // The default font, then the first font by id that is large enough: with sizes 12, 18 and 24
    // the 18 is taken and the search ends. Ids can be unused, hence HasFont. A skin without a
    // large font is checked with its default only.
    std::vector<ui::FontInfo> Fonts() const {
        const ui::PaintManager& manager = window->GetPaintManager();
        std::vector<ui::FontInfo> fonts{manager.GetDefaultFontInfo()};
        for (int id = 0; id < manager.GetFontCount(); ++id) {
            if (manager.HasFont(id) && manager.GetFontInfo(id).size >= kLargeFontSize) {
                fonts.push_back(manager.GetFontInfo(id));
                break;
            }
        }
        return fonts;
    }

    // Brings the layout up to date after a change of size, font or tab page. Laying out a
    // container can change the sizes its children work from, so several passes are made. The tree
    // is collected anew in each pass, because the events processed by Settle may have changed it.
    void Relayout() {
        ui::Control* root = window->GetPaintManager().GetRoot();
        root->NeedUpdate();
        root->SetPos(window->rect());
        for (int i = 0; i < 4; ++i) {
            Settle();
            std::vector<ui::Control*> all;
            CollectControls(root, all);
            for (ui::Control* control : all) {
                if (auto* container = dynamic_cast<ui::Container*>(control)) container->LayoutNow();
            }
        }
    }

    // Problems of what is shown now, each naming the control.
    std::vector<std::string> Problems(const std::string& situation) {
        std::vector<std::string> problems;
        std::vector<ui::Control*> all;
        CollectControls(window->GetPaintManager().GetRoot(), all);
        const QRect bounds = window->rect();
        for (ui::Control* control : all) {
            // isVisibleTo also looks at the parents up to the window, so a control inside a hidden
            // parent is skipped. That is why the test selects the tab pages one after another.
            if (control->GetName().isEmpty() || !control->isVisibleTo(window.get())) continue;
            const std::string name = control->GetName().toStdString() + " (" + situation + ")";
            // The place is in window coordinates, and the whole rectangle must fit: in a window
            // 1000 wide, a control at x 950 with width 60 ends at 1010 and is reported.
            const QRect place(control->mapTo(window.get(), QPoint(0, 0)), control->size());
            if (!bounds.contains(place)) problems.push_back(name + " lies outside its window");
            if (control->IsCaptionClipped()) {
                problems.push_back(name + " has its caption \"" + control->GetText().toStdString() +
                                   "\" cut");
            }
        }
        // A command that does not fit goes into the command bar's "»" menu, never out of reach.
        for (ui::Control* control : all) {
            auto* bar = dynamic_cast<ui::CommandBar*>(control);
            if (bar == nullptr || !bar->isVisibleTo(window.get())) continue;
            const std::vector<ui::Button*> overflow = bar->GetOverflowCommands();
            for (int i = 0; i < bar->GetCount(); ++i) {
                auto* button = dynamic_cast<ui::Button*>(bar->GetItemAt(i));
                // Leaves the buttons that are meant to be shown but are not on screen. A button
                // whose own IsVisible() is false was hidden on purpose and needs no place in the
                // menu.
                if (button == nullptr || !button->IsVisible() || button->isVisibleTo(window.get())) continue;
                if (std::find(overflow.begin(), overflow.end(), button) == overflow.end()) {
                    problems.push_back(button->GetName().toStdString() + " (" + situation +
                                       ") cannot be reached");
                }
            }
        }
        return problems;
    }

    std::unique_ptr<SkinWindow> window;
};

// Goes through every font, size and tab page and gathers the problems, so that one run names them
// all instead of ending at the first.
TEST_P(SkinFit, EveryNamedControlIsInsideItsWindowWithItsWholeCaption) {
    std::vector<std::string> problems;
    ui::PaintManager& manager = window->GetPaintManager();
    std::vector<ui::Control*> all;
    CollectControls(manager.GetRoot(), all);
    std::vector<ui::TabLayout*> tabs;
    for (ui::Control* control : all) {
        if (auto* tab = dynamic_cast<ui::TabLayout*>(control)) tabs.push_back(tab);
    }
    for (const ui::FontInfo& font : Fonts()) {
        manager.SetDefaultFont(font);
        for (const QSize& size : Sizes()) {
            // The resize comes before Relayout, which takes the root's new place from the window's
            // rectangle.
            window->resize(size);
            const std::string situation = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                          ", font " + std::to_string(font.size);
            Relayout();
            auto found = Problems(situation);
            problems.insert(problems.end(), found.begin(), found.end());
            // The check above covered the pages now selected. Here one tab at a time shows its
            // other pages while the rest keep theirs: tabs with 3 and 2 pages give 1 + 2 + 1 = 4
            // checks per font and size, not 6.
            for (ui::TabLayout* tab : tabs) {
                const int shown = tab->GetCurSel();
                for (int page = 0; page < tab->GetCount(); ++page) {
                    if (page == shown) continue;
                    tab->SelectItem(page);
                    Relayout();
                    found = Problems(situation + ", page " + std::to_string(page));
                    problems.insert(problems.end(), found.begin(), found.end());
                }
                // Puts the first page choice back, so the next tab, size and font start from the
                // same state.
                tab->SelectItem(shown);
            }
        }
    }
    std::string report;
    for (const std::string& problem : problems) report += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << report;
}

// GoogleTest allows only letters, digits and underscores in these names, so "EN" with
// "MainWindow.xml" becomes "EN_MainWindow_xml". Names must be unique, so two files of one language
// may not differ only in replaced characters.
INSTANTIATE_TEST_SUITE_P(AllSkins, SkinFit, ::testing::ValuesIn(AllSkinFiles()), [](const auto& info) {
    std::string name = info.param.language + "_" + info.param.file;
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // outside ASCII can have.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace

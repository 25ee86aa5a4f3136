/*
 * Checks how skin XML becomes a tree of controls. The builder takes inline markup or a file name
 * under the resource path, returns the root control to the caller, and leaves window-wide settings
 * such as size and fonts in the paint manager. Elements it does not know go to a creation
 * callback. The tests move from single elements over defaults, fonts, lists and failures to the
 * skin files in the EN and CN folders, whose control names must all be found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <limits>
#include <memory>

#include "TestApplication.h"
#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/ListHeader.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/TabLayout.h"

namespace {

// One row of the table below: the markup and what the built control must report. The element has
// to carry the name "probe", since the test finds it by that name.
struct ElementCase {
    const char* element;  // one control element inside a VerticalLayout
    const char* className;
    const char* text;
    // Both sizes are 0 when the markup gives none.
    int fixedWidth;
    int fixedHeight;
    bool visible;
    bool enabled;
    const char* userData;
    const char* toolTip;
};

class SkinElement : public ::testing::TestWithParam<ElementCase> {
protected:
    void SetUp() override { TestApplication(); }
};

TEST_P(SkinElement, BuildsTheClassWithItsAttributes) {
    const ElementCase& c = GetParam();
    // The VerticalLayout becomes the root that Create returns, and the probe its direct child,
    // which is what the parent check further down relies on.
    const QString skin =
        QStringLiteral("<Window size=\"300,200\"><VerticalLayout>%1</VerticalLayout></Window>")
            .arg(QString::fromUtf8(c.element));
    // Declared before the root so that it is destroyed after it: the controls go while the manager
    // they were built with still exists.
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    // Create hands over a raw pointer that the caller owns; the unique_ptr frees the whole tree
    // even when an assertion leaves the test early.
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    ASSERT_NE(root, nullptr) << qPrintable(builder.GetLastError());
    ui::Control* control = root->FindControl("probe");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClass(), c.className);
    EXPECT_EQ(control->GetText(), QString::fromUtf8(c.text));
    EXPECT_EQ(control->GetFixedWidth(), c.fixedWidth);
    EXPECT_EQ(control->GetFixedHeight(), c.fixedHeight);
    EXPECT_EQ(control->IsVisible(), c.visible);
    EXPECT_EQ(control->IsEnabled(), c.enabled);
    EXPECT_EQ(control->GetUserData(), c.userData);
    EXPECT_EQ(control->GetToolTip(), c.toolTip);
    EXPECT_EQ(control->GetParent(), root.get());
    // The skin name is also published as the widget's accessible description.
    EXPECT_EQ(control->accessibleDescription(), "probe");
}

// The class name doubles as the test's suffix, so it must be unique in the table and hold only
// letters, digits or underscores. Two rows derive their values: the Container gets 80 by 80 from
// pos '0,0,80,80' without width or height, and the character reference in the RichEdit text turns
// into a real line break.
INSTANTIATE_TEST_SUITE_P(
    Elements, SkinElement,
    ::testing::Values(
        ElementCase{"<Button name='probe' text='Read' width='75' height='24'/>", "ButtonUI", "Read", 75, 24,
                    true, true, "", ""},
        ElementCase{"<Option name='probe' text='页' group='g' enabled='false'/>", "OptionUI", "页", 0, 0,
                    true, false, "", ""},
        ElementCase{"<Text name='probe' text='t' visible='false'/>", "TextUI", "t", 0, 0, false, true, "",
                    ""},
        ElementCase{"<Label name='probe' text='l' userdata='RunControlGroup'/>", "LabelUI", "l", 0, 0, true,
                    true, "RunControlGroup", ""},
        ElementCase{"<Edit name='probe' text='12' tooltip='tip' readonly='true'/>", "EditUI", "12", 0, 0,
                    true, true, "", "tip"},
        ElementCase{"<ComboBox name='probe' width='180'/>", "ComboBoxUI", "", 180, 0, true, true, "", ""},
        ElementCase{"<CheckBox name='probe' width='16' height='16'/>", "CheckBoxUI", "", 16, 16, true, true,
                    "", ""},
        ElementCase{"<Progress name='probe' height='14'/>", "ProgressUI", "", 0, 14, true, true, "", ""},
        ElementCase{"<List name='probe'/>", "ListUI", "", 0, 0, true, true, "", ""},
        ElementCase{"<TreeView name='probe'/>", "TreeViewUI", "", 0, 0, true, true, "", ""},
        ElementCase{"<TabLayout name='probe'/>", "TabLayoutUI", "", 0, 0, true, true, "", ""},
        ElementCase{"<HorizontalLayout name='probe' height='36'/>", "HorizontalLayoutUI", "", 0, 36, true,
                    true, "", ""},
        ElementCase{"<VerticalLayout name='probe' width='260'/>", "VerticalLayoutUI", "", 260, 0, true, true,
                    "", ""},
        ElementCase{"<RichEdit name='probe' text='a&#10;b'/>", "RichEditUI", "a\nb", 0, 0, true, true, "",
                    ""},
        ElementCase{"<Container name='probe' pos='0,0,80,80' float='true'/>", "ContainerUI", "", 80, 80, true,
                    true, "", ""}),
    [](const auto& info) { return std::string(info.param.className); });

// Creates application controls for the names it knows and none for the others.
class RecordingCallback : public ui::CreationCallback {
public:
    // Notes each name before deciding, so refused names are recorded as well. A returned Container
    // is new and is left to the tree it is put into; null tells the builder to leave the element
    // out.
    ui::Control* CreateControl(const QString& className) override {
        asked.push_back(className);
        if (className == "NetBus" || className == "MonitorNet" || className == "SampleSetting") {
            return new ui::Container;
        }
        return nullptr;
    }
    std::vector<QString> asked;
};

class SkinBuilder : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
};

TEST_F(SkinBuilder, UnknownElementsGoToTheCallbackAndNoneLeavesThemOut) {
    const char* skin = R"(<Window><VerticalLayout name="root">
        <NetBus name="NetBus"/><GroupList name="groups"><Button name="inside"/></GroupList>
        <MicroBlog/><Button name="after"/></VerticalLayout></Window>)";
    ui::PaintManager manager;
    RecordingCallback callback;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, &callback, &manager));
    ASSERT_NE(root, nullptr);
    // Button is missing from the list because the builder knows it and never asks. The order is
    // that of the document.
    EXPECT_EQ(callback.asked, (std::vector<QString>{"NetBus", "GroupList", "MicroBlog"}));
    auto* container = dynamic_cast<ui::Container*>(root.get());
    ASSERT_NE(container, nullptr);
    // Of the four children only NetBus and the last button remain, and the indexes close up:
    // "after" is item 1, not 3.
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->GetItemAt(0)->GetName(), "NetBus");
    EXPECT_EQ(container->GetItemAt(1)->GetName(), "after");
    // A refused element takes its children with it, even those of a known class.
    EXPECT_EQ(root->FindControl("inside"), nullptr);
}

TEST_F(SkinBuilder, WindowElementSetsSizeCaptionSizeBoxCornersAndFonts) {
    const char* skin =
        R"(<Window size="1000,600" caption="0,0,0,36" sizebox="4,5,6,7" roundcorner="6,6" mininfo="900,560">
        <Font name="Big" size="18"/><Font name="Small" size="12" bold="true" default="true"/>
        <Font id="5" name="Five" size="9" italic="true"/>
        <VerticalLayout/></Window>)";
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(manager.GetInitSize(), QSize(1000, 600));
    // QRect::bottom() is top + height - 1, so a caption 36 high ends at 35 and needs the 1 added.
    EXPECT_EQ(manager.GetCaptionRect().bottom() + 1, 36);
    EXPECT_EQ(manager.GetSizeBox(), QMargins(4, 5, 6, 7));
    EXPECT_EQ(manager.GetRoundCorner(), QSize(6, 6));
    EXPECT_EQ(manager.GetMinInfo(), QSize(900, 560));
    // Fonts without an id are numbered in document order from 0: Big is 0 and Small is 1, while
    // Five keeps its explicit 5.
    EXPECT_EQ(manager.GetFontInfo(0).family, "Big");
    EXPECT_EQ(manager.GetFontInfo(0).size, 18);
    EXPECT_TRUE(manager.GetFontInfo(1).bold);
    EXPECT_TRUE(manager.GetFontInfo(5).italic);
    // Small is the default through its own attribute, not through its position.
    EXPECT_EQ(manager.GetDefaultFontInfo().family, "Small");
}

// The id 99999999999 does not fit an int and is held at the largest int. Counting on from there
// for the next font would overflow, typically to the smallest int, so the test makes sure that no
// font has that id.
TEST_F(SkinBuilder, FontWithTheLargestIdIsKeptAndTheNextWithoutIdDoesNotCountPastIt) {
    const char* skin = R"(<Window><Font id="99999999999" name="Huge" size="9"/><Font name="After" size="10"/>
        <VerticalLayout/></Window>)";
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    ASSERT_NE(root, nullptr) << qPrintable(builder.GetLastError());
    EXPECT_TRUE(manager.HasFont(std::numeric_limits<int>::max()));
    EXPECT_FALSE(manager.HasFont(std::numeric_limits<int>::min()));
}

// A Default element carries the attributes for a class as one escaped string. Button b sets its
// own text and a width of 90 but no height, so it still gets the default 24; button a takes all
// three defaults.
TEST_F(SkinBuilder, ClassDefaultsComeFirstAndElementAttributesWin) {
    const char* skin = R"(<Window>
        <Default name="Button" value="width=&quot;75&quot; height=&quot;24&quot; text=&quot;default&quot;"/>
        <HorizontalLayout><Button name="a"/><Button name="b" text="own" width="90"/></HorizontalLayout></Window>)";
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FindControl("a")->GetText(), "default");
    EXPECT_EQ(root->FindControl("a")->GetFixedWidth(), 75);
    EXPECT_EQ(root->FindControl("b")->GetText(), "own");
    EXPECT_EQ(root->FindControl("b")->GetFixedWidth(), 90);
    EXPECT_EQ(root->FindControl("b")->GetFixedHeight(), 24);
}

// The List is the only child of Window and so becomes the root itself. Its header is kept apart
// from the rows, which is why the list counts 1 item and the header 3.
TEST_F(SkinBuilder, ListHeaderBecomesTheHeaderAndRowsGoToTheBody) {
    const char* skin = R"(<Window><List name="ParameterList"><ListHeader>
        <ListHeaderItem width="40"/><ListHeaderItem width="60"/><ListHeaderItem width="80"/></ListHeader>
        <ListContainerElement name="row"/></List></Window>)";
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    auto* list = dynamic_cast<ui::List*>(root.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetHeader()->GetCount(), 3);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemAt(0)->GetName(), "row");
    // The columns are read after the list has been given a size. Widths of 40, 60 and 80 put the
    // left edges at 0, 40 and 100.
    list->SetPos(QRect(0, 0, 400, 300));
    const std::vector<QRect> columns = list->GetColumnRects();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].left(), 0);
    EXPECT_EQ(columns[1].left(), 40);
    EXPECT_EQ(columns[2].width(), 80);
}

// Covers three ways to get null: a file that is not there, markup that is not well formed, and a
// skin whose only element is unknown with no callback to supply it. The first two must also leave
// an error text.
TEST_F(SkinBuilder, MissingOrBrokenSkinsFailWithAReason) {
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    QTemporaryDir dir;
    // The resource path is static and shared by the whole program, so each test that loads a file
    // sets it first. An empty temporary folder makes sure the name cannot be found.
    ui::PaintManager::SetResourcePath(dir.path());
    EXPECT_EQ(builder.Create("NoSuchSkin.xml", {}, nullptr, &manager), nullptr);
    EXPECT_TRUE(builder.GetLastError().contains("not found"));
    EXPECT_EQ(builder.Create("<Window><Button></Window>", {}, nullptr, &manager), nullptr);
    EXPECT_FALSE(builder.GetLastError().isEmpty());
    EXPECT_EQ(builder.Create("<Window><Unknown/></Window>", {}, nullptr, &manager), nullptr);
}

// A window skin whose elements nest `levels` deep, the Window element included.
QString NestedSkin(int levels) {
    QString skin = QStringLiteral("<Window>");
    // Counting starts at 1 because Window is the first level: 3 levels give Window and two
    // layouts.
    for (int i = 1; i < levels; ++i) skin += QStringLiteral("<VerticalLayout>");
    for (int i = 1; i < levels; ++i) skin += QStringLiteral("</VerticalLayout>");
    return skin + QStringLiteral("</Window>");
}

// Pins the limit from both sides: exactly kMaxNesting levels still build, and one more is refused.
// The run with 100,000 levels shows that extreme depth also ends in an ordinary error instead of
// exhausting the stack.
TEST_F(SkinBuilder, DeeplyNestedSkinsAreRefusedWithAReason) {
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> deepest(
        builder.Create(NestedSkin(ui::DialogBuilder::kMaxNesting), {}, nullptr, &manager));
    EXPECT_NE(deepest, nullptr) << qPrintable(builder.GetLastError());
    for (int levels : {ui::DialogBuilder::kMaxNesting + 1, 100'000}) {
        EXPECT_EQ(builder.Create(NestedSkin(levels), {}, nullptr, &manager), nullptr) << levels;
        EXPECT_TRUE(builder.GetLastError().contains("nested deeper")) << qPrintable(builder.GetLastError());
    }
}

TEST_F(SkinBuilder, ReadsSkinFilesFromTheResourcePath) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("Probe.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is written as raw UTF-8 bytes, three for each of its two characters, so the check
    // covers the decoding of the file and does not depend on the encoding of this source.
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Window><Label name=\"x\" "
        "text=\"\xE8\xBF\x9E\xE6\x8E\xA5\"/></Window>");
    // Closing flushes the buffered bytes to disk before the builder opens the file by name.
    file.close();
    ui::PaintManager::SetResourcePath(dir.path());
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create("Probe.xml", {}, nullptr, &manager));
    ASSERT_NE(root, nullptr);
    // The Label is the only child of Window, so it is the root and can be asked directly.
    EXPECT_EQ(root->GetText(), QString::fromUtf8("连接"));
}

// The shipped skins build, hold the names the window code looks up, and read the same in both languages.
class ShippedSkin : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { TestApplication(); }
};

TEST_P(ShippedSkin, MainWindowHoldsEveryNamedControl) {
    // The macro has to expand to a string literal, since it is joined with "/%1" at compile time;
    // the parameter then picks the language folder.
    const QString folder = QStringLiteral(DRIVEDESK_SKIN_DIR "/%1").arg(GetParam());
    ui::PaintManager::SetResourcePath(folder);
    ui::PaintManager manager;
    // NetBus, MonitorNet and SampleSetting are among the names checked below, and this callback
    // supplies controls for those classes. Without it, elements of these classes would be left
    // out.
    RecordingCallback callback;
    ui::DialogBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create("MainWindow.xml", {}, &callback, &manager));
    ASSERT_NE(root, nullptr) << qPrintable(builder.GetLastError());
    const char* names[] = {"minbtn",
                           "maxbtn",
                           "restorebtn",
                           "closebtn",
                           "quitbtn",
                           "ExitApp",
                           "fontswitch",
                           "OpenDataBase",
                           "SaveParameters",
                           "485NetCard",
                           "ConnectDevice",
                           "DisConnectDevice",
                           "ReadAllParam",
                           "ReadSelectedParam",
                           "WriteSelectedParam",
                           "WriteAllParam",
                           "ParamCopyButton",
                           "ParamCancelButton",
                           "JoinParamSetting",
                           "CancelParamSetting",
                           "NewProject",
                           "SaveProject",
                           "LoadProject",
                           "hallswitch",
                           "paramterArea",
                           "MonitorArea",
                           "ShowWaveArea",
                           "TrafficArea",
                           "MatrixArea",
                           "switch",
                           "NetBus",
                           "ParamsettingTree",
                           "ParameterList",
                           "SelectAll",
                           "SelectAllParameter",
                           "ParamSettingProgress",
                           "MonitorNet",
                           "SampleSetting",
                           "TrafficErrorsOnly"};
    // EXPECT keeps the loop going, so one run lists every missing name. A control renamed in one
    // language folder fails for that language alone.
    for (const char* name : names) EXPECT_NE(root->FindControl(name), nullptr) << name;
    auto* tabs = dynamic_cast<ui::TabLayout*>(root->FindControl("switch"));
    // A failed cast gives null, so the test stops here before the pointer is used.
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCount(), 6);
    auto* list = dynamic_cast<ui::List*>(root->FindControl("ParameterList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetHeader()->GetCount(), 11);
    // A new window is not maximised, so the restore button has to start hidden.
    EXPECT_FALSE(root->FindControl("restorebtn")->IsVisible());
    EXPECT_TRUE(manager.HasFont(0));
    EXPECT_TRUE(manager.HasFont(1));
}

TEST_P(ShippedSkin, DialogsAndMenuHoldTheirControls) {
    const QString folder = QStringLiteral(DRIVEDESK_SKIN_DIR "/%1").arg(GetParam());
    ui::PaintManager::SetResourcePath(folder);
    const std::pair<const char*, std::vector<const char*>> skins[] = {
        {"MessageBox.xml",
         {"close_praph_btn", "Edit_ErrorCode", "Edit_HelpShow", "MessageBoxOKBtn", "MessageBoxCancelBtn"}},
        {"MoreDetail.xml",
         {"close_praph_btn", "Edit_FunctionCode", "Edit_Min", "Edit_Max", "Edit_Default", "Edit_HelpShow",
          "MessageBoxOKBtn", "MessageBoxCancelBtn"}},
        {"SysMenu.xml", {"SelectChinese", "SelectEnglish"}},
    };
    for (const auto& [skin, names] : skins) {
        // Each skin gets a fresh manager and builder, so fonts or errors from one file cannot
        // carry over to the next.
        ui::PaintManager manager;
        ui::DialogBuilder builder;
        std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
        ASSERT_NE(root, nullptr) << skin << ": " << qPrintable(builder.GetLastError());
        for (const char* name : names) EXPECT_NE(root->FindControl(name), nullptr) << skin << " " << name;
    }
}

// The values serve both as folder names and as test name suffixes. A further language needs its
// folder and an entry here.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedSkin, ::testing::Values("EN", "CN"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

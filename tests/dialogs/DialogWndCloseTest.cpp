// Alt+F4 (the window system's close) on a dialog closes that dialog only, with the answer its Cancel
// gives; it never ends the program, which the main window alone may do after asking.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>

#include "TestApplication.h"
#include "dialogs/DeviceManagerWnd.h"
#include "dialogs/MessageBoxWnd.h"
#include "dialogs/MoreDetail.h"
#include "ui/WindowMessages.h"
#include "views/StationIcon.h"

namespace {

constexpr int kNotClosed = 99;

struct CloseCase {
    const char* name;
    std::function<DialogWnd*(int32_t& result, StationIcon* icon)> make;
    bool answersIntoResult = true;  // the station settings keep their answer to themselves
};

class DialogSystemClose : public ::testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override { ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN")); }

    QApplication& app = TestApplication();
};

TEST_P(DialogSystemClose, ClosesOnlyTheDialogAsItsCancelWould) {
    std::unique_ptr<StationIcon> icon(new RZM_Inventer);
    icon->SetStationAddress(4);
    int32_t result = 0;
    DialogWnd* dialog = GetParam().make(result, icon.get());
    dialog->Create(nullptr, QStringLiteral("Dialog"), ui::WindowStyle::kDialog, 0, 0, 0, 350, 500);
    QTimer::singleShot(0, dialog, [dialog] { dialog->SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kClose); });
    // Only a guard against hanging: a dialog the close did not end is ended here, and the test fails.
    QTimer::singleShot(20000, dialog, [dialog] {
        if (!dialog->IsDestroyed()) dialog->Close(kNotClosed);
    });
    const int shown = dialog->ShowModal();
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_EQ(shown, DialogWnd::kResultCancel);
    if (GetParam().answersIntoResult) EXPECT_EQ(result, DialogWnd::kResultCancel);
    // The program goes on: a queued quit would end this loop before its own exit arrives.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(7); });
    EXPECT_EQ(probe.exec(), 7);
    delete dialog;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogSystemClose,
    ::testing::Values(CloseCase{"QuestionBox",
                                [](int32_t& result, StationIcon*) {
                                    auto* box = new MessageBoxWnd(result);
                                    box->SetMessage(43, QStringLiteral("Save changes?"));
                                    box->SetQuestion(true);
                                    box->SetDiscardChoice(true);
                                    return box;
                                }},
                      CloseCase{"NoticeBox",
                                [](int32_t& result, StationIcon*) {
                                    auto* box = new MessageBoxWnd(result);
                                    box->SetMessage(5, QStringLiteral("Disconnect first."));
                                    return box;
                                }},
                      CloseCase{"StationSettings",
                                [](int32_t&, StationIcon* icon) { return new DeviceManagerWnd(icon); }, false},
                      CloseCase{"MoreDetail", [](int32_t& result, StationIcon*) { return new MoreDetail(result); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Opens message boxes, answers them by pressing a named button and checks what was shown and which
 * result came back. Opening a box blocks the caller, so the answer is always arranged before the
 * call that opens it. The result is checked both as the return value and, in most of these tests,
 * as the value left in the context. The tables cover the three answers and the boxes with and
 * without a Cancel button.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/MessageBoxes.h"
#include "devicedata/TextIds.h"
#include "dialogs/MoreDetail.h"

namespace {

struct AnswerCase {
    int code;
    const char* button;
    int result;
};

class MessageBoxN : public MainWindowFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageBoxN, ShowsCodeAndTextNAndLeavesTheAnswer) {
    const AnswerCase& c = GetParam();
    auto box = std::make_shared<AnsweredBox>();
    // Has to come before ShowMessageBox, which does not return until something presses a button.
    // The shared record is filled in while the box is open and read once the call is over.
    AnswerNextMessageBox(c.button, box);
    const int result = ShowMessageBox(context, c.code);
    EXPECT_TRUE(box->seen);
    EXPECT_EQ(box->code, QString::number(c.code));
    EXPECT_EQ(box->text, QStringLiteral("text %1").arg(c.code));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(context.messageBoxResult, c.result);
    // The box is gone once its caller goes on.
    ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("MessageBox") == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxN,
                         ::testing::Values(AnswerCase{9, "close_praph_btn", 1},
                                           AnswerCase{22, "MessageBoxOKBtn", 2},
                                           AnswerCase{4, "MessageBoxCancelBtn", 3}),
                         [](const auto& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores; the first case becomes "Code9_close_praph_btn".
                             return "Code" + std::to_string(info.param.code) + "_" + info.param.button;
                         });

using MessageBoxes = MainWindowFixture;

struct ButtonsCase {
    int code;
    bool asks;
};

class MessageBoxButtons : public MainWindowFixture, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(MessageBoxButtons, AQuestionOffersCancelANoticeOnlyOkAndOkHoldsTheFocus) {
    const ButtonsCase& c = GetParam();
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox("MessageBoxOKBtn", box);
    EXPECT_EQ(ShowMessageBox(context, c.code), 2);
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(box->cancelShown, c.asks);
    // Enter answers with the focused button: OK, never the close cross.
    EXPECT_EQ(box->focused, "MessageBoxOKBtn");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxButtons,
                         ::testing::Values(ButtonsCase{TextId::ID_MSG_SWITCH_LANGUAGE, true},
                                           ButtonsCase{TextId::ID_MSG_LINK_TYPE_CHANGE, true},
                                           ButtonsCase{TextId::ID_MSG_NO_STATION, false},
                                           ButtonsCase{TextId::ID_MSG_OPEN_485_FIRST, false}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(MessageBoxes, MissingTextShowsTheResourceError) {
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox("MessageBoxOKBtn", box);
    // No text exists for 99, so the error stands in its place while the box still shows the code
    // asked for.
    ShowMessageBox(context, 99);
    EXPECT_EQ(box->code, "99");
    EXPECT_EQ(box->text, "Resource Database Error!");
}

TEST_F(MessageBoxes, DetailWindowShowsTheFiveTextsAndAnswersLikeTheBox) {
    auto* detail = new MoreDetail(context.messageBoxResult);
    detail->SetDetail("F01.02", "0.00", "50.00", "10.00", "Acceleration time");
    QStringList shown;
    // Queued now, but run only by the event loop inside OpenModalChild below. The lambda may
    // capture by reference because that call ends only after the click made here. A failed ASSERT
    // leaves just the lambda, not the test.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("MessageBox") != nullptr; }));
        // Hides the fixture's window of the same name inside the lambda. The detail window is
        // found as "MessageBox" because it is opened under that name below.
        ui::WindowBase* window = FindOpenWindow("MessageBox");
        for (const char* name :
             {"Edit_FunctionCode", "Edit_Min", "Edit_Max", "Edit_Default", "Edit_HelpShow"}) {
            shown << window->GetPaintManager().FindControl(name)->GetText();
        }
        ClickControl(window->GetPaintManager().FindControl("MessageBoxCancelBtn"));
    });
    EXPECT_EQ(OpenModalChild(detail, window, "MessageBox"), 3);
    EXPECT_EQ(shown, (QStringList{"F01.02", "0.00", "50.00", "10.00", "Acceleration time"}));
    EXPECT_EQ(context.messageBoxResult, 3);
}

}  // namespace

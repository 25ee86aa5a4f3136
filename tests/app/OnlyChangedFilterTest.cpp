// "Only changed" on the parameter page: shows only the rows the drive answered with a value other than
// the function code's default.
#include <functional>
#include <optional>

#include "AppTestSupport.h"
#include "app/ParameterCommands.h"
#include "comm/ExChangeThread.h"
#include "layers/ParameterLayerThread.h"
#include "protocol/DriveCodes.h"
#include "ui/CheckBox.h"
#include "ui/List.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

class OnlyChangedFilter : public DemoStationsWindowFixture {
protected:
    void SetUp() override {
        DemoStationsWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
        list = parameter_area::FindList(window->GetPaintManager());
        ASSERT_NE(list, nullptr);
        box = dynamic_cast<ui::CheckBox*>(Find("OnlyChanged"));
        ASSERT_NE(box, nullptr);
        Settle();
        // Requests stay on the request queue, for the test to answer.
        context.exchangeThread->Quit();
        context.exchangeThread->Stop();
    }

    const DeviceData& Device() { return context.stationList.Find(1)->Data(); }

    // Reads every row and answers each request with what answerOf gives for its record (none: no answer);
    // returns once every answer is shown.
    void ReadAll(const std::function<std::optional<uint16_t>(const ParameterRecord&)>& answerOf) {
        window->GetPaintManager().SendNotify(Find("ReadAllParam"), QStringLiteral("click"));
        Settle();
        MessageRecord request;
        int answers = 0;
        while (context.requestQueue->Get(request)) {
            const ParameterRecord* record = Device().FindParameter(static_cast<int32_t>(request.Address()));
            ASSERT_NE(record, nullptr);
            const std::optional<uint16_t> value = answerOf(*record);
            if (!value) continue;
            MessageRecord reply = request;
            reply.byteCount = 2;
            reply.SetValue(0, *value);
            ThreadMessage message{&reply, sizeof(reply), ThreadMessage::kDeliver};
            context.ParameterLayer()->OnMessage(0, &message);
            if (++answers % ParameterLayerThread::kInboxCapacity == 0) {
                ASSERT_TRUE(ProcessEventsUntil([&] { return !context.ParameterLayer()->Inbox().HasData(); }));
            }
        }
        ASSERT_TRUE(ProcessEventsUntil([&] {
            int shown = 0;
            parameter_area::ForEachRow(*list, [&](ListOption& row, int) { shown += row.GetRegister() == Expected(row, answerOf); });
            return shown == list->GetCount();
        }, 10000));
        // Ends the read, also when some request went unanswered.
        window->GetPaintManager().SendNotify(Find("ParamCancelButton"), QStringLiteral("click"));
    }

    // The value a row shows once answered as answerOf says (unanswered rows keep their initial value).
    int Expected(ListOption& row, const std::function<std::optional<uint16_t>(const ParameterRecord&)>& answerOf) {
        const ParameterRecord* record = Device().FindParameter(static_cast<int32_t>(row.GetRegisterAddr()));
        const std::optional<uint16_t> value = answerOf(*record);
        return value ? *value : record->initialValue;
    }

    std::vector<QString> ShownCodes() {
        std::vector<QString> codes;
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            if (row.IsVisible()) codes.push_back(row.FunctionCode());
        });
        return codes;
    }

    ui::List* list = nullptr;
    ui::CheckBox* box = nullptr;
};

// Two codes away from their defaults, F00.00 never answered, every other code at its default.
std::optional<uint16_t> TwoChangedOneSilent(const ParameterRecord& record) {
    if (record.functionCode == "F00.00") return std::nullopt;
    if (record.functionCode == "F00.05") return 3000;
    if (record.functionCode == "F00.01") return 2;
    return static_cast<uint16_t>(record.initialValue & 0xFFFF);
}
}  // namespace

TEST_F(OnlyChangedFilter, TickedShowsOnlyRowsReadAwayFromTheirDefaultsAndUntickedShowsAll) {
    ASSERT_NO_FATAL_FAILURE(ReadAll(TwoChangedOneSilent));
    const auto all = static_cast<size_t>(list->GetCount());
    EXPECT_EQ(ShownCodes().size(), all);

    box->SetCheck(true);
    EXPECT_EQ(ShownCodes(), (std::vector<QString>{"F00.01", "F00.05"}));
    box->SetCheck(false);
    EXPECT_EQ(ShownCodes().size(), all);
}

TEST_F(OnlyChangedFilter, RowsNotReadYetAreHiddenAndAppearWhenAnAnswerDiffers) {
    box->SetCheck(true);
    EXPECT_TRUE(ShownCodes().empty()) << "nothing read yet";

    ASSERT_NO_FATAL_FAILURE(ReadAll(TwoChangedOneSilent));
    EXPECT_EQ(ShownCodes(), (std::vector<QString>{"F00.01", "F00.05"}));

    // F00.05 read back at its default again leaves the filter; the rows rebuilt for another station start hidden.
    ASSERT_NO_FATAL_FAILURE(ReadAll([](const ParameterRecord& record) -> std::optional<uint16_t> {
        if (record.functionCode == "F00.01") return 1;
        return static_cast<uint16_t>(record.initialValue & 0xFFFF);
    }));
    EXPECT_EQ(ShownCodes(), (std::vector<QString>{"F00.01"}));
    window->ParameterArea().LoadStationParameters(*context.stationList.Find(2));
    EXPECT_TRUE(ShownCodes().empty());
}

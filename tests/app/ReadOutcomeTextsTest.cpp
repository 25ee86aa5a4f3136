#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "app/ReadOutcomeTexts.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/LanguageTable.h"

namespace {

struct LanguageCase {
    std::string name;
    int32_t language;
    const char* skinFolder;
    // Words each line of the message must hold.
    QString unanswered;
    QString unreliable;
    QString twice;
    QString wrong;
    QString otherStation;
    QString station;
};

class ReadOutcomeMessage : public ::testing::TestWithParam<LanguageCase> {
protected:
    LanguageTable Texts(int32_t language) {
        // Choosing a language writes into the database: work on a copy.
        const std::filesystem::path copy = std::filesystem::path(folder.path().toStdString()) / "Resource.db";
        std::filesystem::copy_file(DRIVEDESK_RESOURCE_DB, copy, std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(SwitchLanguage(language, copy));
        return LoadLanguageTable(copy);
    }
    QTemporaryDir folder;
};

ParameterOperationEnd EndOfARead() {
    ParameterOperationEnd end;
    end.rows = 20;
    end.unanswered = {{1, 0x100}};
    end.unreliable = {{1, 0x101}, {1, 0x102}};
    end.anomalies = {LineAnomaly::SecondAnswer};
    end.wrongAnswers = {{3, 0x004}};
    end.misfits = {AnswerMisfit::OtherStation};
    end.singleReadStations = {2};
    return end;
}

// The end of a read counts the codes without an answer, without a reliable answer and answered wrongly
// apart, with their reasons, and names each station now read code by code together with the caption the
// link settings dialog gives its one-request-per-code setting in that language.
TEST_P(ReadOutcomeMessage, CountsEachKindApartAndNamesTheSetting) {
    const LanguageCase& c = GetParam();
    const bool chinese = c.language == LanguageTable::kChinese;
    const LanguageTable texts = Texts(c.language);
    ASSERT_EQ(texts.Language(), c.language);
    const QStringList lines = read_outcome::ReadOutcomeMessage(EndOfARead(), texts, chinese).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(c.unanswered)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2 "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("20"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(c.unreliable)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(c.twice)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(c.wrong)) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(c.otherStation)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(c.station)) << lines[3].toStdString();

    // The setting is named exactly as the dialog's check box shows it in this language.
    QFile skin(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/%1/Net485Setting.xml").arg(QLatin1String(c.skinFolder)));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    const QString dialog = QString::fromUtf8(skin.readAll());
    const QString caption = read_outcome::OneRequestPerCodeCaption(chinese);
    EXPECT_TRUE(dialog.contains(QStringLiteral("name=\"Check_OneRequestPerCode\" text=\"%1\"").arg(caption)))
        << caption.toStdString();
    EXPECT_TRUE(lines[3].contains(caption)) << lines[3].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReadOutcomeMessage,
    ::testing::Values(
        LanguageCase{"English", LanguageTable::kEnglish, "EN", QStringLiteral("did not answer"),
                     QStringLiteral("could not be read reliably"), QStringLiteral("answered more than once"),
                     QStringLiteral("answered wrongly"), QStringLiteral("another station answered"),
                     QStringLiteral("Station 2 ")},
        LanguageCase{"Chinese", LanguageTable::kChinese, "CN", QStringLiteral("没有应答"),
                     QStringLiteral("未能可靠读取"), QStringLiteral("收到不止一个应答"), QStringLiteral("应答错误"),
                     QStringLiteral("其他站点作了应答"), QStringLiteral("站点 2 ")}),
    [](const auto& info) { return info.param.name; });

// Nothing more than the unanswered codes to say: the window keeps its plain no-answer message.
TEST(ReadOutcome, OnlyUnansweredCodesLeaveThePlainMessage) {
    ParameterOperationEnd end;
    end.rows = 4;
    end.unanswered = {{1, 0x100}};
    EXPECT_FALSE(read_outcome::HasReadOutcome(end));
    end.wrongAnswers = {{1, 0x101}};
    EXPECT_TRUE(read_outcome::HasReadOutcome(end));
}

// A row left unread says why in its own words in each language.
TEST(ReadOutcome, UnreadRowTextsNameTheReason) {
    const ParameterRowUnread twice{ParameterRowUnread::Cause::Unreliable, LineAnomaly::SecondAnswer,
                                   AnswerMisfit::None};
    const ParameterRowUnread count{ParameterRowUnread::Cause::WrongAnswer, LineAnomaly::None,
                                   AnswerMisfit::WrongCount};
    EXPECT_EQ(read_outcome::UnreadRowText(twice, false),
              QStringLiteral("Not read: no reliable answer (answered more than once)"));
    EXPECT_EQ(read_outcome::UnreadRowText(count, false),
              QStringLiteral("Not read: answered wrongly (another number of registers)"));
    EXPECT_EQ(read_outcome::UnreadRowText({}, false), QStringLiteral("Not read: no answer"));
    EXPECT_EQ(read_outcome::UnreadRowText(twice, true), QStringLiteral("未读取：没有可靠的应答（收到不止一个应答）"));
    EXPECT_EQ(read_outcome::UnreadRowText({}, true), QStringLiteral("未读取：没有应答"));
}

}  // namespace

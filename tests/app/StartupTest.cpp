/*
 * Runs the application's start-up with a temporary folder for its resource database and checks
 * what it leaves in the context, the skin path and the main window. The cases are a missing
 * database, a database with a language chosen, and a main window skin that is refused. TearDown
 * calls Shutdown in every case, even after a failed start or an earlier Shutdown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/Application.h"
#include "devicedata/LanguageResources.h"

namespace {

class Startup : public ::testing::Test {
protected:
    Application::Options Options(const std::filesystem::path& resourceDb) {
        return {resourceDb, QStringLiteral(DRIVEDESK_BIN_SKIN_DIR)};
    }
    void TearDown() override { application.Shutdown(); }

    // Members are built in this order and destroyed in reverse: the QApplication is there first,
    // and the context outlives the application that refers to it.
    QApplication& app = TestApplication();
    ApplicationContext context;
    Application application{context};
    QTemporaryDir dir;
};

TEST_F(Startup, WithoutResourceDatabaseTellsTheErrorAndCaptionsReadTheResourceError) {
    auto box = std::make_shared<AnsweredBox>();
    // Set up before Start, because the box appears during that call and has to be answered there.
    // Start still succeeds: a missing database is reported but does not end the program.
    AnswerNextMessageBox("MessageBoxOKBtn", box);
    ASSERT_TRUE(application.Start(Options(std::filesystem::path(dir.path().toStdString()) / "Resource.db")));
    EXPECT_TRUE(box->seen);
    EXPECT_TRUE(box->text.startsWith("Resource Database Error!")) << qPrintable(box->text);
    EXPECT_EQ(context.language, LanguageTable::kLanguageUnset);
    // No language chosen: the English skin all the same.
    EXPECT_TRUE(ui::PaintManager::GetResourcePath().endsWith("/EN"));
    MainFrameWnd* window = application.MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPaintManager().FindControl("ConnectDevice")->GetText(), "Resource Database Error!");
    EXPECT_EQ(window->GetPaintManager().FindControl("DisConnectDevice")->GetText(),
              "Resource Database Error!");
    EXPECT_TRUE(window->IsZoomed());
    EXPECT_EQ(context.mainWindow, window);
}

TEST_F(Startup, SelectedLanguagePicksTheSkinFolderAndTexts) {
    const std::filesystem::path db = std::filesystem::path(dir.path().toStdString()) / "Resource.db";
    std::filesystem::copy_file(DRIVEDESK_RESOURCE_DB, db);
    // The language is stored in the copy before Start reads it, so the delivered database stays
    // unchanged.
    ASSERT_TRUE(SwitchLanguage(LanguageTable::kChinese, db));
    ASSERT_TRUE(application.Start(Options(db)));
    EXPECT_EQ(context.language, LanguageTable::kChinese);
    EXPECT_TRUE(ui::PaintManager::GetResourcePath().endsWith("/CN"));
    const QString connect =
        application.MainWindow()->GetPaintManager().FindControl("ConnectDevice")->GetText();
    EXPECT_EQ(connect, QString::fromStdString(context.languageTexts.Text(14)));
    // The comparison above would also hold if both sides were the error text, so that is ruled out
    // here.
    EXPECT_NE(connect, "Resource Database Error!");
    // Called here and not left to TearDown, so that its effect on the context can be checked.
    application.Shutdown();
    EXPECT_EQ(context.mainWindow, nullptr);
    EXPECT_FALSE(context.exchangeThread->IsRunning());
}

TEST_F(Startup, MainWindowSkinThatBuildsNothingEndsWithAFailureCode) {
    const QString skinRoot = dir.filePath(QStringLiteral("skin"));
    ASSERT_TRUE(QDir().mkpath(skinRoot + QStringLiteral("/EN")));
    QFile skin(skinRoot + QStringLiteral("/EN/MainWindow.xml"));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    // Nested far past what any window needs: refused rather than built level by level.
    for (int i = 0; i < 100'000; ++i) skin.write("<VerticalLayout>");
    // The closing tags balance the opening ones, so the depth is the reason for the refusal and
    // not broken XML.
    for (int i = 0; i < 100'000; ++i) skin.write("</VerticalLayout>");
    skin.close();
    const std::filesystem::path db = std::filesystem::path(dir.path().toStdString()) / "Resource.db";
    std::filesystem::copy_file(DRIVEDESK_RESOURCE_DB, db);
    EXPECT_NE(application.Main({db, skinRoot}), 0);
    EXPECT_EQ(application.MainWindow(), nullptr);
}

}  // namespace

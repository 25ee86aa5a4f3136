/*
 * Checks how a resource database turns into a table of texts in one language, and how a language
 * choice is written back. The database tests put their own SQLite file, or none, in a temporary
 * folder, call LoadLanguageTable or SwitchLanguage on its path and compare texts, language and
 * error text. One test fills a LanguageTable by hand instead. Text ids start at 1, and a load that
 * fails still yields a table, which is empty and carries the error.
 */
#include <gtest/gtest.h>

#include "devicedata/LanguageResources.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

using devicedata_test::CreateDatabase;
using devicedata_test::QueryText;
using devicedata_test::ResourceSchema;
using devicedata_test::TempFolder;

// Creates a resource database with the given Language rows and three texts.
std::filesystem::path MakeResourceDb(const TempFolder& folder, const std::string& languageRows) {
    auto path = folder.File("Resource.db");
    // Each language has one gap: text 2 has no Chinese and text 3 no English, so a NULL must come
    // out as an empty text. The English text 2 also starts with a UTF-8 byte order mark, which the
    // loaded table must not show.
    CreateDatabase(path, ResourceSchema() +
                             "INSERT INTO Resource VALUES (1, 'A', '读取', 'Read');\n"
                             "INSERT INTO Resource VALUES (2, 'B', NULL, '\xEF\xBB\xBFWrite');\n"
                             "INSERT INTO Resource VALUES (3, 'C', '详情', NULL);\n" +
                             languageRows);
    return path;
}

struct SelectionCase {
    const char* title;
    const char* languageRows;
    int32_t language;
    // Expected texts in id order: position 0 is compared with id 1.
    std::vector<std::string> texts;
};

TEST(LoadLanguageTable, LanguageSelection) {
    const std::vector<std::string> english = {"Read", "Write", ""};
    const std::vector<std::string> chinese = {"读取", "", "详情"};
    const SelectionCase cases[] = {
        {"English selected",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 0);",
         LanguageTable::kEnglish, english},
        {"Chinese selected",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 0);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 1);",
         LanguageTable::kChinese, chinese},
        {"no row selected: English texts like the skin, language unset",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 0);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 0);",
         LanguageTable::kLanguageUnset, english},
        {"both selected: the last row decides",
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 1);"
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);",
         LanguageTable::kEnglish, english},
        {"an unknown key changes nothing", "INSERT INTO Language VALUES (3, 'ID_KLINGON', 1);",
         LanguageTable::kLanguageUnset, english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each case, because a Resource.db left from the case before would
        // already hold the tables and rows.
        TempFolder folder;
        LanguageTable table = LoadLanguageTable(MakeResourceDb(folder, c.languageRows));
        EXPECT_EQ(table.LoadError(), "");
        EXPECT_EQ(table.Language(), c.language);
        // A wrong count ends the test here, before texts are compared by position.
        ASSERT_EQ(table.Count(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(table.Text(static_cast<int32_t>(i + 1)), c.texts[i]);
    }
}

TEST(LanguageTable, IdOutsideTheTableReadsResourceError) {
    LanguageTable table;
    // Ids follow the order of the Append calls, so 1 to 26 are filled and 27 is the first id past
    // the end.
    for (int i = 1; i <= 26; ++i) table.Append("text " + std::to_string(i));
    EXPECT_EQ(table.Text(1), "text 1");
    EXPECT_EQ(table.Text(26), "text 26");
    EXPECT_EQ(table.Text(27), "Resource Database Error!");
    EXPECT_EQ(table.Text(0), "Resource Database Error!");
    EXPECT_EQ(table.Text(-3), "Resource Database Error!");
}

TEST(LoadLanguageTable, MissingDatabase_EmptyTableWithErrorTextAndNoFileCreated) {
    TempFolder folder;
    auto path = folder.File("Resource.db");
    LanguageTable table = LoadLanguageTable(path);
    EXPECT_EQ(table.LoadError(), "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Text(1), "Resource Database Error!");
    EXPECT_EQ(table.Language(), LanguageTable::kLanguageUnset);
    // SQLite's default open mode creates an absent file, so this shows that a failed load leaves
    // no empty database behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LoadLanguageTable, MissingResourceTable_EmptyTableWithErrorText) {
    TempFolder folder;
    auto path = folder.File("Resource.db");
    // English is marked as selected here, so the absent Resource table is the one thing that can
    // make the load fail.
    CreateDatabase(path,
                   "CREATE TABLE Language (LanguageIndex INTEGER, LanguageKey TEXT, Selected INTEGER);"
                   "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);");
    LanguageTable table = LoadLanguageTable(path);
    EXPECT_EQ(table.LoadError(), "SQLITE_ERROR[1]: no such table: Resource");
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Text(2), "Resource Database Error!");
}

TEST(SwitchLanguage, StoresExactlyTheChosenLanguage) {
    TempFolder folder;
    auto path = MakeResourceDb(folder,
                               "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 0);"
                               "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 1);");
    std::string error;
    ASSERT_TRUE(SwitchLanguage(LanguageTable::kEnglish, path, &error)) << error;
    // group_concat joins the keys of all marked rows. If the old choice stayed marked, the result
    // would hold two keys with a comma between them and the comparison would fail.
    EXPECT_EQ(QueryText(path, "select group_concat(LanguageKey) from Language where Selected = 1"),
              "ID_ENGLISH");
    EXPECT_EQ(LoadLanguageTable(path).Language(), LanguageTable::kEnglish);

    ASSERT_TRUE(SwitchLanguage(LanguageTable::kChinese, path, &error)) << error;
    EXPECT_EQ(QueryText(path, "select group_concat(LanguageKey) from Language where Selected = 1"),
              "ID_CHINESE_SIMPLED");

    // A number that names neither language is accepted without an error and leaves the row marked
    // by the previous call as it was.
    ASSERT_TRUE(SwitchLanguage(7, path, &error)) << error;
    EXPECT_EQ(QueryText(path, "select group_concat(LanguageKey) from Language where Selected = 1"),
              "ID_CHINESE_SIMPLED");
}

TEST(SwitchLanguage, MissingDatabase_FailsWithoutCreatingIt) {
    TempFolder folder;
    auto path = folder.File("Resource.db");
    std::string error;
    EXPECT_FALSE(SwitchLanguage(LanguageTable::kEnglish, path, &error));
    EXPECT_EQ(error, "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

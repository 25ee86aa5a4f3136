/*
 * Loads the user-visible texts from the resource database and stores the language choice there.
 * Loading first finds the selected language, which decides the text column, and then reads that
 * column for each resource row. Switching opens the same database for writing and updates the
 * selection flags; it does not touch a LanguageTable already loaded, so new texts appear only
 * after another load.
 */
#include "devicedata/LanguageResources.h"

#include "devicedata/DataBaseFolder.h"
#include "devicedata/SqliteDatabase.h"
#include "devicedata/SqliteError.h"
#include "devicedata/SqliteTransaction.h"
#include "devicedata/TextConversion.h"

namespace {

// Positions in a "Select *" row, counted from 0, so they depend on the column order of the
// Resource table.
constexpr int kChineseColumn = 2;
constexpr int kEnglishColumn = 3;

}  // namespace

std::filesystem::path ResourceDatabasePath() {
    return DataBaseFolder() / "Resource.db";
}

LanguageTable LoadLanguageTable(const std::filesystem::path& resourceDb) {
    LanguageTable table;
    try {
        SqliteDatabase db;
        db.Open(resourceDb.string(), SqliteDatabase::OpenMode::ReadOnly);

        // Without a selected language the texts are the English ones, as the skin is.
        int textColumn = kEnglishColumn;
        int32_t language = LanguageTable::kLanguageUnset;
        SqliteTable languages = db.GetTable("Select * from Language");
        for (int row = 0; row < languages.NumRows(); ++row) {
            languages.SetRow(row);
            // If several known languages are flagged, the last such row wins.
            if (languages.GetIntField(2) != 1) continue;
            std::string key = languages.GetStringField(1);
            if (key == "ID_ENGLISH") {
                textColumn = kEnglishColumn;
                language = LanguageTable::kEnglish;
            } else if (key == "ID_CHINESE_SIMPLED") {
                textColumn = kChineseColumn;
                language = LanguageTable::kChinese;
            }
        }

        SqliteTable resources = db.GetTable("Select * from Resource");
        std::vector<std::string> texts;
        for (int row = 0; row < resources.NumRows(); ++row) {
            resources.SetRow(row);
            texts.push_back(Utf8ToAnsi(resources.GetStringField(textColumn)));
        }
        // A text's id comes from its row position: the first row gets id 1.
        for (std::string& text : texts) table.Append(std::move(text));
        // Set only after both tables were read, so a failed load leaves the language unset.
        table.SetLanguage(language);
    } catch (const SqliteError& failure) {
        // Keep the table empty so every caption shows the missing-text marker; the caller shows why.
        table.Clear();
        table.SetLoadError(failure.Message());
    }
    return table;
}

bool SwitchLanguage(int32_t language, const std::filesystem::path& resourceDb, std::string* error) {
    try {
        SqliteDatabase db;
        db.Open(resourceDb.string(), SqliteDatabase::OpenMode::ReadWrite);
        // Both flags change in one transaction, so a failure between the updates cannot leave two
        // languages selected.
        SqliteTransaction transaction(db);
        if (language == LanguageTable::kEnglish) {
            db.ExecDml("update Language set Selected = 1 where LanguageIndex = 1");
            db.ExecDml("update Language set Selected = 0 where LanguageIndex = 2");
        } else if (language == LanguageTable::kChinese) {
            db.ExecDml("update Language set Selected = 0 where LanguageIndex = 1");
            db.ExecDml("update Language set Selected = 1 where LanguageIndex = 2");
        }
        transaction.Commit();
    } catch (const SqliteError& failure) {
        if (error != nullptr) *error = failure.Message();
        return false;
    }
    return true;
}

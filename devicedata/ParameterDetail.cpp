/*
 * Collects the detail texts of one register by stepping through the whole Parameter table and
 * comparing addresses in code, converting each matching row's texts from UTF-8.
 */
#include "devicedata/ParameterDetail.h"

#include "devicedata/SqliteDatabase.h"
#include "devicedata/SqliteError.h"
#include "devicedata/TextConversion.h"

std::vector<ParameterDetail> ReadParameterDetails(const std::string& path, int32_t registerAddress,
                                                  std::string* error) {
    std::vector<ParameterDetail> details;
    try {
        SqliteDatabase db;
        db.Open(path, SqliteDatabase::OpenMode::ReadOnly);
        for (SqliteQuery query = db.ExecQuery("Select * from Parameter"); !query.Eof(); query.NextRow()) {
            if (query.GetIntField(2) != registerAddress) continue;
            // Columns are picked by position, in the order of ParameterDetail's fields.
            details.push_back({Utf8ToAnsi(query.GetStringField(1)), Utf8ToAnsi(query.GetStringField(8)),
                               Utf8ToAnsi(query.GetStringField(9)), Utf8ToAnsi(query.GetStringField(10)),
                               Utf8ToAnsi(query.GetStringField(13))});
        }
    } catch (const SqliteError& failure) {
        // An error may come after some rows matched; a partial list is not returned.
        details.clear();
        if (error != nullptr) *error = failure.Message();
    }
    return details;
}

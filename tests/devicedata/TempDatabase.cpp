#include "tests/devicedata/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace devicedata_test {

const char* const kDeviceSchema = R"(
CREATE TABLE OverView (GroupNo INTEGER, GroupCode TEXT, GroupName TEXT, ParamCount INTEGER);
CREATE TABLE Parameter (Id INTEGER, FunctionNum TEXT, RegisterAddr INTEGER, Describe TEXT,
  MinValue INTEGER, MaxValue INTEGER, InitValue INTEGER, Format TEXT, MinText TEXT, MaxText TEXT,
  DefaultText TEXT, Attribute INTEGER, Unit TEXT, Help TEXT);
CREATE TABLE SelectList (Id INTEGER, RegisterAddr INTEGER, FunctionNum TEXT, ItemValue INTEGER, ItemText TEXT);
CREATE TABLE MonitorParam (Id INTEGER, Unit TEXT, Name TEXT, RegisterAddr INTEGER);
CREATE TABLE StateWord (Id INTEGER, RegisterAddr INTEGER, Text TEXT, Mask INTEGER, TestKind INTEGER);
CREATE TABLE AlarmWord (Id INTEGER, RegisterAddr INTEGER, Text TEXT, Mask INTEGER);
CREATE TABLE OperateWord (Id INTEGER, RegisterAddr INTEGER, Name TEXT, Value INTEGER);
CREATE TABLE SelfDef (Id INTEGER, Name TEXT, RegisterAddr INTEGER, MinValue INTEGER, MaxValue INTEGER,
  Attribute INTEGER, Format TEXT);
)";

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drivedesk-devicedata.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void CreateDatabase(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

std::string QueryText(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace devicedata_test

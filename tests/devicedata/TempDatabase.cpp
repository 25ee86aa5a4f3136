/*
 * Builds and inspects databases for the tests through the plain SQLite C interface, so that the
 * access layer under test is not used to check itself. Schema texts come from SQL files in a
 * folder fixed at build time, and tests append their own rows to them before calling
 * CreateDatabase.
 */
#include "tests/devicedata/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devicedata_test {

namespace {

std::string ReadSchema(const char* name) {
    std::ifstream file(std::filesystem::path(DRIVEDESK_SQL_DIR) / name, std::ios::binary);
    if (!file) throw std::runtime_error(std::string("cannot read the schema ") + name);
    std::stringstream text;
    text << file.rdbuf();
    // The added newline keeps SQL appended by a caller off the schema's last line, which could be
    // a comment.
    return text.str() + "\n";
}

}  // namespace

const std::string& DeviceSchema() {
    // Read on the first call and kept for the rest of the run. If reading throws, the next call
    // tries again.
    static const std::string schema = ReadSchema("DeviceSchema.sql");
    return schema;
}

const std::string& ResourceSchema() {
    static const std::string schema = ReadSchema("ResourceSchema.sql");
    return schema;
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drivedesk-devicedata.XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in
    // them.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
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
    // A failed ASSERT leaves only this function; the calling test carries on.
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
    // SQLite may hand out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return value;
}

}  // namespace devicedata_test

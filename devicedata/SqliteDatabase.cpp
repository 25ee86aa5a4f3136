#include "devicedata/SqliteDatabase.h"

#include <sqlite3.h>

#include "devicedata/SqliteError.h"

SqliteDatabase::~SqliteDatabase() {
    Close();
}

void SqliteDatabase::Open(const std::string& path, OpenMode mode) {
    Close();
    int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        throw SqliteError(rc, text);
    }
    db = handle;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

void SqliteDatabase::Close() {
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
}

void SqliteDatabase::CheckOpen() const {
    if (db == nullptr) throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kDatabaseNotOpen);
}

SqliteTable SqliteDatabase::GetTable(const std::string& sql) {
    CheckOpen();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* error = nullptr;
    int rc = sqlite3_get_table(db, sql.c_str(), &results, &rows, &columns, &error);
    if (rc != SQLITE_OK) {
        std::string text = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        if (results != nullptr) sqlite3_free_table(results);
        throw SqliteError(rc, text);
    }
    return SqliteTable(results, rows, columns);
}

SqliteQuery SqliteDatabase::ExecQuery(const std::string& sql) {
    CheckOpen();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(rc, sqlite3_errmsg(db));
    if (statement == nullptr)
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kNullVirtualMachine);
    rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string text = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        throw SqliteError(rc, text);
    }
    return SqliteQuery(db, statement, rc == SQLITE_DONE);
}

int SqliteDatabase::ExecDml(const std::string& sql) {
    CheckOpen();
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string text = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqliteError(rc, text);
    }
    return sqlite3_changes(db);
}

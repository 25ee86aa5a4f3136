/*
 * Wraps one SQLite connection and turns its error codes into SqliteError exceptions. Open must
 * succeed before any request; each request calls StartRequest, which checks the handle and sets a
 * deadline. SQLite calls OnProgress while it works, and that stops a statement once the deadline
 * has passed. Results leave as a complete table, as a query stepped row by row, or as a change
 * count.
 */
#include "devicedata/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdio>

#include "devicedata/SqliteError.h"

namespace {

// SQLite's instructions between two looks at the clock.
constexpr int kProgressStep = 10000;

// A file URI for path that SQLite reads back as the same path.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (const unsigned char c : path) {
        // Characters with a meaning in a URI, control characters and non-ASCII bytes are escaped:
        // "a?b" becomes "a%3Fb", so the "?" does not start the parameters.
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            // Room for "%", two hex digits and the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

}  // namespace

SqliteDatabase::~SqliteDatabase() {
    Close();
}

void SqliteDatabase::Open(const std::string& path, OpenMode mode) {
    Close();
    sqlite3* handle = nullptr;
    int rc;
    if (mode == OpenMode::ReadOnly) {
        // immutable: no locks and no "-wal"/"-shm" files, whatever journal mode the file was made in.
        const std::string uri = FileUri(path) + "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
        // Without the create flag, a missing file is an error and no new database appears.
        rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    }
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // the text is copied first.
        std::string text = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        throw SqliteError(rc, text);
    }
    db = handle;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite keeps this pointer, so the object must stay at its address while the connection is
    // open.
    sqlite3_progress_handler(db, kProgressStep, &SqliteDatabase::OnProgress, this);
}

void SqliteDatabase::Close() {
    // close_v2 tolerates statements not yet finalized: the connection is released once the last of
    // them is gone.
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
}

void SqliteDatabase::CheckOpen() const {
    if (db == nullptr) throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kDatabaseNotOpen);
}

void SqliteDatabase::StartRequest() {
    CheckOpen();
    // The connection has one deadline, so a query still being stepped is measured against the most
    // recent request's.
    requestDeadline = std::chrono::steady_clock::now() + queryTimeLimit;
}

int SqliteDatabase::OnProgress(void* self) {
    const auto* database = static_cast<const SqliteDatabase*>(self);
    // A nonzero result makes SQLite abort the statement with SQLITE_INTERRUPT, which ThrowFailure
    // reports as a time limit.
    return std::chrono::steady_clock::now() > database->requestDeadline ? 1 : 0;
}

void SqliteDatabase::ThrowFailure(int rc, const std::string& text) const {
    if (rc == SQLITE_INTERRUPT) {
        throw SqliteError(rc, "request stopped after " + std::to_string(queryTimeLimit.count()) + " ms");
    }
    throw SqliteError(rc, text);
}

// Returns the schema type, such as "table" or "view", or an empty string when nothing has that
// name.
std::string SqliteDatabase::ObjectType(const std::string& name) {
    StartRequest();
    sqlite3_stmt* statement = nullptr;
    int rc =
        sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = ?1", -1, &statement, nullptr);
    if (rc != SQLITE_OK) ThrowFailure(rc, sqlite3_errmsg(db));
    sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(statement);
    std::string type;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text != nullptr) type = reinterpret_cast<const char*>(text);
    }
    // Copied before finalize, since later calls on the connection may replace the message.
    const std::string failure = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowFailure(rc, failure);
    return type;
}

SqliteTable SqliteDatabase::GetTable(const std::string& sql) {
    StartRequest();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* error = nullptr;
    int rc = sqlite3_get_table(db, sql.c_str(), &results, &rows, &columns, &error);
    if (rc != SQLITE_OK) {
        std::string text = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        if (results != nullptr) sqlite3_free_table(results);
        ThrowFailure(rc, text);
    }
    // The result array is passed on without being freed here; it came from sqlite3_get_table and
    // needs sqlite3_free_table.
    return SqliteTable(results, rows, columns);
}

SqliteQuery SqliteDatabase::ExecQuery(const std::string& sql) {
    StartRequest();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) ThrowFailure(rc, sqlite3_errmsg(db));
    // SQL that is empty or only a comment prepares without error but gives no statement.
    if (statement == nullptr)
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kNullVirtualMachine);
    // The first step happens here, so errors surface at once and the query starts on its first
    // row, or at its end when there is none.
    rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string text = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        ThrowFailure(rc, text);
    }
    return SqliteQuery(db, statement, rc == SQLITE_DONE);
}

int SqliteDatabase::ExecDml(const std::string& sql) {
    StartRequest();
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string text = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        ThrowFailure(rc, text);
    }
    // Counts the rows changed by the most recently completed insert, update or delete.
    return sqlite3_changes(db);
}

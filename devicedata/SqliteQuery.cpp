/*
 * Steps a prepared SQLite statement and hands out the fields of its current row. The object owns
 * the statement: a move passes it on and leaves the source empty, while Finalize, the destructor
 * and a failed step release it. Accessors go through CheckStatement or CheckColumn first, so an
 * empty or finalized query throws SqliteError instead of handing SQLite a null statement. A caller
 * reads fields while Eof() is false and calls NextRow between rows.
 */
#include "devicedata/SqliteQuery.h"

#include <sqlite3.h>

#include <utility>

#include "devicedata/NumberScanner.h"
#include "devicedata/SqliteError.h"

SqliteQuery::SqliteQuery(sqlite3* db, sqlite3_stmt* statement, bool eof)
    : db(db), statement(statement), eof(eof) {}

SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept
    : db(std::exchange(other.db, nullptr)),
      statement(std::exchange(other.statement, nullptr)),
      eof(std::exchange(other.eof, true)) {}

SqliteQuery& SqliteQuery::operator=(SqliteQuery&& other) noexcept {
    if (this != &other) {
        Finalize();
        db = std::exchange(other.db, nullptr);
        statement = std::exchange(other.statement, nullptr);
        eof = std::exchange(other.eof, true);
    }
    return *this;
}

SqliteQuery::~SqliteQuery() {
    Finalize();
}

void SqliteQuery::Finalize() {
    if (statement != nullptr) sqlite3_finalize(statement);
    statement = nullptr;
    eof = true;
}

void SqliteQuery::CheckStatement() const {
    if (statement == nullptr)
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kNullVirtualMachine);
}

void SqliteQuery::CheckColumn(int column) const {
    CheckStatement();
    if (column < 0 || column >= sqlite3_column_count(statement)) {
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kInvalidFieldIndex);
    }
}

bool SqliteQuery::Eof() const {
    CheckStatement();
    return eof;
}

void SqliteQuery::NextRow() {
    CheckStatement();
    // A further step after SQLITE_DONE could run the statement again from its first row, so a
    // finished query stays finished.
    if (eof) return;
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        eof = true;
    } else if (rc != SQLITE_ROW) {
        // The message is copied before Finalize, because the text belongs to the connection and
        // later SQLite calls may overwrite it. Afterwards the query is empty and its accessors
        // throw.
        std::string text = sqlite3_errmsg(db);
        Finalize();
        throw SqliteError(rc, text);
    }
}

int SqliteQuery::NumFields() const {
    CheckStatement();
    return sqlite3_column_count(statement);
}

bool SqliteQuery::FieldIsNull(int column) const {
    CheckColumn(column);
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

int32_t SqliteQuery::GetIntField(int column, int32_t nullValue) const {
    if (FieldIsNull(column)) return nullValue;
    // Same reading as a whole-table read: the field's text as a decimal integer.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? nullValue : ParseDecimalPrefix(reinterpret_cast<const char*>(text));
}

std::string SqliteQuery::GetStringField(int column, const std::string& nullValue) const {
    if (FieldIsNull(column)) return nullValue;
    const unsigned char* text = sqlite3_column_text(statement, column);
    // Asked for after the text, so the count is that of the UTF-8 form; with it, embedded zero
    // bytes survive.
    int bytes = sqlite3_column_bytes(statement, column);
    return text == nullptr ? nullValue : std::string(reinterpret_cast<const char*>(text), bytes);
}

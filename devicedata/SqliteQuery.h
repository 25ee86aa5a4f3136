#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement stepped row by row: the first row is current after construction; Eof tells
// when the rows are used up.
class SqliteQuery {
public:
    SqliteQuery() = default;
    SqliteQuery(sqlite3* db, sqlite3_stmt* statement, bool eof);  // takes ownership of statement
    SqliteQuery(SqliteQuery&& other) noexcept;
    SqliteQuery& operator=(SqliteQuery&& other) noexcept;
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;
    ~SqliteQuery();

    bool Eof() const;
    void NextRow();  // throws SqliteError on a failed step
    int NumFields() const;
    bool FieldIsNull(int column) const;
    int32_t GetIntField(int column, int32_t nullValue = 0) const;
    std::string GetStringField(int column, const std::string& nullValue = {}) const;
    void Finalize();

private:
    void CheckStatement() const;
    void CheckColumn(int column) const;

    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool eof = true;
};

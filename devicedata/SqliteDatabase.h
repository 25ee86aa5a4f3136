#pragma once

#include <string>

#include "devicedata/SqliteQuery.h"
#include "devicedata/SqliteTable.h"

struct sqlite3;

// One SQLite database file. Opening never creates a file: device databases are opened read-only,
// the resource database read-write so the language choice can be stored. Every failure throws
// SqliteError carrying SQLite's result code and message.
class SqliteDatabase {
public:
    enum class OpenMode { ReadOnly, ReadWrite };
    static constexpr int kBusyTimeoutMs = 60000;

    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    void Open(const std::string& path, OpenMode mode = OpenMode::ReadOnly);
    void Close();
    bool IsOpen() const { return db != nullptr; }

    // Reads the whole result of sql (e.g. "Select * from OverView") in one request.
    SqliteTable GetTable(const std::string& sql);
    // Prepares sql and steps to its first row.
    SqliteQuery ExecQuery(const std::string& sql);
    // Runs a statement without result rows; returns the number of changed rows.
    int ExecDml(const std::string& sql);

private:
    void CheckOpen() const;

    sqlite3* db = nullptr;
};

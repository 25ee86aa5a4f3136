#pragma once

#include <chrono>
#include <string>

#include "devicedata/SqliteQuery.h"
#include "devicedata/SqliteTable.h"

struct sqlite3;

// One SQLite database file. Opening never creates a file: device databases are opened read-only,
// the resource database read-write so the language choice can be stored. A read-only database is
// opened as unchanging, so nothing (no lock, journal or shared-memory file) is ever written beside it.
// A request that runs longer than the query time limit is stopped. Every failure throws SqliteError
// carrying SQLite's result code and message.
class SqliteDatabase {
public:
    enum class OpenMode { ReadOnly, ReadWrite };
    static constexpr int kBusyTimeoutMs = 60000;
    static constexpr std::chrono::milliseconds kQueryTimeLimit{10000};

    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    void Open(const std::string& path, OpenMode mode = OpenMode::ReadOnly);
    void Close();
    bool IsOpen() const { return db != nullptr; }
    // Counts from the start of each GetTable, ExecQuery or ExecDml (a query's later rows included).
    void SetQueryTimeLimit(std::chrono::milliseconds limit) { queryTimeLimit = limit; }

    // "table" for a table, "view" for a view, "" when there is no such name (case as SQLite compares).
    std::string ObjectType(const std::string& name);

    // Reads the whole result of sql (e.g. "Select * from OverView") in one request.
    SqliteTable GetTable(const std::string& sql);
    // Prepares sql and steps to its first row.
    SqliteQuery ExecQuery(const std::string& sql);
    // Runs a statement without result rows; returns the number of changed rows.
    int ExecDml(const std::string& sql);

private:
    void CheckOpen() const;
    void StartRequest();
    [[noreturn]] void ThrowFailure(int rc, const std::string& text) const;
    static int OnProgress(void* self);

    sqlite3* db = nullptr;
    std::chrono::milliseconds queryTimeLimit = kQueryTimeLimit;
    std::chrono::steady_clock::time_point requestDeadline{};
};

#pragma once

#include "devicedata/SqliteDatabase.h"

// Runs "begin transaction;" on construction; Commit runs "commit transaction;". A transaction that
// is left without Commit (for example because a statement threw) is rolled back.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void Commit();

private:
    SqliteDatabase& db;
    bool open = true;
};

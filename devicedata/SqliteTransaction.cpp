#include "devicedata/SqliteTransaction.h"

#include "devicedata/SqliteError.h"

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db(db) {
    db.ExecDml("begin transaction;");
}

SqliteTransaction::~SqliteTransaction() {
    if (!open) return;
    try {
        db.ExecDml("rollback transaction;");
    } catch (const SqliteError&) {
        // Nothing more can be done here; the database keeps its state from before the transaction.
    }
}

void SqliteTransaction::Commit() {
    db.ExecDml("commit transaction;");
    open = false;
}

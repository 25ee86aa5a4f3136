/*
 * Exercises the SQLite access layer against real database files: opening, whole-table reads,
 * row-by-row queries, writes, transactions, the time limit and object types. Most tests share a
 * fixture that creates a small table and opens it without naming a mode, which gives a connection
 * that refuses writes. Failures arrive as SqliteError, whose message joins code name, number and
 * text. Tests that change the file close the fixture's connection first.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "devicedata/SqliteDatabase.h"
#include "devicedata/SqliteError.h"
#include "devicedata/SqliteTransaction.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

using devicedata_test::CreateDatabase;
using devicedata_test::QueryText;
using devicedata_test::TempFolder;

struct CodeNameCase {
    int code;
    const char* name;
};

TEST(SqliteError, MessageCarriesCodeNameCodeAndText) {
    // 1000 is the access layer's own code, not one of SQLite's. A code without a listed name, such
    // as 26 or -1, keeps its number in the message and gets UNKNOWN_ERROR as its name.
    const CodeNameCase cases[] = {
        {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {5, "SQLITE_BUSY"},    {8, "SQLITE_READONLY"},
        {14, "SQLITE_CANTOPEN"}, {19, "SQLITE_CONSTRAINT"}, {25, "SQLITE_RANGE"},  {100, "SQLITE_ROW"},
        {101, "SQLITE_DONE"},    {1000, "CPPSQLITE_ERROR"}, {26, "UNKNOWN_ERROR"}, {-1, "UNKNOWN_ERROR"},
    };
    for (const auto& c : cases) {
        SqliteError error(c.code, "text");
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Message(), std::string(c.name) + "[" + std::to_string(c.code) + "]: text");
        EXPECT_STREQ(error.what(), error.Message().c_str());
    }
}

// Returns the message of a failed open, or "" when the open succeeds, so an unexpected success
// also fails the caller's comparison.
std::string OpenError(const std::string& path, SqliteDatabase::OpenMode mode) {
    try {
        SqliteDatabase db;
        db.Open(path, mode);
    } catch (const SqliteError& error) {
        return error.Message();
    }
    return "";
}

TEST(SqliteDatabase, MissingFile_CannotOpenAndNoFileIsCreated) {
    TempFolder folder;
    auto path = folder.File("Missing.db");
    EXPECT_EQ(OpenError(path.string(), SqliteDatabase::OpenMode::ReadOnly),
              "SQLITE_CANTOPEN[14]: unable to open database file");
    // Write access does not imply creation: this mode must fail on an absent file too.
    EXPECT_EQ(OpenError(path.string(), SqliteDatabase::OpenMode::ReadWrite),
              "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(path));
}

class SqliteTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.File("Table.db");
        // The rows cover the type mixes SQLite allows. 'abc' and '12xyz' stay text in the INTEGER
        // column because they are not whole numbers, while 42 is stored as the text '42' in the
        // TEXT column.
        CreateDatabase(path, R"(
            CREATE TABLE T (Number INTEGER, Name TEXT);
            INSERT INTO T VALUES (7, 'seven');
            INSERT INTO T VALUES (NULL, NULL);
            INSERT INTO T VALUES ('abc', 42);
            INSERT INTO T VALUES ('12xyz', '');
        )");
        db.Open(path.string());
    }

    // Members are destroyed in reverse order, so db goes before folder removes the file under it.
    TempFolder folder;
    std::filesystem::path path;
    SqliteDatabase db;
};

TEST_F(SqliteTableFixture, WholeTableRead_FieldsByColumnIndexWithNullDefaults) {
    SqliteTable table = db.GetTable("Select * from T");
    ASSERT_EQ(table.NumRows(), 4);
    ASSERT_EQ(table.NumFields(), 2);
    EXPECT_STREQ(table.FieldName(1), "Name");

    struct Row {
        int32_t number;
        std::string name;
        bool numberNull;
    };
    // Text read as an integer gives its leading digits: 'abc' becomes 0 and '12xyz' becomes 12.
    // NULL also reads as 0, so only FieldIsNull tells it from a real 0.
    const Row expected[] = {{7, "seven", false}, {0, "", true}, {0, "42", false}, {12, "", false}};
    for (int row = 0; row < 4; ++row) {
        table.SetRow(row);
        EXPECT_EQ(table.GetIntField(0), expected[row].number) << row;
        EXPECT_EQ(table.GetStringField(1), expected[row].name) << row;
        EXPECT_EQ(table.FieldIsNull(0), expected[row].numberNull) << row;
    }
    // Row 1 holds the NULLs, so both reads return the default passed in.
    table.SetRow(1);
    EXPECT_EQ(table.GetIntField(0, -5), -5);
    EXPECT_EQ(table.GetStringField(1, "none"), "none");
}

TEST_F(SqliteTableFixture, BadRowOrFieldIndex_RaisesAccessLayerErrors) {
    SqliteTable table = db.GetTable("Select * from T");
    // Runs an action and returns the message of its SqliteError, or "" if nothing was thrown,
    // which matches none of the texts expected below.
    auto message = [&](auto action) {
        try {
            action();
        } catch (const SqliteError& error) {
            return error.Message();
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { table.SetRow(4); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    EXPECT_EQ(message([&] { table.SetRow(-1); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    EXPECT_EQ(message([&] { table.GetIntField(2); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    SqliteTable empty;
    EXPECT_EQ(message([&] { empty.NumRows(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
    SqliteQuery finished;
    EXPECT_EQ(message([&] { finished.Eof(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    SqliteDatabase closed;
    EXPECT_EQ(message([&] { closed.GetTable("Select * from T"); }),
              "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(message([&] { db.GetTable("Select * from Absent"); }),
              "SQLITE_ERROR[1]: no such table: Absent");
}

TEST_F(SqliteTableFixture, QuerySteppedRowByRow) {
    std::vector<std::string> names;
    // ExecQuery already stands on the first row, so Eof is tested before the first read and
    // NextRow comes after each one.
    for (SqliteQuery query = db.ExecQuery("Select * from T"); !query.Eof(); query.NextRow()) {
        names.push_back(query.GetStringField(1, "<null>") + "/" + std::to_string(query.GetIntField(0)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"seven/7", "<null>/0", "42/0", "/12"}));

    SqliteQuery none = db.ExecQuery("Select * from T where Number = 99");
    EXPECT_TRUE(none.Eof());
}

TEST_F(SqliteTableFixture, ReadOnlyDatabase_RefusesWrites) {
    try {
        db.ExecDml("delete from T");
        FAIL() << "write to a read-only database succeeded";
    } catch (const SqliteError& error) {
        // 8 is SQLITE_READONLY.
        EXPECT_EQ(error.Code(), 8);
    }
}

TEST_F(SqliteTableFixture, TransactionCommitsChangesAndRollsBackWithoutCommit) {
    db.Close();
    SqliteDatabase writable;
    writable.Open(path.string(), SqliteDatabase::OpenMode::ReadWrite);
    {
        // The inner block matters: the transaction's destructor runs at its end and must undo the
        // update before the check that follows.
        SqliteTransaction transaction(writable);
        EXPECT_EQ(writable.ExecDml("update T set Name = 'x' where Number = 7"), 1);
        // left without Commit: rolled back
    }
    // QueryText opens a connection of its own, so it sees only what has been committed to the
    // file.
    EXPECT_EQ(QueryText(path, "select Name from T where Number = 7"), "seven");
    {
        SqliteTransaction transaction(writable);
        EXPECT_EQ(writable.ExecDml("delete from T where Number is NULL or Number = 7"), 2);
        transaction.Commit();
    }
    // Rows 7 and NULL are gone; 'abc' and '12xyz' remain, which makes 2.
    EXPECT_EQ(QueryText(path, "select count(*) from T"), "2");
}

}  // namespace

TEST_F(SqliteTableFixture, RequestRunningPastTheTimeLimitIsStopped) {
    db.SetQueryTimeLimit(std::chrono::milliseconds(100));
    // The recursion has no end condition and count(*) needs every row, so only the time limit can
    // stop this request.
    const std::string endless =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
    try {
        db.GetTable(endless);
        FAIL() << "an endless request returned";
    } catch (const SqliteError& failure) {
        EXPECT_EQ(failure.Message(), "SQLITE_INTERRUPT[9]: request stopped after 100 ms");
    }
    // The exception comes from ExecQuery itself, since it works out the first row before it
    // returns.
    EXPECT_THROW(db.ExecQuery(endless), SqliteError);
    // The connection stays usable for ordinary requests.
    EXPECT_EQ(db.GetTable("Select * from T").NumRows(), 4);
}

TEST_F(SqliteTableFixture, ObjectTypeTellsTablesFromViews) {
    db.Close();
    // The file exists already, so this adds the view to the database that holds T.
    CreateDatabase(path, "CREATE VIEW V AS SELECT * FROM T;");
    db.Open(path.string());
    EXPECT_EQ(db.ObjectType("T"), "table");
    EXPECT_EQ(db.ObjectType("V"), "view");
    EXPECT_EQ(db.ObjectType("Absent"), "");
}

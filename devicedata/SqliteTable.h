#pragma once

#include <cstdint>
#include <string>

// A whole table read in one request; fields are taken by column index of the selected row.
// Integer fields read a NULL or a non-numeric text as the given default (0 unless said otherwise).
class SqliteTable {
public:
    SqliteTable() = default;
    SqliteTable(char** results, int rows, int columns);  // takes ownership of sqlite3_get_table's results
    SqliteTable(SqliteTable&& other) noexcept;
    SqliteTable& operator=(SqliteTable&& other) noexcept;
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;
    ~SqliteTable();

    int NumRows() const;
    int NumFields() const;
    void SetRow(int row);  // throws SqliteError "Invalid row index requested"

    // Field of the selected row; nullptr for NULL. Throws for a bad column index.
    const char* FieldValue(int column) const;
    bool FieldIsNull(int column) const;
    int32_t GetIntField(int column, int32_t nullValue = 0) const;
    std::string GetStringField(int column, const std::string& nullValue = {}) const;
    const char* FieldName(int column) const;

private:
    void CheckResults() const;

    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    int currentRow = 0;
};

/*
 * Holds the result array of sqlite3_get_table and reads it as rows and columns. The array is one
 * flat list of string pointers, with the column names first and the data rows after them. SetRow
 * chooses the row that FieldValue reads, and the typed getters build on FieldValue, so they share
 * its checks. The table owns the array, and pointers from FieldValue and FieldName last only as
 * long as it does.
 */
#include "devicedata/SqliteTable.h"

#include <sqlite3.h>

#include <utility>

#include "devicedata/NumberScanner.h"
#include "devicedata/SqliteError.h"

SqliteTable::SqliteTable(char** results, int rows, int columns)
    : results(results), rows(rows), columns(columns) {}

SqliteTable::SqliteTable(SqliteTable&& other) noexcept
    : results(std::exchange(other.results, nullptr)),
      rows(std::exchange(other.rows, 0)),
      columns(std::exchange(other.columns, 0)),
      currentRow(std::exchange(other.currentRow, 0)) {}

SqliteTable& SqliteTable::operator=(SqliteTable&& other) noexcept {
    if (this != &other) {
        // The old array has to go back through sqlite3_free_table, which also frees the strings in
        // it.
        if (results != nullptr) sqlite3_free_table(results);
        results = std::exchange(other.results, nullptr);
        rows = std::exchange(other.rows, 0);
        columns = std::exchange(other.columns, 0);
        currentRow = std::exchange(other.currentRow, 0);
    }
    return *this;
}

SqliteTable::~SqliteTable() {
    if (results != nullptr) sqlite3_free_table(results);
}

void SqliteTable::CheckResults() const {
    if (results == nullptr) throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kNullResults);
}

int SqliteTable::NumRows() const {
    CheckResults();
    return rows;
}

int SqliteTable::NumFields() const {
    CheckResults();
    return columns;
}

void SqliteTable::SetRow(int row) {
    CheckResults();
    // With no data rows even row 0 is refused. Row 0 is selected from the start, so reading the
    // first row needs no call.
    if (row < 0 || row >= rows)
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kInvalidRowIndex);
    currentRow = row;
}

const char* SqliteTable::FieldValue(int column) const {
    CheckResults();
    if (column < 0 || column >= columns) {
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kInvalidFieldIndex);
    }
    // Row 0 of the result array holds the column names.
    return results[(currentRow + 1) * columns + column];
}

bool SqliteTable::FieldIsNull(int column) const {
    return FieldValue(column) == nullptr;
}

int32_t SqliteTable::GetIntField(int column, int32_t nullValue) const {
    const char* value = FieldValue(column);
    return value == nullptr ? nullValue : ParseDecimalPrefix(value);
}

std::string SqliteTable::GetStringField(int column, const std::string& nullValue) const {
    const char* value = FieldValue(column);
    return value == nullptr ? nullValue : std::string(value);
}

const char* SqliteTable::FieldName(int column) const {
    CheckResults();
    if (column < 0 || column >= columns) {
        throw SqliteError(SqliteError::kAccessLayerError, SqliteError::kInvalidFieldIndex);
    }
    return results[column];
}

/*
 * Keeps one optional value per code and station and works out each comparison from the grid on
 * request, so no derived result has to be kept in step when a value changes. Reset sizes the grid;
 * SetValue and ClearValue then find their cell through RowOf and ColumnOf. The cell and row tests
 * build on Value and RowValue, and ShownRows turns them into the list of row indexes to show.
 */
#include "views/MatrixValues.h"

#include <algorithm>
#include <map>

void MatrixValues::Reset(std::vector<Code> newCodes, std::vector<int32_t> newStations) {
    codes = std::move(newCodes);
    stations = std::move(newStations);
    // Must come after both moves: the grid takes its size from the new codes and stations, and the
    // other methods index it on that basis.
    ClearValues();
}

void MatrixValues::ClearValues() {
    values.assign(codes.size(), std::vector<std::optional<int32_t>>(stations.size()));
}

std::optional<std::size_t> MatrixValues::RowOf(int32_t registerAddress) const {
    for (std::size_t row = 0; row < codes.size(); ++row) {
        if (codes[row].registerAddress == registerAddress) return row;
    }
    return std::nullopt;
}

std::optional<std::size_t> MatrixValues::ColumnOf(int32_t station) const {
    const auto found = std::find(stations.begin(), stations.end(), station);
    if (found == stations.end()) return std::nullopt;
    return static_cast<std::size_t>(found - stations.begin());
}

bool MatrixValues::SetValue(int32_t station, int32_t registerAddress, int32_t value) {
    const auto row = RowOf(registerAddress);
    const auto column = ColumnOf(station);
    if (!row || !column) return false;
    values[*row][*column] = value;
    return true;
}

void MatrixValues::ClearValue(int32_t station, int32_t registerAddress) {
    const auto row = RowOf(registerAddress);
    const auto column = ColumnOf(station);
    if (row && column) values[*row][*column].reset();
}

std::optional<int32_t> MatrixValues::Value(std::size_t row, std::size_t column) const {
    if (row >= values.size() || column >= stations.size()) return std::nullopt;
    return values[row][column];
}

std::optional<int32_t> MatrixValues::RowValue(std::size_t row) const {
    if (row >= values.size()) return std::nullopt;
    std::map<int32_t, int> counts;
    int most = 0;
    for (const auto& value : values[row]) {
        if (value) most = std::max(most, ++counts[*value]);
    }
    if (most == 0) return std::nullopt;
    const int32_t defaultValue = codes[row].defaultValue;
    // Unread cells are not counted. With 5, 5, 7, 7 the top count is 2: a default of 7 gives 7, a
    // default of 0 gives 5, the leftmost. The count() test keeps the [] lookup from adding an
    // entry for a default that no cell holds.
    if (counts.count(defaultValue) != 0 && counts[defaultValue] == most) return defaultValue;
    for (const auto& value : values[row]) {
        if (value && counts[*value] == most) return *value;
    }
    return std::nullopt;
}

bool MatrixValues::DiffersFromRow(std::size_t row, std::size_t column) const {
    const auto value = Value(row, column);
    const auto common = RowValue(row);
    return value && common && *value != *common;
}

bool MatrixValues::DiffersFromDefault(std::size_t row, std::size_t column) const {
    const auto value = Value(row, column);
    // Value is empty for a row out of range, so codes[row] is read just for a valid one.
    return value && *value != codes[row].defaultValue;
}

bool MatrixValues::RowHasDifferences(std::size_t row) const {
    for (std::size_t column = 0; column < stations.size(); ++column) {
        if (DiffersFromRow(row, column)) return true;
    }
    return false;
}

bool MatrixValues::RowHasNonDefault(std::size_t row) const {
    for (std::size_t column = 0; column < stations.size(); ++column) {
        if (DiffersFromDefault(row, column)) return true;
    }
    return false;
}

std::vector<std::size_t> MatrixValues::ShownRows(const Filter& filter) const {
    std::vector<std::size_t> shown;
    for (std::size_t row = 0; row < codes.size(); ++row) {
        // rfind from position 0 can match at the start alone, so this is a prefix test: "F00"
        // passes "F00.01" but not "F10.00". A row must pass each filter that is set.
        if (!filter.groupCode.empty() && codes[row].code.rfind(filter.groupCode, 0) != 0) continue;
        if (filter.onlyDifferences && !RowHasDifferences(row)) continue;
        if (filter.onlyNonDefault && !RowHasNonDefault(row)) continue;
        shown.push_back(row);
    }
    return shown;
}

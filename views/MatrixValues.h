#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The values of every function code of several stations of one device type, side by side: one row per
// code, one column per station. It knows which value each row holds most often, which cells differ from
// it and which differ from the database default, and which rows a filter lets through. A cell holds no
// value until a read answers it.
class MatrixValues {
public:
    struct Code {
        std::string code;  // as the database writes it, e.g. "F00.01"
        std::string name;
        int32_t registerAddress = 0;
        int32_t defaultValue = 0;
    };

    struct Filter {
        bool onlyDifferences = false;  // rows whose stations hold different values
        bool onlyNonDefault = false;   // rows where some station differs from the default
        std::string groupCode;         // rows whose code starts with it; empty: every row
    };

    void Reset(std::vector<Code> codes, std::vector<int32_t> stations);
    // Forgets every value read.
    void ClearValues();
    void ClearValue(int32_t station, int32_t registerAddress);
    // False when the station or the register is not in the matrix.
    bool SetValue(int32_t station, int32_t registerAddress, int32_t value);

    std::size_t RowCount() const { return codes.size(); }
    std::size_t ColumnCount() const { return stations.size(); }
    const Code& CodeAt(std::size_t row) const { return codes[row]; }
    int32_t StationAt(std::size_t column) const { return stations[column]; }
    const std::vector<int32_t>& Stations() const { return stations; }
    std::optional<std::size_t> RowOf(int32_t registerAddress) const;
    std::optional<std::size_t> ColumnOf(int32_t station) const;
    std::optional<int32_t> Value(std::size_t row, std::size_t column) const;

    // The value the row holds most often among its read cells. When several values are held equally
    // often, the default wins if it is one of them, otherwise the one the leftmost station holds: the
    // fewest cells are then called different for a reason the user cannot see.
    std::optional<int32_t> RowValue(std::size_t row) const;
    bool DiffersFromRow(std::size_t row, std::size_t column) const;
    bool DiffersFromDefault(std::size_t row, std::size_t column) const;
    bool RowHasDifferences(std::size_t row) const;
    bool RowHasNonDefault(std::size_t row) const;

    // The rows the filter lets through, in code order.
    std::vector<std::size_t> ShownRows(const Filter& filter) const;

private:
    std::vector<Code> codes;
    std::vector<int32_t> stations;
    std::vector<std::vector<std::optional<int32_t>>> values;  // [row][column]
};

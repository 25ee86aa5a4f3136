#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A growable list that owns its records; access by position, where an out-of-range position gives
// no record.
template <typename Record>
class RecordList {
public:
    std::size_t Count() const { return records.size(); }
    bool Empty() const { return records.empty(); }

    Record* At(std::size_t index) const { return index < records.size() ? records[index].get() : nullptr; }

    Record* Append(std::unique_ptr<Record> record) {
        records.push_back(std::move(record));
        return records.back().get();
    }

    void Clear() { records.clear(); }

    auto begin() const { return records.begin(); }
    auto end() const { return records.end(); }

private:
    std::vector<std::unique_ptr<Record>> records;
};

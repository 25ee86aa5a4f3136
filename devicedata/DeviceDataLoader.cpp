#include "devicedata/DeviceDataLoader.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string_view>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/SqliteDatabase.h"
#include "devicedata/SqliteError.h"
#include "devicedata/TextConversion.h"

namespace {

// Names and texts of the state, alarm, monitor and run-control tables are kept
// only below this length.
constexpr std::size_t kShortTextLimit = 260;

// The length counts bytes, not characters. A text of 259 bytes is kept whole; one of 260 or more
// becomes empty instead of being cut.
std::string ShortText(const SqliteTable& table, int column) {
    std::string text = table.GetStringField(column);
    return text.size() < kShortTextLimit ? text : std::string();
}

// Reads a whole table. Only real tables are read: a view may compute without
// end. A table longer than kMaxDeviceTableRows is refused before it is read
// into memory.
SqliteTable ReadTable(SqliteDatabase& db, const std::string& name) {
    // The name is pasted into the SQL text below, so callers must pass fixed table names, never
    // text from a file.
    const std::string type = db.ObjectType(name);
    // An empty type passes this test and leaves the outcome to the count query.
    if (!type.empty() && type != "table") {
        throw SqliteError(SqliteError::kAccessLayerError, name + " is a " + type + ", not a table");
    }
    SqliteQuery count = db.ExecQuery("Select count(*) from " + name);
    // A table of exactly kMaxDeviceTableRows rows is still accepted.
    if (count.GetIntField(0) > kMaxDeviceTableRows) {
        throw SqliteError(SqliteError::kAccessLayerError, "table " + name + " has more than " +
                                                              std::to_string(kMaxDeviceTableRows) + " rows");
    }
    count.Finalize();
    return db.GetTable("Select * from " + name);
}

// Tests for a plain prefix: "F01" starts "F01.02", "F1" does not. A function code shorter than the
// group code never matches, and an empty group code matches every function code.
bool CodeStarts(const std::string& groupCode, const std::string& functionCode) {
    return functionCode.compare(0, groupCode.size(), groupCode) == 0;
}

// Reads every row of a table into a fresh record, appended to list in table
// order.
template <typename Record, typename List, typename Fill>
void ReadRows(SqliteDatabase& db, const std::string& name, List& list, Fill fill) {
    SqliteTable table = ReadTable(db, name);
    for (int row = 0; row < table.NumRows(); ++row) {
        table.SetRow(row);
        // Each record has its own heap allocation, so its address stays the same when ownership
        // moves into the list. ReadParameters depends on this, as its fill stores that address in
        // the groups before the record is appended.
        auto record = std::make_unique<Record>();
        fill(table, *record);
        list.Append(std::move(record));
    }
}

void ReadGroups(SqliteDatabase& db, DeviceData& data) {
    ReadRows<ParameterGroup>(
        db, "OverView", data.groups, [&](const SqliteTable& table, ParameterGroup& group) {
            group.number = table.GetIntField(0);
            // The code is limited to kCodeBytes here, and it is this limited text that CodeStarts
            // later compares with the function codes.
            group.code = CopyUtf8Prefix(table.GetStringField(1), ParameterGroup::kCodeBytes);
            group.name = table.GetStringField(2);
            group.column3 = table.GetIntField(3);
        });
}

// Column 0 of this table is not read; the same holds for the monitor, alarm and state tables.
void ReadOperateWords(SqliteDatabase& db, DeviceData& data) {
    ReadRows<OperateWordRecord>(db, "OperateWord", data.operateWords,
                                [&](const SqliteTable& table, OperateWordRecord& record) {
                                    record.registerAddress = table.GetIntField(1);
                                    record.name = ShortText(table, 2);
                                    record.value = table.GetIntField(3);
                                });
}

// The position of the column called name (case as SQLite compares names: ASCII letters alike), or -1
// when the table has none. Columns that came after the format's own are found by name only, so a
// database that keeps other data in a column the format leaves free is never read as meaning more.
int ColumnNamed(const SqliteTable& table, std::string_view name) {
    for (int column = 0; column < table.NumFields(); ++column) {
        const std::string_view field = table.FieldName(column);
        if (field.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < field.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(field[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) return column;
    }
    return -1;
}

void ReadMonitorParams(SqliteDatabase& db, DeviceData& data) {
    ReadRows<MonitorParamRecord>(db, "MonitorParam", data.monitorParams,
                                 [&](const SqliteTable& table, MonitorParamRecord& record) {
                                     // Column 1 has no meaning: the display comes only from "Display".
                                     const int display = ColumnNamed(table, kMonitorDisplayColumn);
                                     if (display >= 0) record.display = ShortText(table, display);
                                     record.name = ShortText(table, 2);
                                     record.registerAddress = table.GetIntField(3);
                                 });
}

void ReadAlarmWords(SqliteDatabase& db, DeviceData& data) {
    ReadRows<AlarmWordRecord>(db, "AlarmWord", data.alarmWords,
                              [&](const SqliteTable& table, AlarmWordRecord& record) {
                                  record.registerAddress = table.GetIntField(1);
                                  record.text = ShortText(table, 2);
                                  // Column 3 has no meaning: the mask comes only from "FaultMask".
                                  const int mask = ColumnNamed(table, kFaultMaskColumn);
                                  if (mask >= 0) record.mask = table.GetIntField(mask);
                              });
}

// Has the layout of AlarmWord with one more column, the test kind.
void ReadStateWords(SqliteDatabase& db, DeviceData& data) {
    ReadRows<StateWordRecord>(db, "StateWord", data.stateWords,
                              [&](const SqliteTable& table, StateWordRecord& record) {
                                  record.registerAddress = table.GetIntField(1);
                                  record.text = ShortText(table, 2);
                                  record.mask = table.GetIntField(3);
                                  record.testKind = table.GetIntField(4);
                              });
}

// Fills the parameter records and, in the same pass, the groups' lists of them, so each group
// lists its parameters in table order. Texts are kept at any length here, unlike those read
// through ShortText.
void ReadParameters(SqliteDatabase& db, DeviceData& data) {
    ReadRows<ParameterRecord>(db, "Parameter", data.parameters,
                              [&](const SqliteTable& table, ParameterRecord& record) {
                                  record.column0 = table.GetIntField(0);
                                  // Must be read before the loop below, which compares it with
                                  // every group code.
                                  record.functionCode = table.GetStringField(1);
                                  // Every group whose code starts the function code lists it; the record
                                  // refers to the last.
                                  for (const auto& group : data.groups) {
                                      // With groups "F0" and "F01" in that order, "F01.02" is
                                      // listed in both and its group is "F01". A code that matches
                                      // no group stays in data.parameters alone, where the walks
                                      // over groups do not reach it.
                                      if (CodeStarts(group->code, record.functionCode)) {
                                          group->parameters.push_back(&record);
                                          record.group = group.get();
                                      }
                                  }
                                  record.registerAddress = table.GetIntField(2);
                                  record.name = table.GetStringField(3);
                                  record.minimum = table.GetIntField(4);
                                  record.maximum = table.GetIntField(5);
                                  record.initialValue = table.GetIntField(6);
                                  record.formatCode = table.GetStringField(7);
                                  record.minimumText = table.GetStringField(8);
                                  record.maximumText = table.GetStringField(9);
                                  record.defaultText = table.GetStringField(10);
                                  record.column11 = table.GetIntField(11);
                                  record.extraText = table.GetStringField(12);
                              });
}

// These rows are not linked to any group; their register address is stored as a plain number.
void ReadSelfDefs(SqliteDatabase& db, DeviceData& data) {
    ReadRows<SelfDefRecord>(db, "SelfDef", data.selfDefs,
                            [&](const SqliteTable& table, SelfDefRecord& record) {
                                record.column0 = table.GetIntField(0);
                                record.name = table.GetStringField(1);
                                record.registerAddress = table.GetIntField(2);
                                record.minimum = table.GetIntField(3);
                                record.maximum = table.GetIntField(4);
                                record.column5 = table.GetIntField(5);
                                record.formatCode = table.GetStringField(6);
                            });
}

// The register address ties an entry to its function code in SelectTexts, and column3 is the value
// that FaultTexts takes as the fault code.
void ReadSelectList(SqliteDatabase& db, DeviceData& data) {
    ReadRows<SelectListRecord>(db, "SelectList", data.selectList,
                               [&](const SqliteTable& table, SelectListRecord& record) {
                                   record.column0 = table.GetIntField(0);
                                   record.registerAddress = table.GetIntField(1);
                                   record.column2 = table.GetStringField(2);
                                   record.column3 = table.GetIntField(3);
                                   record.text = table.GetStringField(4);
                               });
}

}  // namespace

// Returns 1 on success and 0 on failure. A null entry is refused before the database is opened.
int32_t LoadDeviceData(const std::string& path, StationEntry* entry, std::string* error) {
    if (entry == nullptr) {
        if (error != nullptr) *error = "No station entry to load the device data into";
        return 0;
    }
    // Fill a fresh copy and hand it over only when every table was read, so a
    // failed load never leaves a half-filled DeviceData behind.
    auto data = std::make_unique<DeviceData>();
    // Only SqliteError becomes a 0 result; another exception, such as a failed allocation, passes
    // to the caller before the entry is changed.
    try {
        SqliteDatabase db;
        db.Open(path, SqliteDatabase::OpenMode::ReadOnly);
        // Has to come before ReadParameters, which would otherwise find no groups and leave every
        // list empty. The remaining readers do not depend on one another.
        ReadGroups(db, *data);
        ReadOperateWords(db, *data);
        ReadMonitorParams(db, *data);
        ReadAlarmWords(db, *data);
        ReadStateWords(db, *data);
        ReadParameters(db, *data);
        ReadSelfDefs(db, *data);
        ReadSelectList(db, *data);
    } catch (const SqliteError& failure) {
        // A failed load also takes away the data the entry had before, so the entry does not go on
        // showing an earlier database.
        entry->SetData(nullptr);
        if (error != nullptr) *error = failure.Message();
        return 0;
    }
    // The station number comes from the entry, not the database, and must be set before the move,
    // after which data is null.
    data->station = entry->station;
    entry->SetData(std::move(data));
    return 1;
}

// Gives the same 1 or 0 as LoadDeviceData and, when failure is not null, also the kind of failure,
// with kNone on success.
int32_t LoadDeviceDataFile(const std::filesystem::path& dataBaseFolder, std::string_view fileName,
                           StationEntry* entry, std::string* error, DeviceDataFailure* failure) {
    // Records the reason and yields 0, so each failing path is a single return.
    const auto fail = [failure](DeviceDataFailure why) {
        if (failure != nullptr) *failure = why;
        return 0;
    };
    std::optional<std::filesystem::path> path =
        ResolveDeviceDatabase(dataBaseFolder, fileName, DeviceTextLanguage(), error);
    // The entry keeps its data in this case, because LoadDeviceData has not been called; error
    // already holds the message about the name.
    if (!path) return fail(DeviceDataFailure::kNameRefused);
    if (LoadDeviceData(path->string(), entry, error) == 1) {
        if (failure != nullptr) *failure = DeviceDataFailure::kNone;
        return 1;
    }
    // The database is opened read-only, so a missing file fails to open rather than being created.
    std::error_code ignored;
    // Looked up only after the load failed, to tell the two cases apart. kNotReadable thus covers
    // every failure with the file present, such as a table with too many rows, and a path that
    // cannot be examined counts as missing.
    return fail(std::filesystem::exists(*path, ignored) ? DeviceDataFailure::kNotReadable
                                                        : DeviceDataFailure::kMissing);
}

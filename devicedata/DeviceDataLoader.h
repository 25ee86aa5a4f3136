#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "devicedata/StationEntry.h"

// Rows a device database table may hold; far more than any drive has parameters.
constexpr int kMaxDeviceTableRows = 100000;

// Optional columns, found by name, that a database may add after a table's own: how a monitored value
// reads ("0.01 Hz": a format code, a blank and its unit) and the bits of the alarm word that hold the
// fault code. A database without them shows monitored values in the plain format and takes the whole
// alarm word as the fault code.
inline constexpr std::string_view kMonitorDisplayColumn = "Display";
inline constexpr std::string_view kFaultMaskColumn = "FaultMask";

// Reads the device database at path into a new DeviceData of entry. Returns 1 when all eight tables
// were read. Returns 0 when entry is missing, or when the database cannot be opened (it is opened
// read-only and never created or written) or lacks a table, holds a view in its place, has a table
// longer than kMaxDeviceTableRows or a request that runs too long: then error receives the error
// text, e.g. "SQLITE_CANTOPEN[14]: unable to open database file", and the entry keeps an empty
// DeviceData.
// The caller sets the station address afterwards (StationEntry::SetStation).
int32_t LoadDeviceData(const std::string& path, StationEntry* entry, std::string* error = nullptr);

// Why a database named by a file was not read, in words a user can act on.
enum class DeviceDataFailure {
    kNone,
    kNameRefused,  // not a plain file name inside the database folder
    kMissing,      // no such file
    kNotReadable,  // the file is there but is no device database that could be read
};

// The same for a database file name taken from a file (catalogue, project, parameters file): the
// name must be a plain name inside dataBaseFolder; "../x.db" or "a/b.db" is refused with a message.
// The database is read in the device text language: its Chinese twin when that exists (DataBaseFolder.h).
// failure (when given) says which of the reasons above kept it from being read.
int32_t LoadDeviceDataFile(const std::filesystem::path& dataBaseFolder, std::string_view fileName,
                           StationEntry* entry, std::string* error = nullptr,
                           DeviceDataFailure* failure = nullptr);

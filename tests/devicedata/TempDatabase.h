#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "devicedata/DataBaseFolder.h"

namespace devicedata_test {

// A private temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path File(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

// Creates the SQLite database file at path from sql (independently of the read-only access layer).
void CreateDatabase(const std::filesystem::path& path, const std::string& sql);

// The eight tables of a device database, empty, with the column order the loader reads: the same
// schema text the build makes the delivered device databases from.
const std::string& DeviceSchema();

// The two tables of the resource database, empty, as the build makes the delivered one.
const std::string& ResourceSchema();

// Single value of a query on the database at path, as text ("" for NULL or no row).
std::string QueryText(const std::filesystem::path& path, const std::string& sql);

// Sets the language device databases are read in for one scope and restores the previous one.
class DeviceTextLanguageGuard {
public:
    explicit DeviceTextLanguageGuard(int32_t language) : previous(DeviceTextLanguage()) {
        SetDeviceTextLanguage(language);
    }
    ~DeviceTextLanguageGuard() { SetDeviceTextLanguage(previous); }
    DeviceTextLanguageGuard(const DeviceTextLanguageGuard&) = delete;
    DeviceTextLanguageGuard& operator=(const DeviceTextLanguageGuard&) = delete;

private:
    int32_t previous;
};

}  // namespace devicedata_test

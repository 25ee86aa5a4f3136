#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "devicedata/LanguageTable.h"

// "Resource.db" in the "DataBase" folder beside the executable.
std::filesystem::path ResourceDatabasePath();

// Reads the selected language from the Language table and the texts of that language from the
// Resource table. A missing or broken database gives an empty table (every Text reads "Resource
// Database Error!") with LoadError telling why; the database is never created.
LanguageTable LoadLanguageTable(const std::filesystem::path& resourceDb = ResourceDatabasePath());

// Stores the language choice (1 English, 2 Chinese; other values change nothing) in one
// transaction. Returns false with the SQLite error text when the database cannot be written.
bool SwitchLanguage(int32_t language, const std::filesystem::path& resourceDb = ResourceDatabasePath(),
                    std::string* error = nullptr);

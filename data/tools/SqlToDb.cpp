// Builds an SQLite database from SQL text files, run in the order given:
// drivedesk-sqltodb <input.sql>... <output.db> (the schema first, then the rows).
// The database is written under a temporary name and renamed over the output, so an interrupted
// build never leaves a half-filled database behind.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char* path, std::string& text) {
    std::ifstream input(path, std::ios::binary);
    if (!input) return false;
    std::stringstream content;
    content << input.rdbuf();
    text = content.str();
    return true;
}

// Runs one script; on failure prints its name with the database's message.
bool RunScript(sqlite3* db, const char* name, const std::string& script) {
    char* error = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", name, error != nullptr ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input.sql>... <output.db>\n", argv[0]);
        return 2;
    }
    const int inputCount = argc - 2;
    std::vector<std::string> scripts(inputCount);
    for (int i = 0; i < inputCount; ++i) {
        if (!ReadFile(argv[i + 1], scripts[i])) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            return 1;
        }
    }

    std::filesystem::path output = argv[argc - 1];
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    std::filesystem::create_directories(output.parent_path(), ignored);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", temporary.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    bool filled = RunScript(db, "begin", "begin transaction;");
    for (int i = 0; filled && i < inputCount; ++i) filled = RunScript(db, argv[i + 1], scripts[i]);
    if (filled) filled = RunScript(db, "commit", "commit transaction;");
    sqlite3_close(db);
    if (!filled) {
        std::filesystem::remove(temporary, ignored);
        return 1;
    }
    std::filesystem::rename(temporary, output);
    return 0;
}

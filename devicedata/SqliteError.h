#pragma once

#include <exception>
#include <string>
#include <string_view>

// Error of the database access layer: SQLite's result code (or kAccessLayerError for the layer's own
// faults) and the message "<code name>[<code>]: <text>". The access layer throws it; the loaders above
// it catch it and hand the text to their callers, so it never leaves the thread that opened the database.
class SqliteError : public std::exception {
public:
    static constexpr int kAccessLayerError = 1000;
    // The access layer's own messages.
    static constexpr const char* kDatabaseNotOpen = "Database not open";
    static constexpr const char* kInvalidFieldIndex = "Invalid field index requested";
    static constexpr const char* kInvalidRowIndex = "Invalid row index requested";
    static constexpr const char* kNullResults = "Null Results pointer";
    static constexpr const char* kNullVirtualMachine = "Null Virtual Machine pointer";

    SqliteError(int code, std::string_view text);

    int Code() const { return code; }
    const std::string& Message() const { return message; }
    const char* what() const noexcept override { return message.c_str(); }

    // "SQLITE_ERROR" for 1, "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for codes outside the list.
    static const char* CodeName(int code);

private:
    int code;
    std::string message;
};

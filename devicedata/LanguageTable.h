#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The user-visible texts of the chosen language, addressed by id (entry i holds id i + 1).
class LanguageTable {
public:
    static constexpr int32_t kLanguageUnset = 0;
    static constexpr int32_t kEnglish = 1;
    static constexpr int32_t kChinese = 2;
    static constexpr const char* kMissingText = "Resource Database Error!";

    void Append(std::string text) { texts.push_back(std::move(text)); }
    void Clear() { texts.clear(); }
    std::size_t Count() const { return texts.size(); }

    // The text of id (ids start at 1); "Resource Database Error!" for an id outside the table.
    std::string Text(int32_t id) const;

    // 1 English, 2 Chinese, 0 when the resource database selected no language.
    int32_t Language() const { return language; }
    void SetLanguage(int32_t value) { language = value; }

    // Why loading failed (SQLite error text); empty after a successful load.
    const std::string& LoadError() const { return loadError; }
    void SetLoadError(std::string text) { loadError = std::move(text); }

private:
    std::vector<std::string> texts;
    int32_t language = kLanguageUnset;
    std::string loadError;
};

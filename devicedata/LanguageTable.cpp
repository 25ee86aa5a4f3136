/*
 * Maps one-based ids to list positions: id 1 reads entry 0.
 */
#include "devicedata/LanguageTable.h"

std::string LanguageTable::Text(int32_t id) const {
    if (id < 1 || static_cast<std::size_t>(id - 1) >= texts.size()) return kMissingText;
    return texts[static_cast<std::size_t>(id - 1)];
}

/*
 * Formats a link message as one stderr line, caption first.
 */
#include "comm/LinkErrorSink.h"

#include <cstdio>

void PrintLinkError(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

#include "devicedata/XmlNesting.h"

namespace {

bool At(std::string_view text, std::size_t i, std::string_view what) {
    return text.compare(i, what.size(), what) == 0;
}

// Position just past the first occurrence of end at or after from; the end of the text when none.
std::size_t PastNext(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

// Position just past the quoted text that starts at from.
std::size_t PastQuoted(std::string_view text, std::size_t from) {
    const std::size_t close = text.find(text[from], from + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
}

// Position just past the '>' that closes a start tag whose name begins at from; quoted attribute
// values are passed over. selfClosing tells whether the tag ended in "/>".
std::size_t PastStartTag(std::string_view text, std::size_t from, bool& selfClosing) {
    selfClosing = false;
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = PastQuoted(text, i);
        } else if (c == '>') {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Position just past an ignored section "<![ ... ]]>" whose body begins at from; such sections nest.
std::size_t PastIgnoredSection(std::string_view text, std::size_t from) {
    int open = 1;
    std::size_t i = from;
    while (i < text.size()) {
        if (At(text, i, "<![")) {
            ++open;
            i += 3;
        } else if (At(text, i, "]]>")) {
            i += 3;
            if (--open == 0) return i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Position just past a document type "<!DOCTYPE ... >" whose body begins at from: the declarations of
// its internal subset nest, quoted texts, comments, processing instructions and ignored sections are
// passed over whole.
std::size_t PastDocumentType(std::string_view text, std::size_t from) {
    int open = 1;
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (At(text, i, "<![")) {
            i = PastIgnoredSection(text, i + 3);
        } else if (At(text, i, "<!--")) {
            i = PastNext(text, i + 4, "-->");
        } else if (At(text, i, "<!")) {
            ++open;
            i += 2;
        } else if (At(text, i, "<?")) {
            i = PastNext(text, i + 2, "?>");
        } else if (c == '"' || c == '\'') {
            i = PastQuoted(text, i);
        } else if (c == '<') {
            return i;  // not allowed here: the parser refuses the text
        } else if (c == '>') {
            ++i;
            if (--open == 0) return i;
        } else {
            ++i;
        }
    }
    return text.size();
}

}  // namespace

int XmlNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    std::size_t i = text.find('<');
    while (i < text.size() && deepest <= limit) {
        if (At(text, i, "<!--")) {
            i = PastNext(text, i + 4, "-->");
        } else if (At(text, i, "<![CDATA[")) {
            i = PastNext(text, i + 9, "]]>");
        } else if (At(text, i, "<?")) {
            i = PastNext(text, i + 2, "?>");
        } else if (At(text, i, "<!")) {
            i = PastDocumentType(text, i + 2);
        } else if (At(text, i, "</")) {
            if (depth > 0) --depth;
            i = PastNext(text, i + 2, ">");
        } else {
            bool selfClosing = false;
            i = PastStartTag(text, i + 1, selfClosing);
            if (depth + 1 > deepest) deepest = depth + 1;
            if (!selfClosing) ++depth;
        }
        i = text.find('<', i);
    }
    return deepest;
}

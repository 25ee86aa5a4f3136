#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Every reader of XML refuses text that nests elements deeper than kMaxXmlNesting before a parser
// sees it: a parser, a walk or a builder that follows the nesting must never run out of stack on a
// damaged or hostile file. Real files nest fewer than ten levels.
inline constexpr int kMaxXmlNesting = 256;

// The deepest element nesting of UTF-8 XML text (the root element is level 1), found in one pass
// without recursion; counting stops as soon as it passes limit. Comments, CDATA sections, processing
// instructions, the document type and attribute values are passed over as the parser passes over them,
// so no element the parser sees is missed. Malformed text is measured as far as it goes; the parser
// refuses it afterwards.
int XmlNestingDepth(std::string_view text, int limit = kMaxXmlNesting);

// True when the text nests elements deeper than limit.
inline bool XmlNestedTooDeep(std::string_view text, int limit = kMaxXmlNesting) {
    return XmlNestingDepth(text, limit) > limit;
}

// The reason readers give for text XmlNestedTooDeep refuses.
inline std::string XmlNestedTooDeepReason() {
    return "elements nested deeper than " + std::to_string(kMaxXmlNesting) + " levels";
}

// Calls visit(element) for every element below top, depth-first in document order, without recursion.
template <typename Visit>
void ForEachElementBelow(const pugi::xml_node& top, Visit visit) {
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element) visit(node);
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != top && !node.next_sibling()) node = node.parent();
        if (!node || node == top) return;
        node = node.next_sibling();
    }
}

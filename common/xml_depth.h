// The nesting depth of XML text, measured before TinyXML sees it: TinyXML
// parses, prints, copies and frees a document by recursion, one stack
// frame per level, so a file nested a few thousand levels deep overflows
// the stack. No file the program reads nests anywhere near the limit.
#pragma once

#include <string>

// Deepest element nesting a settings, skin or language file may have.
constexpr int kMaxXmlNestingDepth = 64;

// True when no element of `text` (read up to its first NUL, as TinyXML
// reads it) lies more than `limit` levels deep. Tags are read as TinyXML
// reads them: quoted attribute values may hold '>' and '/', comments,
// CDATA sections, declarations and "<!...>" nodes do not nest.
bool XmlNestingWithin(const std::string& text, int limit = kMaxXmlNestingDepth);

// The nesting depth of XML text, measured before TinyXML sees it: TinyXML
// parses, prints, copies and frees a document by recursion, one stack
// frame per level, so a file nested a few thousand levels deep overflows
// the stack. No file the program reads nests anywhere near the limit.
#pragma once

#include <string>

// Deepest element nesting a settings, skin or language file may have.
constexpr int kMaxXmlNestingDepth = 64;

// How the text is handed to TinyXML: with no encoding (a UTF-8 byte order
// mark or the first declaration decides) or told that it is UTF-8.
enum class XmlTextEncoding { kDetect, kUtf8 };

// True when no element of `text` lies more than `limit` levels deep as
// TinyXML reads it: what a '<' starts, where comments, CDATA, declarations
// and other "<...>" nodes end, how quoted values, multi-byte characters and
// character references are stepped over, and where the parse stops all
// follow the parser, so the count is never below the depth of the tree it
// builds. Empty elements ("<a/>") do not nest.
bool XmlNestingWithin(const std::string& text, int limit = kMaxXmlNestingDepth,
                      XmlTextEncoding encoding = XmlTextEncoding::kDetect);

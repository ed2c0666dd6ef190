// Whole-document parsing with TinyXML for every reader of the program's XML
// files (settings stores, skins, language files): the checks that decide
// whether TinyXML read a text as a whole, in one place.
#pragma once

#include <tinyxml.h>

// Our patches to TinyXML (scripts/patches/tinyxml) bound an element's nesting
// and its attributes inside the parser; without them a document could exhaust
// the stack or take time growing with the square of its attributes.
#if !defined(TIXML_MAX_ELEMENT_DEPTH) || !defined(TIXML_MAX_ELEMENT_ATTRIBUTES)
#error "TinyXML lacks our patches: build it with scripts/setup-deps"
#endif

#include <string>

// TinyXML's UTF-8 reading steps over the bytes of a multi-byte character
// without looking at them, up to three past its first: these zero bytes
// after the text stop a text that ends inside a character from being read
// past its end.
constexpr size_t kXmlTextPadding = 4;

// Parses `text` into `document`. False, with `problem` saying why, when
// TinyXML reports an error or stops before the end of the text (it does so
// without an error at a declaration it cannot read or text beside the
// root), or memory runs out while it parses (the text counts as damaged):
// the document then holds only what was parsed. A root element is
// not required here; readers that need one ask the document.
bool ParseWholeXml(std::string text, TiXmlEncoding encoding, TiXmlDocument& document, std::string& problem);

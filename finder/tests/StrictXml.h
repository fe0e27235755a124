// A small strict XML reader for tests (XML 1.0 well-formedness and
// namespaces): one root element; unique attribute names; quoted attribute
// values; references only to the five predefined entities and to valid
// characters; valid UTF-8 of XML characters only; comments without "--";
// every prefix declared; no document type declaration (nothing here needs
// one, and it is where a reader is least strict).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct XmlElement {
  std::string name;                                             // as written, prefix included
  std::vector<std::pair<std::string, std::string>> attributes;  // in order, values decoded
  std::vector<XmlElement> children;
  std::string text;  // the character data directly inside, decoded and joined

  // The attribute's value, or empty when absent.
  std::string Attribute(const std::string& attribute) const;
  // Every element of that name below this one, depth first.
  std::vector<const XmlElement*> Descendants(const std::string& elementName) const;
};

// False, with `error` saying where and why, for anything that is not
// well-formed XML.
bool ParseStrictXml(const std::string& document, XmlElement& root, std::string& error);

/*
 * Reads an XML document by recursive descent into a tree of XmlElement and stops at the first
 * breach of the rules with a message and a byte offset. ParseStrictXml sets up a Parser, whose
 * Document checks the characters of the whole text first, then takes declaration, prolog, root
 * element and tail in that order. The reading methods share one cursor, at_, and on success leave
 * it just past what they took. Element and Content call each other for each level of nesting and
 * share a stack of namespace scopes. A false result goes straight up through the callers, so the
 * scopes and the half-built tree stay as they were at the failure.
 */
#include "StrictXml.h"

#include <cstdint>
#include <map>
#include <set>

namespace {

// The gaps between the ranges matter as much as the ranges: NUL and most control characters, the
// surrogates 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF fall through to false. Raw characters and
// character references both go through this test, so a reference cannot bring in what the text
// itself may not hold.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The colon counts as a name character here, so Name takes "p:a" in one piece and QualifiedName
// judges the colons afterwards.
bool IsNameStart(std::uint32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(std::uint32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// Just these four count as white space in XML; std::isspace would also accept form feed and
// vertical tab.
bool IsSpace(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Expects a code point already passed by IsXmlChar, so four bytes are enough. Example: 233 (0xE9)
// takes the two-byte branch, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Keeps references to the text and the error string, so both must outlive it. It serves for one
// document: at_ starts at 0 and error_ is written only by Fail.
class Parser {
 public:
  Parser(const std::string& text, std::string& error) : text_(text), error_(error) {}

  bool Document(XmlElement& root) {
    if (!CheckCharacters()) return false;
    // The white space after "<?xml" tells the declaration from an instruction such as
    // "<?xml-stylesheet ...?>", which Misc reads instead. The size test comes first because the
    // text may end right after the five characters.
    if (Starts("<?xml") && at_ + 5 < text_.size() && IsSpace(static_cast<unsigned char>(text_[at_ + 5]))) {
      if (!Declaration()) return false;
    }
    if (!Misc()) return false;
    if (Starts("<!DOCTYPE")) return Fail("a document type declaration is not read");
    if (!Starts("<")) return Fail("no root element");
    // One map from prefix to namespace for each open element, innermost last. The bottom map holds
    // "xml", which is bound without any declaration.
    std::vector<std::map<std::string, std::string>> scopes{{{"xml", "http://www.w3.org/XML/1998/namespace"}}};
    if (!Element(root, scopes)) return false;
    if (!Misc()) return false;
    if (at_ != text_.size()) return Fail("content after the root element");
    return true;
  }

 private:
  const std::string& text_;
  std::string& error_;
  std::size_t at_ = 0;

  bool Fail(const std::string& why) {
    // The position is whatever at_ holds now, so code that searches ahead must move at_ first if
    // the message is to point at the fault.
    error_ = "at byte " + std::to_string(at_) + ": " + why;
    return false;
  }
  // Needs at_ no greater than the size, since std::string::compare throws beyond it. A text
  // shorter than s simply compares unequal.
  bool Starts(const char* s) const { return text_.compare(at_, std::char_traits<char>::length(s), s) == 0; }
  bool End() const { return at_ >= text_.size(); }
  char Peek() const { return End() ? '\0' : text_[at_]; }

  // The whole document as UTF-8 of XML characters, before anything else.
  bool CheckCharacters() {
    for (std::size_t i = 0; i < text_.size();) {
      // Moves the cursor along only so that Fail reports the offending byte; it goes back to 0
      // once the whole text has passed.
      at_ = i;
      std::uint32_t c = 0;
      std::size_t length = 0;
      if (!Decode(i, c, length)) return Fail("invalid UTF-8");
      if (!IsXmlChar(c)) return Fail("a character XML does not allow");
      i += length;
    }
    at_ = 0;
    return true;
  }

  // Reads one character at i, which must be inside the text, and gives its code point and byte
  // count. Example: E2 82 AC starts with 2, becomes 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C =
  // 0x20AC.
  bool Decode(std::size_t i, std::uint32_t& c, std::size_t& length) const {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text_[k]); };
    const unsigned char b = byte(i);
    std::uint32_t min = 0;
    if (b < 0x80) {
      c = b;
      length = 1;
      return true;
    } else if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F, length = 2, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F, length = 3, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07, length = 4, min = 0x10000;
    } else {
      return false;
    }
    // Must come before the loop, which reads the following bytes without a bounds test of its own.
    if (i + length > text_.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    // The minimum refuses a character written in more bytes than it needs, such as E0 80 80 for 0.
    // The upper limit is still needed because F4 can lead to values above 0x10FFFF.
    return c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  }

  // Ignores Decode's result, which relies on CheckCharacters having passed the whole text. At the
  // end it gives 0, which is no name character.
  std::uint32_t Current(std::size_t& length) const {
    std::uint32_t c = 0;
    length = 1;
    if (!End()) Decode(at_, c, length);
    return c;
  }

  void SkipSpace() {
    while (!End() && IsSpace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  // Advances by whole characters, not bytes, so a name is never cut inside a multi-byte character.
  bool Name(std::string& name) {
    const std::size_t start = at_;
    std::size_t length = 0;
    if (End() || !IsNameStart(Current(length))) return Fail("a name expected");
    at_ += length;
    while (!End() && IsNameChar(Current(length))) at_ += length;
    name = text_.substr(start, at_ - start);
    return true;
  }

  bool Declaration() {
    const std::size_t end = text_.find("?>", at_);
    if (end == std::string::npos) return Fail("the XML declaration is not closed");
    const std::string body = text_.substr(at_ + 5, end - at_ - 5);
    if (body.find("version") == std::string::npos) return Fail("the XML declaration has no version");
    at_ = end + 2;
    return true;
  }

  // Comments, processing instructions and white space.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!Instruction()) return false;
      } else {
        return true;
      }
    }
  }

  bool Comment() {
    // Steps over "<!--" before searching, so the dashes of the opening cannot serve as those of
    // the end.
    at_ += 4;
    const std::size_t end = text_.find("--", at_);
    if (end == std::string::npos) return Fail("a comment is not closed");
    // The first "--" must be the one that closes. In "<!-- a --->" the search stops at the first
    // of the three dashes, finds a dash where '>' must be, and fails.
    if (end + 2 >= text_.size() || text_[end + 2] != '>') {
      at_ = end;
      return Fail("\"--\" inside a comment");
    }
    at_ = end + 3;
    return true;
  }

  bool Instruction() {
    at_ += 2;
    std::string target;
    if (!Name(target)) return false;
    std::string lower;
    // Folds ASCII letters only, so that "XML" or "Xml" is refused as a target just like "xml".
    for (char c : target) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "xml") return Fail("an XML declaration after the start");
    const std::size_t end = text_.find("?>", at_);
    if (end == std::string::npos) return Fail("a processing instruction is not closed");
    // An instruction may end right after its target, as in "<?note?>"; otherwise white space must
    // part the two. Since end lies beyond at_ in that case, the index is valid.
    if (end != at_ && !IsSpace(static_cast<unsigned char>(text_[at_]))) return Fail("no space after the target");
    at_ = end + 2;
    return true;
  }

  // Appends the decoded character to out and moves at_ past the semicolon only on success, so a
  // failure is reported at the '&'.
  bool Reference(std::string& out) {
    const std::size_t semicolon = text_.find(';', at_);
    if (semicolon == std::string::npos || semicolon - at_ > 12) return Fail("'&' that starts no reference");
    const std::string name = text_.substr(at_ + 1, semicolon - at_ - 1);
    static const std::map<std::string, char> PREDEFINED = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    if (const auto it = PREDEFINED.find(name); it != PREDEFINED.end()) {
      out += it->second;
    } else if (name.size() >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) return Fail("an empty character reference");
      std::uint32_t c = 0;
      for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        if (v < 0) return Fail("a character reference with a wrong digit");
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Tested after every digit to keep c from overflowing: c is at most 0x10FFFF before the
        // next digit, and sixteen times that still fits in 32 bits.
        if (c > 0x10FFFF) return Fail("a character reference beyond Unicode");
      }
      if (!IsXmlChar(c)) return Fail("a reference to a character XML does not allow");
      AppendUtf8(c, out);
    } else {
      return Fail("a reference to an undeclared entity \"" + name + "\"");
    }
    at_ = semicolon + 1;
    return true;
  }

  bool AttributeValue(std::string& value) {
    const char quote = Peek();
    if (quote != '"' && quote != '\'') return Fail("an attribute value must be quoted");
    ++at_;
    for (;;) {
      if (End()) return Fail("an attribute value is not closed");
      const char c = text_[at_];
      if (c == quote) break;
      if (c == '<') return Fail("'<' inside an attribute value");
      // A referenced character goes into value as it is, past the white space rule below: "&#10;"
      // stays a line feed, while a line feed typed in the value becomes a space.
      if (c == '&') {
        if (!Reference(value)) return false;
        continue;
      }
      // White space is normalised to a space, as a reader must.
      value += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
      ++at_;
    }
    ++at_;
    return true;
  }

  static std::string Prefix(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
  }

  // Searches from the innermost scope outwards, and the first scope that names the prefix decides.
  bool Declared(const std::string& prefix, const std::vector<std::map<std::string, std::string>>& scopes) const {
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
      if (it->count(prefix)) return !it->at(prefix).empty();
    return false;
  }

  bool QualifiedName(const std::string& name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return true;
    // Allows one colon with something on both sides: "p:a" passes; ":a", "a:" and "a:b:c" do not.
    if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string::npos)
      return Fail("\"" + name + "\" is not a qualified name");
    return true;
  }

  // Expects at_ on '<'. The start tag is read completely before any prefix is looked up, because a
  // declaration may follow its use, as in <a p:x="1" xmlns:p="urn:p"/>. On success the scope
  // pushed here is popped again.
  bool Element(XmlElement& element, std::vector<std::map<std::string, std::string>>& scopes) {
    ++at_;  // '<'
    if (!Name(element.name) || !QualifiedName(element.name)) return false;
    std::set<std::string> seen;
    std::map<std::string, std::string> scope;
    for (;;) {
      // Remembers whether SkipSpace moved: x="1"y="2" stops with the cursor unmoved and is
      // refused, while white space before '>' or "/>" remains optional.
      const std::size_t before = at_;
      SkipSpace();
      if (Starts("/>") || Starts(">")) break;
      if (at_ == before) return Fail("attributes must be separated by white space");
      std::string name, value;
      if (!Name(name) || !QualifiedName(name)) return false;
      SkipSpace();
      if (Peek() != '=') return Fail("attribute \"" + name + "\" has no value");
      ++at_;
      SkipSpace();
      if (!AttributeValue(value)) return false;
      if (!seen.insert(name).second) return Fail("attribute \"" + name + "\" given twice");
      if (name == "xmlns") scope[""] = value;
      if (Prefix(name) == "xmlns") {
        const std::string declared = name.substr(6);
        // The two comparisons must agree: "xml" may be bound to its own namespace alone, and no
        // other prefix may be bound to that one.
        if (declared == "xmlns" || (declared == "xml") != (value == "http://www.w3.org/XML/1998/namespace"))
          return Fail("prefix \"" + declared + "\" bound wrongly");
        if (value.empty()) return Fail("prefix \"" + declared + "\" bound to nothing");
        scope[declared] = value;
      }
      element.attributes.emplace_back(name, value);
    }
    // Pushed even when empty, so that each successful way out pops exactly one scope.
    scopes.push_back(scope);
    const std::string prefix = Prefix(element.name);
    if (!prefix.empty() && !Declared(prefix, scopes)) return Fail("prefix \"" + prefix + "\" is not declared");
    // Compares attributes by namespace and local name, which the set of written names cannot do.
    // With p and q both bound to "urn:p", p:x and q:x both give "urn:p x" and the second is
    // refused. Attributes without a prefix belong to no namespace and are skipped.
    std::set<std::string> expanded;
    for (const auto& attribute : element.attributes) {
      const std::string p = Prefix(attribute.first);
      if (p.empty() || p == "xmlns") continue;
      if (!Declared(p, scopes)) return Fail("prefix \"" + p + "\" is not declared");
      std::string uri;
      for (auto it = scopes.rbegin(); it != scopes.rend() && uri.empty(); ++it)
        if (it->count(p)) uri = it->at(p);
      if (!expanded.insert(uri + " " + attribute.first.substr(p.size() + 1)).second)
        return Fail("attribute \"" + attribute.first + "\" given twice through its namespace");
    }
    if (Starts("/>")) {
      at_ += 2;
      scopes.pop_back();
      return true;
    }
    ++at_;  // '>'
    if (!Content(element, scopes)) return false;
    // "</" follows.
    at_ += 2;
    std::string closing;
    if (!Name(closing)) return false;
    // Names are compared as written, so an end tag with another prefix for the same namespace does
    // not match.
    if (closing != element.name) return Fail("</" + closing + "> closes <" + element.name + ">");
    SkipSpace();
    if (Peek() != '>') return Fail("an end tag is not closed");
    ++at_;
    scopes.pop_back();
    return true;
  }

  // Reads up to the "</" of the end tag and leaves it for Element. The order of the tests matters:
  // the longer openings come before "<!" and "<", which would match them too. Text around children
  // is joined, so "a<b/>c" gives "ac".
  bool Content(XmlElement& element, std::vector<std::map<std::string, std::string>>& scopes) {
    for (;;) {
      if (End()) return Fail("<" + element.name + "> is not closed");
      if (Starts("</")) return true;
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<![CDATA[")) {
        const std::size_t end = text_.find("]]>", at_ + 9);
        if (end == std::string::npos) return Fail("a CDATA section is not closed");
        // Copied without decoding: inside CDATA, '<' and '&' stand for themselves.
        element.text += text_.substr(at_ + 9, end - at_ - 9);
        at_ = end + 3;
      } else if (Starts("<?")) {
        if (!Instruction()) return false;
      } else if (Starts("<!")) {
        return Fail("a declaration inside an element");
      } else if (Starts("<")) {
        element.children.emplace_back();
        // The reference to the new child stays valid during the call, because this element's
        // vector grows again only after the child is finished.
        if (!Element(element.children.back(), scopes)) return false;
      } else if (Starts("&")) {
        if (!Reference(element.text)) return false;
      } else {
        if (Starts("]]>")) return Fail("\"]]>\" in character data");
        element.text += text_[at_++];
      }
    }
  }
};

// Adds a match before going into it, which gives document order, and also searches below a match.
// The pointers lead into the tree itself and hold only while it lives unchanged.
void Collect(const XmlElement& element, const std::string& name, std::vector<const XmlElement*>& out) {
  for (const XmlElement& child : element.children) {
    if (child.name == name) out.push_back(&child);
    Collect(child, name, out);
  }
}

}  // namespace

// An attribute given as "" looks the same as one that is absent. The name must include its prefix,
// as written in the document.
std::string XmlElement::Attribute(const std::string& attribute) const {
  for (const auto& a : attributes)
    if (a.first == attribute) return a.second;
  return "";
}

std::vector<const XmlElement*> XmlElement::Descendants(const std::string& elementName) const {
  std::vector<const XmlElement*> out;
  Collect(*this, elementName, out);
  return out;
}

bool ParseStrictXml(const std::string& document, XmlElement& root, std::string& error) {
  // Clears what an earlier call left, since Element appends to the lists. After a failure root may
  // hold the part read so far.
  root = XmlElement{};
  Parser parser(document, error);
  return parser.Document(root);
}

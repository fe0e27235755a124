/*
 * Parses one JSON text by recursive descent, with a single cursor that only moves forward. Value
 * looks at one character to pick a routine, and Array and Object call it again one level deeper
 * for what they hold. A routine starts with the cursor on its first character and, on success,
 * leaves it just past its last. A failure sends false back up to Document, which adds the offset
 * where the cursor stopped; the value may by then be partly filled.
 */
#include "StrictJson.h"

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Document(JsonValue& value, std::string& error) {
    SkipSpace();
    if (!Value(value, 0)) {
      error = error_ + " at offset " + std::to_string(pos_);
      return false;
    }
    SkipSpace();
    // Value stops where its own text ends, so what follows is judged here: "[1] [2]" fails at
    // offset 4.
    if (pos_ != text_.size()) {
      error = "text after the value at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  // The first reason wins: when Hex4 fails inside the second half of a surrogate pair, its message
  // stays and the caller's "bad low surrogate" is dropped.
  bool Fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The '\0' given at the end matches no token, so callers can test the next character without a
  // bounds check.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
  }
  bool Literal(const char* word) {
    const std::string w(word);
    if (text_.compare(pos_, w.size(), w) != 0) return Fail("unknown literal");
    pos_ += w.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65 nested
    // arrays pass if the innermost is empty; a 66th fails.
    if (depth > 64) return Fail("nested too deeply");
    // Clears what the caller's object held before, and sets the kind to Null, which the 'n' case
    // relies on.
    value = JsonValue{};
    switch (Peek()) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"':
        value.kind = JsonValue::Kind::String;
        return String(value.text);
      case 't':
        value.kind = JsonValue::Kind::Bool;
        value.boolean = true;
        return Literal("true");
      case 'f':
        value.kind = JsonValue::Kind::Bool;
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        value.kind = JsonValue::Kind::Number;
        return Number(value.text);
    }
  }

  bool Digits() {
    const std::size_t start = pos_;
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
    return pos_ > start;
  }

  // Checks the grammar but keeps the characters as written, so no range or precision is lost.
  // After a first 0 another digit is refused: "-0" and "0.5" pass, "01" does not.
  bool Number(std::string& literal) {
    const std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
      if (Peek() >= '0' && Peek() <= '9') return Fail("leading zero");
    } else if (!Digits()) {
      return Fail("not a value");
    }
    if (Peek() == '.') {
      ++pos_;
      if (!Digits()) return Fail("no digit after the decimal point");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!Digits()) return Fail("no digit in the exponent");
    }
    literal = text_.substr(start, pos_ - start);
    return true;
  }

  bool Hex4(unsigned& code) {
    code = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const char c = Peek();
      code <<= 4;
      if (c >= '0' && c <= '9')
        code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        code |= static_cast<unsigned>(c - 'A' + 10);
      else
        return Fail("bad \\u escape");
    }
    return true;
  }

  // The lead byte carries the length and the top bits, each later byte six more: 0xE9 gives 0xC3
  // 0xA9. String rules out surrogates beforehand; here they would be written as three bytes.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // The rest of a raw multi-byte character whose lead byte was just read.
  bool Utf8Sequence(char lead, std::string& out) {
    const auto byte = static_cast<unsigned char>(lead);
    // Continuation bytes and 0xC0, 0xC1 give -1. 0xF5 to 0xFF fall into the case of two more
    // bytes, so the next line has to test the upper bound again.
    const int more = byte >= 0xF0 && byte <= 0xF4 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 && byte < 0xE0 ? 1 : -1;
    if (more < 0 || byte > 0xF4) return Fail("invalid UTF-8");
    out += lead;
    for (int i = 0; i < more; ++i) {
      if (AtEnd() || (static_cast<unsigned char>(Peek()) & 0xC0) != 0x80) return Fail("invalid UTF-8");
      out += text_[pos_++];
    }
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // the opening quote
    out.clear();
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
      // control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("raw control character in a string");
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!Utf8Sequence(c, out)) return false;
        continue;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = AtEnd() ? '\0' : text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (Peek() != '\\' || (++pos_, Peek() != 'u')) return Fail("lone high surrogate");
            ++pos_;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("bad low surrogate");
            // Each half gives ten bits: 0xD83D and 0xDE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail("lone low surrogate");
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
  }

  bool Array(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Array;
    ++pos_;
    SkipSpace();
    if (Peek() == ']') {
      ++pos_;
      return true;
    }
    // A comma leads back to Value, which refuses ']', so "[1,]" fails although "[]" was accepted
    // above.
    for (;;) {
      SkipSpace();
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      SkipSpace();
      if (Peek() == ']') {
        ++pos_;
        return true;
      }
      if (Peek() != ',') return Fail("expected , or ]");
      ++pos_;
    }
  }

  bool Object(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Object;
    ++pos_;
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') return Fail("expected a key");
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (Peek() != ':') return Fail("expected :");
      ++pos_;
      SkipSpace();
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      if (!value.members.emplace(key, std::move(member)).second) return Fail("duplicate key");
      SkipSpace();
      if (Peek() == '}') {
        ++pos_;
        return true;
      }
      if (Peek() != ',') return Fail("expected , or }");
      ++pos_;
    }
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

bool ParseStrictJson(const std::string& document, JsonValue& value, std::string& error) {
  return Reader(document).Document(value, error);
}

// The flat JSON reader of the resource files (see json_tree.h).
#include "json_tree.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "platform/layer.h"

namespace plat {
namespace {

// Parses JSON text into a flat vector of nodes and gives typed access to it. JsonTree::Read
// appends the nodes in document order, a container before its contents and a key right before its
// value, while decoded strings go one after another into strings_. Each node's end is the index
// just after everything it contains, which lets JsonValue step from sibling to sibling without
// child pointers. A JsonValue is only a tree pointer and an index, so it is usable as long as the
// tree lives and is not read again. Nesting is tracked in a vector, not by recursion, so deep
// input does not use up the call stack.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipSpace(const char*& p, const char* end) {
  while (p != end && IsSpace(*p)) ++p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits after "\u"; -1 when they are not there.
int ReadCodeUnit(const char*& p, const char* end) {
  // On failure p stays where it was; on success it stands behind the four digits.
  if (end - p < 4) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  p += 4;
  return value;
}

// The length of the UTF-8 sequence at p (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 when the bytes are no such sequence.
std::size_t Utf8Length(const char* p, const char* end) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto in = [&](std::size_t i, unsigned lo, unsigned hi) {
    // The bounds check comes first, so a sequence cut off by the end of the text is refused
    // without reading past it.
    return p + i < end && byte(i) >= lo && byte(i) <= hi;
  };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  // The second byte has a narrower range after some lead bytes. E0 80 80 would be an overlong
  // form, and ED A0 80 would be the surrogate U+D800; both give 0.
  if (lead == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (lead == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

}  // namespace

// The string after its opening quote, decoded onto strings_.
bool JsonTree::ReadString(const char*& p, const char* end) {
  for (;;) {
    // The plain run up to the next quote, escape, control or non-ASCII byte.
    const char* run = p;
    while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
           static_cast<unsigned char>(*p) < 0x80)
      ++p;
    strings_.append(run, static_cast<std::size_t>(p - run));
    // The text ended before the closing quote. What was already appended to strings_ is cleared by
    // Read when it fails.
    if (p == end) return false;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') {
      ++p;
      return true;
    }
    // Control characters are accepted only as escapes.
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(p, end);
      if (length == 0) return false;
      strings_.append(p, length);
      p += length;
      continue;
    }
    // An escape.
    if (++p == end) return false;
    const char kind = *p++;
    switch (kind) {
      case '"': strings_ += '"'; break;
      case '\\': strings_ += '\\'; break;
      case '/': strings_ += '/'; break;
      case 'b': strings_ += '\b'; break;
      case 'f': strings_ += '\f'; break;
      case 'n': strings_ += '\n'; break;
      case 'r': strings_ += '\r'; break;
      case 't': strings_ += '\t'; break;
      case 'u': {
        const int first = ReadCodeUnit(p, end);
        if (first < 0) return false;
        char16_t units[2] = {static_cast<char16_t>(first), 0};
        std::size_t count = 1;
        if (first >= 0xD800 && first <= 0xDBFF) {
          // A high surrogate takes the low one of a second escape.
          if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
          p += 2;
          const int second = ReadCodeUnit(p, end);
          // The lower bound also catches the -1 of a failed read.
          if (second < 0xDC00 || second > 0xDFFF) return false;
          units[1] = static_cast<char16_t>(second);
          count = 2;
        } else if (first >= 0xDC00 && first <= 0xDFFF) {
          // A low surrogate with no high one before it.
          return false;
        }
        strings_ += ToUtf8(std::u16string_view(units, count));
        break;
      }
      default:
        return false;
    }
  }
}

// A number at p: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonTree::ReadNumber(const char*& p, const char* end, Node& node) {
  const char* start = p;
  const auto digits = [&] {
    const char* first = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    return p != first;
  };
  const bool negative = *p == '-';
  if (negative) ++p;
  if (p == end) return false;
  // Nothing may follow a leading zero but a fraction or an exponent. "012" is read as 0, and Read
  // then refuses the "12" because it is neither a separator nor the end.
  if (*p == '0') {
    ++p;
  } else if (!digits()) {
    return false;
  }
  // A fraction or an exponent makes the number a float, even when its value is whole, as in 1.0 or
  // 1e2.
  bool whole = true;
  if (p != end && *p == '.') {
    ++p;
    if (!digits()) return false;
    whole = false;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (!digits()) return false;
    whole = false;
  }
  if (whole) {
    // A whole number that does not fit its type is read as a float.
    if (negative) {
      std::int64_t value = 0;
      if (std::from_chars(start, p, value).ec == std::errc()) {
        node.kind = JsonKind::kInteger;
        node.number = static_cast<std::uint64_t>(value);
        return true;
      }
    } else {
      std::uint64_t value = 0;
      if (std::from_chars(start, p, value).ec == std::errc()) {
        node.kind = JsonKind::kUnsigned;
        node.number = value;
        return true;
      }
    }
  }
  node.kind = JsonKind::kFloat;
  // The value serves only to check the range; the node records that it is a float but not its
  // value.
  double value = 0;
  const std::from_chars_result read = std::from_chars(start, p, value);
  if (read.ec == std::errc()) return true;
  // Out of range: an underflow reads as zero, an overflow is refused.  The
  // number overflows when it is 1 or more, that is when its first
  // significant digit stands at a power of ten of 0 or more.
  const char* q = start + (negative ? 1 : 0);
  // For 250e400 the 2 sets power to -1 and the three digits raise it to 2; 2 + 400 is not
  // negative, so it is an overflow. For 0.004e-400 the 4 is at the third place, power is -3, and
  // -403 means an underflow.
  long long power = 0;  // of the first significant digit
  bool seen = false, point = false;
  long long fraction_place = 0;
  for (; q != p && *q != 'e' && *q != 'E'; ++q) {
    if (*q == '.') {
      point = true;
      continue;
    }
    if (point) ++fraction_place;
    if (!seen && *q != '0') {
      seen = true;
      power = point ? -fraction_place : -1;
    }
    if (seen && !point) ++power;
  }
  if (!seen) return true;  // zero
  long long exponent = 0;
  if (q != p) {
    ++q;
    const bool minus = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    for (; q != p; ++q) {
      // The exponent stops growing once it reaches 1000000000, so a long row of digits cannot
      // overflow it. Its sign still decides the result for any realistic number of digits.
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
    }
    if (minus) exponent = -exponent;
  }
  return power + exponent < 0;
}

// Returns true only when the whole text is one value. After a failure the tree is empty, with
// nothing left of the part already read.
bool JsonTree::Read(std::string_view text) {
  nodes_.clear();
  strings_.clear();
  // Decoding does not make a string longer than its source, so the text's size is enough for all
  // of them.
  strings_.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  // A byte-order mark, when the text starts with its first byte.
  if (p != end && static_cast<unsigned char>(*p) == 0xEF) {
    if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0xBB || static_cast<unsigned char>(p[2]) != 0xBF)
      return false;
    p += 3;
  }
  // Indexes and not pointers, because nodes_ may move its contents as it grows.
  std::vector<std::uint32_t> open;  // the arrays and objects being read
  // An object member's key and its colon.
  const auto read_key = [&]() {
    SkipSpace(p, end);
    if (p == end || *p != '"') return false;
    ++p;
    Node key;
    key.kind = JsonKind::kString;
    key.offset = static_cast<std::uint32_t>(strings_.size());
    if (!ReadString(p, end)) return false;
    key.length = static_cast<std::uint32_t>(strings_.size() - key.offset);
    // A key has no contents, so its value is the node right after it. Members and Find count on
    // that.
    key.end = static_cast<std::uint32_t>(nodes_.size() + 1);
    nodes_.push_back(key);
    SkipSpace(p, end);
    if (p == end || *p != ':') return false;
    ++p;
    return true;
  };
  const auto fail = [&] {
    nodes_.clear();
    strings_.clear();
    return false;
  };
  for (;;) {
    // A value.
    SkipSpace(p, end);
    if (p == end) return fail();
    const std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
    // The slot is taken before any contents are read, so that a container comes before its
    // children. The node itself is filled in locally and stored below.
    nodes_.emplace_back();
    Node node;
    bool opened = false;
    const char c = *p;
    if (c == '{' || c == '[') {
      ++p;
      node.kind = c == '{' ? JsonKind::kObject : JsonKind::kArray;
      SkipSpace(p, end);
      // An empty container is complete at once and does not go onto the open stack.
      if (p != end && *p == (c == '{' ? '}' : ']')) {
        ++p;
      } else {
        opened = true;
      }
    } else if (c == '"') {
      ++p;
      node.kind = JsonKind::kString;
      node.offset = static_cast<std::uint32_t>(strings_.size());
      if (!ReadString(p, end)) return fail();
      node.length = static_cast<std::uint32_t>(strings_.size() - node.offset);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      if (!ReadNumber(p, end, node)) return fail();
    } else {
      static constexpr std::string_view kLiterals[] = {"true", "false", "null"};
      bool matched = false;
      for (std::string_view literal : kLiterals) {
        // Only the literal itself is compared; for "truex" the leftover "x" is refused by the
        // check that follows a complete value.
        if (static_cast<std::size_t>(end - p) >= literal.size() && std::string_view(p, literal.size()) == literal) {
          p += literal.size();
          node.kind = literal == "null" ? JsonKind::kNull : JsonKind::kBoolean;
          node.boolean = literal == "true";
          matched = true;
          break;
        }
      }
      if (!matched) return fail();
    }
    // Right for a scalar or an empty container. For an opened one it is provisional and is
    // replaced when the closing bracket is reached.
    node.end = index + 1;
    nodes_[index] = node;
    if (opened) {
      open.push_back(index);
      // An object's first key is read here and the later ones after their commas, so the top of
      // the loop deals with values only.
      if (node.kind == JsonKind::kObject && !read_key()) return fail();
      continue;
    }
    // The value is complete: count it in its container, then close what
    // ends after it.
    for (;;) {
      if (open.empty()) {
        SkipSpace(p, end);
        // A NUL byte ends the text as its end does.
        if (p == end || *p == '\0') return true;
        return fail();
      }
      const std::uint32_t parent = open.back();
      // Counts elements, or members as key and value together. The count is used to reserve space.
      ++nodes_[parent].count;
      const bool object = nodes_[parent].kind == JsonKind::kObject;
      SkipSpace(p, end);
      if (p == end) return fail();
      if (*p == ',') {
        ++p;
        if (object && !read_key()) return fail();
        // Back to the outer loop for the next value. A closing bracket there does not start a
        // value, so "[1,]" is refused.
        break;
      }
      if (*p != (object ? '}' : ']')) return fail();
      ++p;
      // For {"a":[1,2],"b":3} the nodes are the object 0, key 1, array 2, its elements 3 and 4,
      // key 5 and value 6. The array ends at 5 and the object at 7.
      nodes_[parent].end = static_cast<std::uint32_t>(nodes_.size());
      // The closed container is now itself a complete value, so the loop goes round again to count
      // it in its own parent.
      open.pop_back();
    }
  }
}

JsonKind JsonValue::Kind() const { return tree_->nodes_[index_].kind; }

// The kind is not checked; the stored bits are returned as they are, so ask Kind first.
std::uint64_t JsonValue::Unsigned() const { return tree_->nodes_[index_].number; }

// Undoes the cast made in ReadNumber, which brings back the sign.
std::int64_t JsonValue::Integer() const { return static_cast<std::int64_t>(tree_->nodes_[index_].number); }

bool JsonValue::Boolean() const { return tree_->nodes_[index_].boolean; }

// The view points into the tree's own storage and ends with it, or with the next Read.
std::string_view JsonValue::String() const {
  const auto& node = tree_->nodes_[index_];
  return std::string_view(tree_->strings_).substr(node.offset, node.length);
}

// Anything but an array gives an empty list.
std::vector<JsonValue> JsonValue::Elements() const {
  std::vector<JsonValue> out;
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kArray) return out;
  out.reserve(node.count);
  // Going on from a child's end skips whatever is nested inside it.
  for (std::uint32_t i = index_ + 1; i < node.end; i = tree_->nodes_[i].end) out.emplace_back(tree_, i);
  return out;
}

// The result is in byte order of the keys, not in document order, and each key occurs once.
// Anything but an object gives an empty list.
std::vector<std::pair<std::string_view, JsonValue>> JsonValue::Members() const {
  std::vector<std::pair<std::string_view, JsonValue>> out;
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kObject) return out;
  out.reserve(node.count);
  for (std::uint32_t key = index_ + 1; key < node.end;) {
    const std::uint32_t value = key + 1;
    out.emplace_back(JsonValue(tree_, key).String(), JsonValue(tree_, value));
    key = tree_->nodes_[value].end;
  }
  // Key order, and of equal keys the last given (the sort keeps their order).
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Packs the kept members towards the front. Of a=1, a=2, b=3 the first is dropped because its
  // right neighbour has the same key, leaving a=2 and b=3.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i + 1 < out.size() && out[i + 1].first == out[i].first) continue;
    out[kept++] = out[i];
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
  return out;
}

// Goes through all members without stopping at the first match, so that a repeated key gives its
// last value, as in Members. A value that is not an object gives nullopt, just as a missing key
// does.
std::optional<JsonValue> JsonValue::Find(std::string_view key) const {
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kObject) return std::nullopt;
  std::optional<JsonValue> found;
  for (std::uint32_t k = index_ + 1; k < node.end;) {
    const std::uint32_t value = k + 1;
    if (JsonValue(tree_, k).String() == key) found.emplace(tree_, value);
    k = tree_->nodes_[value].end;
  }
  return found;
}

}  // namespace plat

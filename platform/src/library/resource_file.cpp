// The resource file format (see library.h): reading, writing and building.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/dlgtemplate.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace plat {
namespace {

using nlohmann::json;

// ToJson writes this marker as "format" and Parse refuses a document without exactly this text, so
// changing it makes existing resource files unreadable.
constexpr const char* kFormatMarker = "qv-resources";

// A JSON text as the reader below needs it: nlohmann's SAX parser reads the
// text (with the options json::parse had: strict, no comments) and the
// handler keeps the values in one flat array instead of a json tree, whose
// map nodes and strings cost each library load much of its time.
//
// An object answers as nlohmann's std::map does: each key once, with the
// last value given for it, in key order.
enum class JsonKind : std::uint8_t { kNull, kBoolean, kInteger, kUnsigned, kFloat, kString, kArray, kObject };

// JsonValue holds only a pointer to the tree, so this declaration is enough here. Its members that
// look into the nodes are defined after JsonTree, once Node is known.
class JsonTree;

// One value of a tree (the tree must outlive it).
class JsonValue {
 public:
  JsonValue(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

  JsonKind Kind() const;
  bool IsObject() const { return Kind() == JsonKind::kObject; }
  bool IsArray() const { return Kind() == JsonKind::kArray; }
  bool IsString() const { return Kind() == JsonKind::kString; }
  bool IsBoolean() const { return Kind() == JsonKind::kBoolean; }
  // A whole number without a sign (json's is_number_unsigned).
  bool IsUnsigned() const { return Kind() == JsonKind::kUnsigned; }
  // Any whole number (json's is_number_integer).
  bool IsInteger() const { return Kind() == JsonKind::kInteger || Kind() == JsonKind::kUnsigned; }

  // A whole number as either type (converted as json's get<> converts).
  std::uint64_t Unsigned() const;
  // A negative number is stored as its two's complement bits, so this cast brings it back: -1 is
  // kept as 0xFFFFFFFFFFFFFFFF and reads as -1 here.
  std::int64_t Integer() const { return static_cast<std::int64_t>(Unsigned()); }
  bool Boolean() const;
  // A string's bytes (UTF-8).
  std::string_view String() const;

  // An array's elements in order.
  std::vector<JsonValue> Elements() const;
  // An object's members in key order, each key once with its last value.
  std::vector<std::pair<std::string_view, JsonValue>> Members() const;
  // An object's last value for the key; none for a missing key or a value
  // that is no object.
  std::optional<JsonValue> Find(std::string_view key) const;

 private:
  // A value is only this pointer and a node number, so copies are cheap. Reading another text into
  // the same tree changes what existing values refer to.
  const JsonTree* tree_;
  std::uint32_t index_;
};

// The tree, and the SAX handler that fills it.
class JsonTree {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // False when the text is not one JSON value.
  bool Read(std::string_view text) {
    // The parser calls the event methods below in document order, and each one appends to these
    // three containers, so whatever an earlier read left must go first.
    nodes_.clear();
    strings_.clear();
    open_.clear();
    strings_.reserve(text.size());
    return json::sax_parse(text.begin(), text.end(), this, nlohmann::json::input_format_t::json, /*strict=*/true,
                           /*ignore_comments=*/false);
  }
  // Index 0 is the outermost value, as its event comes first. The result may be made before Read,
  // but it can only be asked anything once Read has returned true.
  JsonValue Root() const { return JsonValue(this, 0); }

  // The SAX events.
  bool null() { return Add(JsonKind::kNull); }
  // Add creates the node and the value is then put into nodes_.back(). The number events work in
  // the same way.
  bool boolean(bool value) {
    Add(JsonKind::kBoolean);
    nodes_.back().number = value ? 1 : 0;
    return true;
  }
  bool number_integer(number_integer_t value) {
    Add(JsonKind::kInteger);
    nodes_.back().number = static_cast<std::uint64_t>(value);
    return true;
  }
  bool number_unsigned(number_unsigned_t value) {
    Add(JsonKind::kUnsigned);
    nodes_.back().number = value;
    return true;
  }
  // Only the kind is kept, since nothing here accepts a fraction. A 1.0 or 1e3 is therefore
  // neither IsUnsigned nor IsInteger, and the parse functions reject it where they want a whole
  // number.
  bool number_float(number_float_t, const string_t&) { return Add(JsonKind::kFloat); }
  // The parser reuses its token buffer for the next string, so the bytes are copied into strings_
  // before this returns.
  bool string(string_t& value) {
    Add(JsonKind::kString);
    Keep(value);
    return true;
  }
  bool binary(binary_t&) { return false; }  // not in a JSON text
  bool start_object(std::size_t) { return Open(JsonKind::kObject); }
  // This skips Add on purpose: Add would raise the object's count once for the key and again for
  // its value. For {"a": 1} the count is 1, though two nodes follow the object.
  bool key(string_t& value) {
    // A member's key is a string node before its value, outside the count.
    nodes_.emplace_back();
    nodes_.back().kind = JsonKind::kString;
    nodes_.back().end = static_cast<std::uint32_t>(nodes_.size());
    Keep(value);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonKind::kArray); }
  bool end_array() { return Close(); }
  // Returning false makes sax_parse return false, so a syntax error comes out of Read as a plain
  // failure and not as an exception.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  friend class JsonValue;
  // The text {"a":[1,2],"b":3} gives seven nodes: 0 the object, 1 key "a", 2 the array, 3 and 4
  // its numbers, 5 key "b", 6 the number 3. The array's end is 5 and the object's end is 7, so a
  // walk steps from the array straight to key "b" without visiting its elements.
  struct Node {
    JsonKind kind = JsonKind::kNull;
    // For a scalar or a key this is its own index plus one. For an array or object it is final
    // only after Close.
    std::uint32_t end = 0;     // the index after this node's subtree
    std::uint32_t count = 0;   // an array's elements, an object's members
    // Kept as an offset and not as a pointer, so it stays right if strings_ moves while it grows.
    std::uint32_t offset = 0;  // a string's bytes in strings_
    std::uint32_t length = 0;
    std::uint64_t number = 0;  // an integer's bits; a boolean's 0 or 1
  };

  // A value, counted in the array or object it stands in.
  bool Add(JsonKind kind) {
    // The parent is counted before the new node is appended. It is found by index because
    // emplace_back may move the nodes, which would leave a kept reference dangling.
    if (!open_.empty()) ++nodes_[open_.back()].count;
    nodes_.emplace_back();
    nodes_.back().kind = kind;
    nodes_.back().end = static_cast<std::uint32_t>(nodes_.size());
    return true;
  }
  // Add runs before the push, so the new array or object is counted in its parent and not in
  // itself. Its own index then goes on the stack, and the values that follow are counted in it.
  bool Open(JsonKind kind) {
    Add(kind);
    open_.push_back(static_cast<std::uint32_t>(nodes_.size() - 1));
    return true;
  }
  bool Close() {
    // Everything appended since Open belongs to this subtree, so the current size is the index
    // just after it. The parser pairs each start with an end, so open_ isn't empty here.
    nodes_[open_.back()].end = static_cast<std::uint32_t>(nodes_.size());
    open_.pop_back();
    return true;
  }
  // Belongs to the node appended last, so the caller must add its node first.
  void Keep(const std::string& text) {
    nodes_.back().offset = static_cast<std::uint32_t>(strings_.size());
    nodes_.back().length = static_cast<std::uint32_t>(text.size());
    strings_ += text;
  }

  std::vector<Node> nodes_;  // in document order; an object's members as key, value
  std::string strings_;
  std::vector<std::uint32_t> open_;  // the arrays and objects being read
};

JsonKind JsonValue::Kind() const { return tree_->nodes_[index_].kind; }

std::uint64_t JsonValue::Unsigned() const { return tree_->nodes_[index_].number; }

bool JsonValue::Boolean() const { return tree_->nodes_[index_].number != 0; }

// The view points into the tree's strings_, so it is valid only while the tree lives and isn't
// read again. A node that is no string has offset and length 0 and gives an empty view.
std::string_view JsonValue::String() const {
  const auto& node = tree_->nodes_[index_];
  return std::string_view(tree_->strings_).substr(node.offset, node.length);
}

std::vector<JsonValue> JsonValue::Elements() const {
  std::vector<JsonValue> out;
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kArray) return out;
  out.reserve(node.count);
  // Going to node.end jumps over nested content, so only direct elements are listed: [[1,2],3]
  // yields two values, nodes 1 and 4.
  for (std::uint32_t i = index_ + 1; i < node.end; i = tree_->nodes_[i].end) out.emplace_back(tree_, i);
  return out;
}

// The members are collected in document order, sorted by key, then thinned in place to one per
// key. With b:1, a:2, a:3 the sort gives a:2, a:3, b:1 and the result is a:3, b:1. Keys compare as
// bytes, so "10" comes before "9".
std::vector<std::pair<std::string_view, JsonValue>> JsonValue::Members() const {
  std::vector<std::pair<std::string_view, JsonValue>> out;
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kObject) return out;
  out.reserve(node.count);
  for (std::uint32_t key = index_ + 1; key < node.end;) {
    // A key is a single node, so its value always starts at the next index. The next key stands
    // after the value's whole subtree.
    const std::uint32_t value = key + 1;
    out.emplace_back(JsonValue(tree_, key).String(), JsonValue(tree_, value));
    key = tree_->nodes_[value].end;
  }
  // Key order, and of equal keys the last given (the sort keeps their order).
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Equal keys are neighbours after the sort. An entry is skipped while the next one has the
    // same key, which leaves the last of the run.
    if (i + 1 < out.size() && out[i + 1].first == out[i].first) continue;
    out[kept++] = out[i];
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
  return out;
}

std::optional<JsonValue> JsonValue::Find(std::string_view key) const {
  const auto& node = tree_->nodes_[index_];
  if (node.kind != JsonKind::kObject) return std::nullopt;
  std::optional<JsonValue> found;
  // The loop runs to the end even after a match, because a later duplicate must replace an earlier
  // one, as in Members. Each call scans the object's direct members, which suits the small objects
  // read here.
  for (std::uint32_t k = index_ + 1; k < node.end;) {
    const std::uint32_t value = k + 1;
    if (JsonValue(tree_, k).String() == key) found.emplace(tree_, value);
    k = tree_->nodes_[value].end;
  }
  return found;
}

// A type's "RT_..." name and its number. ParseId accepts these names for "type" only. IdToJson
// writes the number, so a file written back holds 5 where the source said "RT_DIALOG".
struct SymbolicType {
  const char* name;
  WORD number;
};
constexpr SymbolicType kSymbolicTypes[] = {
    {"RT_CURSOR", 1},      {"RT_BITMAP", 2},     {"RT_ICON", 3},          {"RT_MENU", 4},
    {"RT_DIALOG", 5},      {"RT_STRING", 6},     {"RT_FONTDIR", 7},       {"RT_FONT", 8},
    {"RT_ACCELERATOR", 9}, {"RT_RCDATA", 10},    {"RT_MESSAGETABLE", 11}, {"RT_GROUP_CURSOR", 12},
    {"RT_GROUP_ICON", 14}, {"RT_VERSION", 16},   {"RT_DLGINCLUDE", 17},   {"RT_PLUGPLAY", 19},
    {"RT_VXD", 20},        {"RT_ANICURSOR", 21}, {"RT_ANIICON", 22},      {"RT_HTML", 23},
    {"RT_MANIFEST", 24},
};

// ResourceId stores its names in this folded form, so names that differ only in ASCII case compare
// equal with plain string comparison.
std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = FoldAscii(c);
  return out;
}

// "123" or "0x7B" to a number no larger than max.
bool ParseNumber(std::string_view text, std::uint64_t max, std::uint64_t* value) {
  // A sign, a space or any other stray character also fails, and *value is written only on
  // success. ParseStyle relies on that failure to tell a number from a style name.
  if (text.empty()) return false;
  int base = 10;
  // The size test leaves a bare "0x" in base 10, where the "x" isn't a digit and fails. "0x7B"
  // becomes 7 * 16 + 11 = 123. A leading zero alone means nothing: "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // Checking after each digit also prevents overflow. The callers' max is at most 0xFFFFFFFF, so
    // v times 16 plus 15 stays far below 64 bits, however long the text is.
    if (v > max) return false;
  }
  *value = v;
  return true;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes is packed into 24 bits and written as four characters of six bits. The
// single byte 0x41 gives v = 0x410000, whose first two six-bit parts are both 16, so the output is
// "QQ==".
std::string EncodeBase64(const std::vector<std::uint8_t>& data) {
  std::string out;
  // Rounds up to whole groups: 1 to 3 bytes need 4 characters, 4 bytes need 8.
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

// Collects six bits per character in acc and emits a byte whenever eight are there. "QQ==" puts in
// 16 twice: acc is 1040 with 12 bits, and 1040 >> 4 is 65, one byte 0x41; the four bits left over
// are dropped. Bytes are appended to *out, so it should be empty at the start, and a failure may
// leave some behind.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>* out) {
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding) return false;  // data after padding
    const char* p = std::strchr(kBase64, c);
    // strchr also finds the terminating zero when c is a zero byte, so the second test is needed
    // to reject that character.
    if (!p || !*p) return false;
    // Old bits are shifted out at the top of acc. This does no harm, as at most 7 bits wait for
    // output before a character is added.
    acc = (acc << 6) | static_cast<std::uint32_t>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return padding <= 2;
}

// Pairs digits across any white space: "4A 6F" gives 0x4A and 0x6F, and so does "4 A6F". high
// holds the first digit of a pair, or -1 between pairs.
bool DecodeHex(std::string_view text, std::vector<std::uint8_t>* out) {
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (high < 0) {
      high = d;
    } else {
      out->push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  // A first digit still waiting means an odd number of digits, which is an error.
  return high < 0;
}

bool ReadWholeFile(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *data = s.str();
  // An empty file inserts nothing and sets the fail bit of s, not of in, so it still counts as
  // read and gives empty data.
  return !in.bad();
}

// A "file" member: a relative path that stays inside the resource file's
// folder (no absolute path, no "..").
bool ResolveDataFile(const std::string& base_folder, const std::string& relative, std::string* posix) {
  // Parse called with an empty base folder has no place to look in, so "file" members fail there.
  // ReadFrom passes "." for a bare file name for this reason.
  if (base_folder.empty() || relative.empty()) return false;
  // The colon test refuses drive forms such as "C:x", which have no leading slash.
  if (relative[0] == '/' || relative[0] == '\\' || (relative.size() > 1 && relative[1] == ':')) return false;
  std::string path = base_folder;
  std::string part;
  // Closes one path part at each separator and once more at the end. Empty parts and "." are
  // dropped, so with the base "/r" the text "a/./b//c" becomes "/r/a/b/c". Both slash and
  // backslash separate, so ".." is recognised after either one.
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") return false;
    path += '/';
    path += part;
    part.clear();
    return true;
  };
  for (char c : relative) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  if (!flush()) return false;
  *posix = path;
  return true;
}

// Returns false so that a bool function can report and leave in one statement. Parse ignores the
// result and returns nullopt itself. A null error means that the caller wants no text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool ParseId(const JsonValue& value, ResourceId* id, bool is_type) {
  if (value.IsInteger()) {
    // Refuses negative numbers, and also unsigned values of 2^63 and above, whose cast is
    // negative.
    if (value.Integer() < 0) return false;
    std::uint64_t n = value.Unsigned();
    if (n > 0xFFFF) return false;
    *id = ResourceId(static_cast<int>(n));
    return true;
  }
  if (!value.IsString()) return false;
  std::string text(value.String());
  if (text.empty()) return false;
  // Tried before the general name rule, so "rt_dialog" as a type means 5. As an "id" the same text
  // remains a name.
  if (is_type) {
    for (const auto& t : kSymbolicTypes)
      if (EqualsNoCase(std::string_view(text), std::string_view(t.name))) {
        *id = ResourceId(t.number);
        return true;
      }
  }
  *id = ResourceId(std::u16string_view(ToUtf16(text)));
  return true;
}

json IdToJson(const ResourceId& id) {
  if (id.IsNumber()) return json(id.Number());
  return json(ToUtf8(id.Name()));
}

// Style names that dialog templates may use ("WS_CHILD | WS_TABSTOP").
struct StyleName {
  const char* name;
  DWORD value;
};
// The # operator takes the argument unexpanded, so each entry gets the constant's own spelling as
// its name and the expanded constant as its value.
#define QV_STYLE(n) {#n, static_cast<DWORD>(n)}
// Some constants share one value, such as WS_GROUP and WS_MINIMIZEBOX, so the table works from
// name to value only. A name missing here makes ParseStyle fail. Normal and extended styles share
// the table, and ParseStyle doesn't check which of the two a member asked for.
constexpr StyleName kStyleNames[] = {
    QV_STYLE(WS_OVERLAPPED), QV_STYLE(WS_POPUP), QV_STYLE(WS_CHILD), QV_STYLE(WS_MINIMIZE), QV_STYLE(WS_VISIBLE),
    QV_STYLE(WS_DISABLED), QV_STYLE(WS_CLIPSIBLINGS), QV_STYLE(WS_CLIPCHILDREN), QV_STYLE(WS_MAXIMIZE),
    QV_STYLE(WS_CAPTION), QV_STYLE(WS_BORDER), QV_STYLE(WS_DLGFRAME), QV_STYLE(WS_VSCROLL), QV_STYLE(WS_HSCROLL),
    QV_STYLE(WS_SYSMENU), QV_STYLE(WS_THICKFRAME), QV_STYLE(WS_GROUP), QV_STYLE(WS_TABSTOP),
    QV_STYLE(WS_MINIMIZEBOX), QV_STYLE(WS_MAXIMIZEBOX), QV_STYLE(WS_OVERLAPPEDWINDOW), QV_STYLE(WS_POPUPWINDOW),
    QV_STYLE(WS_EX_DLGMODALFRAME), QV_STYLE(WS_EX_NOPARENTNOTIFY), QV_STYLE(WS_EX_TOPMOST),
    QV_STYLE(WS_EX_TRANSPARENT), QV_STYLE(WS_EX_TOOLWINDOW), QV_STYLE(WS_EX_WINDOWEDGE), QV_STYLE(WS_EX_CLIENTEDGE),
    QV_STYLE(WS_EX_CONTEXTHELP), QV_STYLE(WS_EX_RIGHT), QV_STYLE(WS_EX_LEFT), QV_STYLE(WS_EX_RTLREADING),
    QV_STYLE(WS_EX_CONTROLPARENT), QV_STYLE(WS_EX_STATICEDGE), QV_STYLE(WS_EX_APPWINDOW),
    QV_STYLE(DS_ABSALIGN), QV_STYLE(DS_SYSMODAL), QV_STYLE(DS_3DLOOK), QV_STYLE(DS_FIXEDSYS), QV_STYLE(DS_NOFAILCREATE),
    QV_STYLE(DS_LOCALEDIT), QV_STYLE(DS_SETFONT), QV_STYLE(DS_MODALFRAME), QV_STYLE(DS_NOIDLEMSG),
    QV_STYLE(DS_SETFOREGROUND), QV_STYLE(DS_CONTROL), QV_STYLE(DS_CENTER), QV_STYLE(DS_CENTERMOUSE),
    QV_STYLE(DS_CONTEXTHELP), QV_STYLE(DS_SHELLFONT),
    QV_STYLE(BS_PUSHBUTTON), QV_STYLE(BS_DEFPUSHBUTTON), QV_STYLE(BS_CHECKBOX), QV_STYLE(BS_AUTOCHECKBOX),
    QV_STYLE(BS_RADIOBUTTON), QV_STYLE(BS_3STATE), QV_STYLE(BS_AUTO3STATE), QV_STYLE(BS_GROUPBOX),
    QV_STYLE(BS_AUTORADIOBUTTON), QV_STYLE(BS_OWNERDRAW), QV_STYLE(BS_LEFTTEXT), QV_STYLE(BS_ICON),
    QV_STYLE(BS_BITMAP), QV_STYLE(BS_LEFT), QV_STYLE(BS_RIGHT), QV_STYLE(BS_CENTER), QV_STYLE(BS_TOP),
    QV_STYLE(BS_BOTTOM), QV_STYLE(BS_VCENTER), QV_STYLE(BS_PUSHLIKE), QV_STYLE(BS_MULTILINE), QV_STYLE(BS_NOTIFY),
    QV_STYLE(BS_FLAT),
    QV_STYLE(ES_LEFT), QV_STYLE(ES_CENTER), QV_STYLE(ES_RIGHT), QV_STYLE(ES_MULTILINE), QV_STYLE(ES_UPPERCASE),
    QV_STYLE(ES_LOWERCASE), QV_STYLE(ES_PASSWORD), QV_STYLE(ES_AUTOVSCROLL), QV_STYLE(ES_AUTOHSCROLL),
    QV_STYLE(ES_NOHIDESEL), QV_STYLE(ES_READONLY), QV_STYLE(ES_WANTRETURN), QV_STYLE(ES_NUMBER),
    QV_STYLE(SS_LEFT), QV_STYLE(SS_CENTER), QV_STYLE(SS_RIGHT), QV_STYLE(SS_ICON), QV_STYLE(SS_BLACKRECT),
    QV_STYLE(SS_GRAYRECT), QV_STYLE(SS_WHITERECT), QV_STYLE(SS_BLACKFRAME), QV_STYLE(SS_GRAYFRAME),
    QV_STYLE(SS_WHITEFRAME), QV_STYLE(SS_SIMPLE), QV_STYLE(SS_LEFTNOWORDWRAP), QV_STYLE(SS_OWNERDRAW),
    QV_STYLE(SS_BITMAP), QV_STYLE(SS_ETCHEDHORZ), QV_STYLE(SS_ETCHEDVERT), QV_STYLE(SS_ETCHEDFRAME),
    QV_STYLE(SS_NOPREFIX), QV_STYLE(SS_NOTIFY), QV_STYLE(SS_CENTERIMAGE), QV_STYLE(SS_RIGHTJUST),
    QV_STYLE(SS_REALSIZEIMAGE), QV_STYLE(SS_SUNKEN), QV_STYLE(SS_ENDELLIPSIS), QV_STYLE(SS_PATHELLIPSIS),
    QV_STYLE(SS_WORDELLIPSIS),
    QV_STYLE(LBS_NOTIFY), QV_STYLE(LBS_SORT), QV_STYLE(LBS_NOREDRAW), QV_STYLE(LBS_MULTIPLESEL),
    QV_STYLE(LBS_OWNERDRAWFIXED), QV_STYLE(LBS_OWNERDRAWVARIABLE), QV_STYLE(LBS_HASSTRINGS),
    QV_STYLE(LBS_USETABSTOPS), QV_STYLE(LBS_NOINTEGRALHEIGHT), QV_STYLE(LBS_MULTICOLUMN),
    QV_STYLE(LBS_WANTKEYBOARDINPUT), QV_STYLE(LBS_EXTENDEDSEL), QV_STYLE(LBS_DISABLENOSCROLL), QV_STYLE(LBS_NOSEL),
    QV_STYLE(LBS_STANDARD),
    QV_STYLE(CBS_SIMPLE), QV_STYLE(CBS_DROPDOWN), QV_STYLE(CBS_DROPDOWNLIST), QV_STYLE(CBS_OWNERDRAWFIXED),
    QV_STYLE(CBS_OWNERDRAWVARIABLE), QV_STYLE(CBS_AUTOHSCROLL), QV_STYLE(CBS_SORT), QV_STYLE(CBS_HASSTRINGS),
    QV_STYLE(CBS_NOINTEGRALHEIGHT), QV_STYLE(CBS_DISABLENOSCROLL), QV_STYLE(CBS_UPPERCASE), QV_STYLE(CBS_LOWERCASE),
    QV_STYLE(SBS_HORZ), QV_STYLE(SBS_VERT),
};
#undef QV_STYLE

std::string_view Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// The values of kStyleNames by name (a resource file names a style for most
// of its dialog items), made on first use and never changed.
const std::unordered_map<std::string_view, DWORD>& StyleValues() {
  // The map is created once, under the language's guard for local statics, and is never freed, so
  // it stays usable while other statics are destroyed at exit. Its keys are views of the string
  // literals in kStyleNames.
  static const auto* values = [] {
    auto* by_name = new std::unordered_map<std::string_view, DWORD>;
    for (const auto& n : kStyleNames) by_name->emplace(n.name, n.value);
    return by_name;
  }();
  return *values;
}

// A number, a "0x" text, or names and numbers joined by "|".
bool ParseStyle(const JsonValue& value, DWORD* style) {
  if (value.IsUnsigned()) {
    std::uint64_t v = value.Unsigned();
    if (v > 0xFFFFFFFFu) return false;
    *style = static_cast<DWORD>(v);
    return true;
  }
  if (!value.IsString()) return false;
  const std::string_view text = value.String();
  const auto& names = StyleValues();
  DWORD result = 0;
  std::size_t start = 0;
  // The <= matters: after a trailing bar, start equals the size and one more round sees an empty
  // part and rejects the text. An empty text is refused in the same way.
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    std::string_view part =
        Trim(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (part.empty()) return false;
    std::uint64_t number = 0;
    if (ParseNumber(part, 0xFFFFFFFFu, &number)) {
      result |= static_cast<DWORD>(number);
    } else {
      auto found = names.find(part);
      if (found == names.end()) return false;
      result |= found->second;
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  *style = result;
  return true;
}

// Negative values are allowed, as coordinates may lie left of or above the origin.
bool ParseShort(const JsonValue& value, short* out) {
  if (!value.IsInteger()) return false;
  std::int64_t v = value.Integer();
  if (v < -32768 || v > 32767) return false;
  *out = static_cast<short>(v);
  return true;
}

bool ParseRect(const JsonValue& value, short* x, short* y, short* cx, short* cy) {
  if (!value.IsArray()) return false;
  const std::vector<JsonValue> corners = value.Elements();
  // The checks run in order and stop at the first bad one, so a failure may leave some outputs
  // set. The callers then give up the whole dialog.
  return corners.size() == 4 && ParseShort(corners[0], x) && ParseShort(corners[1], y) &&
         ParseShort(corners[2], cx) && ParseShort(corners[3], cy);
}

// A text, or a number (an ordinal).
bool ParseTextOrOrdinal(const JsonValue& value, TextOrOrdinal* out) {
  // Only a JSON number becomes an ordinal. The text "128" stays a text.
  if (value.IsUnsigned()) {
    std::uint64_t v = value.Unsigned();
    if (v > 0xFFFF) return false;
    *out = TextOrOrdinal::Ordinal(static_cast<WORD>(v));
    return true;
  }
  if (!value.IsString()) return false;
  *out = TextOrOrdinal::Text(ToUtf16(value.String()));
  return true;
}

bool ParseDword(const JsonValue& value, DWORD* out) {
  if (!value.IsUnsigned() || value.Unsigned() > 0xFFFFFFFFu) return false;
  *out = static_cast<DWORD>(value.Unsigned());
  return true;
}

// Fills *d from one "dialogs" entry. Only "rect" is required; other absent members keep the value
// *d came with, so the caller passes a fresh one. On failure *d is half filled and *why says which
// member is wrong, without the dialog's name, which Parse puts in front.
bool ParseDialog(const JsonValue& j, DialogTemplateData* d, std::string* why) {
  if (!j.IsObject()) return Fail(why, "is not an object");
  if (auto v = j.Find("extended")) {
    if (!v->IsBoolean()) return Fail(why, "\"extended\" is not true or false");
    d->extended = v->Boolean();
  }
  if (auto v = j.Find("style"); v && !ParseStyle(*v, &d->style)) return Fail(why, "bad \"style\"");
  if (auto v = j.Find("exStyle"); v && !ParseStyle(*v, &d->ex_style)) return Fail(why, "bad \"exStyle\"");
  if (auto v = j.Find("helpId"); v && !ParseDword(*v, &d->help_id)) return Fail(why, "bad \"helpId\"");
  if (auto v = j.Find("rect"); !v || !ParseRect(*v, &d->x, &d->y, &d->cx, &d->cy))
    return Fail(why, "\"rect\" is not [x, y, cx, cy]");
  if (auto v = j.Find("caption")) {
    if (!v->IsString()) return Fail(why, "\"caption\" is not a text");
    d->title = ToUtf16(v->String());
  }
  if (auto v = j.Find("class"); v && !ParseTextOrOrdinal(*v, &d->window_class)) return Fail(why, "bad \"class\"");
  if (auto v = j.Find("menu"); v && !ParseTextOrOrdinal(*v, &d->menu)) return Fail(why, "bad \"menu\"");
  if (auto f = j.Find("font")) {
    if (!f->IsObject()) return Fail(why, "\"font\" is not an object");
    auto size = f->Find("size");
    auto face = f->Find("face");
    if (!size || !size->IsUnsigned() || size->Unsigned() > 0xFFFF || !face || !face->IsString())
      return Fail(why, "\"font\" needs \"size\" and \"face\"");
    // Must come after "style" was read, because ParseStyle overwrites the whole value. Giving a
    // font is enough to set the flag; the style text needn't name DS_SETFONT.
    d->style |= DS_SETFONT;
    d->point_size = static_cast<WORD>(size->Unsigned());
    d->face = ToUtf16(face->String());
    if (auto w = f->Find("weight")) {
      if (!w->IsUnsigned() || w->Unsigned() > 1000) return Fail(why, "bad font \"weight\"");
      d->weight = static_cast<WORD>(w->Unsigned());
    }
    if (auto it = f->Find("italic")) {
      if (!it->IsBoolean()) return Fail(why, "bad font \"italic\"");
      d->italic = it->Boolean() ? 1 : 0;
    }
    if (auto c = f->Find("charset")) {
      if (!c->IsUnsigned() || c->Unsigned() > 255) return Fail(why, "bad font \"charset\"");
      d->charset = static_cast<BYTE>(c->Unsigned());
    }
  }
  auto items = j.Find("items");
  if (!items) return true;
  if (!items->IsArray()) return Fail(why, "\"items\" is not an array");
  const std::vector<JsonValue> list = items->Elements();
  // A dialog template stores its item count in 16 bits.
  if (list.size() > 0xFFFF) return Fail(why, "too many items");
  d->items.reserve(list.size());
  std::size_t index = 0;
  for (const JsonValue& i : list) {
    // Takes index by reference, so it names the current item, counted from 0. The text is built
    // only when something fails.
    const auto where = [&index] { return "item " + std::to_string(index); };
    if (!i.IsObject()) return Fail(why, where() + " is not an object");
    DialogItemTemplate item;
    // Every item needs a class. One given as a number skips the loop below; a name is compared
    // without regard to case with the names of atoms 0x80 to 0x85, and the loop ends at the first
    // match. Other names stay as text.
    auto cls = i.Find("class");
    if (!cls || !ParseTextOrOrdinal(*cls, &item.window_class)) return Fail(why, where() + ": bad \"class\"");
    // The predefined classes are stored as their atoms, as resource compilers do.
    for (WORD atom = 0x80; atom <= 0x85 && !item.window_class.is_ordinal; ++atom)
      if (EqualsNoCase(std::u16string_view(item.window_class.text), std::u16string_view(PredefinedDialogClass(atom))))
        item.window_class = TextOrOrdinal::Ordinal(atom);
    if (auto v = i.Find("id")) {
      // -1 is the usual id for items that are never addressed, and it is stored as 0xFFFF, not
      // 0xFFFFFFFF. Other negative ids fail in ParseDword.
      if (v->IsInteger() && v->Integer() == -1)
        item.id = 0xFFFF;
      else if (!ParseDword(*v, &item.id))
        return Fail(why, where() + ": bad \"id\"");
    }
    if (auto v = i.Find("text"); v && !ParseTextOrOrdinal(*v, &item.title)) return Fail(why, where() + ": bad \"text\"");
    if (auto v = i.Find("style"); v && !ParseStyle(*v, &item.style)) return Fail(why, where() + ": bad \"style\"");
    if (auto v = i.Find("exStyle"); v && !ParseStyle(*v, &item.ex_style))
      return Fail(why, where() + ": bad \"exStyle\"");
    if (auto v = i.Find("helpId"); v && !ParseDword(*v, &item.help_id)) return Fail(why, where() + ": bad \"helpId\"");
    if (auto v = i.Find("rect"); !v || !ParseRect(*v, &item.x, &item.y, &item.cx, &item.cy))
      return Fail(why, where() + ": \"rect\" is not [x, y, cx, cy]");
    if (auto v = i.Find("data")) {
      // The decoder appends, which is right here as each round starts with a new item.
      if (!v->IsString() || !DecodeBase64(v->String(), &item.creation_data))
        return Fail(why, where() + ": \"data\" is not base64");
    }
    d->items.push_back(std::move(item));
    ++index;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// ResourceId
// ---------------------------------------------------------------------------
ResourceId::ResourceId(std::u16string_view name) {
  // "#5" and "#0x5" become the same id as the number 5. If the rest is no number up to 0xFFFF, as
  // in "#70000", the whole text including the "#" is kept as a name.
  if (!name.empty() && name[0] == u'#') {
    std::uint64_t n = 0;
    if (ParseNumber(ToUtf8(name.substr(1)), 0xFFFF, &n)) {
      number_ = static_cast<WORD>(n);
      return;
    }
  }
  name_ = Upper(name);
}

std::optional<ResourceId> ResourceId::FromWindows(LPCWSTR id) {
  // Must come first: a null pointer also passes IS_INTRESOURCE and would turn into id 0.
  if (!id) return std::nullopt;
  // Such a pointer carries the number itself in its low 16 bits and must not be read as a string.
  if (IS_INTRESOURCE(id)) return ResourceId(static_cast<int>(reinterpret_cast<ULONG_PTR>(id)));
  return ResourceId(std::u16string_view(id, WideLength(id)));
}

bool ResourceId::operator<(const ResourceId& other) const {
  // All names sort before all numbers. Within each group the order is by folded name or by value,
  // which gives one consistent order for mixed ids.
  if (IsNumber() != other.IsNumber()) return !IsNumber();
  if (IsNumber()) return number_ < other.number_;
  return name_ < other.name_;
}

// ---------------------------------------------------------------------------
// ResourceFile
// ---------------------------------------------------------------------------
ResourceFile& ResourceFile::SetLanguage(LANGID language) {
  // The default for later AddResource calls that give no language. Resources added before keep the
  // language they got, and ToJson then writes it out if it differs from this one.
  language_ = language;
  return *this;
}

ResourceFile& ResourceFile::SetString(UINT id, std::u16string_view text) {
  // String ids have 16 bits, so 0x10005 sets string 5. Setting an id again replaces its text.
  strings_[id & 0xFFFF] = std::u16string(text);
  return *this;
}

ResourceFile& ResourceFile::SetMessage(DWORD id, std::u16string_view text) {
  // Message ids keep all 32 bits, unlike string ids.
  messages_[id] = std::u16string(text);
  return *this;
}

ResourceFile& ResourceFile::AddResource(const ResourceId& type, const ResourceId& name, std::vector<std::uint8_t> data,
                                        std::optional<LANGID> language) {
  LANGID lang = language.value_or(language_);
  // Type, name and language together identify a resource. Adding the same three again replaces the
  // data and keeps the entry's place in the list. The search is linear, so building a very large
  // file takes quadratic time.
  for (auto& e : resources_) {
    if (e.type == type && e.name == name && e.language == lang) {
      e.data = std::move(data);
      return *this;
    }
  }
  resources_.push_back({type, name, lang, std::move(data)});
  return *this;
}

ResourceFile& ResourceFile::AddResource(const ResourceId& type, const ResourceId& name, std::string_view bytes,
                                        std::optional<LANGID> language) {
  // The bytes are taken as they are; no terminating zero is added.
  return AddResource(type, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), language);
}

// Writes a form that Parse accepts. Empty sections are left out. Dialogs come out under
// "resources" as type 5 with their built template in base64, not as "dialogs", so their readable
// source form is lost.
std::string ResourceFile::ToJson() const {
  json doc = json::object();
  doc["format"] = kFormatMarker;
  doc["version"] = 1;
  doc["language"] = language_;
  if (!strings_.empty()) {
    json strings = json::object();
    // The ids become JSON keys and sort as text in the output, "10" before "9". ParseNumber reads
    // them back.
    for (const auto& [id, text] : strings_) strings[std::to_string(id)] = ToUtf8(text);
    doc["strings"] = std::move(strings);
  }
  if (!messages_.empty()) {
    json messages = json::object();
    for (const auto& [id, text] : messages_) messages[std::to_string(id)] = ToUtf8(text);
    doc["messages"] = std::move(messages);
  }
  if (!resources_.empty()) {
    json list = json::array();
    for (const auto& e : resources_) {
      json r = json::object();
      r["type"] = IdToJson(e.type);
      r["id"] = IdToJson(e.name);
      // An entry without "language" takes the document's language when read, so only a different
      // one needs writing.
      if (e.language != language_) r["language"] = e.language;
      r["base64"] = EncodeBase64(e.data);
      list.push_back(std::move(r));
    }
    doc["resources"] = std::move(list);
  }
  return doc.dump(2) + "\n";
}

bool ResourceFile::WriteTo(const std::string& posix_path) const {
  std::ofstream out(posix_path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << ToJson();
  // Closing flushes the buffer, so a write error such as a full disk shows in the stream state
  // tested next.
  out.close();
  return static_cast<bool>(out);
}

bool ResourceFile::WriteToWindowsPath(std::u16string_view windows_path) const {
  std::string posix = MapPath(windows_path);
  if (posix.empty()) return false;
  auto slash = posix.find_last_of('/');
  // A file directly under the root has its slash at position 0 and needs no folder. The result
  // isn't looked at here: if the folder is missing, opening the file in WriteTo fails.
  if (slash != std::string::npos && slash > 0) MakeDirectories(posix.substr(0, slash));
  return WriteTo(posix);
}

// Checks the header first, then reads strings, messages, resources and dialogs in that order. The
// first error ends the read with nullopt and a text in *error, so no partly read file is returned.
// base_folder is used only for "file" members.
std::optional<ResourceFile> ResourceFile::Parse(std::string_view text, const std::string& base_folder,
                                                std::string* error) {
  JsonTree tree;
  const JsonValue doc = tree.Root();
  // Read must succeed before IsObject is asked, as after a failure there may be no node 0 to look
  // at.
  if (!tree.Read(text) || !doc.IsObject()) {
    Fail(error, "not a JSON object");
    return std::nullopt;
  }
  auto format = doc.Find("format");
  if (!format || !format->IsString() || format->String() != kFormatMarker) {
    Fail(error, "\"format\" is not \"qv-resources\"");
    return std::nullopt;
  }
  // The version may be left out, but if it is given it must be the number 1.
  if (auto version = doc.Find("version")) {
    if (!version->IsUnsigned() || version->Unsigned() != 1) {
      Fail(error, "unsupported \"version\"");
      return std::nullopt;
    }
  }
  ResourceFile file;
  // Read before the sections, because resources and dialogs without their own "language" take this
  // one.
  if (auto lang = doc.Find("language")) {
    if (!lang->IsUnsigned() || lang->Unsigned() > 0xFFFF) {
      Fail(error, "\"language\" is not a language id");
      return std::nullopt;
    }
    file.language_ = static_cast<LANGID>(lang->Unsigned());
  }
  if (auto strings = doc.Find("strings")) {
    if (!strings->IsObject()) {
      Fail(error, "\"strings\" is not an object");
      return std::nullopt;
    }
    // Different spellings can mean one id: "0x5" and "5" are separate keys for string 5. The later
    // one in key order wins, here "5".
    for (const auto& [key, value] : strings->Members()) {
      std::uint64_t id = 0;
      if (!ParseNumber(key, 0xFFFF, &id) || !value.IsString()) {
        Fail(error, "bad string entry \"" + std::string(key) + "\"");
        return std::nullopt;
      }
      file.strings_[static_cast<UINT>(id)] = ToUtf16(value.String());
    }
  }
  if (auto messages = doc.Find("messages")) {
    if (!messages->IsObject()) {
      Fail(error, "\"messages\" is not an object");
      return std::nullopt;
    }
    for (const auto& [key, value] : messages->Members()) {
      std::uint64_t id = 0;
      if (!ParseNumber(key, 0xFFFFFFFFu, &id) || !value.IsString()) {
        Fail(error, "bad message entry \"" + std::string(key) + "\"");
        return std::nullopt;
      }
      file.messages_[static_cast<DWORD>(id)] = ToUtf16(value.String());
    }
  }
  if (auto resources = doc.Find("resources")) {
    if (!resources->IsArray()) {
      Fail(error, "\"resources\" is not an array");
      return std::nullopt;
    }
    std::size_t index = 0;
    for (const JsonValue& r : resources->Elements()) {
      std::string where = "resource " + std::to_string(index++);
      if (!r.IsObject()) {
        Fail(error, where + " is not an object");
        return std::nullopt;
      }
      // Id 0 is only a starting value; ParseId replaces both or the entry is rejected.
      ResourceId type(0), name(0);
      auto t = r.Find("type");
      auto n = r.Find("id");
      if (!t || !ParseId(*t, &type, true) || !n || !ParseId(*n, &name, false)) {
        Fail(error, where + ": bad \"type\" or \"id\"");
        return std::nullopt;
      }
      LANGID lang = file.language_;
      if (auto l = r.Find("language")) {
        if (!l->IsUnsigned() || l->Unsigned() > 0xFFFF) {
          Fail(error, where + ": bad \"language\"");
          return std::nullopt;
        }
        lang = static_cast<LANGID>(l->Unsigned());
      }
      std::vector<std::uint8_t> data;
      int sources = 0;
      bool ok = true;
      // Goes through all five keys even after one is found, so that a second source is noticed. A
      // later key may set ok back to true after an earlier one failed, but then sources is at
      // least 2 and the entry is refused anyway.
      for (const char* key : {"text", "utf16", "base64", "hex", "file"}) {
        auto v = r.Find(key);
        if (!v) continue;
        ++sources;
        if (!v->IsString()) {
          ok = false;
          break;
        }
        const std::string_view s = v->String();
        std::string_view k(key);
        if (k == "text") {
          data.assign(s.begin(), s.end());
        } else if (k == "utf16") {
          // Low byte first: "A" becomes 41 00 and U+20AC becomes AC 20. The loop adds no
          // terminating zero, so a text that needs one must contain it.
          for (char16_t c : ToUtf16(s)) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
          }
        } else if (k == "base64") {
          ok = DecodeBase64(s, &data);
        } else if (k == "hex") {
          ok = DecodeHex(s, &data);
        } else {
          std::string posix, bytes;
          ok = ResolveDataFile(base_folder, std::string(s), &posix) && ReadWholeFile(posix, &bytes);
          if (ok) data.assign(bytes.begin(), bytes.end());
        }
      }
      if (!ok || sources != 1) {
        Fail(error, where + ": needs exactly one readable data member (text, utf16, base64, hex or file)");
        return std::nullopt;
      }
      // Goes through AddResource, so a repeated type, id and language replaces the earlier data
      // and isn't an error.
      file.AddResource(type, name, std::move(data), lang);
    }
  }
  if (auto dialogs = doc.Find("dialogs")) {
    if (!dialogs->IsObject()) {
      Fail(error, "\"dialogs\" is not an object");
      return std::nullopt;
    }
    for (const auto& [key, value] : dialogs->Members()) {
      std::string where = "dialog \"" + std::string(key) + "\"";
      ResourceId name(0);
      std::uint64_t number = 0;
      // Here a key in quotes can be a number, as JSON keys are always text: "100" and "0x64" both
      // name dialog 100. A number above 0xFFFF, such as "70000", is kept as a name.
      if (ParseNumber(key, 0xFFFF, &number))
        name = ResourceId(static_cast<int>(number));
      else if (!key.empty())
        name = ResourceId(std::u16string_view(ToUtf16(key)));
      else {
        Fail(error, "a dialog without a name");
        return std::nullopt;
      }
      LANGID lang = file.language_;
      // Find returns nothing for a value that is no object, so such an entry passes here and
      // ParseDialog reports it.
      if (auto l = value.Find("language")) {
        if (!l->IsUnsigned() || l->Unsigned() > 0xFFFF) {
          Fail(error, where + ": bad \"language\"");
          return std::nullopt;
        }
        lang = static_cast<LANGID>(l->Unsigned());
      }
      DialogTemplateData dialog;
      std::string why;
      if (!ParseDialog(value, &dialog, &why)) {
        Fail(error, where + ": " + why);
        return std::nullopt;
      }
      // Dialogs are added after "resources", so a dialog replaces a type 5 resource of the same
      // name and language.
      file.AddDialog(name, dialog, lang);
    }
  }
  return file;
}

ResourceFile& ResourceFile::AddDialog(const ResourceId& name, const DialogTemplateData& dialog,
                                      std::optional<LANGID> language) {
  // 5 is RT_DIALOG in kSymbolicTypes. The template is built at once, so later changes to the
  // caller's dialog have no effect on the stored bytes.
  return AddResource(ResourceId(5), name, BuildDialogTemplate(dialog), language);
}

std::optional<ResourceFile> ResourceFile::ReadFrom(const std::string& posix_path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(posix_path, &text)) {
    Fail(error, "cannot read " + posix_path);
    return std::nullopt;
  }
  // "file" members are looked up next to the resource file. "res/app.json" gives "res", a bare
  // "app.json" gives ".", and "/app.json" leaves an empty text that becomes "/", because
  // ResolveDataFile refuses an empty folder.
  std::string folder = ".";
  if (auto slash = posix_path.find_last_of('/'); slash != std::string::npos) folder = posix_path.substr(0, slash);
  if (folder.empty()) folder = "/";
  return Parse(text, folder, error);
}

}  // namespace plat

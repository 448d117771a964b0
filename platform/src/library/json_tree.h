// A JSON text read into one flat array of nodes, for the resource-file
// reader: every library load reads a resource file of a hundred kilobytes,
// and a general JSON library spends milliseconds on the map nodes and the
// per-character bookkeeping of each one.
//
// The reader accepts exactly the texts that nlohmann::json::parse accepts
// (strict, without comments): RFC 8259 with UTF-8 checked in strings, an
// optional UTF-8 byte-order mark first, and a NUL byte ending the text after
// the value.  Numbers keep nlohmann's kinds (a whole number without a sign
// that fits 64 bits is unsigned, one with a sign that fits is an integer,
// anything else a float, refused when it overflows), and an object answers
// as a std::map does: each key once, with the last value given for it, in
// key order.  Nesting has no limit: the reader keeps its own stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class JsonTree;

enum class JsonKind : std::uint8_t { kNull, kBoolean, kInteger, kUnsigned, kFloat, kString, kArray, kObject };

// One value of a tree (the tree must outlive it).
class JsonValue {
 public:
  JsonValue(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

  JsonKind Kind() const;
  bool IsObject() const { return Kind() == JsonKind::kObject; }
  bool IsArray() const { return Kind() == JsonKind::kArray; }
  bool IsString() const { return Kind() == JsonKind::kString; }
  bool IsBoolean() const { return Kind() == JsonKind::kBoolean; }
  // A whole number without a sign (nlohmann's is_number_unsigned).
  bool IsUnsigned() const { return Kind() == JsonKind::kUnsigned; }
  // Any whole number (nlohmann's is_number_integer).
  bool IsInteger() const { return Kind() == JsonKind::kInteger || Kind() == JsonKind::kUnsigned; }

  // A whole number as either type (converted as nlohmann's get<> converts).
  std::uint64_t Unsigned() const;
  std::int64_t Integer() const;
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
  const JsonTree* tree_;
  std::uint32_t index_;
};

class JsonTree {
 public:
  // False when the text is not one JSON value; the tree is then empty.
  bool Read(std::string_view text);
  JsonValue Root() const { return JsonValue(this, 0); }

 private:
  friend class JsonValue;
  struct Node {
    JsonKind kind = JsonKind::kNull;
    bool boolean = false;
    std::uint32_t end = 0;    // the index after this node's subtree
    std::uint32_t count = 0;  // an array's elements, an object's members
    std::uint32_t offset = 0;  // a string's bytes in strings_
    std::uint32_t length = 0;
    std::uint64_t number = 0;  // an integer's bits
  };
  bool ReadString(const char*& p, const char* end);
  bool ReadNumber(const char*& p, const char* end, Node& node);

  std::vector<Node> nodes_;  // in document order; an object's members as key, value
  std::string strings_;
};

}  // namespace plat

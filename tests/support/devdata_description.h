// The readable description of a device-data pair (JSON) and its translation
// into the writer's records (devdata_writer.h).
//
//   { "title": "...", "version": "QVDDW:1.0.0", "format": 1280, "model": "...",
//     "header": { "35": ["qvs_dd.dll"], "27": [1, 2] },      // texts or numbers
//     "cdd_header": { ... },
//     "records": [
//       { "kind": 17, "id": 1, "pairs": [[2100, 2970], [42, 42]] },
//       { "kind": 10, "id": 9, "name": "A4", "media": 9, "links": [1, 2, 3],
//         "link4": 0, "values": [0, 0, 0, 0] },               // v6, v7, v8, v10
//       { "kind": 4, "id": 320, "name": "Staple", "options": [1, 2] },
//       { "kind": 14, "id": 1, "name": "Off", "value": {"number": 0} },
//       { "kind": 11, "id": 1, "name": "Courier", "device_name": "Courier",
//         "faces": ["Courier New"], "data": "hex bytes", "items": [{"text": "Courier"}, {"word": 590}] },
//       { "kind": 21, "id": 1, "name": "Gamma", "entries": [[1, {"number": 22}]] },
//       { "kind": 18, "id": 1, "data": "0102" },
//       { "kind": 20, "id": 3, "file": "cdd", "fields": [{"u16": 1}, {"u8": 0}, ...] } ] }
//
// A text is a string (stored masked) or {"ref": [module, string id]}; a value
// is {"number": n} (type 10), {"word": n} (3), {"short": n} (2), {"long": n}
// (4), {"flags": n} (5), {"byte": n} (8), {"bool": b} (1), {"text": "..."} (6)
// or {"type": t, "hex": "..."}.  "file": "cdd" puts a record in the .cdd
// file.  Generic fields: u8, u16, u32, text, hex, list515, value, list
// {"kind": 517, "entries": ["hex"...]}.  A description that does not fit
// raises std::invalid_argument naming what is wrong.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "support/devdata_writer.h"

namespace qvtest::devdata {

// Spaces are dropped before anything else, so the parity check and the pairing see digits only:
// "01 02" gives the two bytes 1 and 2. An empty string gives no bytes.
inline std::string HexBytes(const std::string& hex) {
  std::string bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Tabs and line breaks end up here too, because only the space character is filtered out.
    throw std::invalid_argument(std::string("not a hexadecimal digit: ") + c);
  };
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  if (digits.size() % 2) throw std::invalid_argument("odd number of hexadecimal digits");
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(digit(digits[i]) * 16 + digit(digits[i + 1]));
  return bytes;
}

// Returns the field without a length; CountedText or a typed value's size supplies that. A plain
// string is masked with its terminator, while a reference is stored unmasked.
inline std::string TextField(const nlohmann::json& text) {
  if (text.is_string()) return Fields::MaskedText(text.get<std::string>());
  if (text.is_object() && text.contains("ref"))
    return Fields::Reference(text["ref"].at(0).get<std::uint16_t>(), text["ref"].at(1).get<std::uint16_t>());
  throw std::invalid_argument("a text is a string or {\"ref\": [module, id]}: " + text.dump());
}

// An empty string must become a bare zero length. Through TextField it would still carry its
// masked terminator and be written with length 1.
inline void CountedText(Fields& f, const nlohmann::json& text) {
  if (text.is_string() && text.get<std::string>().empty())
    f.U16(0);
  else
    f.Counted(TextField(text));
}

// The tests run in this order and the first member found wins, so an object with both "number" and
// "text" is written as a number.
inline std::string ValueBytes(const nlohmann::json& v) {
  using namespace rm_devdata;
  if (!v.is_object() || v.empty()) throw std::invalid_argument("a value is an object: " + v.dump());
  if (v.contains("number")) return Fields::NumberValue(v["number"].get<std::uint32_t>());
  // Read as a signed 64-bit number and then cast, so that negative values keep their two's
  // complement bits: -1 is stored as 0xFFFFFFFF.
  if (v.contains("long"))
    return Fields::NumberValue(static_cast<std::uint32_t>(v["long"].get<std::int64_t>()), kValueLong);
  if (v.contains("flags")) return Fields::NumberValue(v["flags"].get<std::uint32_t>(), kValueFlags);
  if (v.contains("word")) return Fields::WordValue(v["word"].get<std::uint16_t>());
  // The same signed route for 16 bits: -2 is stored as 0xFFFE.
  if (v.contains("short"))
    return Fields::WordValue(static_cast<std::uint16_t>(v["short"].get<std::int32_t>()), kValueShort);
  if (v.contains("byte")) return Fields::Value(kValueByte, std::string(1, static_cast<char>(v["byte"].get<int>())));
  if (v.contains("bool")) return Fields::BoolValue(v["bool"].get<bool>());
  // TextField is used without CountedText's special case, so an empty text value still has a
  // one-byte payload, its masked terminator.
  if (v.contains("text")) return Fields::Value(kValueText, TextField(v["text"]));
  // The way to write a type that has no name here. Without "hex" the payload is empty and the
  // stored size is 0.
  if (v.contains("type")) return Fields::Value(v["type"].get<std::uint8_t>(), HexBytes(v.value("hex", "")));
  throw std::invalid_argument("unknown value: " + v.dump());
}

inline std::vector<std::uint16_t> Words(const nlohmann::json& list) {
  std::vector<std::uint16_t> words;
  for (const auto& w : list) words.push_back(w.get<std::uint16_t>());
  return words;
}

// The fields come as an array because their order is the byte order, and a json object would sort
// its keys. For example [{"u16": 1}, {"u8": 0}] gives the bytes 01 00 00.
inline Fields GenericFields(const nlohmann::json& fields) {
  Fields f;
  for (const auto& field : fields) {
    // With exactly one member, begin() below is the whole field; an empty object would have
    // nothing to point to.
    if (!field.is_object() || field.size() != 1) throw std::invalid_argument("a field has one member: " + field.dump());
    const std::string name = field.begin().key();
    const auto& v = field.begin().value();
    if (name == "u8")
      f.U8(v.get<std::uint32_t>());
    else if (name == "u16")
      f.U16(v.get<std::uint32_t>());
    else if (name == "u32")
      f.U32(v.get<std::uint32_t>());
    else if (name == "text")
      CountedText(f, v);
    else if (name == "hex")
      f.Raw(HexBytes(v.get<std::string>()));
    else if (name == "list515")
      f.List515(Words(v));
    else if (name == "value")
      f.Raw(ValueBytes(v));
    else if (name == "list") {
      // Each entry is joined as given, without a length of its own; List adds only the total byte
      // length and the count.
      std::vector<std::string> entries;
      for (const auto& e : v.at("entries")) entries.push_back(HexBytes(e.get<std::string>()));
      f.List(entries);
    } else {
      throw std::invalid_argument("unknown field: " + name);
    }
  }
  return f;
}

// "fields" takes precedence over the kind's own layout, so any kind can be spelled out field by
// field. Otherwise the pair builds the body, and its format must already be set because some
// bodies grow with it. Names in those layouts must be plain strings; a reference needs "fields".
inline Fields RecordFields(const Pair& pair, const nlohmann::json& r) {
  if (r.contains("fields")) return GenericFields(r["fields"]);
  const int kind = r.at("kind").get<int>();
  switch (kind) {
    case 17: {
      const auto& p = r.at("pairs");
      return pair.SizePair(p.at(0).at(0).get<std::uint16_t>(), p.at(0).at(1).get<std::uint16_t>(),
                           p.at(1).at(0).get<std::uint16_t>(), p.at(1).at(1).get<std::uint16_t>());
    }
    case 10: {
      const auto links = Words(r.at("links"));
      // The count is checked before the links are indexed below.
      if (links.size() != 3) throw std::invalid_argument("a paper has three links");
      const auto values = Words(r.value("values", nlohmann::json::array({0, 0, 0, 0})));
      if (values.size() != 4) throw std::invalid_argument("a paper has four values");
      // The four values are v6, v7, v8 and v10. The third is narrowed to a byte, and the fourth
      // goes last because Paper takes link4 before v10.
      return pair.Paper(r.value("name", ""), r.value("media", 0), links[0], links[1], links[2], values[0], values[1],
                        static_cast<std::uint8_t>(values[2]), r.value("link4", 0), values[3]);
    }
    case 3:
    case 4:
      return pair.Feature(r.value("name", ""), Words(r.value("options", nlohmann::json::array())), r.value("byte", 0),
                          r.value("v3", 0), r.value("v4", 0), r.value("text2", ""));
    case 13:
    case 14:
      return pair.Option(r.value("name", ""), ValueBytes(r.at("value")), r.value("v2", 0), r.value("v3", 0),
                         r.value("v4", 0));
    case 11: {
      std::vector<std::string> faces, second, items;
      for (const auto& face : r.value("faces", nlohmann::json::array())) faces.push_back(face.get<std::string>());
      for (const auto& face : r.value("second_list", nlohmann::json::array()))
        second.push_back(face.get<std::string>());
      // Items are typed values already in bytes; Font writes them one after another, and only for
      // the formats that have them.
      for (const auto& item : r.value("items", nlohmann::json::array())) items.push_back(ValueBytes(item));
      return pair.Font(r.value("name", ""), r.value("device_name", ""), faces, HexBytes(r.value("data", "00")), items,
                       second);
    }
    case 21:
    case 24: {
      std::vector<std::pair<std::uint16_t, std::string>> entries;
      // Entries keep the order of the description, and a repeated key is written again rather than
      // replaced.
      for (const auto& e : r.value("entries", nlohmann::json::array()))
        entries.emplace_back(e.at(0).get<std::uint16_t>(), ValueBytes(e.at(1)));
      return pair.Table(r.value("name", ""), entries);
    }
    case 18:
      return pair.DataBlock(HexBytes(r.at("data").get<std::string>()));
    default:
      throw std::invalid_argument("record kind " + std::to_string(kind) + " needs \"fields\"");
  }
}

// Keys are decimal field numbers in string form. The json object yields them in text order ("35"
// before "4"), and the map puts them back into numeric order.
inline std::map<int, std::vector<std::string>> HeaderItems(const nlohmann::json& header) {
  std::map<int, std::vector<std::string>> items;
  for (auto it = header.begin(); it != header.end(); ++it) {
    const int field = std::stoi(it.key());
    // The range is checked before the field number is used as an index into the item size table
    // below.
    if (field < 0 || field >= rm_devdata::kHeaderFieldCount) throw std::invalid_argument("no header field " + it.key());
    for (const auto& item : it.value()) {
      if (rm_devdata::IsTextHeaderField(field)) {
        items[field].push_back(TextField(item));
      } else {
        Fields f;
        f.U32(item.get<std::uint32_t>());
        // The number is laid out low byte first, so cutting keeps its low bytes: 258 is 02 01 00
        // 00, and an item size of 2 leaves 02 01.
        items[field].push_back(f.Bytes().substr(0, rm_devdata::kHeaderFieldItemSize[field]));
      }
    }
  }
  return items;
}

// The pair of a description.
inline Pair PairFromDescription(const nlohmann::json& d) {
  // Starts from the defaults of Pair, so a missing title, version or format keeps the value set
  // there.
  Pair pair;
  pair.title = d.value("title", pair.title);
  pair.version = d.value("version", pair.version);
  // Must come before the records, since RecordFields builds bodies whose length depends on the
  // format.
  pair.format = d.value("format", pair.format);
  pair.model = d.value("model", "");
  pair.header = HeaderItems(d.value("header", nlohmann::json::object()));
  pair.cdd_header = HeaderItems(d.value("cdd_header", nlohmann::json::object()));
  for (const auto& r : d.value("records", nlohmann::json::array())) {
    const std::string file = r.value("file", "ddd");
    if (file != "ddd" && file != "cdd") throw std::invalid_argument("a record's file is \"ddd\" or \"cdd\"");
    // The kind is required even with "fields", because the index is sorted by it. A kind without
    // an index is accepted here and rejected later by Build.
    pair.Add(r.at("kind").get<int>(), r.at("id").get<std::uint16_t>(), RecordFields(pair, r), file == "ddd");
  }
  return pair;
}

// Turns json's own exceptions into std::invalid_argument, so a caller has one type to catch.
// Parsing and translating are tried separately to tell broken JSON from valid JSON of the wrong
// shape, such as "[]". The std::invalid_argument errors raised during translation pass through
// unchanged.
inline Pair PairFromDescriptionText(const std::string& text) {
  nlohmann::json d;
  try {
    d = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("not a description: ") + e.what());
  }
  try {
    return PairFromDescription(d);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("bad description: ") + e.what());
  }
}

}  // namespace qvtest::devdata

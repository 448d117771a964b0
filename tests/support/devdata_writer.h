// The device-data writer: makes the ".ddd"/".cdd" pair of a printer model
// from records built field by field, in the layout the render core reads
// (render/core/rm_devdata_format.h).  Used by the tests, the benchmarks, the
// fuzz seeds and the writer tool (tools/ddwrite), which reads a readable
// description (devdata_description.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "render/core/rm_devdata_format.h"

namespace qvtest::devdata {

// The bytes of a record body, field by field.
class Fields {
 public:
  // Keeps the low eight bits and returns the object, which lets the wider writers and the record
  // bodies chain their calls.
  Fields& U8(std::uint32_t v) {
    bytes_.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  // Low byte first: 0x0102 is stored as 02 01. U32 builds on this and stores its low half first.
  Fields& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Fields& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Fields& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  // A text field without its length: the ANSI bytes and a terminator, masked.
  static std::string MaskedText(const std::string& ansi) {
    // The terminator is added before the loop, so it is masked like the characters.
    std::string field = ansi + '\0';
    for (char& c : field) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ rm_devdata::RmDataTextMask);
    return field;
  }
  // A string reference: string `id` of string module `module` (1: the main one).
  static std::string Reference(std::uint16_t module, std::uint16_t id) {
    // Six unmasked bytes, both numbers low byte first: module 1 and id 258 give 01 01 00 02 01 00.
    return std::string(1, '\x01') + static_cast<char>(module & 0xFF) + static_cast<char>(module >> 8) +
           static_cast<char>(id & 0xFF) + static_cast<char>(id >> 8) + '\0';
  }
  // A 16-bit length and a text field (an empty text: length 0 and nothing).
  Fields& Text(const std::string& ansi) { return ansi.empty() ? U16(0) : Counted(MaskedText(ansi)); }
  Fields& TextRef(std::uint16_t module, std::uint16_t id) { return Counted(Reference(module, id)); }
  // The length has 16 bits, so a field must not exceed 65535 bytes.
  Fields& Counted(const std::string& field) { return U16(static_cast<std::uint32_t>(field.size())).Raw(field); }

  // Typed values: 8-bit type, 16-bit size, payload.
  static std::string Value(std::uint8_t type, const std::string& payload) {
    // The size covers the payload alone. A 16-bit 5 becomes the type byte, then 02 00, then 05 00.
    Fields f;
    f.U8(type).U16(static_cast<std::uint32_t>(payload.size())).Raw(payload);
    return f.Bytes();
  }
  // The type can be replaced by another one with a four-byte payload, as the description reader
  // does for long values and flags.
  static std::string NumberValue(std::uint32_t v, std::uint8_t type = rm_devdata::kValueNumber) {
    Fields f;
    f.U32(v);
    return Value(type, f.Bytes());
  }
  static std::string WordValue(std::uint16_t v, std::uint8_t type = rm_devdata::kValueWord) {
    Fields f;
    f.U16(v);
    return Value(type, f.Bytes());
  }
  static std::string BoolValue(bool v) { return Value(rm_devdata::kValueBool, std::string(1, v ? '\1' : '\0')); }
  static std::string TextValue(const std::string& ansi) { return Value(rm_devdata::kValueText, MaskedText(ansi)); }

  // An entry list: 32-bit byte length, 16-bit count, the entries.
  Fields& List(const std::vector<std::string>& entries) {
    // The count is part of the body, so the byte length includes its two bytes. Three 16-bit
    // entries give length 8 and count 3; an empty list is still six bytes, length 2 and count 0.
    std::string body;
    Fields count;
    count.U16(static_cast<std::uint32_t>(entries.size()));
    body = count.Bytes();
    for (const auto& e : entries) body += e;
    return U32(static_cast<std::uint32_t>(body.size())).Raw(body);
  }
  Fields& List515(const std::vector<std::uint16_t>& values) {
    std::vector<std::string> entries;
    for (auto v : values) entries.push_back(Fields().U16(v).Bytes());
    return List(entries);
  }
  // Takes bytes already made by the static functions above, type and size included, and adds no
  // second header.
  Fields& Value(const std::string& value) { return Raw(value); }

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The body leaves out the six bytes that Build puts in front of each record, four zero bytes and
// the ID.
struct Record {
  int kind = 0;
  std::uint16_t id = 0;
  bool in_ddd = true;  // else in the .cdd file
  std::string body;    // the fields after the record ID
};

// One header field item: its bytes (a number's bytes, or a text field).
struct Pair {
  std::string title = "QV device data";
  std::string version = "QVDDW:1.0.0";
  // Set this before making any bodies: Add stores finished bytes, and a later change would alter
  // only the file headers.
  std::uint32_t format = rm_devdata::kFormat1280;
  std::string model;
  std::map<int, std::vector<std::string>> header;      // of the .ddd file
  std::map<int, std::vector<std::string>> cdd_header;  // of the .cdd file
  // The order matters: Build writes the records, and the index entries within a kind, in this
  // order.
  std::vector<Record> records;

  // Copies the bytes out of the fields. The returned reference holds only until the next Add,
  // which may move the vector's storage.
  Record& Add(int kind, std::uint16_t id, const Fields& fields, bool in_ddd = true) {
    records.push_back(Record{kind, id, in_ddd, fields.Bytes()});
    return records.back();
  }

  // --- Bodies of the common kinds, by this pair's format -----------------
  Fields SizePair(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) const {
    Fields f;
    f.U16(a).U16(b).U16(c).U16(d);
    return f;
  }
  Fields Paper(const std::string& name, std::uint8_t media, std::uint16_t link1, std::uint16_t link2,
               std::uint16_t link3, std::uint16_t v6 = 0, std::uint16_t v7 = 0, std::uint8_t v8 = 0,
               std::uint16_t link4 = 0, std::uint16_t v10 = 0) const {
    Fields f;
    f.Text(name).U8(media).U16(link1).U16(link2).U16(link3).U16(v6).U16(v7);
    // Newer formats append to the older layout. Below kFormat512 the body ends after v7, and v10
    // appears only from kFormat1280 on.
    if (format >= rm_devdata::kFormat512) f.U8(v8).U16(link4);
    if (format >= rm_devdata::kFormat1280) f.U16(v10);
    return f;
  }
  Fields Feature(const std::string& name, const std::vector<std::uint16_t>& options, std::uint8_t byte_value = 0,
                 std::uint16_t v3 = 0, std::uint16_t v4 = 0, const std::string& text2 = {}) const {
    Fields f;
    // The two empty lists and the closing zero word must stay, since they hold their places in the
    // layout ahead of the text that newer formats add.
    f.Text(name).U8(byte_value).U16(v3).U16(v4).List515(options).List515({}).List515({}).U16(0);
    if (format >= rm_devdata::kFormat1024) f.Text(text2);
    return f;
  }
  Fields Option(const std::string& name, const std::string& value, std::uint16_t v2 = 0, std::uint16_t v3 = 0,
                std::uint16_t v4 = 0, const std::vector<std::uint16_t>& list5 = {}) const {
    Fields f;
    // The value must already be typed bytes, for example from NumberValue, as it goes in without a
    // header.
    f.Text(name).U16(v2).U16(v3).U16(v4).List515(list5).List515({}).Value(value).U16(0);
    return f;
  }
  Fields Font(const std::string& name, const std::string& device_name, const std::vector<std::string>& faces,
              const std::string& data, const std::vector<std::string>& items = {},
              const std::vector<std::string>& second_list = {}) const {
    Fields f;
    f.Text(name).Text(device_name);
    // Both lists have the same shape: a count, then all the lengths, then all the texts. Each
    // length counts the terminator that MaskedText adds, so "Courier New" with its 11 characters
    // is stored as 12.
    for (const auto* list : {&faces, &second_list}) {
      f.U16(static_cast<std::uint32_t>(list->size()));
      for (const auto& face : *list) f.U16(static_cast<std::uint32_t>(face.size() + 1));
      for (const auto& face : *list) f.Raw(Fields::MaskedText(face));
    }
    f.U16(0).U32(static_cast<std::uint32_t>(data.size())).Raw(data).U16(0);
    if (format >= rm_devdata::kFormat1024) {
      f.U16(static_cast<std::uint32_t>(items.size()));
      for (const auto& item : items) f.Raw(item);
    }
    return f;
  }
  Fields Table(const std::string& name, const std::vector<std::pair<std::uint16_t, std::string>>& entries) const {
    Fields f;
    f.Text(name).U32(0).U16(static_cast<std::uint32_t>(entries.size()));
    // Entries carry no length; the size inside each typed value shows where the next key begins.
    for (const auto& [key, value] : entries) f.U16(key).Raw(value);
    return f;
  }
  Fields DataBlock(const std::string& data) const {
    Fields f;
    // The length is 16 bits here, while a font's data has a 32-bit one.
    f.U16(static_cast<std::uint32_t>(data.size())).Raw(data);
    return f;
  }

  // The two files' bytes: {.ddd, .cdd}.
  std::pair<std::string, std::string> Build() const {
    using namespace rm_devdata;
    // The .ddd file is laid out as header, directory, one index per directory kind, then records.
    // All index space is reserved before the first record is appended, so the offsets taken later
    // stay valid. Positions are kept as numbers because appending may move the string's storage.
    std::string ddd = FixedHeader() + HeaderFields(header);
    ddd.append(2, '\0');
    const std::size_t directory = ddd.size();
    ddd.append(kDirectoryEntrySize * kRmDirectoryKindCount, '\0');
    std::vector<std::size_t> index_at(kRmDirectoryKindCount);
    for (int place = 0; place < kRmDirectoryKindCount; ++place) {
      index_at[place] = ddd.size();
      // The index offset goes 3 bytes into the directory entry; the bytes before it stay zero.
      PutU32(ddd, directory + kDirectoryEntrySize * place + 3, static_cast<std::uint32_t>(ddd.size()));
      std::uint16_t count = 0;
      // Counts records of both files, because the .ddd file indexes the .cdd records as well. A
      // kind without records still gets an index with count 0.
      for (const auto& r : records) count += r.kind == kRmDirectoryKinds[place];
      ddd.append(4, '\0');
      Fields n;
      n.U16(count);
      ddd += n.Bytes();
      ddd.append(kIndexEntrySize * count, '\0');
    }
    std::string cdd = FixedHeader() + HeaderFields(cdd_header);
    cdd.append(2, '\0');
    std::vector<int> seen(kRmDirectoryKindCount, 0);
    for (const auto& r : records) {
      int place = -1;
      for (int i = 0; i < kRmDirectoryKindCount; ++i)
        if (kRmDirectoryKinds[i] == r.kind) place = i;
      // Checked before the place is used to index the tables below.
      if (place < 0) throw std::invalid_argument("record kind " + std::to_string(r.kind) + " has no index");
      std::string& target = r.in_ddd ? ddd : cdd;
      // Taken before appending, so it points at the record's leading zero word, counted from the
      // start of the file that holds the record.
      const std::size_t offset = target.size();
      Fields head;
      head.U32(0).U16(r.id);
      target += head.Bytes() + r.body;
      // The 6 skips the four zero bytes and the count that open each index. The counter moves on
      // afterwards, so the third record of a kind lands 6 plus two entry sizes into its index.
      const std::size_t entry = index_at[place] + 6 + kIndexEntrySize * seen[place]++;
      // The entry always goes into the .ddd file; its first byte tells which file the offset
      // belongs to.
      ddd[entry] = static_cast<char>(r.in_ddd ? kInDdd : 1);
      ddd[entry + 1] = static_cast<char>(r.id & 0xFF);
      ddd[entry + 2] = static_cast<char>(r.id >> 8);
      PutU32(ddd, entry + 3, static_cast<std::uint32_t>(offset));
    }
    return {ddd, cdd};
  }

 private:
  // Overwrites four bytes in place, low byte first; they must already exist in the string.
  static void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  static void PutText(std::string& s, std::size_t at, std::size_t size, const std::string& text) {
    // Replaces as many bytes as it inserts, so later offsets do not move. At most size - 1
    // characters are kept, leaving a zero at the end: "ABCDE" in a field of 4 becomes "ABC".
    s.replace(at, std::min(text.size(), size - 1), text.substr(0, size - 1));
  }
  std::string FixedHeader() const {
    using namespace rm_devdata;
    std::string h(kHeaderFieldsOffset, '\0');
    PutText(h, kTitleOffset, kTitleSize, title);
    PutText(h, kVersionTextOffset, kVersionTextSize, version);
    // The format is stored high byte first, unlike the other numbers: 1280 becomes 00 00 05 00.
    for (int i = 0; i < 4; ++i) h[kFormatOffset + i] = static_cast<char>((format >> (8 * (3 - i))) & 0xFF);
    PutText(h, kModelOffset, kModelSize, model);
    return h;
  }
  // Writes every field in numeric order, given or not, since nothing in the bytes names a field.
  static std::string HeaderFields(const std::map<int, std::vector<std::string>>& items) {
    using namespace rm_devdata;
    Fields f;
    for (int field = 0; field < kHeaderFieldCount; ++field) {
      auto it = items.find(field);
      std::vector<std::string> values = it != items.end() ? it->second : std::vector<std::string>();
      const bool stored_count = kHeaderFieldItems[field] == 0;
      const std::size_t size = kHeaderFieldItemSize[field];
      if (stored_count) {
        f.U16(static_cast<std::uint32_t>(values.size()));
      } else {
        // With a fixed count, missing items are added as empty strings and surplus ones are
        // dropped.
        values.resize(kHeaderFieldItems[field]);
      }
      for (auto& value : values) {
        if (size == 0) {
          f.U16(static_cast<std::uint32_t>(value.size()));
        } else {
          // A short item is filled with zeros at the end, which for a number adds high bytes, and
          // a long one is cut.
          value.resize(size, '\0');
        }
        f.Raw(value);
      }
    }
    std::string bytes = f.Bytes();
    // Done last because it needs the full length: the first four bytes are replaced by the total
    // less 8, so 100 bytes store 92. Whatever a caller supplied for those bytes is lost.
    PutU32(bytes, 0, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
  }
};

}  // namespace qvtest::devdata

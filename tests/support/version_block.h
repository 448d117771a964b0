// A writer of version resources (VS_VERSIONINFO blocks) as resource
// compilers lay them out, for tests that give a file its version resource.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/library.h"
#include "platform/wintypes.h"

namespace qvtest {

// Writes one block: its key, its value (text or bytes) and its children.
class BlockWriter {
 public:
  // Builds the tree from the leaves up: a child is passed in as finished bytes, so its length is
  // already final when the parent copies it. The result is a multiple of four bytes long, which
  // keeps nested blocks aligned wherever the parent appends them.
  static std::vector<BYTE> Make(const std::u16string& key, const std::vector<BYTE>& value, bool text,
                                const std::vector<std::vector<BYTE>>& children) {
    // Room for the three header words (length, value length, type), filled in at the end once the
    // sizes are known.
    std::vector<BYTE> out(6, 0);
    for (char16_t c : key) Word(out, c);
    Word(out, 0);
    Pad(out);
    // Text values are counted in UTF-16 units with their terminator, binary ones in bytes: "1.0"
    // takes 8 bytes and counts as 4.
    const std::size_t value_words = text ? value.size() / 2 : value.size();
    out.insert(out.end(), value.begin(), value.end());
    Pad(out);
    for (const auto& child : children) {
      out.insert(out.end(), child.begin(), child.end());
      Pad(out);
    }
    // The length covers padding and children. For "Translation": 6 + 22 + 2 = 30, padded to 32,
    // plus a 4-byte value gives 36. The field is 16 bits wide, so a block must stay below 65536
    // bytes.
    Put(out, 0, static_cast<WORD>(out.size()));
    Put(out, 2, static_cast<WORD>(value_words));
    Put(out, 4, text ? 1 : 0);
    return out;
  }
  static std::vector<BYTE> Text(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) Word(out, c);
    Word(out, 0);
    return out;
  }

 private:
  static void Word(std::vector<BYTE>& out, WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  }
  static void Put(std::vector<BYTE>& out, std::size_t at, WORD w) {
    out[at] = static_cast<BYTE>(w & 0xFF);
    out[at + 1] = static_cast<BYTE>(w >> 8);
  }
  // Counts from the start of the block, so it aligns in the file only if the block itself starts
  // on a four-byte boundary.
  static void Pad(std::vector<BYTE>& out) {
    while (out.size() % 4) out.push_back(0);
  }
};

// A whole version resource: the product version words, and the texts of one
// string table under the translation `language`/`code_page`.
inline std::vector<BYTE> VersionResource(DWORD product_ms, DWORD product_ls,
                                         const std::vector<std::pair<std::u16string, std::u16string>>& texts,
                                         WORD language = 0x0409, WORD code_page = 0x04B0) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwProductVersionMS = product_ms;
  fixed.dwProductVersionLS = product_ls;
  fixed.dwFileVersionMS = product_ms;
  fixed.dwFileVersionLS = product_ls;
  std::vector<BYTE> fixed_bytes(sizeof fixed);
  std::memcpy(fixed_bytes.data(), &fixed, sizeof fixed);
  std::vector<std::vector<BYTE>> entries;
  for (const auto& [key, value] : texts) entries.push_back(BlockWriter::Make(key, BlockWriter::Text(value), true, {}));
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string table_key;
  // Highest digit first, four per word: 0x0409 and 0x04B0 give the key "040904B0".
  for (int shift = 12; shift >= 0; shift -= 4) table_key += kHex[(language >> shift) & 0xF];
  for (int shift = 12; shift >= 0; shift -= 4) table_key += kHex[(code_page >> shift) & 0xF];
  const auto table = BlockWriter::Make(table_key, {}, true, entries);
  const auto strings = BlockWriter::Make(u"StringFileInfo", {}, true, {table});
  // The same pair as the table key, but as little-endian words, here 09 04 B0 04; readers use it
  // to find the string table, so the two must agree.
  const std::vector<BYTE> pair = {static_cast<BYTE>(language & 0xFF), static_cast<BYTE>(language >> 8),
                                  static_cast<BYTE>(code_page & 0xFF), static_cast<BYTE>(code_page >> 8)};
  const auto translation = BlockWriter::Make(u"Translation", pair, false, {});
  const auto vars = BlockWriter::Make(u"VarFileInfo", {}, true, {translation});
  return BlockWriter::Make(u"VS_VERSION_INFO", fixed_bytes, false, {strings, vars});
}

}  // namespace qvtest

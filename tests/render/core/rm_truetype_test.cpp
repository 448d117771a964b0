// TrueType fonts downloaded as outlines: the tables of a font or of a
// collection member, the font header with its sfnt (checked with fontTools
// against the font file), the characters with their metrics and components,
// the downloaded-font list with its character codes, and fonts whose tables
// lie about their offsets.
#include "render/core/text/rm_truetype.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/core/text/rm_font_list.h"
#include "rm_draw_test_util.h"

namespace qvtest {
namespace {

namespace op = pclxl::op;
namespace attr = pclxl::attr;

std::vector<BYTE> ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty vector instead of an error, so callers have to
  // check for emptiness where it matters.
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file of this test alone (tests run in parallel processes).
std::string TempPath(const std::string& name) {
  // The current test info is null outside a running test, so this may be called from fixtures and
  // test bodies but not from static initialisers.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "/" + test->name() + "-" + std::to_string(getpid()) + "-" + name;
}

// Runs a script of the test data folder; its output and exit status.
std::string Python(const std::string& script, const std::string& args, int* status) {
  // Debian's interpreter, which has fontTools (python3-fonttools).
  const std::string command = "/usr/bin/python3 " + std::string(QV_TEST_DATA_DIR) + "/" + script + " " + args + " 2>&1";
  std::string out;
  // The command goes through a shell, so the caller must quote arguments that contain spaces. A
  // status of 0 means the script ran and exited with 0; -1 also covers a pipe that could not be
  // opened. Error text is merged into the output, which lets the assertions print it.
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
  } else {
    *status = -1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Trailing newlines are gone by now, so callers can compare the result with a plain one-line
  // string.
  return out;
}

// "key=value key=value" as a map.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  std::string word;
  // Words are split at white space, so a value cannot contain a blank; a word without "=" is
  // skipped, and a repeated key keeps its last value.
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

std::vector<BYTE> FromHex(const std::string& hex) {
  std::vector<BYTE> out;
  // The bound i + 1 leaves out a lone last digit, so odd-length input loses half a byte instead of
  // reading past the end.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Overwrites two bytes in place in the big-endian order of sfnt data. The vector must already
// reach at + 2, and bits of v above the low 16 are lost.
void Be16(std::vector<BYTE>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<BYTE>(v >> 8);
  b[at + 1] = static_cast<BYTE>(v);
}
void Be32(std::vector<BYTE>& b, std::size_t at, unsigned v) {
  Be16(b, at, v >> 16);
  Be16(b, at + 2, v & 0xFFFF);
}
void AppendBe16(std::vector<BYTE>& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v >> 8));
  b.push_back(static_cast<BYTE>(v));
}

// An sfnt of the given tables (tags in order), each at a 4-byte boundary.
std::vector<BYTE> Sfnt(const std::vector<std::pair<std::string, std::vector<BYTE>>>& tables) {
  // Room for the 12-byte header and all 16-byte directory entries is reserved first, so the table
  // data appended later starts behind the complete directory. The search fields and checksums stay
  // 0.
  std::vector<BYTE> out(12 + 16 * tables.size(), 0);
  Be32(out, 0, 0x00010000);
  Be16(out, 4, static_cast<unsigned>(tables.size()));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto& [tag, data] = tables[i];
    const std::size_t entry = 12 + 16 * i;
    for (int c = 0; c < 4; ++c) out[entry + c] = static_cast<BYTE>(tag[c]);
    // The current size is the offset where this table will start, so it has to be stored before
    // the data is appended. The stored length leaves out the padding.
    Be32(out, entry + 8, static_cast<unsigned>(out.size()));
    Be32(out, entry + 12, static_cast<unsigned>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// A small font of the given glyphs: head (long loca), hhea, maxp, loca,
// glyf, and hmtx with `metrics` full entries (advance 100 + g, bearing g).
std::vector<std::pair<std::string, std::vector<BYTE>>> GlyphTables(const std::vector<std::vector<BYTE>>& glyphs,
                                                                   unsigned metrics) {
  std::vector<BYTE> head(54, 0), hhea(36, 0), maxp(6, 0), loca, glyf, hmtx;
  // Sets the units per em, and the next line selects 4-byte loca entries, which the loops below
  // rely on.
  Be16(head, 18, 1000);
  Be16(head, 50, 1);
  Be16(hhea, 34, metrics);
  Be16(maxp, 4, static_cast<unsigned>(glyphs.size()));
  // Each loca entry records the glyf size before its glyph is appended. With the closing entry
  // after the loop there is one entry more than glyphs, and a glyph's length is the difference of
  // two neighbours. Two 14-byte glyphs give 0, 14, 28.
  for (const auto& g : glyphs) {
    loca.resize(loca.size() + 4);
    Be32(loca, loca.size() - 4, static_cast<unsigned>(glyf.size()));
    glyf.insert(glyf.end(), g.begin(), g.end());
  }
  loca.resize(loca.size() + 4);
  Be32(loca, loca.size() - 4, static_cast<unsigned>(glyf.size()));
  // Glyphs from number `metrics` on store a bearing without an advance and share the advance of
  // the last full entry. With two full entries, glyph 3 has bearing 3 and advance 101.
  for (unsigned g = 0; g < glyphs.size(); ++g) {
    if (g < metrics) AppendBe16(hmtx, 100 + g);
    AppendBe16(hmtx, g);
  }
  // The tables are in tag order, as Sfnt expects; maxp is at index 5, and a test below patches its
  // directory entry by that number.
  return {{"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
}

// Builds 14 bytes that start like a glyph with one contour. The rest is filler rather than a real
// outline, and different fill values tell glyphs apart.
std::vector<BYTE> SimpleGlyph(BYTE fill) {
  std::vector<BYTE> g(14, fill);
  g[0] = 0;
  g[1] = 1;  // one contour
  return g;
}
// A composite of the components; `words` gives 4-byte arguments.
std::vector<BYTE> Composite(const std::vector<unsigned>& components, bool words = false) {
  std::vector<BYTE> g(10, 0);
  g[0] = g[1] = 0xFF;  // -1 contours
  for (std::size_t i = 0; i < components.size(); ++i) {
    // Flag 0x0001 announces word arguments and 0x0020 says that another component follows, so the
    // last record goes without the latter. A record takes 4 + 2 = 6 bytes, or 4 + 4 = 8 with
    // words.
    unsigned flags = (words ? 0x0001 : 0) | (i + 1 < components.size() ? 0x0020 : 0);
    AppendBe16(g, flags);
    AppendBe16(g, components[i]);
    g.insert(g.end(), words ? 4 : 2, 0);
  }
  return g;
}

// Gives the tests a real font file, a run font and the table info. The download calls receive
// info_ but not the file bytes, so a test keeps the buffer it gave to RmTtReadTables alive for as
// long as it uses info_.
class RmTrueTypeTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    font_ = ReadFile(plat::ddi::DejaVuFile());
    // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
    // font.
    ASSERT_FALSE(font_.empty());
    std::strcpy(run_.font_name, "DejaVu Sans:OL");
    run_.symbol_set = 590;
  }
  void TearDown() override {
    // The list of downloaded fonts hangs on pdev_, so it is released before the base fixture takes
    // its own state down.
    RmForgetDownloadedFonts(&pdev_);
    DrawFixture::TearDown();
  }
  // The data of the ReadFontHeader operators joined.
  static std::vector<BYTE> HeaderOf(const std::vector<pclxl::Operation>& ops, int* pieces = nullptr) {
    // A header may be spread over several operators, and the font check needs it whole; `pieces`
    // reports how many there were.
    std::vector<BYTE> header;
    int n = 0;
    for (const auto& o : ops)
      if (o.code == op::kReadFontHeader) {
        header.insert(header.end(), o.data.begin(), o.data.end());
        ++n;
      }
    if (pieces) *pieces = n;
    return header;
  }
  std::string CheckHeader(const std::vector<BYTE>& header, const std::string& font_file, const std::string& tags) {
    const std::string path = TempPath("header.bin");
    WriteFile(path, header);
    int status = 0;
    // The tag list is quoted because "cvt " contains a blank that the shell would otherwise treat
    // as a separator.
    const std::string out = Python("font_header_check.py", path + " " + font_file + " '" + tags + "'", &status);
    // A non-fatal check, so that the temporary file below is removed even when the script reports
    // an error.
    EXPECT_EQ(status, 0) << out;
    std::remove(path.c_str());
    return out;
  }
  // The operators that `body` writes inside a character block of a font
  // defined just before (so that the reader takes them).
  std::vector<pclxl::Operation> InCharBlock(const std::function<int()>& body, int* result) {
    // Output written earlier is taken out and dropped here, so that Ops() below decodes just this
    // font header and its character block.
    Fresh();
    EXPECT_EQ(RmXlDownloadFontHeader(&pdev_, 1024, &run_, &info_), 0);
    EXPECT_EQ(RmXlPutUByteArray(&pdev_, static_cast<WORD>(std::strlen(run_.font_name)),
                                reinterpret_cast<const BYTE*>(run_.font_name)),
              0);
    EXPECT_EQ(RmXlPutAttrId(&pdev_, attr::kFontName), 0);
    EXPECT_EQ(RmStreamPutByte(&pdev_, op::kBeginChar), 0);
    *result = body();
    // The block is closed even when `body` failed, which keeps the stream decodable and lets a
    // test inspect what a failing download had already written.
    EXPECT_EQ(RmStreamPutByte(&pdev_, op::kEndChar), 0);
    std::vector<pclxl::Operation> inside;
    bool in = false;
    for (const auto& o : Ops()) {
      // The order of the three tests keeps both block markers out of the result: the end is
      // noticed before the push and the beginning after it.
      if (o.code == op::kEndChar) in = false;
      if (in) inside.push_back(o);
      if (o.code == op::kBeginChar) in = true;
    }
    return inside;
  }
  std::string CharNames(const std::function<int()>& body, int expected) {
    int result = 0;
    std::string names;
    for (const auto& o : InCharBlock(body, &result)) names += (names.empty() ? "" : " ") + o.Name();
    EXPECT_EQ(result, expected);
    return names;
  }
  // The character is put between single quotes in a shell command, so it must not be a quote
  // itself. The script's fields serve as expected values taken independently of the code under
  // test.
  std::map<std::string, std::string> GlyphInfo(const std::string& character) {
    int status = 0;
    const std::string out =
        Python("font_glyph_info.py", plat::ddi::DejaVuFile() + " glyph '" + character + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return Fields(out);
  }
  std::vector<BYTE> font_;
  RmRunFont run_{};
  // Filled by RmTtReadTables, which has to run before a header or glyph is downloaded, InCharBlock
  // included.
  RmTtFontInfo info_{};
};

TEST_F(RmTrueTypeTest, ReadsTheTablesOfAFont) {
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  int status = 0;
  const auto count = Fields(Python("font_glyph_info.py", plat::ddi::DejaVuFile() + " count", &status));
  ASSERT_EQ(status, 0);
  EXPECT_EQ(info_.glyph_count, std::stoi(count.at("glyphs")));
  EXPECT_EQ(info_.long_loca, std::stoi(count.at("long_loca")));
  EXPECT_EQ(info_.version, 0x00010000u);
  for (const char* tag : {"glyf", "loca", "head", "hhea", "hmtx", "maxp", "cmap", "name", "post", "OS/2", "prep"}) {
    DWORD length = 0;
    const BYTE* data = nullptr;
    // RmTag takes an array of five characters, four letters and the terminator. The loop variable
    // is a plain pointer, hence the cast, and a tag added to the list must have exactly four
    // letters.
    EXPECT_EQ(RmTtFindTable(&pdev_, &info_, RmTag(*reinterpret_cast<const char(*)[5]>(tag)), &length, &data), 0) << tag;
    EXPECT_GT(length, 0u) << tag;
  }
  // Both outputs start with non-zero values, so the checks after the call prove that a failed
  // lookup clears them rather than leaving them alone.
  DWORD length = 7;
  const BYTE* data = font_.data();
  EXPECT_EQ(RmTtFindTable(&pdev_, &info_, RmTag("kern"), &length, &data), -1);  // not collected
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(data, nullptr);
}

TEST_F(RmTrueTypeTest, PicksTheCollectionMemberByFullName) {
  // Two members whose name tables give "Alpha" and "Beta Two" (platform 3,
  // full name), over the tables of one small font.
  auto name_table = [](const std::u16string& full, bool odd) {
    std::vector<BYTE> t;
    AppendBe16(t, 0);
    AppendBe16(t, 2);
    // The strings start behind the 6-byte table header and two 12-byte name records.
    AppendBe16(t, 6 + 24);
    // A family name record, then the full name.
    for (unsigned id : {1u, 4u}) {
      AppendBe16(t, 3);
      AppendBe16(t, 1);
      AppendBe16(t, 0x409);
      AppendBe16(t, id);
      // Lengths count bytes, two for each UTF-16 unit. The odd variant shortens the full-name
      // record by one byte, 9 instead of 10 for "Gamma", which is no whole number of characters.
      AppendBe16(t, static_cast<unsigned>(full.size() * 2 - (odd && id == 4 ? 1 : 0)));
      // Both records use string offset 0, so the family name and the full name share the same
      // characters.
      AppendBe16(t, 0);
    }
    for (char16_t c : full) AppendBe16(t, c);
    return t;
  };
  auto base = GlyphTables({SimpleGlyph(1)}, 1);
  std::vector<std::vector<BYTE>> members;
  for (const auto& [full, odd] :
       std::vector<std::pair<std::u16string, bool>>{{u"Alpha", false}, {u"Beta Two", false}, {u"Gamma", true}}) {
    auto tables = base;
    // "name" sorts after "maxp", so appending it keeps the directory in tag order.
    tables.push_back({"name", name_table(full, odd)});
    members.push_back(Sfnt(tables));
  }
  // The collection: its header, then each member with its offsets moved.
  std::vector<BYTE> ttc(12 + 4 * members.size(), 0);
  Be32(ttc, 0, 0x74746366);
  Be32(ttc, 4, 0x00010000);
  Be32(ttc, 8, static_cast<unsigned>(members.size()));
  for (std::size_t m = 0; m < members.size(); ++m) {
    // The member begins at the current end of the data. The first one starts at 12 + 4 * 3 = 24,
    // right behind the header and three offsets.
    const unsigned start = static_cast<unsigned>(ttc.size());
    Be32(ttc, 12 + 4 * m, start);
    std::vector<BYTE> member = members[m];
    const unsigned tables = member[4] << 8 | member[5];
    for (unsigned i = 0; i < tables; ++i) {
      const std::size_t at = 12 + 16 * i + 8;
      // Table offsets inside a collection count from the start of the file, not of the member, so
      // the member's start is added to each directory entry.
      Be32(member, at, (member[at] << 24 | member[at + 1] << 16 | member[at + 2] << 8 | member[at + 3]) + start);
    }
    ttc.insert(ttc.end(), member.begin(), member.end());
  }
  const DWORD size = static_cast<DWORD>(ttc.size());
  DWORD start = 0;
  // The leading @, which Windows puts before the names of vertical fonts, must be ignored when
  // names are compared.
  ASSERT_EQ(RmTtSelectCollectionFont(&pdev_, u"@Beta Two", ttc.data(), size, &start), 0);
  // Member 1 has its offset at 12 + 4 * 1 = 16 in the collection header.
  EXPECT_EQ(start, RmBeDword(ttc.data() + 16));
  ASSERT_EQ(RmTtReadTables(ttc.data(), size, u"Alpha", &info_), 0);
  // For a collection the version is the collection marker, not the 0x00010000 of the chosen
  // member.
  EXPECT_EQ(info_.version, kRmTtCollection);
  EXPECT_EQ(info_.glyph_count, 1);
  EXPECT_EQ(RmTtSelectCollectionFont(&pdev_, u"Gamma", ttc.data(), size, &start), -1);  // odd record length
  EXPECT_EQ(RmTtSelectCollectionFont(&pdev_, u"Delta", ttc.data(), size, &start), -1);
  // A face name that matches no member fails the whole read; there is no fallback to the first
  // member.
  EXPECT_EQ(RmTtReadTables(ttc.data(), size, u"Delta", &info_), -1);
  // A member count that runs past the data.
  Be32(ttc, 8, 0x40000000);
  // At 4 bytes per offset, 0x40000000 members need 0x100000000 bytes, which wraps to 0 in 32 bits.
  // A bound computed that way would seem to fit, so this count tests the overflow as well as the
  // range.
  EXPECT_EQ(RmTtSelectCollectionFont(&pdev_, u"Delta", ttc.data(), size, &start), -1);
}

TEST_F(RmTrueTypeTest, FontHeaderRebuildsTheSfnt) {
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  ASSERT_EQ(RmXlDownloadFontHeader(&pdev_, 1024, &run_, &info_), 0);
  const std::vector<BYTE> bytes = Fresh();
  // FontName, FontFormat 0, BeginFontHeader.
  std::vector<BYTE> begin = Bytes({0xC8, 0xC0, 14});
  for (char c : std::string("DejaVu Sans:OL")) begin.push_back(static_cast<BYTE>(c));
  for (int b : {0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F}) begin.push_back(static_cast<BYTE>(b));
  ASSERT_GE(bytes.size(), begin.size());
  // The opening is compared byte for byte, with 14 as the length of the font name; the rest is
  // checked through the decoder and the script.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(begin.size())), begin);
  const auto ops = Decode(bytes);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().code, op::kBeginFontHeader);
  EXPECT_EQ(ops.back().code, op::kEndFontHeader);
  const std::string out =
      CheckHeader(HeaderOf(ops), plat::ddi::DejaVuFile(), "cvt ,fpgm,gdir,head,hhea,hmtx,maxp,prep");
  // The header carries neither glyf nor loca, because the outlines travel with the characters. It
  // has gdir, and the character count is the 1024 passed to the download call.
  EXPECT_EQ(out, "characters=1024 zero=0 tables=cvt ,fpgm,gdir,head,hhea,hmtx,maxp,prep");
}

TEST_F(RmTrueTypeTest, HeaderWithoutMetricsOrWithoutPrep) {
  // With this keyword hhea and hmtx are left out of the header, and each character then has to
  // bring its own metrics, as the class 1 characters below do.
  plugin_.keywords["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  ASSERT_EQ(RmXlDownloadFontHeader(&pdev_, 300, &run_, &info_), 0);
  EXPECT_EQ(CheckHeader(HeaderOf(Ops()), plat::ddi::DejaVuFile(), "cvt ,fpgm,gdir,head,maxp,prep"),
            "characters=300 zero=0 tables=cvt ,fpgm,gdir,head,maxp,prep");

  // The second half needs the default behaviour again, so that a missing prep is the only
  // difference from the full header.
  plugin_.keywords.clear();
  const std::string without = TempPath("noprep.ttf");
  int status = 0;
  const std::string made = Python("font_glyph_info.py", plat::ddi::DejaVuFile() + " without prep " + without, &status);
  ASSERT_EQ(status, 0) << made;
  const std::vector<BYTE> bytes = ReadFile(without);
  ASSERT_EQ(RmTtReadTables(bytes.data(), static_cast<DWORD>(bytes.size()), u"DejaVu Sans", &info_), 0);
  ASSERT_EQ(RmXlDownloadFontHeader(&pdev_, 1024, &run_, &info_), 0);
  // The download still succeeds without prep: the table list ends at maxp, and the reported zero
  // value becomes 1.
  EXPECT_EQ(CheckHeader(HeaderOf(Ops()), without, "cvt ,fpgm,gdir,head,hhea,hmtx,maxp,prep"),
            "characters=1024 zero=1 tables=cvt ,fpgm,gdir,head,hhea,hmtx,maxp");
  std::remove(without.c_str());
}

TEST_F(RmTrueTypeTest, LongHeadersGoInPieces) {
  std::vector<BYTE> data(150000);
  // The pattern repeats after 256 bytes, while a full piece has 65535. The second piece therefore
  // starts at a different point of the pattern than the first, and swapped pieces would show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(RmXlBeginFontHeader(&pdev_, 1, "X"), 0);
  ASSERT_EQ(RmXlReadFontHeader(&pdev_, static_cast<DWORD>(data.size()), data.data()), 0);
  ASSERT_EQ(RmStreamPutByte(&pdev_, 0x51), 0);
  const auto ops = Ops();
  std::vector<long long> lengths;
  for (const auto& o : ops)
    if (o.code == op::kReadFontHeader) lengths.push_back(o.Find(attr::kFontHeaderLength)->Int());
  // A piece holds at most 65535 bytes: 2 * 65535 + 18930 = 150000.
  EXPECT_EQ(lengths, (std::vector<long long>{65535, 65535, 18930}));
  EXPECT_EQ(HeaderOf(ops), data);
}

TEST_F(RmTrueTypeTest, CharactersOfSimpleAndCompositeGlyphs) {
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  const auto a = GlyphInfo("A");
  const WORD glyph_a = static_cast<WORD>(std::stoi(a.at("id")));
  const std::vector<BYTE> outline = FromHex(a.at("data"));
  ASSERT_FALSE(outline.empty());
  // Class 0: format 1, class 0, size, glyph id, the outline.
  int result = -1;
  auto ops = InCharBlock([&] { return RmXlDownloadGlyph(&pdev_, glyph_a, 7, &run_, &info_); }, &result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].code, op::kReadChar);
  EXPECT_EQ(ops[0].Find(attr::kCharCode)->Int(), 7);
  // The size field counts itself, the glyph id and the outline, hence the outline plus 4.
  // Multi-byte fields are big-endian.
  std::vector<BYTE> expected = {1,
                                0,
                                static_cast<BYTE>((outline.size() + 4) >> 8),
                                static_cast<BYTE>(outline.size() + 4),
                                static_cast<BYTE>(glyph_a >> 8),
                                static_cast<BYTE>(glyph_a)};
  expected.insert(expected.end(), outline.begin(), outline.end());
  EXPECT_EQ(ops[0].data, expected);

  // Class 1 carries the bearing and advance of hmtx.
  plugin_.keywords["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
  ops = InCharBlock([&] { return RmXlDownloadGlyph(&pdev_, glyph_a, 8, &run_, &info_); }, &result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(ops.size(), 1u);
  // A bearing can be negative; the byte casts below then keep its two's complement form.
  const int bearing = std::stoi(a.at("bearing")), advance = std::stoi(a.at("advance"));
  // Bearing and advance come before the glyph id and add 4 bytes, so the size is the outline plus
  // 8.
  expected = {1,
              1,
              static_cast<BYTE>((outline.size() + 8) >> 8),
              static_cast<BYTE>(outline.size() + 8),
              static_cast<BYTE>(bearing >> 8),
              static_cast<BYTE>(bearing),
              static_cast<BYTE>(advance >> 8),
              static_cast<BYTE>(advance),
              static_cast<BYTE>(glyph_a >> 8),
              static_cast<BYTE>(glyph_a)};
  expected.insert(expected.end(), outline.begin(), outline.end());
  EXPECT_EQ(ops[0].data, expected);
  // Back to class 0, where the glyph id is at bytes 4 and 5; the component check below reads it
  // there, and class 1 would have the bearing in that place.
  plugin_.keywords.clear();

  // A composite: itself, then each component once with code 0xFFFF.
  const auto composite = GlyphInfo("\xc3\x81");  // A with acute
  const std::string components = composite.at("components");
  ASSERT_FALSE(components.empty());
  std::vector<long long> expected_ids;
  std::istringstream list(components);
  for (std::string id; std::getline(list, id, ',');) expected_ids.push_back(std::stoll(id));
  const WORD glyph_composite = static_cast<WORD>(std::stoi(composite.at("id")));
  ops = InCharBlock([&] { return RmXlDownloadGlyph(&pdev_, glyph_composite, 9, &run_, &info_); }, &result);
  ASSERT_EQ(result, 0);
  // One ReadChar for the composite itself and one for each component, in the order in which the
  // font lists them.
  ASSERT_EQ(ops.size(), 1 + expected_ids.size());
  EXPECT_EQ(ops[0].Find(attr::kCharCode)->Int(), 9);
  for (std::size_t i = 0; i < expected_ids.size(); ++i) {
    EXPECT_EQ(ops[i + 1].Find(attr::kCharCode)->Int(), 0xFFFF);
    EXPECT_EQ((ops[i + 1].data[4] << 8) | ops[i + 1].data[5], expected_ids[i]);
  }
}

TEST_F(RmTrueTypeTest, RunGlyphsGetCodesOnce) {
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 3, kRmFontTrueType, &run_, &info_), 0);
  EXPECT_EQ(pdev_.fonts.count, 1);
  const WORD ga = static_cast<WORD>(std::stoi(GlyphInfo("A").at("id")));
  const WORD gb = static_cast<WORD>(std::stoi(GlyphInfo("B").at("id")));
  const WORD gc = static_cast<WORD>(std::stoi(GlyphInfo("C").at("id")));
  GLYPHPOS positions[3]{};
  // The array goes in with glyph ids and comes back with character codes, numbered from 0 by first
  // use. A, B, A therefore becomes 0, 1, 0.
  WORD codes[3] = {ga, gb, ga};
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 3, positions, kRmFontTrueType, &run_, &info_, codes, u"ABA"),
            0);
  EXPECT_EQ(std::vector<WORD>(codes, codes + 3), (std::vector<WORD>{0, 1, 0}));
  // The font is there: a second run sends only its new glyph.
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 2, kRmFontTrueType, &run_, &info_), 0);
  WORD more[2] = {gb, gc};
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 2, positions, kRmFontTrueType, &run_, &info_, more, u"BC"),
            0);
  auto ops = Ops();
  std::string names;
  for (const auto& o : ops)
    if (o.code != op::kReadFontHeader) names += (names.empty() ? "" : " ") + o.Name();
  // The header appears once although the font was requested twice. The first block sends A and B,
  // the second just C, since B already has a code.
  EXPECT_EQ(names, "BeginFontHeader EndFontHeader BeginChar ReadChar ReadChar EndChar BeginChar ReadChar EndChar");
  ASSERT_GE(ops.size(), 3u);
  // Counted from the end, the operators are BeginChar, ReadChar and EndChar of the second run; the
  // new glyph C gets the next free code, 2.
  EXPECT_EQ(ops[ops.size() - 3].Find(attr::kFontName)->Text(), "DejaVu Sans:OL");
  EXPECT_EQ(ops[ops.size() - 2].Find(attr::kCharCode)->Int(), 2);
  EXPECT_EQ(std::vector<WORD>(more, more + 2), (std::vector<WORD>{1, 2}));
  WORD again[1] = {ga};
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 1, positions, kRmFontTrueType, &run_, &info_, again, u"A"),
            0);
  // When all glyphs of a run are known, nothing at all is written, not even an empty character
  // block.
  EXPECT_TRUE(Fresh().empty());
  EXPECT_EQ(again[0], 0);
}

TEST_F(RmTrueTypeTest, FullTablesStartAgainAndLargeRunsGetTheGlyphCount) {
  ASSERT_EQ(RmTtReadTables(font_.data(), static_cast<DWORD>(font_.size()), u"DejaVu Sans", &info_), 0);
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 30, kRmFontTrueType, &run_, &info_), 0);
  std::vector<WORD> codes(30);
  std::vector<GLYPHPOS> positions(1100);
  // Starts at glyph id 1, so the ids differ from the codes 0 to 29 they are given.
  for (WORD i = 0; i < 30; ++i) codes[i] = static_cast<WORD>(i + 1);
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 30, positions.data(), kRmFontTrueType, &run_, &info_,
                                codes.data(), u""),
            0);
  // Makes the text state look as if this font were selected, so that the checks below can see its
  // removal undo the selection.
  pdev_.text.force = 0;
  std::strcpy(pdev_.text.font_name, "DejaVu Sans:OL");
  // 30 + 1000 codes do not fit the inline table: the font goes and comes again.
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 1000, kRmFontTrueType, &run_, &info_), 0);
  auto ops = Ops();
  std::string names;
  for (const auto& o : ops)
    if (o.code != op::kReadFontHeader && o.code != op::kReadChar) names += (names.empty() ? "" : " ") + o.Name();
  EXPECT_EQ(names, "BeginFontHeader EndFontHeader BeginChar EndChar RemoveFont BeginFontHeader EndFontHeader");
  for (const auto& o : ops) {
    if (o.code == op::kRemoveFont) {
      EXPECT_EQ(o.Find(attr::kFontName)->Text(), "DejaVu Sans:OL");
    }
  }
  // Once the font is removed the printer's current font is gone, so the cached name is replaced
  // and the next text is forced to select a font again.
  EXPECT_EQ(pdev_.text.force, 1);
  EXPECT_STREQ(pdev_.text.font_name, "No Font");
  codes.assign(1000, 0);
  for (WORD i = 0; i < 1000; ++i) codes[i] = static_cast<WORD>(i + 100);
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 1000, positions.data(), kRmFontTrueType, &run_, &info_,
                                codes.data(), u""),
            0);
  // The new table numbers from 0 again: glyph ids 100 to 1099 receive the codes 0 to 999, and
  // nothing of the 30 earlier codes remains.
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[999], 999);

  // A run of 1100 glyphs of a new font: the header announces every glyph.
  std::strcpy(run_.font_name, "DejaVu Sans Big:OL");
  // Drops the output of the first font, so that the header read below belongs to the new one.
  Fresh();
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 1100, kRmFontTrueType, &run_, &info_), 0);
  ops = Ops();
  const std::vector<BYTE> header = HeaderOf(ops);
  ASSERT_GE(header.size(), 8u);
  // Bytes 6 and 7 hold the character count. A run too large for the inline table makes the header
  // announce the font's whole glyph count, and the code table is sized to match.
  EXPECT_EQ((header[6] << 8) | header[7], info_.glyph_count);
  const RmDownloadedFont* big = RmFindDownloadedFont(&pdev_, "DejaVu Sans Big:OL");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->big_table, 1);
  EXPECT_EQ(big->capacity, info_.glyph_count);
  // A newly downloaded font goes to the front of the list.
  EXPECT_EQ(pdev_.fonts.head, big);
}

TEST_F(RmTrueTypeTest, OffsetsOfAMalformedFontAreChecked) {
  // Glyphs: 0 simple, 1 composite of 0 twice, 2 composite of itself, 3 a
  // glyph of 4 bytes, 4 a composite whose record runs past its data.
  std::vector<std::vector<BYTE>> glyphs = {
      SimpleGlyph(1), Composite({0, 0}), Composite({2}), {0, 1, 0, 0}, Composite({0})};
  // A one-component composite has 10 + 6 = 16 bytes; cutting it to 12 leaves the header and the
  // flags but no component id.
  glyphs[4].resize(12);
  auto tables = GlyphTables(glyphs, 2);
  std::vector<BYTE> file = Sfnt(tables);
  ASSERT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), 0);
  // The returned function reads info_ when it runs, so the same helper works after another file
  // has been read into info_.
  auto glyph = [&](WORD g) { return [this, g] { return RmXlDownloadGlyph(&pdev_, g, 0, &run_, &info_); }; };
  EXPECT_EQ(CharNames(glyph(1), 0), "ReadChar ReadChar");  // the repeated component once
  EXPECT_EQ(CharNames(glyph(2), 0), "ReadChar ReadChar");  // itself as its component, once
  // Four bytes cannot hold the 10-byte glyph header, so nothing is written.
  EXPECT_EQ(CharNames(glyph(3), -1), "");
  EXPECT_EQ(CharNames(glyph(5), -1), "");  // past loca
  // The composite itself is sent before its component records are walked, so one ReadChar is
  // already out when the call fails.
  EXPECT_EQ(CharNames(glyph(4), -1), "ReadChar");

  // Metrics: glyph 3 has its bearing in the short array; an hmtx cut short
  // fails.
  WORD advance = 0;
  SHORT bearing = 0;
  ASSERT_EQ(RmTtHorizontalMetrics(&info_, 3, &advance, &bearing), 0);
  EXPECT_EQ(advance, 101);
  EXPECT_EQ(bearing, 3);
  ASSERT_EQ(RmTtHorizontalMetrics(&info_, 1, &advance, &bearing), 0);
  EXPECT_EQ(advance, 101);
  EXPECT_EQ(bearing, 1);
  // The two full entries take 8 bytes and the bearing of glyph 3 is at 8 + (3 - 2) * 2 = 10,
  // beyond the 9 bytes kept here.
  for (auto& [tag, data] : tables)
    if (tag == "hmtx") data.resize(9);
  file = Sfnt(tables);
  ASSERT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), 0);
  EXPECT_EQ(RmTtHorizontalMetrics(&info_, 3, &advance, &bearing), -1);
  plugin_.keywords["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
  EXPECT_EQ(CharNames(glyph(3), -1), "");

  // A loca entry past glyf, and a table outside the file.
  tables = GlyphTables({SimpleGlyph(1), SimpleGlyph(2)}, 2);
  // The entry at byte 8 is the end of glyph 1. Moving it beyond the 28 bytes of glyf spoils that
  // glyph, while glyph 0, from 0 to 14, can still be located.
  for (auto& [tag, data] : tables)
    if (tag == "loca") Be32(data, 8, 0x10000);
  file = Sfnt(tables);
  ASSERT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), 0);
  const BYTE* data = nullptr;
  DWORD length = 0;
  bool composite = false;
  EXPECT_EQ(RmTtLocateGlyph(&info_, 0, &data, &length, &composite), 0);
  EXPECT_EQ(RmTtLocateGlyph(&info_, 1, &data, &length, &composite), -1);
  Be32(file, 12 + 16 * 5 + 12, 0x7FFFFFF0);  // maxp's length
  EXPECT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), -1);
  // After the failed read, the table that lay outside the file must not be handed out either.
  EXPECT_EQ(RmTtFindTable(&pdev_, &info_, RmTag("maxp"), &length, &data), -1);
  // The directory of six tables needs 12 + 6 * 16 = 108 bytes, but the given length of 40 ends
  // inside the second entry.
  EXPECT_EQ(RmTtReadTables(file.data(), 40, u"", &info_), -1);  // a directory cut short
}

TEST_F(RmTrueTypeTest, CompositesNestAtMostEightDeep) {
  // Glyph i is a composite of glyph i + 1; the last one is simple.
  for (int depth : {8, 9}) {
    std::vector<std::vector<BYTE>> glyphs;
    // Odd glyphs use word arguments and even ones byte arguments, so the walk through the
    // components has to step correctly over both record sizes.
    for (int i = 0; i < depth; ++i) glyphs.push_back(Composite({static_cast<unsigned>(i + 1)}, i % 2 == 1));
    glyphs.push_back(SimpleGlyph(3));
    const std::vector<BYTE> file = Sfnt(GlyphTables(glyphs, static_cast<unsigned>(glyphs.size())));
    ASSERT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), 0);
    int result = 1;
    const auto ops = InCharBlock([this] { return RmXlDownloadGlyph(&pdev_, 0, 0, &run_, &info_); }, &result);
    // With 8 composites the simple glyph is the ninth character and the call succeeds. With 9
    // there would be a tenth, which is refused after nine have already been sent.
    EXPECT_EQ(result, depth == 8 ? 0 : -1) << depth;
    EXPECT_EQ(ops.size(), depth == 8 ? 9u : 9u) << depth;
  }
}

TEST_F(RmTrueTypeTest, AFailedGlyphClosesTheCharacterBlock) {
  // The middle glyph has 3 bytes, too few for a glyph header, and a good glyph follows to show
  // whether the run goes on after a failure.
  const std::vector<BYTE> file = Sfnt(GlyphTables({SimpleGlyph(1), {0, 1, 0}, SimpleGlyph(2)}, 3));
  ASSERT_EQ(RmTtReadTables(file.data(), static_cast<DWORD>(file.size()), u"", &info_), 0);
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 3, kRmFontTrueType, &run_, &info_), 0);
  GLYPHPOS positions[3]{};
  WORD codes[3] = {0, 1, 2};
  EXPECT_EQ(RmDownloadRunGlyphs(&pdev_, nullptr, nullptr, 3, positions, kRmFontTrueType, &run_, &info_, codes, u"abc"),
            -1);
  const std::string names = Names();  // decodes cleanly
  // Glyph 0 was sent before glyph 1 failed. The block is still closed, and glyph 2 is not
  // attempted, so the stream stays well formed although the caller gets -1.
  EXPECT_EQ(names, "BeginFontHeader ReadFontHeader EndFontHeader BeginChar ReadChar EndChar");
}

}  // namespace
}  // namespace qvtest

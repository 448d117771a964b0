// The checker on small hand-written jobs: what it reports of clean pages,
// and each fault it refuses, with the rule it names.
#include "support/pclxl/pclxl_checker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest::pclxl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream written value by value, low byte first.
class Xl {
 public:
  // A value goes out as a type tag, its bytes, then F8 and the attribute id, so UByte(2, id) puts
  // C0 02 F8 id, four bytes. An operator reads the attributes that stand before it, so a chain
  // gives the values first and Op last.
  Xl& UByte(std::uint8_t v, std::uint8_t id) { return Put({0xC0, v}).Id(id); }
  // The tag sets the type the checker sees, and the fixtures choose it on purpose: 590 is 0x024E
  // and goes out as C1 4E 02 F8 id, five bytes.
  Xl& UInt16(std::uint16_t v, std::uint8_t id) { return Put({0xC1}).U16(v).Id(id); }
  // The cast keeps the two's complement bits: -90 becomes 0xFFA6 and goes out as C3 A6 FF. Only
  // the tag C3, not C1, tells a reader that the value is signed.
  Xl& SInt16(std::int16_t v, std::uint8_t id) { return Put({0xC3}).U16(static_cast<std::uint16_t>(v)).Id(id); }
  // The low half goes first, so that with U16's own order all four bytes run from lowest to
  // highest.
  Xl& UInt32(std::uint32_t v, std::uint8_t id) {
    return Put({0xC2}).U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)).Id(id);
  }
  // Writes the float's bit pattern, not a converted number: 1.5f is 0x3FC00000 and goes out as C5
  // 00 00 C0 3F. The copy by memcpy reads the bits without breaking the aliasing rules.
  Xl& Real32(float v, std::uint8_t id) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Put({0xC5}).U16(static_cast<std::uint16_t>(bits)).U16(static_cast<std::uint16_t>(bits >> 16)).Id(id);
  }
  // A pair has one tag, the scalar's plus 0x10 (C1 to D1, C3 to D3, C5 to D5), and one attribute
  // id after both numbers. With two-byte numbers that makes seven bytes.
  Xl& UInt16Xy(std::uint16_t x, std::uint16_t y, std::uint8_t id) { return Put({0xD1}).U16(x).U16(y).Id(id); }
  Xl& Real32Xy(float x, float y, std::uint8_t id) { return Put({0xD5}).F32(x).F32(y).Id(id); }
  Xl& SInt16Xy(std::int16_t x, std::int16_t y, std::uint8_t id) {
    return Put({0xD3}).U16(static_cast<std::uint16_t>(x)).U16(static_cast<std::uint16_t>(y)).Id(id);
  }
  // Four numbers under one tag, the scalar's plus 0x20, and one id: 11 bytes in all.
  Xl& UInt16Box(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint8_t id) {
    return Put({0xE1}).U16(a).U16(b).U16(c).U16(d).Id(id);
  }
  // An array is C8, the type of its elements and count, and the elements. The count is itself a
  // tagged number, so it takes one byte or two after its own tag.
  Xl& UByteArray(const Bytes& v, std::uint8_t id) {
    // 255 is the largest count that fits the one-byte form. A palette of 768 bytes takes the other
    // branch: 768 is 0x0300, so it starts C8 C1 00 03. The two-byte count holds up to 65535
    // elements.
    if (v.size() < 256)
      Put({0xC8, 0xC0, static_cast<std::uint8_t>(v.size())});
    else
      Put({0xC8, 0xC1}).U16(static_cast<std::uint16_t>(v.size()));
    return Put(v).Id(id);
  }
  // Characters travel as an array of bytes, one for each char, so a name of one letter such as "F"
  // puts C8 C0 01 46 and then its id.
  Xl& Text(std::string_view v, std::uint8_t id) { return UByteArray(Bytes(v.begin(), v.end()), id); }
  Xl& Op(std::uint8_t code) {
    // Taken before the byte is added, so it is the index of the operator byte itself and not of
    // the byte after it. The checker's messages give the same position.
    last_op_ = bytes_.size();
    return Put({code});
  }
  // Embedded data is FA, a four-byte length and the bytes, with no attribute id. It must directly
  // follow the operator that reads it. The upper half of the length is written as 0, so the data
  // may hold at most 65535 bytes.
  Xl& Data(const Bytes& data) {
    Put({0xFA}).U16(static_cast<std::uint16_t>(data.size())).U16(0);
    return Put(data);
  }
  Xl& Put(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Copies bytes only: last_op_ stays as it was, so LastOp knows nothing of operators that came in
  // through Add. A position is right only for an operator put by Op on the object that is asked.
  Xl& Add(const Xl& other) { return Put(other.bytes_); }
  // Where the last operator byte is.
  std::size_t LastOp() const { return last_op_; }
  // The reference lives only as long as the object, so a caller holding a temporary chain must
  // copy the bytes, as Job does by returning Bytes by value.
  const Bytes& bytes() const { return bytes_; }

 private:
  // Low byte first, 0x1234 as 34 12. This has to agree with the ")" that opens the header in
  // SessionStart.
  Xl& U16(std::uint16_t v) { return Put({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
  Xl& F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U16(static_cast<std::uint16_t>(bits)).U16(static_cast<std::uint16_t>(bits >> 16));
  }
  // Closes a value by tying it to its attribute. Nothing may come between the value's bytes and
  // this pair.
  Xl& Id(std::uint8_t id) { return Put({0xF8, id}); }
  Bytes bytes_;
  std::size_t last_op_ = 0;
};

// The pieces of the fixtures.
Xl SessionStart() {
  // The prologue is 50 bytes long: 29 of header, 7 + 4 + 1 up to BeginSession and 4 + 4 + 1 up to
  // OpenDataSource. A page therefore begins at byte 50, and the positions spelled out in the fault
  // table rest on that, so a change to the header text moves them.
  Xl x;
  // The ")" announces a binary stream with the low byte first, the order in which U16 writes. The
  // line feed ends the header, and the first tag follows it at once.
  const std::string_view header = ") HP-PCL XL;2;1;checker test\n";
  x.Put(Bytes(header.begin(), header.end()));
  // 600 units to the inch. The placement test uses this figure when it works out a scale given in
  // units per measure.
  x.UInt16Xy(600, 600, attr::kUnitsPerMeasure).UByte(0, attr::kMeasure).Op(op::kBeginSession);
  return x.UByte(0, attr::kSourceType).UByte(1, attr::kDataOrg).Op(op::kOpenDataSource);
}
Xl SessionEnd() { return Xl().Op(op::kCloseDataSource).Op(op::kEndSession); }
// The defaults are A4 and portrait. Both attributes are one byte, so the whole operator takes nine
// bytes and stands at byte 58 on the first page of a job.
Xl BeginPage(std::uint8_t media = 2, std::uint8_t orientation = 0) {
  return Xl().UByte(orientation, attr::kOrientation).UByte(media, attr::kMediaSize).Op(op::kBeginPage);
}
Xl EndPage() { return Xl().Op(op::kEndPage); }
Xl Gray() { return Xl().UByte(1, attr::kColorSpace).Op(op::kSetColorSpace); }
Xl Rgb() { return Xl().UByte(2, attr::kColorSpace).Op(op::kSetColorSpace); }
// Needs a grey colour space set before it on the same page. After Rgb, or with no colour space at
// all, it is one of the faults below.
Xl GrayBrush() { return Xl().UByte(0, attr::kGrayLevel).Op(op::kSetBrushSource); }
// A null brush still counts as a brush that was set, so a page with NullBrush and NullPen may draw
// a shape although nothing is painted.
Xl NullBrush() { return Xl().UByte(0, attr::kNullBrush).Op(op::kSetBrushSource); }
Xl NullPen() { return Xl().UByte(0, attr::kNullPen).Op(op::kSetPenSource); }
// A rectangle uses both the brush and the pen, so a page that sets only one of them is refused.
Xl Box() { return Xl().UInt16Box(10, 10, 100, 100, attr::kBoundingBox).Op(op::kRectangle); }
// A page's state and a rectangle on it.
Xl GrayRectangle() { return Gray().Add(GrayBrush()).Add(NullPen()).Add(Box()); }

// Puts the pages in order inside one session, so that state which leaks from one page to the next
// can be tested. An item need not be a whole page: the fixtures also pass unbalanced pieces.
Bytes Job(std::initializer_list<Xl> pages) {
  Xl job = SessionStart();
  for (const Xl& page : pages) job.Add(page);
  return job.Add(SessionEnd()).bytes();
}
Bytes OnePage(const Xl& body) { return Job({BeginPage().Add(body).Add(EndPage())}); }

// A palette colour space: the space, PaletteDepth and the palette's bytes.
Xl Palette(std::uint8_t space, std::uint8_t depth, std::size_t bytes) {
  // The last argument counts bytes, not entries. A full 8-bit palette is 256 in grey and 256 x 3 =
  // 768 in RGB, and a two-entry one is 2 or 6. PaletteDepth is an enumeration value, where 2
  // stands for 8 bits.
  return Xl()
      .UByte(space, attr::kColorSpace)
      .UByte(depth, attr::kPaletteDepth)
      .UByteArray(Bytes(bytes, 0x80), attr::kPaletteData)
      .Op(op::kSetColorSpace);
}
// An image of width x 1 pixels at ColorDepth depth, one uncompressed row.
Xl Image(std::uint8_t mapping, std::uint8_t depth, std::uint16_t width, std::size_t row_bytes) {
  // The caller gives row_bytes so that a row can be made wrong on purpose. A row is padded to a
  // multiple of four bytes: 8 pixels of 1 bit (depth 0) need 1 byte and carry 4, and 5 grey pixels
  // of 8 bits (depth 2) need 5 and carry 8. Mapping 0 takes the pixels as colours, 1 as indexes
  // into the palette. The colour space must come before it.
  return Xl()
      .SInt16Xy(0, 0, attr::kPoint)
      .Op(op::kSetCursor)
      .UByte(mapping, attr::kColorMapping)
      .UByte(depth, attr::kColorDepth)
      .UInt16(width, attr::kSourceWidth)
      .UInt16(1, attr::kSourceHeight)
      .UInt16Xy(width, 1, attr::kDestinationSize)
      .Op(op::kBeginImage)
      .UInt16(0, attr::kStartLine)
      .UInt16(1, attr::kBlockHeight)
      .UByte(0, attr::kCompressMode)
      .Op(op::kReadImage)
      .Data(Bytes(row_bytes, 0))
      .Op(op::kEndImage);
}

// The four pages differ in media, orientation and colour, so a field copied from the wrong page
// would show. The last page draws nothing and sets no state, which is no error.
TEST(PclXlCheckerTest, ReportsEachPageOfACleanJob) {
  const Xl page1 = BeginPage(2, 0).Add(GrayRectangle()).Add(EndPage());
  const Xl page2 = BeginPage(0, 1)
                       .Add(Rgb())
                       .Add(Xl().UByteArray({255, 0, 0}, attr::kRGBColor).Op(op::kSetBrushSource))
                       .Add(NullPen())
                       .Add(Box())
                       .Add(EndPage());
  // Gives the size by CustomMediaSize instead of MediaSize, since the two together are refused. It
  // leaves out Orientation as well, and the page still counts as clean.
  const Xl custom = Xl().UInt16Xy(5100, 6600, attr::kCustomMediaSize)
                        .UByte(0, attr::kCustomMediaSizeUnits)
                        .Op(op::kBeginPage)
                        .Add(GrayRectangle())
                        .Add(EndPage());
  const Xl dl = BeginPage(9, 3).Add(EndPage());
  const CheckReport report = CheckJob(Job({page1, page2, custom, dl}));
  EXPECT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(report.pages.size(), 4u);
  EXPECT_EQ(report.pages[0].media_size, 2);
  EXPECT_EQ(report.pages[0].media_name, "a4");
  EXPECT_EQ(report.pages[0].orientation, 0);
  EXPECT_EQ(report.pages[0].orientation_name, "ePortraitOrientation");
  // BeginPage, SetColorSpace, two sources, Rectangle, EndPage.
  EXPECT_EQ(report.pages[0].operators, 6u);
  EXPECT_FALSE(report.pages[0].colour);
  EXPECT_EQ(report.pages[1].media_name, "letter");
  EXPECT_EQ(report.pages[1].orientation_name, "eLandscapeOrientation");
  EXPECT_TRUE(report.pages[1].colour);
  EXPECT_EQ(report.pages[2].media_size, -1);
  EXPECT_EQ(report.pages[2].media_name, "custom");
  EXPECT_EQ(report.pages[2].custom_width, 5100);
  EXPECT_EQ(report.pages[2].custom_height, 6600);
  EXPECT_EQ(report.pages[2].custom_units, 0);
  // MediaSize 9 is the DL envelope, whatever the writer meant by it.
  EXPECT_EQ(report.pages[3].media_size, 9);
  EXPECT_EQ(report.pages[3].media_name, "dl");
  EXPECT_EQ(report.pages[3].orientation_name, "eReverseLandscape");
  EXPECT_EQ(report.pages[3].operators, 2u);
}

// The orientation a page prints in: its BeginPage's, turned by the page
// rotation its drawing starts under; a rotation inside the drawing (an image
// turned for the device) does not change it.
TEST(PclXlCheckerTest, ReadsThePrintedOrientationFromThePageRotation) {
  // The angle must be a signed 16-bit number: a negative one has to be possible, and a ubyte is
  // refused as the wrong data type.
  auto rotation = [](std::int16_t angle) { return Xl().SInt16(angle, attr::kPageAngle).Op(op::kSetPageRotation); };
  const Xl default_ctm = Xl().Op(op::kSetPageDefaultCTM);
  const Xl origin = Xl().SInt16Xy(0, 6817, attr::kPageOrigin).Op(op::kSetPageOrigin);
  struct Row {
    const char* name;
    std::uint8_t orientation;
    // Runs between BeginPage and the first drawing, the only place where a rotation counts towards
    // the printed orientation.
    Xl set_up;
    int turn;
    const char* printed;
  };
  const Row rows[] = {
      {"portrait, not turned", 0, Xl(), 0, "ePortraitOrientation"},
      // As a landscape page is laid on a portrait sheet: the origin at the
      // sheet's lower left, the page turned by 90 degrees.
      {"portrait turned by 90", 0, rotation(0).Add(default_ctm).Add(origin).Add(rotation(90)), 90,
       "eLandscapeOrientation"},
      {"rotations add up", 0, rotation(90).Add(rotation(90)), 180, "eReversePortrait"},
      {"the default CTM clears the rotation", 0, rotation(90).Add(default_ctm), 0, "ePortraitOrientation"},
      {"a negative angle", 0, rotation(-90), 270, "eReverseLandscape"},
      {"landscape turned by 270", 1, rotation(270), 270, "ePortraitOrientation"},
      {"no multiple of 90", 0, rotation(45), 45, ""},
  };
  // For example, landscape turned by 270 is 90 + 270 = 360, which is portrait again; -90 is
  // reported as 270; and 45 keeps its turn but has no orientation name.
  for (const Row& row : rows) {
    const Xl page = BeginPage(2, row.orientation).Add(row.set_up).Add(GrayRectangle()).Add(EndPage());
    const CheckReport report = CheckJob(Job({page}));
    EXPECT_TRUE(report.ok()) << row.name << "\n" << report.Text();
    ASSERT_EQ(report.pages.size(), 1u) << row.name;
    EXPECT_EQ(report.pages[0].turn, row.turn) << row.name;
    EXPECT_EQ(report.pages[0].printed_orientation_name, row.printed) << row.name;
  }
  // An image turned for the device inside a landscape page, and a rotation
  // between PushGS and PopGS, leave the page landscape.
  const Xl turned = BeginPage(2, 0)
                        .Add(rotation(90))
                        .Add(GrayRectangle())
                        .Add(rotation(270))
                        .Add(Gray())
                        .Add(Image(0, 0, 8, 4))
                        .Add(rotation(90))
                        .Add(Xl().Op(op::kPushGS))
                        .Add(rotation(90))
                        .Add(Box())
                        .Add(Xl().Op(op::kPopGS))
                        .Add(EndPage());
  // The second page needs its own SetPageDefaultCTM: the first one set a rotation, and a page that
  // leaves the rotation unset after that is reported as relying on it.
  const CheckReport report = CheckJob(Job({turned, BeginPage().Add(default_ctm).Add(GrayRectangle()).Add(EndPage())}));
  EXPECT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(report.pages.size(), 2u);
  EXPECT_EQ(report.pages[0].orientation_name, "ePortraitOrientation");
  EXPECT_EQ(report.pages[0].printed_orientation_name, "eLandscapeOrientation");
  // Each page starts unturned.
  EXPECT_EQ(report.pages[1].printed_orientation_name, "ePortraitOrientation");
  // Page 1 is portrait in its BeginPage and landscape as printed. It gives no difference here,
  // which shows that CompareWith goes by the printed orientation.
  EXPECT_EQ(CompareWith(report, {.orientation_name = "eLandscapeOrientation"}),
            std::vector<std::string>{"page 2: orientation \"ePortraitOrientation\", asked \"eLandscapeOrientation\""});
}

// Where each logical page lands on its side: the transform of each run of
// drawing, as SetPageDefaultCTM, SetPageOrigin, SetPageScale and
// SetPageRotation build it (a rotation of 90 turns the page's x axis up the
// side, as the interpreter draws it), with the texts drawn under it.
TEST(PclXlCheckerTest, ReportsWhereEachPageLandsOnItsSide) {
  // The job has no header for this font and the report is still clean. A font is an error when the
  // job defines it only later or has removed it, as the fault table shows with "F".
  const Xl font = Xl().Text("Courier         ", attr::kFontName)
                      .UInt16(100, attr::kCharSize)
                      .UInt16(277, attr::kSymbolSet)
                      .Op(op::kSetFont);
  auto text = [](std::string_view characters) { return Xl().Text(characters, attr::kTextData).Op(op::kText); };
  const Xl default_ctm = Xl().Op(op::kSetPageDefaultCTM);
  // Four runs of drawing are expected: the rectangle under the identity, the first cell, the
  // second cell and the return to the first. The Box between "1" and "one" changes no transform,
  // so both texts stay in one run. The text after PopGS opens a new run even though its transform
  // equals an earlier one.
  const Xl side =
      BeginPage()
          .Add(GrayRectangle())  // under the page's own transform
          .Add(font)
          // The first cell: origin, half scale, a quarter turn.
          .Add(default_ctm)
          .Add(Xl().SInt16Xy(100, 6000, attr::kPageOrigin).Op(op::kSetPageOrigin))
          .Add(Xl().Real32Xy(0.5f, 0.5f, attr::kPageScale).Op(op::kSetPageScale))
          .Add(Xl().SInt16(90, attr::kPageAngle).Op(op::kSetPageRotation))
          .Add(text("1"))
          .Add(Box())
          .Add(text("one"))
          // The second cell, within PushGS and PopGS, scaled by
          // units per measure: 1200 a millimetre in a session
          // of 600 an inch is 600 / (1200 x 25.4).
          .Add(Xl().Op(op::kPushGS))
          .Add(default_ctm)
          .Add(Xl().SInt16Xy(2480, 3500, attr::kPageOrigin).Op(op::kSetPageOrigin))
          .Add(Xl().UInt16Xy(1200, 1200, attr::kUnitsPerMeasure).UByte(1, attr::kMeasure).Op(op::kSetPageScale))
          .Add(text("2"))
          .Add(Xl().Op(op::kPopGS))
          // Back to the first cell's transform.
          .Add(text("1 again"))
          .Add(EndPage());
  // The second side resets the transform that the first one set. Without that it would be reported
  // as relying on it.
  const CheckReport report = CheckJob(Job({side, BeginPage().Add(default_ctm).Add(GrayRectangle()).Add(EndPage())}));
  ASSERT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(report.pages.size(), 2u);
  const std::vector<PagePlacement>& placed = report.pages[0].placements;
  ASSERT_EQ(placed.size(), 4u);
  // The page's own transform: the identity, nothing turned.
  EXPECT_EQ(placed[0].tx, 0);
  EXPECT_EQ(placed[0].turn, 0);
  EXPECT_TRUE(placed[0].texts.empty());
  // (x, y) -> (100 + y / 2, 6000 - x / 2).
  EXPECT_DOUBLE_EQ(placed[1].a, 0);
  EXPECT_DOUBLE_EQ(placed[1].b, -0.5);
  EXPECT_DOUBLE_EQ(placed[1].c, 0.5);
  EXPECT_DOUBLE_EQ(placed[1].d, 0);
  EXPECT_DOUBLE_EQ(placed[1].tx, 100);
  EXPECT_DOUBLE_EQ(placed[1].ty, 6000);
  EXPECT_EQ(placed[1].turn, 90);
  EXPECT_DOUBLE_EQ(placed[1].scale_x, 0.5);
  EXPECT_DOUBLE_EQ(placed[1].scale_y, 0.5);
  EXPECT_FALSE(placed[1].mirrored);
  EXPECT_EQ(placed[1].texts, (std::vector<std::string>{"1", "one"}));
  double x = 0, y = 0;
  // By hand: x = 0.5 x 200 + 100 = 200 and y = -0.5 x 1000 + 6000 = 5500. The unequal inputs would
  // expose swapped b and c.
  placed[1].Map(1000, 200, &x, &y);
  EXPECT_DOUBLE_EQ(x, 200);
  EXPECT_DOUBLE_EQ(y, 5500);
  // 600 session units to the inch over 1200 x 25.4 = 30480 page units to the inch, about 0.0197.
  // The comparison allows a small difference because the checker may round in another order.
  const double scale = 600.0 / (1200 * 25.4);
  EXPECT_DOUBLE_EQ(placed[2].tx, 2480);
  EXPECT_DOUBLE_EQ(placed[2].ty, 3500);
  EXPECT_EQ(placed[2].turn, 0);
  EXPECT_NEAR(placed[2].a, scale, 1e-12);
  EXPECT_NEAR(placed[2].d, scale, 1e-12);
  EXPECT_EQ(placed[2].texts, std::vector<std::string>{"2"});
  // 6000 and 90 are the first cell's values, so PopGS brought back the transform saved by PushGS
  // and the second cell's 3500 is gone.
  EXPECT_DOUBLE_EQ(placed[3].ty, 6000);
  EXPECT_EQ(placed[3].turn, 90);
  EXPECT_EQ(placed[3].texts, std::vector<std::string>{"1 again"});
  // Each side starts under its own transform.
  ASSERT_EQ(report.pages[1].placements.size(), 1u);
  EXPECT_EQ(report.pages[1].placements[0].turn, 0);
  EXPECT_EQ(report.pages[1].placements[0].ty, 0);
  // A side with nothing drawn has no placement.
  EXPECT_TRUE(CheckJob(Job({BeginPage().Add(EndPage())})).pages[0].placements.empty());
}

TEST(PclXlCheckerTest, SkipsThePjlAroundTheStream) {
  // The escape \x1B ends at the "%", which is no hexadecimal digit; a digit or a letter from a to
  // f there would be read as part of it.
  const std::string pjl = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  const std::string trailer = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";
  const Bytes job = OnePage(GrayRectangle());
  const std::string stream = pjl + std::string(job.begin(), job.end()) + trailer;
  // A std::string goes to the string_view overload, since a range of char does not convert to a
  // span of const std::uint8_t. The fixtures of type Bytes take the span overload directly.
  const CheckReport report = CheckJob(stream);
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_EQ(report.pages.size(), 1u);
}

TEST(PclXlCheckerTest, NamesTheOperatorItsPositionAndTheRule) {
  // Kept in a named object and continued with Op on that same object, so that LastOp gives a
  // position in the whole job and not in a fragment.
  Xl job = SessionStart().Add(BeginPage()).Add(Gray());
  job.Real32(1.5f, attr::kPenWidth).Op(op::kSetPenWidth);
  // The operator byte is at 71: 50 of session, 9 of BeginPage, 5 of Gray and 7 for the real32
  // value before it. The error names this byte and not byte 64, where the attribute starts.
  const std::size_t at = job.LastOp();
  const CheckReport report = CheckJob(job.Add(EndPage()).Add(SessionEnd()).bytes());
  // Exactly one error: a value of the wrong type is not reported a second time under another rule.
  ASSERT_EQ(report.errors.size(), 1u) << report.Text();
  EXPECT_EQ(report.errors[0], "SetPenWidth at byte " + std::to_string(at) +
                                  ": PenWidth is real32(1.5), the protocol takes scalar of ubyte/uint16 "
                                  "(IllegalAttributeDataType)");
}

struct Fault {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits only, or GoogleTest rejects the suite.
  const char* name;
  Bytes stream;
  const char* rule;  // a part of the error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fault.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class PclXlCheckerFaultTest : public ::testing::TestWithParam<Fault> {};

// The rule may stand anywhere in the report, so a stream with several faults still passes as long
// as the named one is among them. A new row should quote enough text to fit only its own rule.
TEST_P(PclXlCheckerFaultTest, RefusesTheFault) {
  const CheckReport report = CheckJob(GetParam().stream);
  EXPECT_FALSE(report.ok());
  EXPECT_NE(report.Text().find(GetParam().rule), std::string::npos) << report.Text();
}

// Selects the font and also draws with it, but sets no colour space or brush, so a caller puts
// Gray and GrayBrush first to keep the font the only fault.
Xl TextWithFont(std::string_view font) {
  return Xl()
      .Text(font, attr::kFontName)
      .UInt16(12, attr::kCharSize)
      .UInt16(590, attr::kSymbolSet)
      .Op(op::kSetFont)
      .SInt16Xy(10, 10, attr::kPoint)
      .Op(op::kSetCursor)
      .Text("A", attr::kTextData)
      .Op(op::kText);
}
// The length attribute says 4 and the data holds four bytes. The two must agree, or the reader's
// length check answers before the font rule under test.
Xl FontHeader(std::string_view font) {
  return Xl()
      .Text(font, attr::kFontName)
      .UByte(0, attr::kFontFormat)
      .Op(op::kBeginFontHeader)
      .UInt16(4, attr::kFontHeaderLength)
      .Op(op::kReadFontHeader)
      .Data({1, 2, 3, 4})
      .Op(op::kEndFontHeader);
}

// An image placed by DestinationBox, which BeginImage does not take.
Xl ImageToABox() {
  // One image gives two faults, DestinationBox that is not taken and DestinationSize that is
  // missing, so two rows of the table share it. The row itself is right: 8 pixels of 1 bit, padded
  // to four bytes.
  return Xl()
      .UByte(0, attr::kColorMapping)
      .UByte(0, attr::kColorDepth)
      .UInt16(8, attr::kSourceWidth)
      .UInt16(1, attr::kSourceHeight)
      .UInt16Box(0, 0, 8, 1, attr::kDestinationBox)
      .Op(op::kBeginImage)
      .UInt16(0, attr::kStartLine)
      .UInt16(1, attr::kBlockHeight)
      .UByte(0, attr::kCompressMode)
      .Op(op::kReadImage)
      .Data({0, 0, 0, 0})
      .Op(op::kEndImage);
}

// Each row should break one rule and be right otherwise. Some rules include a byte position, which
// depends on the length of the pieces. For the brush missing on page 2: page 1 fills bytes 50 to
// 86 (9 for BeginPage, 27 for GrayRectangle, 1 for EndPage), BeginPage, NullPen and the box's
// value take 9 + 5 + 11 = 25 more, and Rectangle stands at 87 + 25 = 112. A change to any helper
// used there means working these numbers out again.
const Fault kFaults[] = {
    // The render faults of the palette images and the paper.
    {"PaletteDepthAsBits", OnePage(Palette(2, 8, 768).Add(Image(1, 2, 2, 4))),
     "PaletteDepth is ubyte(8), outside the enumeration ColorDepth (values below 3)"},
    {"EightBitImageWithATwoEntryPalette", OnePage(Palette(1, 2, 2).Add(Image(1, 2, 2, 4))),
     "a palette of 2 bytes for 8-bit indexed pixels in eGray, which need 256 x 1 = 256 [palette] "
     "(ImagePaletteMismatch)"},
    {"EightBitImageWithATwoEntryRgbPalette", OnePage(Palette(2, 2, 6).Add(Image(1, 2, 2, 4))),
     "which need 256 x 3 = 768"},
    {"IndexedImageWithoutPalette", OnePage(Gray().Add(Image(1, 0, 8, 4))),
     "carries no palette [palette] (MissingPalette)"},
    {"MediaSizeOutsideTheEnumeration", Job({BeginPage(70).Add(EndPage())}),
     "MediaSize ubyte(70) is no value of the MediaSize enumeration"},
    {"MediaSizeDlAsAWindowsNumber", Job({BeginPage(27).Add(EndPage())}), "MediaSize ubyte(27) is no value"},
    {"MediaSizeNameUnknown", Job({Xl().Text("A4 big", attr::kMediaSize).Op(op::kBeginPage).Add(EndPage())}),
     "MediaSize \"A4 big\" is no media size name"},
    {"MediaSizeWithCustomSize",
     Job({Xl().UByte(2, attr::kMediaSize)
              .UInt16Xy(100, 100, attr::kCustomMediaSize)
              .UByte(0, attr::kCustomMediaSizeUnits)
              .Op(op::kBeginPage)
              .Add(EndPage())}),
     "MediaSize and CustomMediaSize together [media]"},
    {"CustomSizeWithoutUnits", Job({Xl().UInt16Xy(100, 100, attr::kCustomMediaSize).Op(op::kBeginPage).Add(EndPage())}),
     "CustomMediaSize needs CustomMediaSizeUnits"},
    // Page state: what page 1 set is unknown on page 2.
    {"SecondPageBrushFromTheFirst",
     Job({BeginPage().Add(Gray()).Add(NullBrush()).Add(NullPen()).Add(Box()).Add(EndPage()),
          BeginPage().Add(NullPen()).Add(Box()).Add(EndPage())}),
     "Rectangle at byte 112: uses the brush, which is not set on page 2"},
    {"SecondPagePenFromTheFirst",
     Job({BeginPage().Add(GrayRectangle()).Add(EndPage()), BeginPage().Add(NullBrush()).Add(Box()).Add(EndPage())}),
     "uses the pen, which is not set on page 2"},
    {"SecondPageColourSpaceFromTheFirst",
     Job({BeginPage().Add(GrayRectangle()).Add(EndPage()), BeginPage().Add(GrayBrush()).Add(EndPage())}),
     "SetBrushSource at byte 100: uses the colour space, which is not set on page 2"},
    {"RgbBrushBeforeAColourSpace", OnePage(Xl().UByteArray({1, 2, 3}, attr::kRGBColor).Op(op::kSetBrushSource)),
     "uses the colour space, which is not set on page 1"},
    {"DirectImageBeforeAColourSpace", OnePage(Image(0, 2, 2, 4)), "BeginImage at byte 92: uses the colour space"},
    {"SecondPageRopFromTheFirst",
     Job({BeginPage().Add(Xl().UByte(252, attr::kROP3).Op(op::kSetROP)).Add(GrayRectangle()).Add(EndPage()),
          BeginPage().Add(GrayRectangle()).Add(EndPage())}),
     "relies on the ROP set on page 1, not on page 2"},
    {"SecondPagePenWidthFromTheFirst",
     Job({BeginPage().Add(Xl().UByte(3, attr::kPenWidth).Op(op::kSetPenWidth)).Add(GrayRectangle()).Add(EndPage()),
          BeginPage()
              .Add(Gray())
              .Add(GrayBrush())
              .Add(Xl().UByte(0, attr::kGrayLevel).Op(op::kSetPenSource))
              .Add(Box())
              .Add(EndPage())}),
     "relies on the pen width set on page 1"},
    {"SecondPageRotationFromTheFirst",
     Job({BeginPage(2, 1)
              .Add(Xl().SInt16(90, attr::kPageAngle).Op(op::kSetPageRotation))
              .Add(GrayRectangle())
              .Add(EndPage()),
          BeginPage(2, 1).Add(GrayRectangle()).Add(EndPage())}),
     "relies on the page rotation set on page 1"},
    {"PenUnsetForAPath", OnePage(Gray().Add(GrayBrush()).Add(Box())), "uses the pen, which is not set on page 1"},
    // Attributes against the operator's lists and types.
    {"AttributeTheOperatorDoesNotTake", OnePage(Gray().Add(ImageToABox())),
     "takes no DestinationBox (IllegalAttribute)"},
    {"MissingRequiredAttribute", OnePage(Gray().Add(ImageToABox())), "needs DestinationSize (MissingAttribute)"},
    {"AttributeNotTakenAsTheReaderSays", OnePage(Xl().UByte(1, attr::kPenWidth).Op(op::kSetPenSource)),
     "takes no PenWidth"},
    {"WrongDataType", OnePage(Xl().UByte(90, attr::kPageAngle).Op(op::kSetPageRotation)),
     "PageAngle is ubyte(90), the protocol takes scalar of uint16/sint16 (IllegalAttributeDataType)"},
    {"BlockHeightAsUByte",
     OnePage(Gray().Add(Xl().SInt16Xy(0, 0, attr::kPoint)
                            .Op(op::kSetCursor)
                            .UByte(0, attr::kColorMapping)
                            .UByte(2, attr::kColorDepth)
                            .UInt16(4, attr::kSourceWidth)
                            .UInt16(1, attr::kSourceHeight)
                            .UInt16Xy(4, 1, attr::kDestinationSize)
                            .Op(op::kBeginImage)
                            .UInt16(0, attr::kStartLine)
                            .UByte(1, attr::kBlockHeight)
                            .UByte(0, attr::kCompressMode)
                            .Op(op::kReadImage)
                            .Data({0, 0, 0, 0})
                            .Op(op::kEndImage))),
     "BlockHeight is ubyte(1), the protocol takes scalar of uint16"},
    {"EnumerationOutside", OnePage(Xl().UByte(2, attr::kFillMode).Op(op::kSetFillMode)),
     "FillMode is ubyte(2), outside the enumeration FillMode (values below 2)"},
    {"NullPenNotZero", OnePage(Xl().UByte(1, attr::kNullPen).Op(op::kSetPenSource)), "the protocol takes only 0"},
    {"RangeOutside", OnePage(Xl().Real32(1.5f, attr::kCharBoldValue).Op(op::kSetCharBoldValue)),
     "CharBoldValue is real32(1.5), the protocol's range is value >= 0 and value <= 1"},
    {"GrayLevelOutsideItsRange", OnePage(Gray().Add(Xl().Real32(2.0f, attr::kGrayLevel).Op(op::kSetBrushSource))),
     "the protocol's range is when real: value >= 0 and value <= 1"},
    {"ZeroDestinationSize",
     OnePage(Gray()
                 .Add(Image(0, 2, 4, 4))
                 .Add(Xl().UByte(0, attr::kColorMapping)
                          .UByte(2, attr::kColorDepth)
                          .UInt16(4, attr::kSourceWidth)
                          .UInt16(1, attr::kSourceHeight)
                          .UInt16Xy(0, 1, attr::kDestinationSize)
                          .Op(op::kBeginImage))),
     "DestinationSize is uint16_xy(0,1), the protocol's range is x != 0 and y != 0"},
    // Rules across attributes.
    {"GrayLevelInRgb", OnePage(Rgb().Add(GrayBrush())), "GrayLevel in the colour space eRGB; it needs eGray"},
    {"RgbColorInGray", OnePage(Gray().Add(Xl().UByteArray({1, 2, 3}, attr::kRGBColor).Op(op::kSetPenSource))),
     "RGBColor in the colour space eGray; it needs eRGB or eSRGB [colour source] (ColorSpaceMismatch)"},
    {"PatternOriginWithoutPattern",
     OnePage(Gray().Add(Xl().UByte(0, attr::kGrayLevel).SInt16Xy(0, 0, attr::kPatternOrigin).Op(op::kSetBrushSource))),
     "PatternOrigin or NewDestinationSize without PatternSelectID"},
    {"LineDashTooLong", OnePage(Xl().UByteArray(Bytes(21, 2), attr::kLineDashStyle).Op(op::kSetLineDash)),
     "LineDashStyle has 21 elements, the protocol takes 1 to 20"},
    {"DashOffsetWithSolidLine",
     OnePage(Xl().UByte(0, attr::kSolidLine).UByte(3, attr::kDashOffset).Op(op::kSetLineDash)),
     "DashOffset without LineDashStyle"},
    {"SimplexWithDuplex",
     Job({Xl().UByte(2, attr::kMediaSize)
              .UByte(0, attr::kSimplexPageMode)
              .UByte(0, attr::kDuplexPageMode)
              .UByte(0, attr::kDuplexPageSide)
              .Op(op::kBeginPage)
              .Add(EndPage())}),
     "SimplexPageMode and a duplex mode together"},
    // Embedded data against its attributes (the reader's checks).
    {"ImageRowShort", OnePage(Gray().Add(Image(0, 2, 5, 5))), "carries 5 bytes for 1 lines of 8 bytes"},
    {"RgbImageRowAsGray", OnePage(Rgb().Add(Image(0, 2, 2, 4))), "carries 4 bytes for 1 lines of 8 bytes"},
    {"PointsShort",
     OnePage(Xl().SInt16Xy(0, 0, attr::kPoint)
                 .Op(op::kSetCursor)
                 .UByte(2, attr::kNumberOfPoints)
                 .UByte(3, attr::kPointType)
                 .Op(op::kLinePath)
                 .Data({1, 0, 2, 0, 3, 0})),
     "carries 6 bytes of points for 8"},
    {"FontHeaderLength",
     OnePage(Xl().Text("F", attr::kFontName)
                 .UByte(0, attr::kFontFormat)
                 .Op(op::kBeginFontHeader)
                 .UInt16(5, attr::kFontHeaderLength)
                 .Op(op::kReadFontHeader)
                 .Data({1, 2, 3, 4})
                 .Op(op::kEndFontHeader)),
     "ReadFontHeader says 5 bytes and carries 4"},
    {"CharacterLength",
     OnePage(FontHeader("F").Add(Xl().Text("F", attr::kFontName)
                                     .Op(op::kBeginChar)
                                     .UByte(65, attr::kCharCode)
                                     .UInt16(3, attr::kCharDataSize)
                                     .Op(op::kReadChar)
                                     .Data({1, 2})
                                     .Op(op::kEndChar))),
     "ReadChar says 3 bytes and carries 2"},
    // Balance and fonts.
    {"PageNotEnded", SessionStart().Add(BeginPage()).Add(SessionEnd()).bytes(), "CloseDataSource inside a page"},
    {"SessionNotEnded", SessionStart().Add(BeginPage()).Add(EndPage()).bytes(), "ends inside the session"},
    {"EndPageWithoutBeginPage", SessionStart().Add(EndPage()).Add(SessionEnd()).bytes(), "EndPage without BeginPage"},
    {"ImageNotEnded",
     OnePage(Gray().Add(Xl().UByte(0, attr::kColorMapping)
                            .UByte(2, attr::kColorDepth)
                            .UInt16(4, attr::kSourceWidth)
                            .UInt16(1, attr::kSourceHeight)
                            .UInt16Xy(4, 1, attr::kDestinationSize)
                            .Op(op::kBeginImage))),
     "EndPage inside an image"},
    {"StreamNotEnded", OnePage(Xl().Text("S", attr::kStreamName).Op(op::kBeginStream)), "inside a stream definition"},
    {"FontUsedBeforeItIsDefined", OnePage(Gray().Add(GrayBrush()).Add(TextWithFont("F")).Add(FontHeader("F"))),
     "selects the font \"F\" before the job defines it"},
    {"FontUsedAfterItIsRemoved",
     OnePage(FontHeader("F")
                 .Add(Xl().Text("F", attr::kFontName).Op(op::kRemoveFont))
                 .Add(Gray())
                 .Add(GrayBrush())
                 .Add(TextWithFont("F"))),
     "selects the font \"F\" after RemoveFont"},
    {"CharacterOfAnUndefinedFont",
     OnePage(Xl().Text("G", attr::kFontName)
                 .Op(op::kBeginChar)
                 .UByte(65, attr::kCharCode)
                 .UInt16(2, attr::kCharDataSize)
                 .Op(op::kReadChar)
                 .Data({1, 2})
                 .Op(op::kEndChar)),
     "BeginChar for font \"G\", which has no header"},
};

// The generator names each case after its row, so a single fault can be picked with a test filter
// and does not change its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Faults, PclXlCheckerFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

TEST(PclXlCheckerTest, TakesWhatThePageSetsItself) {
  // Each page sets its own state: no error, though page 2 repeats page 1.
  const Xl page = BeginPage()
                      .Add(Xl().UByte(252, attr::kROP3).Op(op::kSetROP))
                      .Add(Xl().UByte(3, attr::kPenWidth).Op(op::kSetPenWidth))
                      .Add(GrayRectangle())
                      .Add(EndPage());
  // The counterpart of the rows that leave ROP or pen width to page 1: here page 2 sets both
  // again, so nothing is carried over.
  const CheckReport report = CheckJob(Job({page, page}));
  EXPECT_TRUE(report.ok()) << report.Text();
  // An indexed 8-bit image over a full palette, and a 1-bit one over two entries.
  EXPECT_TRUE(CheckJob(OnePage(Palette(2, 2, 768).Add(Image(1, 2, 2, 4)))).ok());
  // 1-bit indexes reach two entries, and in grey that is 2 x 1 = 2 bytes. The same palette is too
  // short for the 8-bit image in the fault table.
  const CheckReport one_bit = CheckJob(OnePage(Palette(1, 2, 2).Add(Image(1, 0, 8, 4))));
  EXPECT_TRUE(one_bit.ok()) << one_bit.Text();
  // A state set inside PushGS is gone after PopGS.
  const CheckReport popped = CheckJob(OnePage(Xl().Op(op::kPushGS).Add(Gray()).Op(op::kPopGS).Add(GrayBrush())));
  // The grey brush after PopGS is the operator that fails, because the only colour space was set
  // inside the saved state.
  EXPECT_NE(popped.Text().find("uses the colour space"), std::string::npos) << popped.Text();
}

TEST(PclXlCheckerTest, ChecksAWrappedPageBodyWithoutItsPageState) {
  // A body whose colour space, brush and pen were set by calls before it.
  const Bytes body = OnePage(GrayBrush().Add(Box()));
  // The whole-job check refuses it: the grey brush has no colour space and the rectangle has no
  // pen.
  EXPECT_FALSE(CheckJob(body).ok());
  const CheckReport operators = CheckOperators(body);
  EXPECT_TRUE(operators.ok()) << operators.Text();
  // The operators themselves are still held to the protocol.
  const CheckReport depth = CheckOperators(OnePage(Palette(2, 8, 768)));
  EXPECT_NE(depth.Text().find("PaletteDepth is ubyte(8)"), std::string::npos) << depth.Text();
  // This rule joins two operators, SetColorSpace and BeginImage. CheckOperators still applies it,
  // since the palette is given in the stream itself and is not state from before it.
  const CheckReport palette = CheckOperators(OnePage(Palette(1, 2, 2).Add(Image(1, 2, 2, 4))));
  EXPECT_NE(palette.Text().find("(ImagePaletteMismatch)"), std::string::npos) << palette.Text();
}

TEST(PclXlCheckerTest, ComparesThePagesWithWhatTheJobAsked) {
  // Page 2 has a null brush and a null pen but counts as colour, because setting an RGB colour
  // space is enough.
  const Bytes job = Job({BeginPage(2, 0).Add(GrayRectangle()).Add(EndPage()),
                         BeginPage(9, 1).Add(Rgb()).Add(NullBrush()).Add(NullPen()).Add(Box()).Add(EndPage())});
  const CheckReport report = CheckJob(job);
  ASSERT_TRUE(report.ok()) << report.Text();
  EXPECT_TRUE(CompareWith(report, {.pages = 2}).empty());
  // The page count comes first, then the differences page by page, media before orientation. The
  // count does not stop the comparison of the pages that are there, and page 1 adds no line
  // because it matches.
  EXPECT_EQ(
      CompareWith(report, {.pages = 3, .media_name = "a4", .orientation_name = "ePortraitOrientation"}),
      (std::vector<std::string>{"2 pages, asked 3", "page 2: media \"dl\", asked \"a4\"",
                                "page 2: orientation \"eLandscapeOrientation\", asked \"ePortraitOrientation\""}));
  EXPECT_EQ(CompareWith(report, {.colour = 0}), (std::vector<std::string>{"page 2: colour, asked grey"}));

  // The same as a command over the job's file.
  const std::string file = ::testing::TempDir() + "checker_job.pxl";
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before CheckCommand opens it. Binary mode keeps line feed bytes as they are; a text mode that
  // expands them would spoil the job.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  std::string out;
  EXPECT_EQ(CheckCommand({file, "--pages", "2"}, &out), 0) << out;
  // Compared whole, so any change in the wording or layout of the printed pages must be made here
  // too. Each page has one placement line, as it draws once under the identity.
  EXPECT_EQ(out,
            "2 pages\npage 1: media a4, orientation ePortraitOrientation, 6 operators, grey\n"
            "  placed at (0, 0), turned 0, scale 1.0000 x 1.0000:\n"
            "page 2: media dl, orientation eLandscapeOrientation, 6 operators, colour\n"
            "  placed at (0, 0), turned 0, scale 1.0000 x 1.0000:\n");
  // 1 stands for a job that was read but is not what was asked. The next four calls return 2,
  // where the command could not start its check: an option without its value, a count that is no
  // number, no file name, and a file that does not exist.
  EXPECT_EQ(CheckCommand({file, "--media", "a4"}, &out), 1);
  EXPECT_NE(out.find("page 2: media \"dl\", asked \"a4\"\n"), std::string::npos) << out;
  EXPECT_EQ(CheckCommand({file, "--pages"}, &out), 2);
  EXPECT_EQ(CheckCommand({file, "--pages", "two"}, &out), 2);
  EXPECT_EQ(CheckCommand({}, &out), 2);
  EXPECT_EQ(CheckCommand({file + ".missing"}, &out), 2);
  // Pages without their session, and the body of a page, in a session of
  // the command's own.
  const Xl pages = BeginPage(2, 1).Add(GrayRectangle()).Add(EndPage());
  // Opening the same name again empties it first, so nothing of the previous job is left behind
  // the shorter stream.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(pages.bytes().data()), static_cast<std::streamsize>(pages.bytes().size()));
  EXPECT_EQ(CheckCommand({file, "--form", "pages", "--orientation", "eLandscapeOrientation"}, &out), 0) << out;
  // rfind with position 0 tests whether the text starts this way. It also shows that the command
  // writes out afresh, as earlier calls had filled it. The 49 bytes are the command's own session
  // start, not the 50 of SessionStart here.
  EXPECT_EQ(out.rfind("byte positions count 49 bytes of session ahead of the file\n1 pages\n", 0), 0u) << out;
  // Without --form the file is taken as a whole job, and pages with no session around them fail as
  // one.
  EXPECT_EQ(CheckCommand({file}, &out), 1);
  const Xl body = GrayBrush().Add(Box());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(body.bytes().data()), static_cast<std::streamsize>(body.bytes().size()));
  // The body lacks a colour space and a pen, yet passes, since this form checks the operators and
  // not the page state. As "pages" the same bytes fail, because they stand outside a page, and
  // "page" is no form at all and so a usage fault.
  EXPECT_EQ(CheckCommand({file, "--form", "body"}, &out), 0) << out;
  EXPECT_EQ(CheckCommand({file, "--form", "pages"}, &out), 1);
  EXPECT_EQ(CheckCommand({file, "--form", "page"}, &out), 2);
  // A refused job fails the command and shows why.
  const Bytes bad = Job({BeginPage(70).Add(EndPage())});
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
  EXPECT_EQ(CheckCommand({file}, &out), 1);
  EXPECT_NE(out.find("no value of the MediaSize enumeration"), std::string::npos) << out;
}

}  // namespace
}  // namespace qvtest::pclxl

// The PCL XL reader on hand-written byte streams: what it reads back, and
// what it refuses.
#include "support/pclxl/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qvtest::pclxl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The left operand is taken by value, so a chain such as kHeader + kSessionStart + page copies
// only its first operand and then passes the growing buffer along. The bytes are joined as they
// stand: no length inside them is adjusted, so a block's length field must already fit the data
// appended after it.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A literal turns into a view that stops at its first zero byte, so bytes of value zero have to be
// written as a Bytes list and joined with +.
Bytes Str(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The ")" selects low byte first, which fixes the byte order of the multi-byte values in the
// constants below. Class 2 also limits them to one-byte attribute identifiers (0xF8); the two-byte
// form is refused here.
const Bytes kHeader = Str(") HP-PCL XL;2;1;kit test\n");
// UnitsPerMeasure uint16_xy(600,600), Measure ubyte(0), BeginSession;
// SourceType ubyte(0), DataOrg ubyte(0), OpenDataSource.
const Bytes kSessionStart = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                             0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48};
// Orientation ubyte(1), MediaSize ubyte(2), BeginPage.
const Bytes kPageStart = {0xC0, 0x01, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
const Bytes kPageEnd = {0x44};
// CloseDataSource, EndSession.
const Bytes kSessionEnd = {0x49, 0x42};

// Puts three operators ahead of the page's own: BeginSession, OpenDataSource and BeginPage. The
// first operator of the page argument is therefore operations[3], an index the tests below rely
// on. An empty argument gives a page with nothing between BeginPage and EndPage.
Bytes Job(const Bytes& page) { return kHeader + kSessionStart + kPageStart + page + kPageEnd + kSessionEnd; }

// SetCursor Point=sint16_xy(100,-2).
const Bytes kSetCursor = {0xD3, 0x64, 0x00, 0xFE, 0xFF, 0xF8, 0x4C, 0x6B};
// SetFont FontName="F" CharSize=uint16(12) SymbolSet=uint16(590).
const Bytes kSetFont = {0xC8, 0xC0, 0x01, 'F',  0xF8, 0xA8, 0xC1, 0x0C, 0x00,
                        0xF8, 0xA6, 0xC1, 0x4E, 0x02, 0xF8, 0xAA, 0x6F};
// SetColorSpace ColorSpace=ubyte(2) (RGB).
const Bytes kRgb = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
// BeginImage ColorMapping=0 ColorDepth=2 (8 bit) SourceWidth=3 SourceHeight=2 DestinationSize=(30,20).
const Bytes kBeginImage = {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x03, 0x00, 0xF8, 0x6C,
                           0xC1, 0x02, 0x00, 0xF8, 0x6B, 0xD1, 0x1E, 0x00, 0x14, 0x00, 0xF8, 0x67, 0xB0};
// ReadImage StartLine=<n> BlockHeight=1 CompressMode=0, then a 12-byte row (9 bytes of RGB padded to 12).
Bytes ReadImageLine(std::uint8_t start, std::uint8_t length = 12) {
  // The start line is a uint16 whose high byte is fixed at zero, and 0xFB announces a one-byte
  // data length. The default of 12 fits the image of kBeginImage: 3 pixels of 3 bytes make 9,
  // rounded up to a multiple of 4. Another length gives a block that does not match its line.
  Bytes op = {0xC1, start, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFB, length};
  // Parentheses are needed here: Bytes{length, 0x7F} would be a list of two bytes, not length
  // copies of 0x7F.
  return op + Bytes(length, 0x7F);
}

TEST(PclXlDecoderTest, ReadsAMinimalJobWithTypedValues) {
  Decoded d = Decode(Job(kSetCursor));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.header, ") HP-PCL XL;2;1;kit test");
  EXPECT_EQ(d.protocol_class, 2);
  EXPECT_EQ(d.protocol_revision, 1);
  EXPECT_TRUE(d.low_byte_first);
  EXPECT_EQ(d.pages, 1);
  EXPECT_EQ(d.OperatorNames(), "BeginSession OpenDataSource BeginPage SetCursor EndPage CloseDataSource EndSession");
  const Operation& session = d.operations[0];
  // The bytes 58 02 read low byte first are 0x0258, or 600. Attributes are printed in stream
  // order.
  EXPECT_EQ(session.ToString(), "BeginSession UnitsPerMeasure=uint16_xy(600,600) Measure=ubyte(0)");
  const Value* point = d.operations[3].Find(attr::kPoint);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->tag, Tag::kSInt16Xy);
  EXPECT_EQ(point->Int(0), 100);
  // The bytes FE FF read low byte first are 0xFFFE, which is -2 only when taken as a signed 16-bit
  // number; this catches a reader that loses the sign.
  EXPECT_EQ(point->Int(1), -2);
  // The offset is that of the operator byte, not of its first attribute. In kSetCursor one tag
  // byte, four value bytes and two identifier bytes come first, so 0x6B stands at index 7.
  EXPECT_EQ(d.operations[3].offset, kHeader.size() + kSessionStart.size() + kPageStart.size() + 7);
}

TEST(PclXlDecoderTest, ReadsPjlAheadAndTheTrailerBehind) {
  const Bytes pjl = Str("\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n");
  const Bytes trailer = Str("\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
  Decoded d = Decode(pjl + Job({}) + trailer);
  ASSERT_TRUE(d.ok) << d.error;
  // The block is kept byte for byte, from its universal exit to the line end after ENTER LANGUAGE;
  // the PCL XL header line starts right behind it.
  EXPECT_EQ(Str(d.pjl), pjl);
  EXPECT_EQ(Str(d.trailer), trailer);
  // The same kind of stream is refused once the option is off, so the PJL block is not skipped
  // silently.
  EXPECT_FALSE(Decode(pjl + Job({}), DecodeOptions{.allow_pjl = false}).ok);
}

// A special-pages job ticket stands ahead of the PJL block.
TEST(PclXlDecoderTest, ReadsAJobTicketAheadOfThePjl) {
  const Bytes ticket = Str("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vpif version=\"1.0\">\r\n</vpif>");
  const Bytes pjl = Str("\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n");
  Decoded d = Decode(ticket + pjl + Job({}));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(Str(d.ticket), ticket);
  EXPECT_EQ(Str(d.pjl), pjl);
  // A ticket adds no operations: the count equals that of the same job without it.
  EXPECT_EQ(d.operations.size(), Decode(pjl + Job({})).operations.size());
  // A ticket that does not end, or that no universal exit follows.
  EXPECT_FALSE(Decode(Str("<?xml version=\"1.0\"?><vpif>") + pjl + Job({})).ok);
  // Here the ticket itself is complete, but the PCL XL header follows it directly instead of a
  // universal exit.
  EXPECT_FALSE(Decode(ticket + Job({})).ok);
}

TEST(PclXlDecoderTest, TakesRawBlocksOnlyWhereTheWriterPutThem) {
  // "AR" and three bytes that are no PCL XL, inside the page after SetCursor.
  const Bytes raw = {0x41, 0x52, 0x02, 0xC0, 0xF8};
  // Read as operators, the raw bytes would begin with 0x41, which is BeginSession and cannot stand
  // inside a page.
  const Bytes job = Job(kSetCursor + raw);
  // Raw block offsets count from the first byte of the whole input, header line included. This one
  // is the byte just after SetCursor's operator byte.
  const std::size_t at = kHeader.size() + kSessionStart.size() + kPageStart.size() + kSetCursor.size();
  DecodeOptions options;
  options.raw_blocks = {{at, raw.size()}};
  Decoded d = Decode(job, options);
  ASSERT_TRUE(d.ok) << d.error;
  // A raw block takes its place in the operator order under the name Raw, and its bytes are kept
  // in data unchanged.
  EXPECT_EQ(d.OperatorNames(),
            "BeginSession OpenDataSource BeginPage SetCursor Raw EndPage CloseDataSource EndSession");
  ASSERT_EQ(d.All(kRawBlock).size(), 1u);
  EXPECT_EQ(d.All(kRawBlock)[0]->data, raw);
  // Without the block's place, or with another place, the bytes are refused.
  EXPECT_FALSE(Decode(job).ok);
  // Shifted by one, the block no longer covers the leading 0x41, which is then read as an operator
  // in the page.
  options.raw_blocks = {{at + 1, raw.size() - 1}};
  EXPECT_FALSE(Decode(job, options).ok);
  // Outside a page a raw block is never taken: the bytes there are read as
  // operators.
  options.raw_blocks = {{kHeader.size(), 2}};
  // The block points at the first byte after the header, where no page is open. The job must still
  // decode in full, so the option is ignored there and is not itself an error.
  const Decoded outside = Decode(Job({}), options);
  ASSERT_TRUE(outside.ok) << outside.error;
  EXPECT_TRUE(outside.All(kRawBlock).empty());
  // A block that runs past the input is refused.
  options.raw_blocks = {{at, raw.size() + 100}};
  // From that offset only 8 bytes are left: 5 raw ones, EndPage, CloseDataSource and EndSession.
  // The block asks for 105.
  EXPECT_FALSE(Decode(job, options).ok);
}

TEST(PclXlDecoderTest, ReadsRealsArraysAndTheHighByteFirstBinding) {
  // SetPenWidth PenWidth=real32(1.5); Text TextData=ubyte_array "AB" with XSpacingData sint16_array(10, 0).
  const Bytes page =
      Bytes{0xC5, 0x00, 0x00, 0xC0, 0x3F, 0xF8, 0x4B, 0x7A} + kSetCursor + kSetFont +
      Bytes{0xC8, 0xC0, 0x02, 'A', 'B', 0xF8, 0xAB, 0xCB, 0xC0, 0x02, 0x0A, 0x00, 0x00, 0x00, 0xF8, 0xAF, 0xA8};
  // The page's operators are SetPenWidth, SetCursor, SetFont and Text, at indexes 3 to 6. SetFont
  // has to come before Text, which is refused without a selected font, and the spacing array holds
  // two values for the two characters.
  Decoded d = Decode(Job(page));
  ASSERT_TRUE(d.ok) << d.error;
  // The bytes 00 00 C0 3F read low byte first are 0x3FC00000, the IEEE single 1.5, which a double
  // holds exactly, so comparing for equality is sound.
  EXPECT_EQ(d.operations[3].Find(attr::kPenWidth)->Number(), 1.5);
  EXPECT_EQ(d.operations[6].Find(attr::kTextData)->Text(), "AB");
  EXPECT_EQ(d.operations[6].ToString(), "Text TextData=ubyte_array[2](65,66) XSpacingData=sint16_array[2](10,0)");

  // 255 elements take a ubyte count, 256 a uint16 count.
  Bytes comment255 = Bytes{0xC8, 0xC0, 0xFF} + Bytes(255, 'x') + Bytes{0xF8, 0x81, 0x47};
  // The count is a tagged value of its own: 0xC1 marks a uint16, and 00 01 read low byte first is
  // 256.
  Bytes comment256 = Bytes{0xC8, 0xC1, 0x00, 0x01} + Bytes(256, 'y') + Bytes{0xF8, 0x81, 0x47};
  d = Decode(Job(comment255 + comment256));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.operations[3].Find(attr::kCommentData)->numbers.size(), 255u);
  EXPECT_EQ(d.operations[4].Find(attr::kCommentData)->numbers.size(), 256u);

  // High byte first: 600 is 02 58.
  const Bytes msb =
      Str("( HP-PCL XL;2;0;\n") + Bytes{0xD1, 0x02, 0x58, 0x02, 0x58, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41, 0x42};
  d = Decode(msb);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_FALSE(d.low_byte_first);
  // Read in the wrong order, 02 58 would give 0x5802, or 22530, so this shows that the "(" of the
  // header governs the values.
  EXPECT_EQ(d.operations[0].Find(attr::kUnitsPerMeasure)->Int(1), 600);
}

TEST(PclXlDecoderTest, ReadsImagesPointListsAndEmbeddedData) {
  // LinePath NumberOfPoints=2 PointType=3 (sint16), 8 bytes of points; PassThrough with a 4-byte length.
  const Bytes line = {0xC0, 0x02, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9B, 0xFB, 0x08, 1, 0, 2, 0, 3, 0, 4, 0};
  // PassThrough is given no attributes here. 0xFA announces a four-byte length, low byte first,
  // where 0xFB announces a single byte.
  const Bytes pass = {0xBF, 0xFA, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'};
  // SetColorSpace comes first because the image's row size depends on it: three components a
  // pixel. Both lines are read in order before 0xB2 (EndImage). The path's 8 data bytes are 2
  // points of 2 coordinates of 2 bytes each.
  Decoded d =
      Decode(Job(kRgb + kBeginImage + ReadImageLine(0) + ReadImageLine(1) + Bytes{0xB2} + kSetCursor + line + pass));
  ASSERT_TRUE(d.ok) << d.error;
  // All gives pointers to operations, not copies, so d must not be reassigned while reads is in
  // use.
  auto reads = d.All(op::kReadImage);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1]->data.size(), 12u);
  EXPECT_EQ(d.All(op::kLinePath)[0]->data, (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
  EXPECT_EQ(d.All(op::kPassThrough)[0]->data, Str("abc"));
}

// One stream that must be refused, with the reason expected. The name only labels a failed check.
struct Refusal {
  const char* name;
  Bytes stream;
  const char* error;  // a part of the message
};

// ReadImage StartLine=<start> BlockHeight=<rows> CompressMode=<mode> with the data.
Bytes ReadImageBlock(std::uint8_t start, std::uint8_t rows, std::uint8_t mode, const Bytes& data) {
  // The start line, row count and data length are each written as one low byte. Data must stay
  // within 255 bytes: 256 would wrap to a length of 0. Neither mode nor data is checked here, so
  // faulty blocks can be built with it.
  Bytes op = {0xC1,
              start,
              0x00,
              0xF8,
              0x6D,
              0xC1,
              rows,
              0x00,
              0xF8,
              0x63,
              0xC0,
              mode,
              0xF8,
              0x65,
              0xB1,
              0xFB,
              static_cast<std::uint8_t>(data.size())};
  return op + data;
}

TEST(PclXlDecoderTest, ChecksCompressedImageBlocksAgainstTheImagesLines) {
  // Two lines of 3 RGB pixels: 9 bytes a row, 12 with the pad.
  // Run length: a run of 12 (0xF5 = 1 - 12) of 0x7F per row.
  const Bytes rle = {0xF5, 0x7F, 0xF5, 0x7F};
  // Both lines of the image come in one block, so EndImage may follow at once. The two runs of 12
  // give 24 bytes, two padded rows.
  Decoded d = Decode(Job(kRgb + kBeginImage + ReadImageBlock(0, 2, 1, rle) + Bytes{0xB2}));
  EXPECT_TRUE(d.ok) << d.error;
  // Delta row: row 0 replaces 2 bytes at offset 3 (command (2-1)<<5 | 3), row 1 is unchanged.
  const Bytes delta = {0x03, 0x00, 0x23, 0xAA, 0xBB, 0x00, 0x00};
  // Each row starts with a two-byte count of its delta code: 03 00 covers 23 AA BB, and 00 00
  // means no change. In 0x23 the top three bits are 1, for 2 bytes, and the low five are 3, the
  // offset.
  d = Decode(Job(kRgb + kBeginImage + ReadImageBlock(0, 2, 3, delta) + Bytes{0xB2}));
  EXPECT_TRUE(d.ok) << d.error;

  // Run length counts padded rows of 12, delta rows only the 9 pixel bytes. 0xF6 is a run of 11,
  // so 12 + 11 gives 23 instead of 24. 0x05 announces 6 literal bytes with 2 left. 0x28 puts 2
  // bytes at offset 8, one past the row. In the next case the row's code is 2 bytes long, but 0x21
  // and its 2 replacement bytes need 3.
  const std::vector<Refusal> cases = {
      {"run length one byte short", Job(kRgb + kBeginImage + ReadImageBlock(0, 2, 1, {0xF5, 0x7F, 0xF6, 0x7F})),
       "run-length data of 23 bytes for 2 lines of 12"},
      {"run length past its end", Job(kRgb + kBeginImage + ReadImageBlock(0, 2, 1, {0xF5, 0x7F, 0x05, 1, 2})),
       "runs past its end"},
      {"delta row past the row's bytes",
       Job(kRgb + kBeginImage + ReadImageBlock(0, 1, 3, {0x03, 0x00, 0x28, 0xAA, 0xBB})),
       "writes past the 9 bytes of row 0"},
      {"delta row replacement past its row's code",
       Job(kRgb + kBeginImage + ReadImageBlock(0, 1, 3, {0x02, 0x00, 0x21, 0xAA, 0xBB})),
       "with a replacement past row 0"},
      {"delta row missing a row", Job(kRgb + kBeginImage + ReadImageBlock(0, 2, 3, {0x00, 0x00})),
       "without the length of row 1"},
      {"delta row with bytes left", Job(kRgb + kBeginImage + ReadImageBlock(0, 1, 3, {0x00, 0x00, 0x01})),
       "1 bytes after its 1 rows"},
      {"unknown compression", Job(kRgb + kBeginImage + ReadImageBlock(0, 1, 7, {0x00})), "CompressMode 7"},
  };
  for (const Refusal& c : cases) {
    Decoded r = Decode(c.stream);
    EXPECT_FALSE(r.ok) << c.name;
    // Matching the message matters: a stream refused for some other fault would pass the check on
    // ok alone.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(PclXlDecoderTest, ReadsStreamsDefinedBeforeTheyRunAndNested) {
  // Stream "S": its own header, then PushGS, Rectangle BoundingBox=ubyte_box(1,2,3,4), PopGS.
  const Bytes body_s = Str(") HP-PCL XL;2;1;\n") + Bytes{0x61, 0xE0, 1, 2, 3, 4, 0xF8, 0x42, 0xA0, 0x60};
  // Stream "T": ExecStream "S".
  const Bytes body_t = {0xC8, 0xC0, 0x01, 'S', 0xF8, 0x8B, 0x5E};
  // Builds BeginStream, ReadStream and EndStream for one body. The size is written twice, as the
  // uint32 StreamDataLength and as the embedded length, and the two must agree. Only the low byte
  // is filled in, so a body must stay within 255 bytes.
  auto define = [](char name, const Bytes& body) {
    return Bytes{0xC8,
                 0xC0,
                 0x01,
                 static_cast<std::uint8_t>(name),
                 0xF8,
                 0x8B,
                 0x5B,
                 0xC2,
                 static_cast<std::uint8_t>(body.size()),
                 0,
                 0,
                 0,
                 0xF8,
                 0x8C,
                 0x5C,
                 0xFB,
                 static_cast<std::uint8_t>(body.size())} +
           body + Bytes{0x5D};
  };
  const Bytes exec_t = {0xC8, 0xC0, 0x01, 'T', 0xF8, 0x8B, 0x5E};
  // The order matters: S and T are defined within the session before the page runs T, which in
  // turn runs S. One body has a header line of its own and the other has none; both forms are
  // accepted.
  const Bytes job = kHeader + kSessionStart + define('S', body_s) + define('T', body_t) + kPageStart + exec_t +
                    kPageEnd + kSessionEnd;
  Decoded d = Decode(job);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.streams.size(), 2u);
  // The body's header line is not an operation, which leaves PushGS, Rectangle and PopGS. Looking
  // up a missing name in the map would insert an empty list, so the sizes are asserted before
  // indexing.
  ASSERT_EQ(d.streams["S"].size(), 3u);
  EXPECT_EQ(d.streams["S"][1].ToString(), "Rectangle BoundingBox=ubyte_box(1,2,3,4)");
  EXPECT_EQ(d.streams["T"][0].Name(), "ExecStream");

  // A stream run before it is defined, and one whose body leaves a PushGS open.
  EXPECT_NE(Decode(kHeader + kSessionStart + kPageStart + exec_t + kPageEnd + kSessionEnd).error.find("not defined"),
            std::string::npos);
  // S is never executed here, so the open PushGS has to be found from its definition alone.
  Decoded open = Decode(kHeader + kSessionStart + define('S', Bytes{0x61}) + kPageStart + kPageEnd + kSessionEnd);
  EXPECT_FALSE(open.ok);
  EXPECT_NE(open.error.find("PushGS not popped"), std::string::npos) << open.error;
}

TEST(PclXlDecoderTest, ReadsAStreamThatRunsInsideASessionOpenedElsewhere) {
  const Bytes inner = kHeader + kPageStart + kSetCursor + kPageEnd;
  // The input has a header line but no session operators. With session_implied the page may stand
  // directly after the header and the input may end without EndSession; the same bytes under
  // default options are refused below.
  Decoded d = Decode(inner, DecodeOptions{.session_implied = true});
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.OperatorNames(), "BeginPage SetCursor EndPage");
  Decoded alone = Decode(inner);
  EXPECT_FALSE(alone.ok);
  EXPECT_NE(alone.error.find("BeginPage inside no session"), std::string::npos) << alone.error;
}

TEST(PclXlDecoderTest, RefusesWhatAPrinterWouldNotRead) {
  // Ends with the data source open and no page begun, so whatever is appended stands directly
  // inside the session.
  const Bytes session_only = kHeader + kSessionStart;
  // A stream cut short in a length field must not go through Job: the appended 44 49 42 would
  // complete the four-byte length after 0x10, and another fault would be reported. In the ReadChar
  // case a whole font header comes first, so that only the character's size, 5 against 4, is
  // wrong. The font cases show that a selection ends with its page and is undone by PopGS.
  const std::vector<Refusal> cases = {
      {"truncated embedded block", Job({0xBF, 0xFA, 0x10, 0x00, 0x00, 0x00, 1, 2, 3}), "embedded data of 16 bytes"},
      {"truncated embedded length", kHeader + kSessionStart + kPageStart + Bytes{0xBF, 0xFA, 0x10}, "length runs past"},
      {"PenWidth as an array", Job({0xC8, 0xC0, 0x01, 0x05, 0xF8, 0x4B, 0x7A}),
       "PenWidth of SetPenWidth cannot be ubyte_array"},
      {"EndPage without BeginPage", session_only + Bytes{0x44} + kSessionEnd, "EndPage without BeginPage"},
      {"PopGS without PushGS", Job({0x60}), "PopGS without PushGS"},
      {"PushGS left open", Job({0x61}), "PushGS not popped"},
      {"drawing outside a page", session_only + kSetCursor + kSessionEnd, "SetCursor inside the session"},
      {"page inside a page", Job(kPageStart), "BeginPage inside a page"},
      {"no header", kSessionStart + kSessionEnd, "does not start with a binding"},
      {"ASCII binding", Str("' HP-PCL XL;2;1;\n"), "ASCII binding"},
      {"header without line feed", Str(") HP-PCL XL;2;1;"), "no line feed"},
      {"unknown class", Str(") HP-PCL XL;4;0;\n") + kSessionStart + kSessionEnd, "class 4.0"},
      {"not PCL XL", Str(") HP-PCL YY;2;1;\n"), "names no PCL XL"},
      {"value without attribute", Job({0xC0, 0x01, 0x6B}), "value without its attribute"},
      {"attribute without value", Job({0xF8, 0x4C, 0x6B}), "identifier without a value"},
      {"two-byte attribute id in 2.1", Job({0xD3, 0, 0, 0, 0, 0xF9, 0x4C, 0x00, 0x6B}), "two-byte attribute"},
      {"unknown operator", Job({0x45}), "unknown operator 0x45"},
      {"unknown data type", Job({0xC7, 0x00}), "unknown operator 0xC7"},
      {"required attribute missing", Job({0x6B}), "SetCursor without Point"},
      {"attribute the operator does not take", Job({0xD3, 0, 0, 0, 0, 0xF8, 0x4C, 0xA0}), "Rectangle takes no Point"},
      {"attribute twice", Job({0xD3, 0, 0, 0, 0, 0xF8, 0x4C, 0xD3, 0, 0, 0, 0, 0xF8, 0x4C, 0x6B}), "Point twice"},
      {"array past the end", kHeader + kSessionStart + kPageStart + Bytes{0xC8, 0xC0, 0x09, 1, 2}, "runs past the end"},
      {"data after an operator without data", Job(kSetCursor + Bytes{0xFB, 0x01, 0x00}),
       "SetCursor takes no embedded data"},
      {"ReadImage of the wrong length", Job(kRgb + kBeginImage + ReadImageLine(0, 9)),
       "carries 9 bytes for 1 lines of 12"},
      {"ReadImage out of order", Job(kRgb + kBeginImage + ReadImageLine(1)), "starts at line 1 after 0"},
      {"EndImage before every line", Job(kRgb + kBeginImage + ReadImageLine(0) + Bytes{0xB2}), "EndImage after 1 of 2"},
      {"points of the wrong length",
       Job({0xC0, 0x02, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9B, 0xFB, 0x06, 1, 0, 2, 0, 3, 0}),
       "6 bytes of points for 8"},
      {"LinePath without points", Job({0x9B}), "LinePath without its points"},
      {"ReadChar of the wrong size",
       Job({0xC8, 0xC0, 0x01, 'F',  0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F, 0xC1, 0x02, 0x00, 0xF8, 0xA7,
            0x50, 0xFB, 0x02, 0,    0,    0x51, 0xC8, 0xC0, 0x01, 'F',  0xF8, 0xA8, 0x52, 0xC1, 0x41, 0x00,
            0xF8, 0xA2, 0xC1, 0x05, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x04, 0,    0,    0,    0,    0x54}),
       "ReadChar says 5 bytes and carries 4"},
      {"character of a font without header", Job({0xC8, 0xC0, 0x01, 'G', 0xF8, 0xA8, 0x52}), "which has no header"},
      {"no EndSession", kHeader + kSessionStart + kPageStart + kPageEnd, "ends inside the session"},
      {"bytes after EndSession", Job({}) + Str("junk"), "no universal exit"},
      {"brush of two colours", Job({0xC0, 0x01, 0xF8, 0x09, 0xC0, 0x00, 0xF8, 0x04, 0x63}),
       "exactly one colour source"},
      {"RGB of two components", Job({0xC8, 0xC0, 0x02, 1, 2, 0xF8, 0x0B, 0x63}), "has 2 components"},
      {"pattern not defined", Job({0xC3, 0x05, 0x00, 0xF8, 0x08, 0x63}), "pattern 5"},
      {"spacing of another length",
       Job({0xC8, 0xC0, 0x02, 'A', 'B', 0xF8, 0xAB, 0xC8, 0xC0, 0x01, 0x05, 0xF8, 0xAF, 0xA8}), "1 values for 2"},
      {"text without a font", Job({0xC8, 0xC0, 0x02, 'A', 'B', 0xF8, 0xAB, 0xA8}), "Text without a font"},
      {"a font selected in another page",
       kHeader + kSessionStart + kPageStart + kSetFont + kPageEnd + kPageStart +
           Bytes{0xC8, 0xC0, 0x01, 'A', 0xF8, 0xAB, 0xA8} + kPageEnd + kSessionEnd,
       "Text without a font"},
      {"a font selected inside PushGS and popped",
       Job(Bytes{0x61} + kSetFont + Bytes{0x60, 0xC8, 0xC0, 0x01, 'A', 0xF8, 0xAB, 0xA8}), "Text without a font"},
  };
  // The checks do not stop the loop, so one run reports every case that fails, by name and with
  // the message received.
  for (const Refusal& c : cases) {
    Decoded d = Decode(c.stream);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_NE(d.error.find(c.error), std::string::npos) << c.name << ": " << d.error;
  }
}

}  // namespace
}  // namespace qvtest::pclxl

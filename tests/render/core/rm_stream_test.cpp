/*
 * Drives the render core's output stream and the PCL XL writers above it, then compares the bytes
 * and the write sizes that the test spooler recorded. Data goes from a writer into the stream's
 * 2048-byte buffer, and from there to a print job or a file when the buffer is full, flushed or
 * closed. A block larger than the buffer skips it, after the bytes already waiting. Because
 * writers mostly just fill the buffer, a test has to flush before it looks at the job. The last
 * test uses no stream and compares two code tables.
 */
#include "render/core/stream/rm_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/core/pclxl_codes.h"
#include "rm_stream_test_util.h"
#include "support/pclxl/pclxl_decoder.h"

namespace {

using qvtest::Bytes;

class RmStreamTest : public qvtest::StreamFixture {};

// One writer call and what it must put on the stream. The full size is kept apart from the first
// bytes, so that a long array needs just its header and first data byte spelled out.
struct WriterCase {
  const char* name;
  // Returns 0 on success, as the writers do.
  std::function<int(RmPDEV*)> write;
  std::vector<BYTE> expected_start;  // the first bytes written
  std::size_t size;                  // all bytes written
};

// The filler 0x41 differs from the header bytes it follows, so an expected start that ends in 0x41
// shows that data begins right after the length.
std::vector<BYTE> Filled(std::size_t n) { return std::vector<BYTE>(n, 0x41); }

// All cases write to one job, one after the other, so each is judged by the bytes added since the
// case before it.
TEST_F(RmStreamTest, WritersEncodeLowByteFirst) {
  // 255 is the last count that fits a one-byte length: 1 tag + 2 length + 255 data = 258 bytes.
  // 256 needs the two-byte length: 1 + 3 + 256 = 260.
  const std::vector<BYTE> b255 = Filled(255), b256 = Filled(256);
  // Several writers pick the shortest form for the value, and the cases sit on both sides of that
  // choice. A box uses bytes (0xE0) while its coordinates are 0 to 255, and signed words (0xE3)
  // once one is negative or 256. Attribute IDs change from 0xF8 to 0xF9 and data lengths from 0xFB
  // to 0xFA at 256. The macro name is different: its length 5 goes out in the two-byte form, as
  // 0xC1, 5, 0.
  const std::vector<WriterCase> cases = {
      {"ubyte array 255", [&](RmPDEV* p) { return RmXlPutUByteArray(p, 255, b255.data()); },
       Bytes({0xC8, 0xC0, 0xFF, 0x41}), 258},
      {"ubyte array 256", [&](RmPDEV* p) { return RmXlPutUByteArray(p, 256, b256.data()); },
       Bytes({0xC8, 0xC1, 0x00, 0x01, 0x41}), 260},
      {"box of bytes", [](RmPDEV* p) { return RmXlPutBox(p, 0, 0, 255, 255); }, Bytes({0xE0, 0, 0, 0xFF, 0xFF}), 5},
      {"negative box", [](RmPDEV* p) { return RmXlPutBox(p, -1, 0, 10, 10); },
       Bytes({0xE3, 0xFF, 0xFF, 0, 0, 0x0A, 0, 0x0A, 0}), 9},
      {"box 256", [](RmPDEV* p) { return RmXlPutBox(p, 1, 2, 256, 3); }, Bytes({0xE3, 1, 0, 2, 0, 0, 1, 3, 0}), 9},
      {"attribute 0x81", [](RmPDEV* p) { return RmXlPutAttrId(p, 0x81); }, Bytes({0xF8, 0x81}), 2},
      {"attribute 256", [](RmPDEV* p) { return RmXlPutAttrId(p, 256); }, Bytes({0xF9, 0x00, 0x01}), 3},
      {"data length 255", [](RmPDEV* p) { return RmXlPutDataLength(p, 255); }, Bytes({0xFB, 0xFF}), 2},
      {"data length 256", [](RmPDEV* p) { return RmXlPutDataLength(p, 256); }, Bytes({0xFA, 0, 1, 0, 0}), 5},
      {"uint16 xy", [](RmPDEV* p) { return RmXlPutUInt16XY(p, 600, 0x1234); }, Bytes({0xD1, 0x58, 0x02, 0x34, 0x12}),
       5},
      {"sint16 xy", [](RmPDEV* p) { return RmXlPutSInt16XY(p, -2, 3); }, Bytes({0xD3, 0xFE, 0xFF, 3, 0}), 5},
      {"ubyte xy", [](RmPDEV* p) { return RmXlPutUByteXY(p, 7, 9); }, Bytes({0xD0, 7, 9}), 3},
      {"real32 1.0", [](RmPDEV* p) { return RmXlPutReal32(p, 1.0f); }, Bytes({0xC5, 0, 0, 0x80, 0x3F}), 5},
      {"uint16 array",
       [](RmPDEV* p) {
         // 0x203 goes out as 3, 2, which would expose a swapped byte order. The size is 1 tag + 2
         // length + 4 data = 7.
         const WORD v[2] = {1, 0x203};
         return RmXlPutUInt16Array(p, 2, v);
       },
       Bytes({0xC9, 0xC0, 2, 1, 0, 3, 2}), 7},
      {"sint16 array",
       [](RmPDEV* p) {
         const SHORT v[1] = {-1};
         return RmXlPutSInt16Array(p, 1, v);
       },
       Bytes({0xCB, 0xC0, 1, 0xFF, 0xFF}), 5},
      {"comment", [](RmPDEV* p) { return RmXlComment(p, "QVSN=00"); },
       Bytes({0xC8, 0xC0, 0x07, 0x51, 0x56, 0x53, 0x4E, 0x3D, 0x30, 0x30, 0xF8, 0x81, 0x47}), 13},
      {"custom page", [](RmPDEV* p) { return RmXlBeginPage(p, -1, -1, 100.0f, 150.0f); },
       Bytes({0xC0, 0x00, 0xF8, 0x28, 0xD5, 0x00, 0x00, 0xC8, 0x42, 0x00,
              0x00, 0x16, 0x43, 0xF8, 0x2F, 0xC0, 0x01, 0xF8, 0x30, 0x43}),
       20},
      {"page from a tray", [](RmPDEV* p) { return RmXlBeginPage(p, 4, 2, 0.0f, 0.0f); },
       Bytes({0xC0, 0, 0xF8, 0x28, 0xC0, 4, 0xF8, 0x26, 0xC0, 2, 0xF8, 0x25, 0x43}), 13},
      {"macro name", [](RmPDEV* p) { return RmXlPutMacroName(p, 5); },
       Bytes({0xC8, 0xC1, 5, 0, 'M', 'A', 'C', 'R', 'O'}), 9},
      {"begin macro", [](RmPDEV* p) { return RmXlBeginMacro(p); },
       Bytes({0xC8, 0xC1, 5, 0, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5B}), 12},
      {"read macro", [](RmPDEV* p) { return RmXlReadMacro(p, 0x10203); }, Bytes({0xC2, 3, 2, 1, 0, 0xF8, 0x8C, 0x5C}),
       8},
      {"exec macro", [](RmPDEV* p) { return RmXlExecMacro(p); },
       Bytes({0xC8, 0xC1, 5, 0, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5E}), 12},
  };
  // Length of the job before the current case; the job's bytes only grow.
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.write(&pdev_), 0);
    // Without this flush the case's bytes would still be in the buffer.
    const std::vector<BYTE> all = Flushed();
    // Fatal on purpose: the iterators below rely on the job having grown by this much, and a wrong
    // size would also shift the cases that follow.
    ASSERT_EQ(all.size() - before, c.size);
    EXPECT_EQ(std::vector<BYTE>(all.begin() + static_cast<long>(before),
                                all.begin() + static_cast<long>(before + c.expected_start.size())),
              c.expected_start);
    before = all.size();
  }
}

// A block of exactly 2048 bytes fits and causes no spooler call. The next byte finds no room, so
// the buffer goes out (2048) and the byte follows in a call of its own (1), leaving the buffer
// empty.
TEST_F(RmStreamTest, BufferFlushesOnlyWhenFull) {
  const std::vector<BYTE> block(2048, 0x11);
  EXPECT_EQ(RmStreamWrite(stream(), 2048, block.data()), 2048);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(RmStreamPutByte(&pdev_, 0x22), 0);
  EXPECT_EQ(Calls(), (std::vector<DWORD>{2048, 1}));
  EXPECT_EQ(stream()->fill, 0u);
  EXPECT_EQ(JobBytes().back(), 0x22);
  // A large block goes straight to the spooler, after what was buffered.
  EXPECT_EQ(RmStreamPutByte(&pdev_, 0x33), 0);
  const std::vector<BYTE> large(5000, 0x44);
  EXPECT_EQ(RmStreamWrite(stream(), 5000, large.data()), 5000);
  EXPECT_EQ(Calls(), (std::vector<DWORD>{2048, 1, 1, 5000}));
}

// A word array is written as one value at a time would write it: the same
// bytes, and the same spooler writes where the buffer fills (the value that
// does not fit goes straight to the spooler after the buffer).
TEST_F(RmStreamTest, WordArraysFillTheBufferAsSingleValuesWould) {
  struct Case {
    DWORD before;  // bytes in the buffer ahead of the array
    WORD count;
    // Sizes of the spooler writes in order, including the one made by the closing flush.
    std::vector<DWORD> calls;
  };
  // For {2040, 4} the header of 3 bytes brings the fill to 2043 and two values bring it to 2047.
  // The third would need 2049, so 2047 bytes are flushed, that value goes directly (2), and the
  // fourth waits for the final flush (2). For {0, 1100} the header is 4 bytes, 1022 values reach
  // 2048, one goes alone, and the other 77 make 154 bytes.
  const std::vector<Case> cases = {
      {0, 3, {9}},                // tag, ubyte length, 3 values
      {2040, 4, {2047, 2, 2}},    // the third value no longer fits
      {0, 1100, {2048, 2, 154}},  // uint16 length; value 1023 goes alone
      {2041, 2, {2048}},          // fills the buffer to the last byte
      {2048, 0, {2048, 1, 2}},    // tag alone past the full buffer
  };
  for (const bool is_signed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.count) + (is_signed ? " signed" : ""));
      // Flushing first empties the buffer, so that the filler alone sets the fill level. The call
      // count must be read after it, or a write made by this flush would be counted for the case.
      const std::size_t start = Flushed().size();
      const std::size_t calls = Calls().size();
      const std::vector<BYTE> filler(c.before, 0x11);
      ASSERT_EQ(RmStreamWrite(stream(), c.before, filler.data()), static_cast<int>(c.before));
      std::vector<WORD> words(c.count);
      std::vector<SHORT> shorts(c.count);
      for (WORD i = 0; i < c.count; ++i) {
        // The two bytes of a value differ from each other, for instance 1 * 257 + 1 = 0x0102, so
        // swapped bytes would show. Large indexes wrap to 16 bits through the cast.
        words[i] = static_cast<WORD>(i * 257 + 1);
        shorts[i] = static_cast<SHORT>(-1 - i * 3);
      }
      ASSERT_EQ(is_signed ? RmXlPutSInt16Array(&pdev_, c.count, shorts.data())
                          : RmXlPutUInt16Array(&pdev_, c.count, words.data()),
                0);
      const std::vector<BYTE> all = Flushed();
      std::vector<BYTE> expected = filler;
      expected.push_back(is_signed ? 0xCB : 0xC9);
      if (c.count < 256) {
        expected.insert(expected.end(), {0xC0, static_cast<BYTE>(c.count)});
      } else {
        expected.insert(expected.end(), {0xC1, static_cast<BYTE>(c.count & 0xFF), static_cast<BYTE>(c.count >> 8)});
      }
      for (WORD i = 0; i < c.count; ++i) {
        // A negative value keeps its two's complement bits: -1 becomes 0xFFFF and -4 becomes
        // 0xFFFC.
        const WORD v = is_signed ? static_cast<WORD>(shorts[i]) : words[i];
        expected.insert(expected.end(), {static_cast<BYTE>(v & 0xFF), static_cast<BYTE>(v >> 8)});
      }
      EXPECT_EQ(std::vector<BYTE>(all.begin() + static_cast<long>(start), all.end()), expected);
      const std::vector<DWORD> made = Calls();
      EXPECT_EQ(std::vector<DWORD>(made.begin() + static_cast<long>(calls), made.end()), c.calls);
    }
  }
  // A closed stream takes no array.
  const WORD one[1] = {7};
  ASSERT_EQ(RmStreamClose(stream()), 0);
  EXPECT_EQ(RmXlPutUInt16Array(&pdev_, 1, one), -1);
}

// 2000 + 100 bytes exceed the buffer, so the second write has to flush first, and that flush is
// made to fail. The write reports -1 and the 2000 bytes are lost, not kept for another try, but
// the stream stays usable.
TEST_F(RmStreamTest, FailedFlushDropsTheBuffer) {
  const std::vector<BYTE> block(2000, 0x11);
  ASSERT_EQ(RmStreamWrite(stream(), 2000, block.data()), 2000);
  plat::spooler::FailWriteCall(kPrinter, 1, std::nullopt);
  EXPECT_EQ(RmStreamWrite(stream(), 100, block.data()), -1);
  EXPECT_EQ(stream()->fill, 0u);
  EXPECT_EQ(RmStreamPutByte(&pdev_, 0x55), 0);
  // Called for its flush; the job is read below.
  Flushed();
  EXPECT_EQ(JobBytes().back(), 0x55);
  EXPECT_EQ(JobBytes().size(), 101u);  // the direct write of 100, then the byte
}

TEST_F(RmStreamTest, ShortPrinterWritesFail) {
  // The flush compares the count written.
  ASSERT_EQ(RmStreamPutByte(&pdev_, 1), 0);
  ASSERT_EQ(RmStreamPutByte(&pdev_, 2), 0);
  // The spooler takes 1 of the 2 buffered bytes.
  plat::spooler::FailWriteCall(kPrinter, 1, 1);
  EXPECT_EQ(RmStreamFlush(stream()), -1);
  // So does a direct write.
  const std::vector<BYTE> large(3000, 0x44);
  // The flush above was write call 1, so this direct write is call 2. It falls one byte short of
  // 3000.
  plat::spooler::FailWriteCall(kPrinter, 2, 2999);
  EXPECT_EQ(RmStreamWrite(stream(), 3000, large.data()), -1);
}

// The input starts with a 16-bit count, low byte first, and the result is that count. Bytes beyond
// it are ignored, as with count 2 and three bytes. A count of zero, a count larger than the data,
// or input too short to hold the count gives -1 and writes nothing.
TEST_F(RmStreamTest, PassThroughChecksItsCount) {
  struct Case {
    std::vector<BYTE> input;
    int result;
    std::vector<BYTE> written;
  };
  const std::vector<Case> cases = {
      {Bytes({3, 0, 'a', 'b', 'c'}), 3, Bytes({0xBF, 0xFA, 3, 0, 0, 0, 'a', 'b', 'c'})},
      {Bytes({2, 0, 'a', 'b', 'c'}), 2, Bytes({0xBF, 0xFA, 2, 0, 0, 0, 'a', 'b'})},
      {Bytes({0, 0, 'a'}), -1, {}},
      {Bytes({4, 0, 'a', 'b', 'c'}), -1, {}},
      {Bytes({1}), -1, {}},
  };
  for (const auto& c : cases) {
    const std::size_t before = Flushed().size();
    EXPECT_EQ(RmPassThroughEscape(&pdev_, static_cast<DWORD>(c.input.size()), c.input.data()), c.result);
    const auto all = Flushed();
    EXPECT_EQ(std::vector<BYTE>(all.begin() + static_cast<long>(before), all.end()), c.written);
  }
  EXPECT_EQ(RmPassThroughEscape(&pdev_, 5, nullptr), -1);
}

TEST_F(RmStreamTest, ClosedOrMissingStreamRefuses) {
  // A null pointer is accepted only together with a zero length.
  EXPECT_EQ(RmStreamWrite(stream(), 0, nullptr), 0);
  EXPECT_EQ(RmStreamWrite(stream(), 3, nullptr), -1);
  EXPECT_EQ(RmStreamPutByte(&pdev_, 1), 0);
  // Closing flushes, so the byte put above reaches the job without a separate flush.
  EXPECT_EQ(RmStreamClose(stream()), 0);
  EXPECT_EQ(JobBytes(), Bytes({1}));
  EXPECT_EQ(stream()->mode, kRmStreamClosed);
  EXPECT_EQ(RmStreamPutByte(&pdev_, 1), -1);
  EXPECT_EQ(RmXlComment(&pdev_, "x"), -1);
  EXPECT_EQ(RmStreamFlush(stream()), -1);
  EXPECT_EQ(RmStreamClose(stream()), -1);  // no printer handle any more
  // A PDEV without a stream and a null PDEV both have to give -1 instead of a crash.
  RmPDEV bare = qvtest::MakePdev(nullptr);
  EXPECT_EQ(RmXlPutUByte(&bare, 1), -1);
  EXPECT_EQ(RmXlPutUByte(nullptr, 1), -1);
}

// The buffer is shared by both targets, so each switch has to empty it first; otherwise printer
// bytes would end up in the file or the reverse.
TEST_F(RmStreamTest, FileModeAndBackToThePrinter) {
  const std::u16string path = u"C:\\stream_copy.bin";
  ASSERT_EQ(RmStreamPutByte(&pdev_, 0x01), 0);
  ASSERT_EQ(RmStreamOpenFile(stream(), path.c_str()), 0);
  EXPECT_EQ(JobBytes(), Bytes({0x01}));  // switching flushed to the printer
  ASSERT_EQ(RmXlComment(&pdev_, "in file"), 0);
  // The comment is still buffered here, as 13 bytes do not fill the buffer, so closing the file
  // has to write them out.
  ASSERT_EQ(RmStreamCloseFile(stream()), 0);
  EXPECT_EQ(stream()->mode, kRmStreamPrinter);
  EXPECT_EQ(RmStreamCloseFile(stream()), -1);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BYTE buffer[64] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  // 3 header bytes + 7 characters + 3 bytes for the attribute and operator = 13.
  EXPECT_EQ(read, 13u);
  EXPECT_EQ(buffer[0], 0xC8);
  EXPECT_EQ(buffer[12], 0x47);
  // A file that cannot be made leaves the mode.
  EXPECT_EQ(RmStreamOpenFile(stream(), u"Q:\\nowhere\\x.bin"), -1);
  EXPECT_EQ(stream()->mode, kRmStreamPrinter);
}

TEST_F(RmStreamTest, FailedFileWriteShowsTheBox) {
  ASSERT_EQ(RmStreamOpenFile(stream(), u"C:\\full.bin"), 0);
  // Set after opening, to choose the text shown when a file write fails.
  stream()->message_id = kRmStringFormFileFail;
  plat::SetDiskFreeBytes(10);
  const std::vector<BYTE> large(3000, 0x44);
  // Larger than the buffer, so it reaches the disk at once and fails within this call. The byte
  // put further down fails only at its flush, which brings up a second box.
  EXPECT_EQ(RmStreamWrite(stream(), 3000, large.data()), -1);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND));
  ASSERT_EQ(RmStreamPutByte(&pdev_, 1), 0);
  EXPECT_EQ(RmStreamFlush(stream()), -1);
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  // The limit belongs to the platform layer, not to the stream, so it is lifted for later tests.
  plat::SetDiskFreeBytes(std::nullopt);
}

// The fields start with plausible values so that the reset has something to replace. Afterwards
// they hold values such as 0xFFFF or -1 that a real setting should not equal; a dash count of 0,
// for example, must not pass for a known state.
TEST_F(RmStreamTest, ResetGraphicsStateMatchesNothing) {
  pdev_.gstate.rop3 = 0xCC;
  pdev_.gstate.brush.kind = kRmSourceGray;
  pdev_.gstate.dash_count = 0;
  EXPECT_EQ(RmResetGraphicsState(&pdev_), 0);
  EXPECT_EQ(pdev_.gstate.rop3, 0xFFFF);
  EXPECT_EQ(pdev_.gstate.brush.kind, kRmSourceUnknown);
  EXPECT_EQ(pdev_.gstate.pen.kind, kRmSourceUnknown);
  EXPECT_EQ(pdev_.gstate.color_space, 255);
  EXPECT_EQ(pdev_.gstate.dash_count, -1);
  EXPECT_EQ(pdev_.gstate.miter_float, -1.0f);
  EXPECT_EQ(pdev_.gstate.clip_kind, kRmClipUnknown);
}

// The render core's code table against the test decoder's own.
TEST(PclXlCodesTest, AgreeWithTheDecoderTables) {
  // The loops run over the render core's tables, so a code that only the decoder lists is not
  // compared.
  for (const auto& a : rmxl::kAttributeNames) EXPECT_EQ(qvtest::pclxl::AttributeName(a.code), a.name) << a.code;
  for (const auto& o : rmxl::kOperatorNames) {
    // 0x78 carries its older name in the decoder's list.
    const std::string expected = o.code == rmxl::op::kSetPatternTxMode ? "SetPaintTxMode" : o.name;
    EXPECT_EQ(qvtest::pclxl::OperatorName(static_cast<std::uint8_t>(o.code)), expected) << o.code;
  }
  for (const auto& t : rmxl::kTagNames) EXPECT_EQ(qvtest::pclxl::TagName(static_cast<std::uint8_t>(t.code)), t.name);
  // Compared by value, since both sides define these as constants of their own.
  EXPECT_EQ(rmxl::tag::kAttrUByte, qvtest::pclxl::kAttrUByte);
  EXPECT_EQ(rmxl::tag::kAttrUInt16, qvtest::pclxl::kAttrUInt16);
  EXPECT_EQ(rmxl::tag::kDataLength, qvtest::pclxl::kDataLength);
  EXPECT_EQ(rmxl::tag::kDataLengthByte, qvtest::pclxl::kDataLengthByte);
}

}  // namespace

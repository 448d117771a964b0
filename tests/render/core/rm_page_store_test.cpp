/*
 * Checks that pages written to a stream can be held back and replayed later by number. The
 * fixture's helpers drive the order the store needs: begin the store once, then open, write and
 * close each page, then start a replay of one page and read it front to back. The stream carries
 * the state between these calls, so each test also looks at its mode or return codes after a
 * refused call. The page information blocks and the path helper are tested apart from that flow.
 */
#include "render/core/stream/rm_page_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rm_stream_test_util.h"

namespace {

class RmPageStoreTest : public qvtest::StreamFixture {
 protected:
  // With first 3 and step 2 the tables start with room for pages 3 and 4. A failed ASSERT leaves
  // only this helper, and the calling test runs on.
  void Begin(WORD first = 1, WORD step = 2) {
    ASSERT_EQ(RmStreamBeginStore(stream(), first, kRmPageInfoSize, step), 0);
  }
  // Stores one page: raw text, an entry, more raw text.
  void StorePage(WORD page, const std::string& before, const std::string& entry, const std::string& after) {
    ASSERT_EQ(RmStreamOpenPage(stream(), page), 0);
    ASSERT_EQ(RmStreamWriteBytes(&pdev_, static_cast<DWORD>(before.size()), before.data()),
              static_cast<int>(before.size()));
    // Without an entry the page is one run of raw bytes, with no header to read.
    if (!entry.empty()) {
      ASSERT_EQ(RmStreamAppendEntry(stream(), 5, static_cast<WORD>(entry.size()), entry.data()), 0);
    }
    ASSERT_EQ(RmStreamWriteBytes(&pdev_, static_cast<DWORD>(after.size()), after.data()),
              static_cast<int>(after.size()));
    ASSERT_EQ(RmStreamClosePage(stream()), 0);
  }
  std::string ReadRaw(DWORD count) {
    std::string out(count, '\0');
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(RmStreamReadPageBytes(stream(), count, out.data()), static_cast<int>(count));
    return out;
  }
};

TEST_F(RmPageStoreTest, PagesAreStoredInSequence) {
  Begin();
  StorePage(1, "p1", "", "");
  StorePage(2, "p2", "", "");
  StorePage(3, "p3", "", "");
  // Page 4 is next, so 5 is refused and the mode stays as it was.
  EXPECT_EQ(RmStreamOpenPage(stream(), 5), -1);
  EXPECT_EQ(stream()->mode, kRmStreamPrinter);
  StorePage(4, "p4", "", "");  // the tables grew past their first two
  EXPECT_EQ(stream()->stored_page_count, 4);
  EXPECT_TRUE(JobBytes().empty());  // nothing reached the printer
  EXPECT_EQ(RmStreamStartReplay(stream(), 0), -1);
  EXPECT_EQ(RmStreamStartReplay(stream(), 5), -1);
  ASSERT_EQ(RmStreamStartReplay(stream(), 4), 0);
  EXPECT_EQ(ReadRaw(2), "p4");
  RmEntryHeader header{};
  EXPECT_EQ(RmStreamReadEntryHeader(stream(), &header), kRmEndOfStoredPage);
}

TEST_F(RmPageStoreTest, ReplayWalksEntriesAndRawBytes) {
  Begin();
  StorePage(1, "head", "DATA", "tail");
  ASSERT_EQ(RmStreamStartReplay(stream(), 1), 0);
  RmEntryHeader header{};
  // The refused read consumes nothing: "head" is still read whole afterwards.
  EXPECT_EQ(RmStreamReadEntryHeader(stream(), &header), -1);  // raw bytes come first
  EXPECT_EQ(ReadRaw(4), "head");
  ASSERT_EQ(RmStreamReadEntryHeader(stream(), &header), 0);
  EXPECT_EQ(header.kind, 5);
  EXPECT_EQ(header.length, 4);
  EXPECT_EQ(header.distance, 0u);
  EXPECT_EQ(ReadRaw(4), "DATA");
  EXPECT_EQ(ReadRaw(4), "tail");
  char extra = 0;
  EXPECT_EQ(RmStreamReadPageBytes(stream(), 1, &extra), -1);  // past the page
  EXPECT_EQ(RmStreamReadEntryHeader(stream(), &header), kRmEndOfStoredPage);
  EXPECT_EQ(RmStreamReadPageBytes(stream(), 0, nullptr), 0);
}

TEST_F(RmPageStoreTest, ClosingRestoresTheModeBefore) {
  Begin();
  ASSERT_EQ(RmStreamOpenFile(stream(), u"C:\\copy.bin"), 0);
  StorePage(1, "x", "", "");
  // Back to the file, not to the printer.
  EXPECT_EQ(stream()->mode, kRmStreamFile);
  EXPECT_EQ(RmStreamClosePage(stream()), -1);  // not storing
  ASSERT_EQ(RmStreamCloseFile(stream()), 0);
}

TEST_F(RmPageStoreTest, PageInformationBlocks) {
  Begin(3, 2);
  std::vector<BYTE> block(kRmPageInfoSize, 0x5A), out(kRmPageInfoSize, 0x11);
  EXPECT_EQ(RmStreamPutPageInfo(stream(), 3, block.data()), 0);
  EXPECT_EQ(RmStreamGetPageInfo(stream(), 3, out.data()), 0);
  EXPECT_EQ(out, block);
  std::vector<BYTE> untouched(kRmPageInfoSize, 0x11);
  // Pages 3 and 4 have slots; 5 lies above them and 2 below.
  EXPECT_EQ(RmStreamGetPageInfo(stream(), 5, untouched.data()), -1);  // beyond the capacity
  EXPECT_EQ(untouched, std::vector<BYTE>(kRmPageInfoSize, 0x11));
  EXPECT_EQ(RmStreamGetPageInfo(stream(), 2, out.data()), -1);
  EXPECT_EQ(RmStreamPutPageInfo(stream(), 3, nullptr), -1);
}

TEST(RmSlashPathTest, BackslashesBecomeSlashes) {
  WCHAR path[] = u"C:\\A\\b.tmp";
  RmSlashPath(path);
  EXPECT_EQ(std::u16string(path), u"C:/A/b.tmp");
  RmSlashPath(nullptr);
}

}  // namespace

// The plug-in's private escapes in front of the render core's, the render
// data they carry into the document information, and the job-data file of
// the job-info job, on a device context of the sample printer.
#include "render/entry/oem_escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/job_info_file_name.h"
#include "common/printer_info.h"
#include "jobheader/job_owner_info.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate_cache.h"
#include "render/core/job/rm_escape.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_page_state.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/stream/rm_page_store.h"
#include "render/core/stream/rm_stream.h"
#include "render/entry/document_info.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/forms_printer_util.h"
#include "support/render_data_encoder.h"
#include "support/render_harness/render_harness.h"
#include "sample_dc_fixture.h"

namespace qvtest {
namespace {

using Qvpf::COemPDEVUni;
using Qvpf::DocumentInfoUni;
using render::CoreDriverHarness;

// A serialized job-owner block with one text entry (id 2).
std::vector<BYTE> JobOwnerBlock(DWORD magic = 0x51764A49) {
  std::vector<BYTE> block = Le32s({magic, 2, 1, 0});
  const std::string text = "Owner";
  const std::vector<BYTE> entry = Le32s({2, 4, static_cast<DWORD>(text.size() + 1)});
  block.insert(block.end(), entry.begin(), entry.end());
  block.insert(block.end(), text.begin(), text.end());
  block.push_back(0);
  return block;
}

class EscapeTest : public SampleDcTest {
 protected:
  LONG Escape(ULONG code, const std::vector<BYTE>& in, std::vector<BYTE>* out = nullptr, ULONG size = 0) {
    return static_cast<LONG>(harness_->Escape(code, in, out, size));
  }
  DocumentInfoUni* Document() { return object_->GetDocumentInfo(); }
  std::string Option(const char* feature) {
    std::string value;
    object_->GetDeviceModelMgr()->GetOptionString(feature, value);
    return value;
  }
};

TEST_F(EscapeTest, QuerySupportAnswersThePluginsCodesAndLeavesTheRestToTheCore) {
  struct Case {
    DWORD code;
    LONG answer;
  } cases[] = {
      {0x57524B6A, 1}, {0x57524B6C, 1}, {0x57524B6D, 1},
      {0x57524B6E, 1}, {0x51565056, 1}, {0x57524B6F, 0},  // not the plug-in's: the render core knows it neither
      {0x14, 0x1071},                                     // GETTECHNOLOGY, from the render core
      {0x11, 999},                                        // SETCOPYCOUNT
  };
  for (const Case& c : cases) EXPECT_EQ(Escape(8, Le32s({c.code})), c.answer) << std::hex << c.code;
  // A query shorter than a 32-bit code is the core's: it reads 16 bits.
  EXPECT_EQ(Escape(8, {0x14, 0x00}), 0x1071);
}

TEST_F(EscapeTest, TheTechnologyEscapeWritesPcl6IntoFiveBytesAndUsesTheLowSixteenBits) {
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(0x14, {}, &out, 5), 1);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("PCL6\0", 5));
  EXPECT_EQ(Escape(0x10014, {}, &out, 5), 1);
  EXPECT_EQ(Escape(0x14, {}, &out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeTest, TheStateAndQueryEscapesFollowTheDocument) {
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(0x57524B6C, Le32s({2, 0})), -1);
  EXPECT_EQ(Escape(0x57524B6C, Le32s({1})), -1);  // 4 bytes are too few
  EXPECT_EQ(Escape(0x57524B6C, Le32s({1, 0})), 1);
  EXPECT_EQ(Escape(0x57524B6D, Le32s({2, 0}), &out, 8), 8);
  EXPECT_EQ(out, Le32s({2, 0}));
  EXPECT_EQ(Escape(0x57524B6D, Le32s({6, 0}), &out, 8), 8);
  EXPECT_EQ(out, Le32s({0, 0}));
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  EXPECT_EQ(object_->GetDocumentState(), Qvpf::kDocumentByEscape);
  EXPECT_EQ(Escape(0x57524B6D, Le32s({6, 0}), &out, 8), 8);
  EXPECT_EQ(out, Le32s({1, 0}));
  EXPECT_EQ(Escape(0x57524B6D, Le32s({2}), &out, 8), -1);
  EXPECT_EQ(Escape(0x57524B6D, Le32s({9, 0}), &out, 8), -1);
}

TEST_F(EscapeTest, TheDevmodeQueryAnswersItsSizeWithoutOutputAndStaysInsideTheDevmode) {
  const DEVMODEW* dm = harness_->devobj()->pPublicDM;
  const DWORD private_size = object_->PrivateDevmodeSize();
  ASSERT_GT(private_size, 0u);
  DWORD offset = 0;
  if (dm->dmDriverExtra > 10) {
    WORD e = 0;
    std::memcpy(&e, reinterpret_cast<const BYTE*>(dm) + dm->dmSize + 8, 2);
    offset = e;
  }
  const LONG needed = static_cast<LONG>(dm->dmSize + offset + private_size);
  EXPECT_EQ(Escape(0x57524B6D, Le32s({3, 0})), needed);
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(0x57524B6D, Le32s({3, 0}), &out, static_cast<ULONG>(needed)), needed);
  EXPECT_EQ(std::memcmp(out.data(), dm, dm->dmSize), 0);
  EXPECT_EQ(std::memcmp(out.data() + dm->dmSize + offset, object_->GetPrivateDevmode(), private_size), 0);
  // An offset beyond the DEVMODE's extra bytes is refused, not followed.
  auto* writable = const_cast<DEVMODEW*>(dm);
  BYTE* field = reinterpret_cast<BYTE*>(writable) + dm->dmSize + 8;
  WORD saved = 0;
  std::memcpy(&saved, field, 2);
  const WORD far = static_cast<WORD>(dm->dmDriverExtra + 1);
  std::memcpy(field, &far, 2);
  EXPECT_EQ(Escape(0x57524B6D, Le32s({3, 0})), -1);
  std::memcpy(field, &saved, 2);
}

TEST_F(EscapeTest, RenderDataIsReadBlockByBlock) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  ASSERT_NE(Document(), nullptr);
  const auto pairs = RenderDataEncoder::Pairs({{"Collate", "Off"}});
  struct Case {
    const char* name;
    std::vector<BYTE> data;
    LONG answer;
    bool pairs_applied;
  } cases[] = {
      {"a whole buffer", RenderDataEncoder().Block(0x1001, "x").Block(0x2001, pairs).Build(), 1, true},
      {"a negative count", RenderDataEncoder().Count(-1).Block(0x2001, pairs).Build(), -1, false},
      {"an old version", RenderDataEncoder().Version(0xFFFF).Block(0x2001, pairs).Build(), -1, false},
      {"a short header", RenderDataEncoder().HeaderLength(8).Block(0x2001, pairs).Build(), -1, false},
      // The header/footer record the core refuses (not 768 bytes) fails the
      // buffer, the settings after it still apply.
      {"a refused block", RenderDataEncoder().Block(0x2004, "short").Block(0x2001, pairs).Build(), -1, true},
      // Blocks are read only inside the buffer: an overlong one is not read.
      {"an overlong block", RenderDataEncoder().BlockWithLength(0x2001, 4096, pairs).Build(), -1, false},
      {"no end block", RenderDataEncoder().Block(0x2001, pairs).NoEnd().Build(), -1, true},
      {"short outputs", RenderDataEncoder().Block(0x2007, Le32s({3})).Build(), -1, false},
      {"a short owner record", RenderDataEncoder().Block(0x2009, std::vector<BYTE>(849)).Build(), -1, false},
      {"a bad job-owner block", RenderDataEncoder().Block(0x1002, JobOwnerBlock(0x1234)).Build(), -1, false},
  };
  for (const Case& c : cases) {
    object_->GetDeviceModelMgr()->SetOptionString("Collate", "On");
    EXPECT_EQ(Escape(0x57524B6A, c.data), c.answer) << c.name;
    EXPECT_EQ(Option("Collate"), c.pairs_applied ? "Off" : "On") << c.name;
  }
  EXPECT_EQ(Escape(0x57524B6A, {1, 2, 3}), -1);
  EXPECT_FALSE(Document()->job_owner_received);
}

TEST_F(EscapeTest, RenderDataKeepsItsBlocksForTheJob) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  std::vector<BYTE> owner_record(850, 0);
  owner_record[2] = 'J';
  const std::vector<BYTE> data = RenderDataEncoder()
                                     .Block(0x1002, JobOwnerBlock())
                                     .Block(0x2003, "cover")
                                     .Block(0x2005, "hvb settings")
                                     .Block(0x2007, Le32s({3, 7}))
                                     .Block(0x2008, Le32s({1, 1, 2}))
                                     .Block(0x2009, owner_record)
                                     .Build();
  EXPECT_EQ(Escape(0x57524B6A, data), 1);
  DocumentInfoUni* document = Document();
  EXPECT_TRUE(document->job_owner_received);
  EXPECT_EQ(document->job_owner.GetString(2), "Owner");
  EXPECT_EQ(document->job_owner.GetAuxBuffer(Qvpf::kWorkBufferCoverSheet).size, 5u);
  EXPECT_TRUE(object_->HasHiddenWatermarkInfo());
  EXPECT_EQ(document->hvb_values[0], 3u);
  EXPECT_EQ(document->hvb_values[1], 7u);
  // The status record went to the render core after the buffer was read.
  std::vector<BYTE> status;
  EXPECT_EQ(Escape(0x5028, {}, &status, 12), 1);
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[4], 1);
  EXPECT_EQ(status[8], 2);
  std::vector<BYTE> owner;
  EXPECT_EQ(Escape(0x5034, {1, 0}, &owner, 850), 1);
  EXPECT_EQ(owner, owner_record);
  // The settings query gives the last settings block.
  const auto pairs = RenderDataEncoder::Pairs({{"Collate", "Off"}});
  EXPECT_EQ(Escape(0x57524B6A, RenderDataEncoder().Block(0x2001, pairs).Build()), 1);
  std::vector<BYTE> block;
  EXPECT_EQ(Escape(0x57524B6D, Le32s({5, 0})), static_cast<LONG>(pairs.size()));
  EXPECT_EQ(Escape(0x57524B6D, Le32s({5, 0}), &block, static_cast<ULONG>(pairs.size())),
            static_cast<LONG>(pairs.size()));
  EXPECT_EQ(block, pairs);
}

TEST_F(EscapeTest, TheHiddenWatermarkBlocksReachTheRenderCoresJobOutput) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  EXPECT_EQ(Escape(0x57524B6A, RenderDataEncoder().Block(0x2005, "settings").Block(0x2007, Le32s({1, 3})).Build()), 1);
  const RmHvbJob& job = pdev_->hvb;
  EXPECT_EQ(job.library, &object_->HvbLibrary());
  EXPECT_EQ(job.expected_outputs, 3u);
  ASSERT_EQ(job.settings_size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.settings), 8), "settings");
  ASSERT_TRUE(harness_->EndDoc()) << harness_->Error();
  // The document is gone, and with it what the job output would read.
  EXPECT_EQ(pdev_->hvb.settings, nullptr);
  EXPECT_EQ(pdev_->hvb.expected_outputs, 0u);
}

TEST_F(EscapeTest, TheJobOwnerEscapeReadsTheBlockAfterItsTag) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  std::vector<BYTE> input = Le32s({0x51565053});
  const auto block = JobOwnerBlock();
  input.insert(input.end(), block.begin(), block.end());
  EXPECT_EQ(Escape(0x51565056, input), 1);
  EXPECT_EQ(Document()->job_owner.GetString(2), "Owner");
  EXPECT_EQ(Escape(0x51565056, {1, 2}), 1);
}

// --- The job-data file -------------------------------------------------------------

std::u16string JobDataFolder() {
  std::u16string folder;
  EXPECT_TRUE(Qvpf::FindJobDataFolder(folder));
  return folder;
}

std::vector<BYTE> ReadWindowsFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<BYTE> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes;
}

std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

TEST(JobDataName, OnlyTheNamesOfTheJobDataPatternAreTaken) {
  const std::u16string digits(166, u'A');
  EXPECT_TRUE(Qvpf::IsJobDataFileName(digits + u".vrf"));
  EXPECT_TRUE(Qvpf::IsJobDataFileName(std::u16string(166, u'0') + u".vrf"));
  for (const std::u16string& name :
       {std::u16string(165, u'A') + u".vrf", digits + u".txt", u"..\\" + digits.substr(3) + u".vrf",
        std::u16string(165, u'A') + u"G.vrf", std::u16string(u"C:") + digits.substr(2) + u".vrf", std::u16string()})
    EXPECT_FALSE(Qvpf::IsJobDataFileName(name));
}

TEST_F(EscapeTest, TheJobInfoJobWritesTheJobDataFileItIsNamed) {
  object_->SetJobInfoJob(1);
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  const std::u16string name = std::u16string(166, u'4') + u".vrf";
  const std::u16string path = JobDataFolder() + name;
  DeleteFileW(path.c_str());
  // Names of another form are not followed.
  EXPECT_EQ(Escape(0x57524B6E, Utf16(u"..\\escape.vrf")), 1);
  EXPECT_EQ(object_->GetJobDataFile(), nullptr);
  EXPECT_EQ(Escape(0x57524B6E, Utf16(name)), 1);
  ASSERT_NE(object_->GetJobDataFile(), nullptr);
  const std::vector<BYTE> data = RenderDataEncoder().Block(0x2003, "cover").Build();
  EXPECT_EQ(Escape(0x57524B6A, data), 1);
  EXPECT_EQ(object_->GetJobDataFile(), nullptr);
  EXPECT_EQ(ReadWindowsFile(path), data);
  // The job-info job prints nothing and ends aborted.
  ASSERT_TRUE(harness_->StartPage() && harness_->SendPage() && harness_->EndDoc(0)) << harness_->Error();
  EXPECT_TRUE(harness_->Spooled().empty());
  DeleteFileW(path.c_str());
}

TEST_F(EscapeTest, AFileLeftUnderTheNameIsNotWrittenThrough) {
  object_->SetJobInfoJob(1);
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  const std::u16string name = std::u16string(166, u'5') + u".vrf";
  const std::u16string path = JobDataFolder() + name;
  WriteWindowsFile(path, "someone else's");
  EXPECT_EQ(Escape(0x57524B6E, Utf16(name)), 1);
  EXPECT_EQ(object_->GetJobDataFile(), nullptr);
  const std::vector<BYTE> bytes = ReadWindowsFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "someone else's");
  DeleteFileW(path.c_str());
}

TEST_F(EscapeTest, StartDocLoadsDeletesAndAppliesTheJobsDataFile) {
  // The job's own record names the file, as the user-interface side names it.
  const std::u16string document = u"Harness job";
  DOC_INFO_1W doc{const_cast<LPWSTR>(document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job_id = StartDocPrinterW(harness_->printer(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job_id, 0u);
  Qvpf::CEscapeStreamData loader;
  std::u16string path;
  ASSERT_TRUE(loader.MakeJobDataPath(harness_->printer(), job_id, path));
  const auto pairs = RenderDataEncoder::Pairs({{"Collate", "Off"}});
  const std::vector<BYTE> data = RenderDataEncoder().Block(0x2001, pairs).Build();
  WriteWindowsFile(path, std::string(data.begin(), data.end()));
  Qvpf::DocumentInfoUni document_info;
  EXPECT_EQ(loader.LoadJobDataFile(object_->GetDeviceModelMgr(), &document_info, path, harness_->surface()),
            static_cast<LONG>(data.size()));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Option("Collate"), "Off");
  // No file: nothing happens and no error.
  EXPECT_EQ(loader.LoadJobDataFile(object_->GetDeviceModelMgr(), &document_info, path, harness_->surface()), 0);
  EndDocPrinter(harness_->printer());
}

// --- The stamp escapes -----------------------------------------------------------------

TEST_F(EscapeTest, StampModeNeedsAnOpenSheetAndAStampToBeActive) {
  std::vector<BYTE> out;
  ASSERT_TRUE(harness_->StartDoc() && harness_->StartPage()) << harness_->Error();
  EXPECT_EQ(Escape(0x5003, Le32s({1}), &out, 4), -1);  // no sheet yet
  std::vector<BYTE> info;
  EXPECT_EQ(Escape(0x5001, Le32s({0}), &info, 44), 1);
  EXPECT_EQ(info, std::vector<BYTE>(44, 0));
  EXPECT_EQ(Escape(0x5001, Le32s({0}), &info, 40), -1);
  plat::ddi::Path path;
  path.Rectangle(10, 10, 100, 100);
  ASSERT_TRUE(harness_->FillPath(path, plat::ddi::Clip::Trivial(), plat::ddi::Brush::Solid(0)));
  // On without a stamp of either kind: refused, and nothing is active.
  EXPECT_EQ(Escape(0x5003, Le32s({1})), -1);
  EXPECT_EQ(Escape(0x5003, {}, &out, 4), 1);
  EXPECT_EQ(out, Le32s({0}));
  EXPECT_EQ(Escape(0x5003, Le32s({0})), 1);
  EXPECT_EQ(Escape(0x5008, Le32s({1})), 1);
  EXPECT_EQ(Escape(0x5008, {}, &out, 4), 1);
  EXPECT_EQ(out, Le32s({1}));
}

// The paper offset moves the current cell's page by (x, y) dots: a page alone
// on its sheet is placed by the identity, so the page transform becomes the
// translation; the page is opened first and its clip reset to the page.
TEST_F(EscapeTest, ThePaperOffsetMovesThePageOfTheCurrentCell) {
  ASSERT_TRUE(harness_->StartDoc() && harness_->StartPage()) << harness_->Error();
  EXPECT_EQ(Escape(0x5004, Le32s({100})), 1);  // not 8 bytes: nothing happens
  EXPECT_FALSE(pdev_->page.job_state & kRmJobLogicalPageOpen);
  EXPECT_EQ(Escape(0x5004, Le32s({100, static_cast<DWORD>(-50)})), 1);
  EXPECT_TRUE(pdev_->page.job_state & kRmJobLogicalPageOpen);
  const RmMatrix& m = pdev_->page.transform.current;
  EXPECT_EQ(m.a, 1.0f);
  EXPECT_EQ(m.b, 0.0f);
  EXPECT_EQ(m.c, 0.0f);
  EXPECT_EQ(m.d, 1.0f);
  EXPECT_EQ(m.tx, 100.0f);
  EXPECT_EQ(m.ty, -50.0f);
  plat::ddi::Path path;
  path.Rectangle(10, 10, 100, 100);
  ASSERT_TRUE(harness_->FillPath(path, plat::ddi::Clip::Trivial(), plat::ddi::Brush::Solid(0)));
  ASSERT_TRUE(harness_->SendPage() && harness_->EndDoc()) << harness_->Error();
  const pclxl::Decoded decoded = pclxl::Decode(harness_->Spooled());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(harness_->Spooled());
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.pages, 1);
  // The clip goes back to the page after the move, before the drawing.
  const std::string names = decoded.OperatorNames();
  const auto clip = names.find("SetClipToPage");
  ASSERT_NE(clip, std::string::npos) << names;
  EXPECT_LT(clip, names.find("Rectangle", clip)) << names;
}

// On an N-up sheet a watermark stamp opens the clip to the whole sheet (A4,
// 210 x 297 mm, at the context's 300 dpi: 2480 x 3507 whole dots) and keeps the page's placement, which a
// booklet's header mode places by again.
TEST_F(EscapeTest, AStampOfAnNupSheetClipsToTheWholeSheet) {
  ASSERT_TRUE(harness_->StartDoc() && harness_->StartPage()) << harness_->Error();
  plat::ddi::Path path;
  path.Rectangle(10, 10, 100, 100);
  ASSERT_TRUE(harness_->FillPath(path, plat::ddi::Clip::Trivial(), plat::ddi::Brush::Solid(0)));
  JobAttributes& a = pdev_->job_attributes;
  a.pages_per_sheet = 2;
  a.stamp_kind[1] = 1;
  const RmMatrix placed{0.5f, 0.0f, 0.0f, 0.5f, 30.0f, 40.0f};
  pdev_->page.transform.current = placed;
  EXPECT_EQ(Escape(0x5003, Le32s({1})), 1);
  EXPECT_TRUE(RmIsStampActive(pdev_));
  const RmGraphicsStateCache& cache = pdev_->gstate;
  EXPECT_EQ(cache.clip_kind, kRmClipRectangle);
  EXPECT_EQ(pdev_->page.layout.paper.width, 2100);
  EXPECT_EQ(cache.clip_rect[0], 0);
  EXPECT_EQ(cache.clip_rect[1], 0);
  EXPECT_EQ(cache.clip_rect[2], 2480);
  EXPECT_EQ(cache.clip_rect[3], 3507);
  EXPECT_EQ(Escape(0x5003, Le32s({0})), 1);
  // The booklet's header mode puts the kept placement back.
  a.booklet_header_footer_switch = 1;
  a.stamp_kind[0] = 1;
  pdev_->page.transform.current = kRmIdentityMatrix;
  pdev_->page.transform.valid = 1;
  EXPECT_EQ(Escape(0x5008, Le32s({1})), 1);
  EXPECT_EQ(std::memcmp(&pdev_->page.transform.current, &placed, sizeof placed), 0);
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(0x5008, {}, &out, 4), 1);
  EXPECT_EQ(out, Le32s({1}));
}

// The entries of a stored page (kind and data), read back from the work file
// in the order they were written.
std::vector<std::pair<WORD, std::vector<BYTE>>> StoredEntries(RmPDEV* pdev, WORD page) {
  std::vector<std::pair<WORD, std::vector<BYTE>>> entries;
  RmOutputStream* stream = pdev->stream;
  if (RmStreamStartReplay(stream, page) != 0) {
    ADD_FAILURE() << "the stored page cannot be read";
    return entries;
  }
  std::vector<BYTE> bytes;
  for (;;) {
    if (stream->read_position < stream->next_entry) {
      bytes.resize(static_cast<std::size_t>(stream->next_entry - stream->read_position));
      if (RmStreamReadPageBytes(stream, static_cast<DWORD>(bytes.size()), bytes.data()) !=
          static_cast<int>(bytes.size()))
        break;
    }
    RmEntryHeader header{};
    if (RmStreamReadEntryHeader(stream, &header) != 0) break;
    bytes.assign(header.length, 0);
    if (RmStreamReadPageBytes(stream, header.length, bytes.data()) != header.length) break;
    entries.emplace_back(header.kind, bytes);
  }
  stream->entries.state = kRmEntryIdle;
  return entries;
}

// The three marks (bytes 24 to 35) of each layout entry of a stored page.
std::vector<std::vector<DWORD>> StoredLayoutMarks(RmPDEV* pdev, WORD page) {
  std::vector<std::vector<DWORD>> marks;
  for (const auto& [kind, bytes] : StoredEntries(pdev, page)) {
    if (kind != kRmEntryLayout) continue;
    EXPECT_EQ(bytes.size(), 76u);
    if (bytes.size() < 36) continue;
    std::vector<DWORD> entry(3);
    for (int i = 0; i < 3; ++i) std::memcpy(&entry[i], bytes.data() + 24 + 4 * i, 4);
    marks.push_back(entry);
  }
  return marks;
}

// The kinds of a stored page's entries.
std::vector<WORD> StoredEntryKinds(RmPDEV* pdev, WORD page) {
  std::vector<WORD> kinds;
  for (const auto& entry : StoredEntries(pdev, page)) kinds.push_back(entry.first);
  return kinds;
}

// A page stored with its placements as layout entries: the stamp's own page
// is an entry marked 0x0080 and 0x0100, the moved page under the header mode
// one marked 0x0080 alone; the booklet header mode's placement and the
// moved page outside both modes carry no marks (outside both modes the moved
// page becomes the page transform, not an entry).  Under the stamp mode the
// stored page opens its clip again by a clip-to-page entry (kind 4) after the
// layout entry (kind 3); otherwise SetClipToPage goes into the page's bytes.
TEST_F(EscapeTest, ThePaperOffsetMarksTheLayoutEntriesOfAStoredPage) {
  using Marks = std::vector<std::vector<DWORD>>;
  struct Case {
    const char* name;
    DWORD stamp_mode;    // 0x5003's input, or 0 for none
    DWORD header_mode;   // 0x5008's input, or 0 for none
    int booklet_switch;  // booklet header/footer switching
    Marks expected;
    std::vector<WORD> kinds;
  };
  const Case cases[] = {
      {"stamp mode", 1, 0, 0, {{0, 1, 1}}, {3, 4}},
      {"header mode", 0, 1, 0, {{0, 1, 0}}, {3}},
      {"booklet header mode", 0, 1, 1, {{0, 0, 0}, {0, 1, 0}}, {3, 3}},
      {"neither mode", 0, 0, 0, {}, {}},
  };
  // Black and white: the automatic colour of the sample's default would store
  // every page to find its colours.
  ASSERT_EQ(object_->GetDeviceModelMgr()->SetOptionString("OutputColor", "Gray"), S_OK);
  ASSERT_TRUE(harness_->StartDoc() && harness_->StartPage()) << harness_->Error();
  plat::ddi::Path path;
  path.Rectangle(10, 10, 100, 100);
  ASSERT_TRUE(harness_->FillPath(path, plat::ddi::Clip::Trivial(), plat::ddi::Brush::Solid(0)));
  ASSERT_EQ(pdev_->page.storing, 0u);
  ASSERT_EQ(RmBeginPageStore(pdev_, 0, 4), 0);
  JobAttributes& a = pdev_->job_attributes;
  a.stamp_kind[0] = 1;
  WORD page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RmBeginStoredPage(pdev_, page, 0, kRmStoreLayout, 0, 0, 0), 0);
    a.booklet_header_footer_switch = c.booklet_switch;
    if (c.stamp_mode) {
      EXPECT_EQ(Escape(0x5003, Le32s({c.stamp_mode})), 1);
    }
    if (c.header_mode) {
      EXPECT_EQ(Escape(0x5008, Le32s({c.header_mode})), 1);
    }
    pdev_->page.transform.current = kRmIdentityMatrix;
    EXPECT_EQ(Escape(0x5004, Le32s({100, static_cast<DWORD>(-50)})), 1);
    // The marks were set for the entries only.
    EXPECT_EQ(pdev_->page.storing, 0x8021u);
    if (c.expected.empty()) {
      EXPECT_EQ(pdev_->page.transform.current.tx, 100.0f);
      EXPECT_EQ(pdev_->page.transform.current.ty, -50.0f);
    }
    EXPECT_EQ(Escape(0x5003, Le32s({0})), 1);  // both modes off again
    ASSERT_EQ(RmEndStoredPage(pdev_, page), 0);
    ++page;
  }
  page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoredLayoutMarks(pdev_, page), c.expected);
    EXPECT_EQ(StoredEntryKinds(pdev_, page), c.kinds);
    ++page;
  }
  EXPECT_EQ(RmEndPageStore(pdev_), 0);
}

TEST_F(EscapeTest, StartDocRecordsTheJobIdInThePdevAndInItsJobInformation) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  ASSERT_NE(harness_->job_id(), 0u);
  EXPECT_EQ(pdev_->job_id, harness_->job_id());
  ASSERT_NE(pdev_->job_info, nullptr);
  EXPECT_EQ(pdev_->job_info->job_id, harness_->job_id());
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(0x5043, {}, &out, 4), 1);
  EXPECT_EQ(out, Le32s({harness_->job_id()}));
}

}  // namespace
}  // namespace qvtest

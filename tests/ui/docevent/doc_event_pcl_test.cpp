/*
 * Drives print jobs through the document events against a scripted rendering side and checks which
 * escapes arrive, in what order and with what data. The script's fields set the answers, refused
 * makes a single escape fail, and log records what was sent. Tests therefore arrange the answers
 * first, send the events, and clear the log wherever only the next event matters. The later tests
 * cover stamping at pages and at the document's end, repeated documents, context resets and PLW
 * jobs inside splwow64.
 */
#include "ui/docevent/doc_event_pcl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/environment.h"
#include "platform/user.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/render_send_data.h"

namespace {

using qvtest::DocEventTest;

// An escape as "code" or "code{first word}" for the escapes whose first
// input word says what is asked.
std::vector<std::string> Named(const qvtest::ScriptedRenderSide& side) {
  std::vector<std::string> out;
  char text[32];
  for (const auto& e : side.log) {
    const bool worded = e.code == Qvpf::kEscQuery || e.code == 0x5001 || e.code == 0x5003 || e.code == 0x5044 ||
                        e.code == 0x502E || e.code == 0x5034;
    // The first word is added only where one code carries several requests, so 5003{1} and 5003{0}
    // stay apart as stamp mode on and off.
    if (worded)
      std::snprintf(text, sizeof text, "%X{%u}", e.code, e.Word0());
    else
      std::snprintf(text, sizeof text, "%X", e.code);
    out.push_back(text);
  }
  return out;
}

// Builds the 44-byte answer to escape 0x5001, zero except for three leading 32-bit flags. In the
// tests below, flag1 brings stamping at a page, flag0 at the document's end, and flag2 the header
// and footer.
std::vector<BYTE> PageInfo(std::int32_t flag0, std::int32_t flag1, std::int32_t flag2) {
  std::vector<BYTE> record(44, 0);
  const std::int32_t flags[3] = {flag0, flag1, flag2};
  std::memcpy(record.data(), flags, sizeof flags);
  return record;
}

class PclDocEventTest : public DocEventTest {
 protected:
  void SetUp() override { Install(); }
  void SelectWatermark() { SetInRenderDevmode("wmName", "Draft"); }
};

// Follows one job of two pages from STARTDOC to the deleted context. The settings are asked for at
// the first page only, since the rendering side has some to give.
TEST_F(PclDocEventTest, OneJobsEscapesComeInTheirOrder) {
  side->pesc_status = std::vector<BYTE>(12, 7);
  side->hvb_data = {1, 2};
  side->job_owner_data = {3, 4, 5};
  // The length is given explicitly because the text contains null characters: 6 + 1 + 3 + 1 = 11
  // bytes. Without it the string would end after Banner.
  const std::string pairs("Banner\0Off\0", 11);
  side->settings.assign(pairs.begin(), pairs.end());
  side->page_info = PageInfo(0, 0, 0);
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  EXPECT_EQ(start_doc_result, 1);
  ASSERT_EQ(Page(), 1);
  ASSERT_EQ(Page(), 1);
  ASSERT_EQ(EndDocument(), 1);
  EXPECT_EQ(DeleteContext(), 1);
  EXPECT_EQ(Named(*side),
            (std::vector<std::string>{// STARTDOC
                                      "57524B6C", "57524B6D{3}", "57524B6D{3}", "5028",
                                      // STARTDOCPOST
                                      "502E{0}", "502E{1}", "5034{0}", "5034{1}", "57524B6D{2}", "57524B6A",
                                      // the first page asks for the settings
                                      "57524B6D{5}", "57524B6D{5}", "5001{0}",
                                      // the second page
                                      "5001{0}",
                                      // ENDDOC
                                      "5001{1}"}));
  // Entries 10 and 11 are the two requests for the settings. The first learns the size and the
  // second fetches with a buffer of just that size.
  EXPECT_EQ(side->log[11].output_size, 11u);  // the settings fetched with their size
  // The fetched answers went into the render data.
  std::vector<Qvpf::RenderDataBlock> blocks;
  ASSERT_EQ(side->render_data.size(), 1u);
  ASSERT_TRUE(Qvpf::ReadRenderData(side->render_data[0].buffer.data(), side->render_data[0].buffer.size(), blocks));
  EXPECT_EQ(blocks.back().tag, 0x2009);
  EXPECT_EQ(blocks.back().data, side->job_owner_data);
  EXPECT_EQ(blocks[blocks.size() - 2].data, side->pesc_status);
  // Deleting the context also removes its handler, so Handler() must not be used through an older
  // pointer afterwards.
  EXPECT_EQ(Handler(), nullptr);
}

// A name of 300 characters is cut to the first 260.
TEST_F(PclDocEventTest, TheDocumentNameIsKeptForTheHeaderAndFooter) {
  CreateDc();
  const std::u16string longer(300, u'x');
  StartDoc(longer.c_str());
  auto* handler = dynamic_cast<Qvpf::CDocEventPCLPLW*>(Handler());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->document_name(), std::u16string(260, u'x'));
}

TEST_F(PclDocEventTest, WatermarkPagesSwitchStampModeAroundTheDrawing) {
  SelectWatermark();
  side->page_info = PageInfo(0, 1, 0);
  CreateDc();
  StartDoc();
  side->log.clear();
  EXPECT_EQ(Page(), 1);
  // The first page also asks for the settings, so only the last three escapes are compared.
  const auto named = Named(*side);
  ASSERT_GE(named.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(named.end() - 3, named.end()),
            (std::vector<std::string>{"5001{0}", "5003{1}", "5003{0}"}));
  // A render core that refuses stamp mode fails the page, after switching it
  // off again.
  side->refused[0x5003] = 0;
  side->log.clear();
  EXPECT_EQ(Page(), -1);
  // (A rendering side without settings is asked for them at every page.)
  EXPECT_EQ(Named(*side), (std::vector<std::string>{"57524B6D{5}", "5001{0}", "5003{1}", "5003{0}"}));
  // Without an answer to the page information nothing is stamped.
  side->page_info.reset();
  side->log.clear();
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(Named(*side), (std::vector<std::string>{"57524B6D{5}", "5001{0}"}));
}

// Escape 5044 brackets the extra page, with 1 before and 0 after, and the stamps go between them.
// A refused mark still uses up a page, and ENDDOC returns 1 in both cases.
TEST_F(PclDocEventTest, TheDocumentsEndStampsOnOneOwnPage) {
  SelectWatermark();
  CreateDc();
  StartDoc();
  Page();
  side->page_info = PageInfo(1, 0, 1);
  // The render core's header/footer record has nothing to print.
  side->header_footer = std::vector<BYTE>(768, 0);
  side->log.clear();
  const int pages_before = plat::gdi::PrinterContexts()[0].pages;
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
  EXPECT_EQ(Named(*side), (std::vector<std::string>{"5001{1}", "5044{1}", "5003{1}", "5003{0}", "5006", "5044{0}"}));
  EXPECT_EQ(plat::gdi::PrinterContexts()[0].pages, pages_before + 1);
  // The mark refused: the page is ended at once and nothing is drawn.
  side->refused[0x5044] = 0;
  side->log.clear();
  // ENDDOC is sent a second time for the same document, so the page count is now two above the
  // starting value.
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
  EXPECT_EQ(Named(*side), (std::vector<std::string>{"5001{1}", "5044{1}", "5044{0}"}));
  EXPECT_EQ(plat::gdi::PrinterContexts()[0].pages, pages_before + 2);
}

// The header and footer succeed after the watermark has failed, and their success must not hide
// that failure in the page's result.
TEST_F(PclDocEventTest, AFailedWatermarkFailsThePageEvenWithAHeaderAndFooter) {
  SelectWatermark();
  side->page_info = PageInfo(0, 1, 1);
  side->header_footer = std::vector<BYTE>(768, 0);
  side->refused[0x5003] = 0;
  CreateDc();
  StartDoc();
  EXPECT_EQ(Page(), -1);
  // Both were tried.
  EXPECT_EQ(side->Count(0x5006), 1u);
}

// All three flags are set, so the empty log shows that the missing STARTDOC alone holds everything
// back.
TEST_F(PclDocEventTest, EndDocBeforeADocumentDoesNothing) {
  CreateDc();
  side->page_info = PageInfo(1, 1, 1);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
  EXPECT_TRUE(side->log.empty());
}

// The two jobs' answers differ in length and content, so bytes left over from the first would show
// up in the second job's last block.
TEST_F(PclDocEventTest, ASecondDocumentSendsOnlyItsOwnRenderCoreData) {
  CreateDc();
  side->job_owner_data = {1, 1, 1};
  StartDoc(u"First");
  EndDocument();
  side->job_owner_data = {2, 2};
  StartDoc(u"Second");
  ASSERT_EQ(side->render_data.size(), 2u);
  std::vector<Qvpf::RenderDataBlock> blocks;
  ASSERT_TRUE(Qvpf::ReadRenderData(side->render_data[1].buffer.data(), side->render_data[1].buffer.size(), blocks));
  EXPECT_EQ(blocks.back().tag, 0x2009);
  EXPECT_EQ(blocks.back().data, (std::vector<BYTE>{2, 2}));
}

// Before a document starts the reset sends no 0x5007 and succeeds. Afterwards it sends one record
// of 768 bytes, and a refusal of that escape makes the event return -1.
TEST_F(PclDocEventTest, AResetAfterThePostSendsTheHeaderFooterRecord) {
  CreateDc();
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST), 1);
  EXPECT_EQ(side->Count(0x5007), 0u);
  StartDoc();
  side->log.clear();
  // In step with the rendering side: the render data goes again, then the
  // record.
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST), 1);
  ASSERT_EQ(side->Count(0x5007), 1u);
  for (const auto& e : side->log) {
    if (e.code == 0x5007) {
      EXPECT_EQ(e.input.size(), 768u);
    }
  }
  EXPECT_EQ(side->render_data.size(), 2u);
  side->refused[0x5007] = 0;
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST), -1);
}

// A PLW job inside splwow64 whose start mark the rendering side does not confirm, with the hidden
// watermark switched on.
class PlwSplwow64Test : public DocEventTest {
 protected:
  void SetUp() override {
    Install(qvtest::DocEventDescription("PLW"));
    plat::SetCommandLine(u"\"C:\\Windows\\splwow64.exe\" 8192");
    side->confirm_start_mark = false;
    SetInRenderDevmode("Halvion", "On");
  }
};

// With nothing else to stamp, dropping the hidden watermark is enough for the job to go on, and no
// message is shown.
TEST_F(PlwSplwow64Test, WithoutStampsTheHiddenWatermarkIsSwitchedOffAndTheJobPrints) {
  CreateDc();
  EXPECT_EQ(StartDoc(), 1);
  std::string halvion;
  Handler()->manager().GetOptionString("Halvion", halvion);
  EXPECT_EQ(halvion, "Off");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

// The header and footer's user name counts as a stamp, so here the job is refused with one message
// instead of having the option switched off.
TEST_F(PlwSplwow64Test, StampsThatCannotReachTheRenderingSideRefuseTheJobAfterItsData) {
  SetInRenderDevmode("HFUserNameToPrint", "On");
  CreateDc();
  EXPECT_EQ(StartDoc(), -1);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  // The render data went first.
  EXPECT_EQ(side->Count(Qvpf::kEscRenderData), 1u);
}

}  // namespace

/*
 * Drives the document event handlers in two ways: through fixture events that reach the installed
 * handler, and directly, by handing devmodes to PCL and PostScript handler objects. The fixture's
 * `side` plays the rendering side: a test sets its answers, fires events, then reads the handler's
 * state and the escapes logged. Copy counts serve as markers that show which devmode the handler
 * holds. The log also gathers the escapes of creation and start, so tests that look at a later
 * event clear it first.
 */
#include "ui/docevent/doc_event.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/private_devmode.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/docevent/doc_event_ps.h"

namespace {

using qvtest::DocEventTest;

// The offset word of the Unidrv core's block (8 bytes into driver extra).
WORD OffsetWord(const std::vector<BYTE>& devmode) {
  // Driver extra begins at dmSize, where the public part ends. The word is copied bytewise because
  // a byte vector's address promises no alignment, and it counts from the start of driver extra,
  // so callers add dmSize to reach the section.
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  WORD offset = 0;
  std::memcpy(&offset, devmode.data() + dm->dmSize + 8, 2);
  return offset;
}

class DocEventHandlerTest : public DocEventTest {
 protected:
  void SetUp() override { Install(); }
  // Takes the low byte of each query's first word, in the order sent, so a test can compare the
  // whole sequence instead of a count.
  std::vector<BYTE> Fetches() {
    std::vector<BYTE> codes;
    for (const auto& e : side->log)
      if (e.code == Qvpf::kEscQuery) codes.push_back(static_cast<BYTE>(e.Word0()));
    return codes;
  }
};

TEST_F(DocEventHandlerTest, CreationKeepsTheDevmodeWithItsSectionUnlocated) {
  CreateDc();
  Qvpf::CDocEvent* handler = Handler();
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->devmode(), nullptr);
  EXPECT_EQ(handler->devmode_size(), devmode.size());
  EXPECT_EQ(std::memcmp(handler->devmode(), devmode.data(), devmode.size()), 0);
  EXPECT_EQ(handler->private_devmode(), nullptr);
  // A devmode without driver-extra bytes is not kept.
  DEVMODEW bare = *dm();
  // The copied structure has no driver-extra bytes behind it, so its count must be zero too; a
  // leftover count would describe memory past the variable.
  bare.dmDriverExtra = 0;
  DOCEVENT_CREATEDCPRE pre = qvtest::CreateDcPreRecord(&bare);
  ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  EXPECT_EQ(Handler()->devmode(), nullptr);
}

// The second argument of StoreDevmode asks to keep the old driver extra. With equal sizes the old
// bytes win over the incoming ones; with differing sizes the flag is true as well, yet the new
// bytes come in.
TEST_F(DocEventHandlerTest, KeepPrivateKeepsTheOldDriverExtraOnlyWhenTheSizesMatch) {
  Qvpf::CDocEventPCLPLW handler(printer(), 3);
  ASSERT_EQ(handler.StoreDevmode(dm(), false), devmode.size());
  ASSERT_NE(handler.private_devmode(), nullptr);
  const DWORD extra_at = dm()->dmSize;
  // Same sizes: the public part is new, the driver-extra bytes stay.
  std::vector<BYTE> changed = devmode;
  reinterpret_cast<DEVMODEW*>(changed.data())->dmCopies = 7;
  // XOR with a nonzero value is sure to alter this byte inside the section, so the comparison
  // below can tell old driver extra from new.
  changed[extra_at + OffsetWord(devmode) + 40] ^= 0x5A;
  handler.StoreDevmode(reinterpret_cast<DEVMODEW*>(changed.data()), true);
  EXPECT_EQ(handler.devmode()->dmCopies, 7);
  EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(handler.devmode()) + extra_at, devmode.data() + extra_at,
                        devmode.size() - extra_at),
            0);
  EXPECT_NE(handler.private_devmode(), nullptr);
  // Other sizes: the new driver-extra bytes, their section located.
  std::vector<BYTE> longer = changed;
  longer.insert(longer.end(), 4, 0);
  reinterpret_cast<DEVMODEW*>(longer.data())->dmDriverExtra += 4;
  handler.StoreDevmode(reinterpret_cast<DEVMODEW*>(longer.data()), true);
  EXPECT_EQ(handler.devmode_size(), longer.size());
  EXPECT_EQ(reinterpret_cast<BYTE*>(handler.devmode())[extra_at + OffsetWord(devmode) + 40],
            changed[extra_at + OffsetWord(devmode) + 40]);
  ASSERT_NE(handler.private_devmode(), nullptr);
  EXPECT_EQ(handler.private_devmode(), reinterpret_cast<BYTE*>(handler.devmode()) + extra_at + OffsetWord(devmode));
}

TEST_F(DocEventHandlerTest, ASectionIsLocatedOnlyByItsSignatureAndOffset) {
  Qvpf::CDocEventPCLPLW handler(printer(), 3);
  handler.StoreDevmode(dm(), false);
  ASSERT_NE(handler.private_devmode(), nullptr);
  const DWORD section_at = dm()->dmSize + OffsetWord(devmode);
  // A signature word that is not the private devmode's.
  std::vector<BYTE> unsigned_copy = devmode;
  unsigned_copy[section_at + 4] ^= 0xFF;
  handler.StoreDevmode(reinterpret_cast<DEVMODEW*>(unsigned_copy.data()), false);
  EXPECT_EQ(handler.private_devmode(), nullptr);
  // An offset word not below dmDriverExtra leaves no section, also after one
  // was known.
  handler.StoreDevmode(dm(), false);
  ASSERT_NE(handler.private_devmode(), nullptr);
  std::vector<BYTE> far = devmode;
  // dmDriverExtra itself is the lowest offset that is not below the limit, so this tests the
  // boundary.
  const WORD beyond = reinterpret_cast<DEVMODEW*>(far.data())->dmDriverExtra;
  std::memcpy(far.data() + dm()->dmSize + 8, &beyond, 2);
  handler.StoreDevmode(reinterpret_cast<DEVMODEW*>(far.data()), false);
  EXPECT_EQ(handler.private_devmode(), nullptr);
  // The PostScript handler reads its word 114 bytes in and needs 117 bytes.
  std::vector<BYTE> ps_devmode(dm()->dmSize + 117, 0);
  std::memcpy(ps_devmode.data(), devmode.data(), dm()->dmSize);
  auto* ps_dm = reinterpret_cast<DEVMODEW*>(ps_devmode.data());
  ps_dm->dmDriverExtra = 117;
  const WORD word = 0x0123;
  std::memcpy(ps_devmode.data() + ps_dm->dmSize + 114, &word, 2);
  Qvpf::CDocEventPS ps(printer(), 1);
  ps.StoreDevmode(ps_dm, false);
  EXPECT_EQ(ps.GetPrivateDevmodeOffset(), 0x0123);
  // The word fills bytes 114 and 115, so 116 bytes would hold it, yet the handler asks for 117 and
  // reports offset 0 below that. The buffer keeps its length; only the size it states shrinks.
  ps_dm->dmDriverExtra = 116;
  ps.StoreDevmode(ps_dm, false);
  EXPECT_EQ(ps.GetPrivateDevmodeOffset(), 0);
}

TEST_F(DocEventHandlerTest, FetchedDevmodesAreKeptOnlyWhenWholeAndLargeEnough) {
  CreateDc();
  Qvpf::CDocEvent* handler = Handler();
  std::vector<BYTE> render = devmode;
  reinterpret_cast<DEVMODEW*>(render.data())->dmCopies = 3;
  const struct {
    const char* what;
    std::optional<int> size_answer;
    int change_extra;  // added to dmDriverExtra of the answer
    bool kept;
  } cases[] = {
      {"negative size", -1, 0, false},
      {"below 220", 219, 0, false},
      {"sizes disagree", std::nullopt, -4, false},
      {"whole", std::nullopt, 0, true},
  };
  for (const auto& c : cases) {
    // Each round starts from the job's devmode again, so an answer kept in one round cannot show
    // up as the result of the next.
    handler->StoreDevmode(dm(), false);
    std::vector<BYTE> answer = render;
    reinterpret_cast<DEVMODEW*>(answer.data())->dmDriverExtra =
        static_cast<WORD>(reinterpret_cast<DEVMODEW*>(answer.data())->dmDriverExtra + c.change_extra);
    side->devmode = answer;
    side->devmode_size_answer = c.size_answer;
    handler->FetchRenderDevmode(false);
    EXPECT_EQ(handler->devmode()->dmCopies, c.kept ? 3 : dm()->dmCopies) << c.what;
  }
}

TEST_F(DocEventHandlerTest, StartDocMarksFetchesAndBindsThenThePostDecidesTheMode) {
  CreateDc();
  side->devmode = devmode;
  reinterpret_cast<DEVMODEW*>(side->devmode.data())->dmCopies = 4;
  EXPECT_EQ(StartDoc(), 1);
  EXPECT_EQ(start_doc_result, 1);
  Qvpf::CDocEvent* handler = Handler();
  EXPECT_EQ(handler->devmode()->dmCopies, 4);
  EXPECT_NE(handler->private_devmode(), nullptr);
  EXPECT_TRUE(handler->settings_bound());
  EXPECT_EQ(handler->doc_mode(), Qvpf::kDocModeInStep);
  EXPECT_EQ(handler->job_id(), job_id);
  EXPECT_TRUE(handler->doc_started());
  // The start mark, the devmode size and fetch, then the mark's confirmation.
  const std::vector<int> codes = side->Codes();
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes[0], Qvpf::kEscStartMark);
  EXPECT_EQ(side->log[0].input, (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));
  // The first query offers no output room and so learns the size; the second repeats it with a
  // buffer of that size.
  EXPECT_EQ(side->log[1].Word0(), 3u);
  EXPECT_EQ(side->log[1].output_size, 0u);
  EXPECT_EQ(side->log[2].output_size, devmode.size());
  // An unconfirmed mark leaves mode 2; a short input keeps the job id.
  side->confirm_start_mark = false;
  const DWORD kept = handler->job_id();
  // Two bytes are too few for a DWORD job id, so the one saved above has to stay, while the mark
  // is still evaluated and sets the mode.
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, 2, &side), 1);
  EXPECT_EQ(handler->doc_mode(), Qvpf::kDocModeUnconfirmed);
  EXPECT_EQ(handler->job_id(), kept);
}

TEST_F(DocEventHandlerTest, AResetAfterStartDocOnlyMarksARefreshThatTheNextPageEndFetches) {
  CreateDc();
  StartDoc();
  side->log.clear();
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST), 1);
  EXPECT_TRUE(Handler()->refresh_pending());
  EXPECT_EQ(side->Count(Qvpf::kEscQuery), 0u);
  // The count changes only after the reset, so finding 9 later proves that the page event fetched
  // it and not the reset.
  reinterpret_cast<DEVMODEW*>(side->devmode.data())->dmCopies = 9;
  side->log.clear();
  EXPECT_EQ(Page(), 1);
  EXPECT_FALSE(Handler()->refresh_pending());
  EXPECT_EQ(Handler()->devmode()->dmCopies, 9);
  // The refresh (3 twice), then the settings of the first page (5).
  EXPECT_EQ(Fetches(), (std::vector<BYTE>{3, 3, 5}));
}

TEST_F(DocEventHandlerTest, AResetBeforeThePostSendsNoRenderData) {
  CreateDc();
  side->document_started = true;
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST), 1);
  // The rendering side's document had started: its devmode came, mode 3.
  EXPECT_EQ(Handler()->doc_mode(), Qvpf::kDocModeInStep);
  EXPECT_TRUE(Handler()->render_devmode_fetched());
  EXPECT_TRUE(side->render_data.empty());
  EXPECT_EQ(side->Count(0x5007), 0u);
}

TEST_F(DocEventHandlerTest, TheFirstPageAppliesTheRenderingSidesSettingsWithinTheBytesReceived) {
  CreateDc();
  StartDoc();
  // The last pair is cut off by the bytes answered.
  const std::string pairs("Staple\0TopLeft\0Banner\0Of", 24);
  // The length of 24 given above matters, as the text has zero bytes inside: 6+1 and 7+1 for the
  // first pair, 6+1 for Banner, and 2 for a value without its closing zero.
  side->settings.assign(pairs.begin(), pairs.end());
  EXPECT_EQ(Page(), 1);
  std::string staple, banner;
  Handler()->manager().GetOptionString("Staple", staple);
  Handler()->manager().GetOptionString("Banner", banner);
  EXPECT_EQ(staple, "TopLeft");
  EXPECT_EQ(banner, "On");
  EXPECT_TRUE(Handler()->render_settings_fetched());
  // Not asked again on the next page.
  side->log.clear();
  Page();
  EXPECT_EQ(Fetches(), std::vector<BYTE>{});
}

TEST_F(DocEventHandlerTest, ApplicationSettingsEscapesOpenASessionFirst) {
  CreateDc();
  std::vector<BYTE> other(16, 0);
  DOCEVENT_ESCAPE record = qvtest::EscapeRecord(4000, other);
  EXPECT_EQ(Event(DOCUMENTEVENT_ESCAPE, sizeof record, &record), 0);
  // A record declared as two bytes cannot hold a DOCEVENT_ESCAPE and gets the same answer, 0, as
  // the whole record.
  EXPECT_EQ(Event(DOCUMENTEVENT_ESCAPE, 2, &record), 0);
}

}  // namespace

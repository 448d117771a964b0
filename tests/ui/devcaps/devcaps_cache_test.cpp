/*
 * Follows capability answers through their stored forms: short-term entries per user, long-term
 * entries in the printer's data, and per-user copies of those. Invalidate computes answers and
 * writes the printer data. GetCapability with false as its second argument must find a usable
 * stored answer, while true also lets it compute one and store it for the user. The tests then
 * move the clock, the interface language, the forms key or the stored bytes, and check which
 * entries stop being used.
 */
#include "ui/devcaps/devcaps_cache.h"

#include <gtest/gtest.h>

#include "common/ui_language.h"
#include "ui/devcaps/devcaps_fixture.h"
#include "ui/devcaps/devcaps_handler.h"

namespace Qvpf::test {
namespace {

using CacheTest = CapsFixture;

TEST_F(CacheTest, ShortTermEntryIsFreshForTenSecondsWithinTheHour) {
  struct Case {
    WORD minute, second;  // the write time (10:mm:ss)
    std::int64_t wait_ms;
    bool fresh;
  } cases[] = {{30, 0, 10'000, true}, {30, 0, 11'000, false}, {59, 58, 5'000, false}, {30, 0, 0, true}};
  for (const auto& c : cases) {
    SYSTEMTIME at{2027, 5, 6, 1, 10, c.minute, c.second, 0};
    plat::SetFixedClock(at);
    // The clock has to be set first, so that the entry carries the row's time.
    CDevCapsCache cache(printer_, true);
    ASSERT_TRUE(cache.WriteUserEntry(u"DC_DUPLEX", nullptr, 0, 1, true));
    plat::AdvanceClock(c.wait_ms);
    EXPECT_EQ(cache.IsShortTermFresh(u"DC_DUPLEX"), c.fresh) << c.minute << ":" << c.second << " +" << c.wait_ms;
  }
}

TEST_F(CacheTest, LanguageChangeStopsPaperAndBinEntriesOnly) {
  CDevCapsCache cache(printer_, true);
  for (const char16_t* name : {u"DC_PAPERS", u"DC_BINS", u"DC_DUPLEX"})
    ASSERT_TRUE(cache.WriteUserEntry(name, nullptr, 0, 1, true));
  // Records the current language for papers and bins. The check below compares against these
  // values.
  cache.WriteUserLanguage(kDcPapers);
  cache.WriteUserLanguage(kDcBins);
  for (const char16_t* name : {u"DC_PAPERS", u"DC_BINS", u"DC_DUPLEX"}) EXPECT_TRUE(cache.IsShortTermFresh(name));
  // Entries written while another interface language was on.
  const DWORD other = GetUserUILanguage() == 1033 ? 2052 : 1033;
  const std::u16string key = u"HKCU\\" + user_key_ + u"\\DriverSettings\\Capabilities";
  // The value is a little-endian DWORD. Both language numbers fit in 16 bits, so the upper two
  // bytes are zero.
  plat::registry::SetBinary(key, u"FormDBPaperLangID", {BYTE(other), BYTE(other >> 8), 0, 0});
  plat::registry::SetBinary(key, u"FormDBBinLangID", {BYTE(other), BYTE(other >> 8), 0, 0});
  EXPECT_FALSE(cache.IsShortTermFresh(u"DC_PAPERS"));
  EXPECT_FALSE(cache.IsShortTermFresh(u"DC_BINS"));
  // A duplex answer contains no translated text, so it stays valid.
  EXPECT_TRUE(cache.IsShortTermFresh(u"DC_DUPLEX"));
}

TEST_F(CacheTest, DuplexCopyFollowsThePrinterDataOfItsWriter) {
  model_.Set("DuplexOption", "True");
  CDevCaps_Handler writer(&model_, false, printer_, true);
  const WORD duplex = kDcDuplex;
  // Puts the long-term entry in the printer data, where the reader below finds it.
  writer.Invalidate(&duplex, 1, 1, false);
  ASSERT_TRUE(HasMachine(u"DC_DUPLEX_LONGTIME", u"UpdateTime"));

  CDevCaps_Handler reader(&model_, false, printer_, true);
  DWORD result = 0;
  EXPECT_FALSE(reader.GetCapability(kDcDuplex, false, nullptr, 0, &result));  // no per-user copy yet
  // The second pass takes the answer from the printer data and leaves a per-user copy, which lets
  // the first pass succeed from then on.
  EXPECT_TRUE(reader.GetCapability(kDcDuplex, true, nullptr, 0, &result));
  EXPECT_EQ(result, 1u);
  EXPECT_TRUE(HasUser(u"DC_DUPLEX_LONGTIME", u"UpdateTime"));
  EXPECT_FALSE(HasUser(u"DC_DUPLEX", u"Result"));  // no short-term entry
  result = 0;
  EXPECT_TRUE(reader.GetCapability(kDcDuplex, false, nullptr, 0, &result));
  EXPECT_EQ(result, 1u);

  // Printer data rewritten by a cache made at another time.
  plat::AdvanceClock(5'000);
  CDevCaps_Handler other(&model_, false, printer_, true);
  other.Invalidate(&duplex, 1, 1, false);
  // The per-user copy still carries the earlier writer's time. It no longer matches the printer
  // data, so it must not answer.
  EXPECT_FALSE(reader.GetCapability(kDcDuplex, false, nullptr, 0, &result));
}

TEST_F(CacheTest, NewFormStopsPaperLongTermEntriesOnly) {
  model_.AddPaper("A4", 9, 210000, 297000, u"A4 display", u"A4");
  model_.Set("DuplexOption", "False");
  const WORD list[] = {kDcPapers, kDcDuplex};
  CDevCaps_Handler refresher(&model_, false, printer_, true);
  refresher.Invalidate(list, 2, 1, false);
  DWORD count = 0;
  // As the plug-in asks: stored answers first, computed ones after binding.
  // The per-user copies (and the forms time beside them) come with the
  // computed answers.
  const auto ask = [&](WORD index) {
    // A new handler each time, so that an answer can only come from storage or a new computation,
    // not from an object kept by an earlier call.
    CDevCaps_Handler handler(&model_, false, printer_, true);
    return handler.GetCapability(index, false, nullptr, 0, &count) ||
           handler.GetCapability(index, true, nullptr, 0, &count);
  };
  // The first round creates the per-user copies and the second asks again with them in place.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(ask(kDcPapers));
    EXPECT_TRUE(ask(kDcDuplex));
  }
  CDevCaps_Handler later(&model_, false, printer_, true);
  count = 0;
  EXPECT_TRUE(later.GetCapability(kDcPapers, false, nullptr, 0, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(later.GetCapability(kDcDuplex, false, nullptr, 0, &count));

  plat::AdvanceClock(1'000);
  // Writing any value updates the key's last write time, which stands in for a new form. The clock
  // steps around it keep that time apart from both the stored one and the next read.
  plat::registry::SetDword(kFormsKeyPath, u"touched", 1);
  plat::AdvanceClock(1'000);
  CDevCaps_Handler after(&model_, false, printer_, true);
  EXPECT_FALSE(after.GetCapability(kDcPapers, false, nullptr, 0, &count));
  // Duplex does not depend on the forms, so its long-term copy still answers.
  EXPECT_TRUE(after.GetCapability(kDcDuplex, false, nullptr, 0, &count));
}

TEST_F(CacheTest, MachineStampClearWritesNoUpdateTime) {
  model_.Set("DuplexOption", "True");
  const WORD duplex = kDcDuplex;
  CDevCaps_Handler handler(&model_, false, printer_, false);
  handler.Invalidate(&duplex, 1, 1, false);
  // With the handler's last argument false the result is still saved, but without the time that
  // readers compare.
  EXPECT_TRUE(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"));
  EXPECT_FALSE(HasMachine(u"DC_DUPLEX_LONGTIME", u"UpdateTime"));
}

TEST_F(CacheTest, NetworkPrinterPapersUseOnlyTheShortTermEntry) {
  // The network attribute belongs to the printer entry, so the printer is closed, removed and
  // added again with it.
  ClosePrinter(printer_);
  printer_ = nullptr;
  ASSERT_TRUE(plat::spooler::RemovePrinter(kCapsPrinter));
  AddPrinter(PRINTER_ATTRIBUTE_NETWORK);
  model_.AddPaper("A4", 9, 210000, 297000, u"A4 display", u"A4");
  model_.AddPaper("A3", 8, 297000, 420000, u"A3 display", u"A3");
  const WORD papers = kDcPapers;
  CDevCaps_Handler refresher(&model_, false, printer_, true);
  refresher.Invalidate(&papers, 1, 1, false);
  // The long-term data does exist, so the refusal below shows that it is ignored and not merely
  // absent.
  ASSERT_TRUE(HasMachine(u"DC_PAPERS_LONGTIME", u"Data"));

  CDevCaps_Handler handler(&model_, false, printer_, true);
  DWORD count = 0;
  EXPECT_FALSE(handler.GetCapability(kDcPapers, false, nullptr, 0, &count));  // long-term never read
  EXPECT_TRUE(handler.GetCapability(kDcPapers, true, nullptr, 0, &count));
  EXPECT_EQ(count, 2u);
  // A call without a buffer only learns the count. The entry gets a result but neither data nor a
  // time, so it cannot pass for a complete list.
  EXPECT_TRUE(HasUser(u"DC_PAPERS", u"Result"));
  EXPECT_FALSE(HasUser(u"DC_PAPERS", u"UpdateTime"));
  EXPECT_FALSE(HasUser(u"DC_PAPERS", u"Data"));
  WORD ids[2] = {};
  // With a buffer the ids themselves are stored, and the time along with them.
  EXPECT_TRUE(handler.GetCapability(kDcPapers, true, ids, 0, &count));
  EXPECT_TRUE(HasUser(u"DC_PAPERS", u"Data"));
  EXPECT_TRUE(HasUser(u"DC_PAPERS", u"UpdateTime"));
  // Within ten seconds the short-term entry answers.
  WORD again[2] = {};
  count = 0;
  EXPECT_TRUE(handler.GetCapability(kDcPapers, false, again, 0, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(again[0], 9);
  EXPECT_EQ(again[1], 8);
}

TEST_F(CacheTest, StoredDataOfTheWrongSizeIsNotUsed) {
  ClosePrinter(printer_);
  printer_ = nullptr;
  ASSERT_TRUE(plat::spooler::RemovePrinter(kCapsPrinter));
  AddPrinter(PRINTER_ATTRIBUTE_NETWORK);
  model_.AddPaper("A4", 9, 210000, 297000, u"A4 display", u"A4");
  CDevCapsCache cache(printer_, true);
  // Ten bytes, where a count of 3 calls for six.
  const BYTE ten[10] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
  ASSERT_TRUE(cache.WriteUserEntry(u"DC_PAPERS", ten, sizeof ten, 3, true));
  CDevCaps_Handler handler(&model_, false, printer_, true);
  WORD ids[8] = {};
  DWORD count = 0;
  EXPECT_FALSE(handler.GetCapability(kDcPapers, false, ids, 0, &count));
  EXPECT_TRUE(handler.GetCapability(kDcPapers, true, ids, 0, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ids[0], 9);
  // Still zero, so none of the stored ids reached the buffer before the computed list was written.
  EXPECT_EQ(ids[1], 0);
}

TEST_F(CacheTest, LanguageNamesGoToTheirOwnSubkeys) {
  CDevCapsCache cache(printer_, true);
  // Only paper names get a subkey per language. Paper ids and even bin names share the common one,
  // whatever language is passed.
  EXPECT_EQ(cache.BuildMachineEntryKey(u"DC_PAPERNAMES_LONGTIME", 2052),
            u"DriverSettings\\Capabilities_2052\\DC_PAPERNAMES_LONGTIME");
  EXPECT_EQ(cache.BuildMachineEntryKey(u"DC_PAPERS_LONGTIME", 2052), u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME");
  EXPECT_EQ(cache.BuildMachineEntryKey(u"DC_BINNAMES_LONGTIME", 1041), u"DriverSettings\\Capabilities\\DC_BINNAMES_LONGTIME");
}

}  // namespace
}  // namespace Qvpf::test

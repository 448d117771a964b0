/*
 * Runs the capability classes, both directly and through the handler that maps each index to one
 * of them. The handler comes in a PostScript and a Unidrv variant, which serve different indexes
 * and build their paper lists differently. Related indexes share one object, so ids, sizes and
 * names from separate calls line up by position. Later tests cover the refresh into the printer
 * data, where flags in the model decide what counts as changed. Most expected numbers come from
 * the papers and trays of the shared fake model.
 */
#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "ui/devcaps/bin_caps.h"
#include "ui/devcaps/devcaps_fixture.h"
#include "ui/devcaps/devcaps_handler.h"
#include "ui/devcaps/paper_caps.h"

namespace Qvpf::test {
namespace {

using ClassesTest = CapsFixture;

// The PostScript variant must refuse these even in the computing pass, while Unidrv answers them.
constexpr WORD kUnidrvOnly[] = {kDcMinExtent, kDcMaxExtent,   kDcBins,        kDcBinNames, kDcEnumResolutions,
                                kDcTrueType,  kDcOrientation, kDcColorDevice, kDcNup};
constexpr WORD kBoth[] = {kDcPapers, kDcPaperSize, kDcDuplex, kDcPaperNames, kDcCollate, kDcStaple};

TEST_F(ClassesTest, DispatcherServesItsIndexesPerVariant) {
  FillModel(model_);
  CDevCaps_Handler ps(&model_, true, printer_, true);
  CDevCaps_Handler uni(&model_, false, printer_, true);
  DWORD result = 0;
  // Large enough for the longest answer here: each paper name takes a cell of 64 two-byte
  // characters, 128 bytes in all.
  std::vector<BYTE> buffer(4096);
  for (WORD index : kUnidrvOnly) {
    EXPECT_FALSE(ps.GetCapability(index, true, nullptr, 0, &result)) << index;
    EXPECT_TRUE(uni.GetCapability(index, true, buffer.data(), 0, &result)) << index;
  }
  for (WORD index : kBoth) EXPECT_TRUE(uni.GetCapability(index, true, buffer.data(), 0, &result)) << index;
  // No class serves this index. It must fail and must not add an object to the count below.
  EXPECT_FALSE(uni.GetCapability(36, true, nullptr, 0, &result));
  // One object per group: papers, extents, bins, duplex, resolutions,
  // TrueType, orientation, collation, stapling, colour, N-up.
  EXPECT_EQ(uni.ObjectCount(), 11u);
  EXPECT_EQ(uni.FindHandler(kDcNup)->GetResultCode(), kFullReplacement);
  EXPECT_EQ(uni.FindHandler(kDcDuplex)->GetResultCode(), 0u);
  // Starts from values other than 1, so the 1 read back must have been written by the call.
  DWORD nup[2] = {7, 7};
  EXPECT_TRUE(uni.GetCapability(kDcNup, false, nup, 0, &result));
  EXPECT_EQ(nup[0], 1u);
  EXPECT_EQ(result, 1u);
}

TEST_F(ClassesTest, PaperIndexesShareOneObjectWithAlignedAnswers) {
  FillModel(model_);
  CDevCaps_Handler uni(&model_, false, printer_, true);
  WORD ids[8] = {};
  LONG sizes[16] = {};
  WCHAR names[8][64] = {};
  DWORD n1 = 0, n2 = 0, n3 = 0;
  ASSERT_TRUE(uni.GetCapability(kDcPapers, true, ids, 0, &n1));
  ASSERT_TRUE(uni.GetCapability(kDcPaperSize, true, sizes, 0, &n2));
  ASSERT_TRUE(uni.GetCapability(kDcPaperNames, true, names, 0, &n3));
  // Three calls, one object. This is what keeps ids[i], sizes[2 * i] and names[i] about the same
  // paper.
  EXPECT_EQ(uni.ObjectCount(), 1u);
  ASSERT_EQ(n1, 2u);
  EXPECT_EQ(n2, 2u);
  EXPECT_EQ(n3, 2u);
  EXPECT_EQ(ids[0], 9);
  // Sizes are in tenths of a millimetre, width before length: 210000 / 100 = 2100.
  EXPECT_EQ(sizes[0], 2100);
  EXPECT_EQ(sizes[1], 2970);
  EXPECT_EQ(std::u16string(names[0]), u"A4 display");
  EXPECT_EQ(ids[1], 8);
  EXPECT_EQ(sizes[2], 2970);
  EXPECT_EQ(sizes[3], 4200);
  EXPECT_EQ(std::u16string(names[1]), u"A3 display");
}

TEST_F(ClassesTest, UnidrvDevmodeFormIsAppendedOnlyForASpoolerForm) {
  FillModel(model_);
  model_.Set("PaperSize", "A4");
  const auto forms = plat::spooler::Forms();
  ASSERT_GT(forms.size(), 9u);
  DEVMODEW devmode{};
  model_.devmode_ = &devmode;
  struct Case {
    DWORD paper;
    std::size_t count;
  } cases[] = {{static_cast<DWORD>(forms.size()), 3}, {256, 2}, {9, 2}, {static_cast<DWORD>(forms.size() + 1), 2}};
  // Form ids count from 1, so forms.size() is the last spooler form and adds a third entry. 256
  // and forms.size() + 1 name no spooler form, and 9 is already in the list as A4, so these three
  // leave the model's two papers alone.
  for (const auto& c : cases) {
    devmode.dmPaperSize = static_cast<short>(c.paper);
    // A new object for each row, so no row sees entries left from the one before.
    CDevCap_PaperCaps_Uni papers(&model_, nullptr, printer_);
    DWORD count = 0;
    ASSERT_TRUE(papers.Compute(kDcPapers, nullptr, 0, &count));
    ASSERT_EQ(count, c.count) << c.paper;
    if (c.count == 3) {
      const FormInfo& last = papers.Entries().back();
      EXPECT_EQ(last.FormID, static_cast<int>(c.paper));
      EXPECT_EQ(last.FormName, forms.back().name);
      // Spooler form sizes are in thousandths of a millimetre, and dividing by 100 gives the
      // list's tenths.
      EXPECT_EQ(last.Width, forms.back().size.cx / 100);
      // The added form has no option of its own, so it carries the keyword of the current
      // PaperSize setting.
      EXPECT_EQ(last.Keyword, "A4");
    }
  }
}

TEST_F(ClassesTest, PostScriptListEndsWithTheCustomSize) {
  FillModel(model_);
  CDevCap_PaperCaps_PS papers(&model_, nullptr, printer_);
  DWORD count = 0;
  ASSERT_TRUE(papers.Compute(kDcPaperNames, nullptr, 0, &count));
  // The model's two papers plus the custom size, which has to come last.
  ASSERT_EQ(count, 3u);
  const FormInfo& last = papers.Entries().back();
  EXPECT_EQ(last.FormID, 256);
  EXPECT_EQ(last.FormName, u"Custom size");
  EXPECT_EQ(last.Width, 2100);
  EXPECT_EQ(last.Length, 2970);
  // PostScript names are the form names.
  WCHAR names[3][64];
  ASSERT_TRUE(papers.Compute(kDcPaperNames, names, 0, &count));
  // The Unidrv list shows "A4 display" for the same paper.
  EXPECT_EQ(std::u16string(names[0]), u"A4 form");

  // Without a custom-size entry nothing is answered, now or later.
  CapsModel bare;
  bare.AddPaper("A4", 9, 210000, 297000, u"A4 display", u"A4 form");
  CDevCap_PaperCaps_PS partial(&bare, nullptr, printer_);
  EXPECT_FALSE(partial.Compute(kDcPapers, nullptr, 0, &count));
  // Asked twice on purpose: the failed first attempt must not leave a partial list that a second
  // call would hand out.
  EXPECT_FALSE(partial.Compute(kDcPapers, nullptr, 0, &count));
}

TEST_F(ClassesTest, PostScriptOptionOfASpoolerFormAddsItsSecondEntry) {
  FillModel(model_);
  const auto forms = plat::spooler::Forms();
  ASSERT_GT(forms.size(), 3u);
  // Links the A4 option to the third spooler form, which is forms[2] because ids count from 1.
  model_.SetOptionAttr("PaperSize", "A4", "*dmPaperSize:", {"3"});
  CDevCap_PaperCaps_PS papers(&model_, nullptr, printer_);
  DWORD count = 0;
  ASSERT_TRUE(papers.Compute(kDcPapers, nullptr, 0, &count));
  // A4, its spooler form, A3 and the custom size. The extra entry follows directly after A4 and
  // shares its keyword, so both ids lead to the same option.
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(papers.Entries()[1].FormID, 3);
  EXPECT_EQ(papers.Entries()[1].FormName, forms[2].name);
  EXPECT_EQ(papers.Entries()[1].Width, forms[2].size.cx / 100);
  EXPECT_EQ(papers.Entries()[1].Keyword, "A4");
}

TEST_F(ClassesTest, NameCellsHoldAtMostTheirLengthAndNoHalfPair) {
  WCHAR cell[4];
  // Four characters leave room for three and the terminator. In the second case the third place
  // would hold only the first half of a surrogate pair, so it is dropped. In the third case the
  // pair fits exactly and stays.
  CopyNameCell(cell, 4, u"abcdef");
  EXPECT_EQ(std::u16string(cell), u"abc");
  CopyNameCell(cell, 4, u"ab\xD83D\xDE00");
  EXPECT_EQ(std::u16string(cell), u"ab");
  CopyNameCell(cell, 4, u"a\xD83D\xDE00");
  EXPECT_EQ(std::u16string(cell), u"a\xD83D\xDE00");
}

TEST_F(ClassesTest, ExtentsFromThePaperDimensions) {
  FillModel(model_);
  CDevCap_xxxExtentCaps extents(&model_, nullptr);
  DWORD result = 0;
  ASSERT_TRUE(extents.Compute(kDcMaxExtent, nullptr, 0, &result));
  // The length is in the upper word and the width in the lower one: 0x1068 = 4200 and 0x0B9A =
  // 2970, which is A3. The minimum below is A4, 0x0B9A = 2970 by 0x0834 = 2100.
  EXPECT_EQ(result, 0x10680B9Au);
  ASSERT_TRUE(extents.Compute(kDcMinExtent, nullptr, 0, &result));
  EXPECT_EQ(result, 0x0B9A0834u);
  CapsModel none;
  // Options without dimensions: the call succeeds all the same, with the starting values of the
  // search, zero for the maximum and all bits set for the minimum.
  none.SetOptionNames("PaperSize", 1, {"A4", "A3"});
  CDevCap_xxxExtentCaps empty(&none, nullptr);
  ASSERT_TRUE(empty.Compute(kDcMaxExtent, nullptr, 0, &result));
  EXPECT_EQ(result, 0u);
  ASSERT_TRUE(empty.Compute(kDcMinExtent, nullptr, 0, &result));
  EXPECT_EQ(result, 0xFFFFFFFFu);
}

TEST_F(ClassesTest, PostScriptCollationAndConstantAnswers) {
  model_.Set("HardDisk", "False");
  model_.Set("RamDisk", "False");
  CDevCaps_Handler ps(&model_, true, printer_, true);
  CDevCaps_Handler uni(&model_, false, printer_, true);
  // Not zero at the start, so the 0 expected below must come from the call.
  DWORD result = 9;
  EXPECT_FALSE(ps.GetCapability(kDcCollate, false, nullptr, 0, &result));  // never in the first pass
  EXPECT_TRUE(ps.GetCapability(kDcCollate, true, nullptr, 0, &result));
  EXPECT_EQ(result, 0u);
  model_.Set("RamDisk", "True");
  // Asks the class directly, which keeps the answer already given through the handler out of the
  // way. One of the two disks is enough for collation.
  CDevCap_CollateCaps_PS collate(&model_, nullptr);
  EXPECT_TRUE(collate.Compute(kDcCollate, nullptr, 0, &result));
  EXPECT_EQ(result, 1u);
  // These answers are constants, so even the pass without computing can give them.
  EXPECT_TRUE(uni.GetCapability(kDcTrueType, false, nullptr, 0, &result));
  EXPECT_EQ(result, 7u);
  EXPECT_TRUE(uni.GetCapability(kDcOrientation, false, nullptr, 0, &result));
  EXPECT_EQ(result, 90u);
}

TEST_F(ClassesTest, ResolutionKeywords) {
  // Only "DPI" followed by digits alone is read as a number. A missing number, trailing letters or
  // another word gives 600 by 600.
  const std::pair<std::string, std::pair<LONG, LONG>> cases[] = {
      {"DPI600", {600, 600}}, {"DPI1200", {1200, 1200}}, {"DPI300", {300, 300}}, {"DPI200", {200, 200}},
      {"DPI450", {450, 450}}, {"DPI", {600, 600}},       {"DPI4x", {600, 600}},  {"Fine", {600, 600}}};
  for (const auto& [keyword, pair] : cases) EXPECT_EQ(CDevCap_EnumResolutions::ResolutionOf(keyword), pair) << keyword;
}

TEST_F(ClassesTest, RefreshListOnPostScriptAndOnlyChanged) {
  FillModel(model_);
  CDevCaps_Handler ps(&model_, true, printer_, true);
  // The list also names indexes that PostScript does not serve. Those must be skipped without
  // leaving an entry behind.
  ps.Invalidate(kRefreshList, 8, 1, false);
  EXPECT_TRUE(HasMachine(u"DC_PAPERS_LONGTIME", u"Result"));
  EXPECT_TRUE(HasMachine(u"DC_COLLATE_LONGTIME", u"Result"));
  // Collation gets a second entry under its own name, next to the long-term one.
  EXPECT_TRUE(HasMachine(u"DC_COLLATE_LOCALMACHINE", u"Result"));
  EXPECT_TRUE(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"));
  EXPECT_TRUE(HasMachine(u"DC_STAPLE_LONGTIME", u"Result"));
  EXPECT_FALSE(HasMachine(u"DC_BINS_LONGTIME", u"Result"));
  EXPECT_FALSE(HasMachine(u"DC_MAXEXTENT_LONGTIME", u"Result"));
  EXPECT_FALSE(HasMachine(u"DC_ENUMRESOLUTIONS_LONGTIME", u"Result"));
  EXPECT_FALSE(HasMachine(u"DC_COLORDEVICE_LONGTIME", u"Result"));
  // Paper names are stored in a subkey numbered by language, apart from the other entries.
  EXPECT_TRUE(plat::spooler::GetPrinterData(kCapsPrinter,
                                            u"PrinterDriverData\\DriverSettings\\Capabilities_2052\\DC_PAPERNAMES_LONGTIME",
                                            u"Data")
                  .has_value());
}

TEST_F(ClassesTest, OnlyChangedSkipsUnchangedButResetsTheFlags) {
  FillModel(model_);
  model_.Set("CapsPapersChanged", "On");
  CDevCaps_Handler uni(&model_, false, printer_, true);
  const WORD list[] = {kDcDuplex, kDcEnumResolutions, kDcColorDevice};
  // With the last argument true, duplex is left out while resolutions and colour are written.
  uni.Invalidate(list, 3, 1, true);
  EXPECT_FALSE(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"));
  EXPECT_TRUE(HasMachine(u"DC_ENUMRESOLUTIONS_LONGTIME", u"Data"));
  EXPECT_FALSE(HasMachine(u"DC_ENUMRESOLUTIONS_LONGTIME", u"UpdateTime"));
  EXPECT_TRUE(HasMachine(u"DC_COLORDEVICE_LONGTIME", u"Result"));
  // All four flags go back to "Off", although the list held no paper, bin or extent index.
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
    EXPECT_EQ(model_.current_[flag], "Off") << flag;
  // Nothing to refresh at all: the flags are reset all the same.
  model_.Set("CapsOtherChanged", "On");
  uni.Invalidate(list, 0, 1, true);
  EXPECT_EQ(model_.current_["CapsOtherChanged"], "Off");
}

TEST_F(ClassesTest, BinsFromDeviceNumbersAndFormSource) {
  FillModel(model_);
  CDevCap_InputBinCaps bins(&model_, nullptr, printer_);
  WORD ids[4] = {};
  DWORD count = 0;
  ASSERT_TRUE(bins.Compute(kDcBins, ids, 0, &count));
  ASSERT_EQ(count, 2u);
  // Windows keeps ids from 256 upward for a driver's own bins.
  EXPECT_EQ(ids[0], 257);
  EXPECT_EQ(ids[1], 258);
  WCHAR names[2][24];
  ASSERT_TRUE(bins.Compute(kDcBinNames, names, 0, &count));
  EXPECT_EQ(std::u16string(names[1]), u"Tray 2");

  model_.Set("PaperTraySelectionMethod", "Auto");
  // 15 is the Windows id for choosing the tray by form. The entry goes first and the device's
  // trays move down, so the count grows from two to three.
  model_.names_[{"DefaultSource", "FormSource", 0}] = u"Automatic";
  CDevCap_InputBinCaps with_source(&model_, nullptr, printer_);
  ASSERT_TRUE(with_source.Compute(kDcBins, ids, 0, &count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(ids[0], 15);
  EXPECT_EQ(std::u16string(with_source.Entries()[0].name), u"Automatic");
}

}  // namespace
}  // namespace Qvpf::test

// The paper sizes of the sample printer, with either of its cores: its sizes
// meet the spooler's forms, its description and its PPD agree on the sizes
// and the custom-size limits, and the custom size reaches the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>

#include "common/ui_language.h"
#include "features/form.h"
#include "features/paper_size.h"
#include "platform/registry.h"
#include "support/forms_printer_util.h"

namespace {

using qvtest::OptionOf;
using Strings = std::vector<std::string>;

class SamplePaper : public qvtest::PaperTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    setup_ = qvtest::PrinterManager::Sample(PostScript());
  }
  bool PostScript() const { return GetParam(); }
  Qvpf::CFeature_PaperSize& paper() {
    return *dynamic_cast<Qvpf::CFeature_PaperSize*>(manager().FindFeature("PaperSize"));
  }
  std::vector<std::int32_t> Longs(const char* option, const char* attribute) {
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    if (manager().GetOptionAttribute("PaperSize", option, attribute, &type, &data, &size, 0) != S_OK || !data) {
      return {};
    }
    std::vector<std::int32_t> values(size / 4);
    std::memcpy(values.data(), data, values.size() * 4);
    return values;
  }
  void Set(const char* feature, const char* option) {
    DWORD result = 0;
    ASSERT_EQ(manager().SetOption(feature, option, &result), S_OK) << feature << "=" << option;
  }
};

const Strings kSizes = {"Letter", "Legal", "Executive", "Statement", "Tabloid", "A3",    "A4",
                        "A5",     "A6",    "B4",        "B5",        "Env10",   "EnvDL", "EnvC5"};

TEST_P(SamplePaper, EverySizeMeetsItsSpoolerForm) {
  Strings expected = kSizes;
  expected.push_back("SpecifySize");
  Strings options;
  ASSERT_EQ(manager().GetOptionNames("PaperSize", options, 0), S_OK);
  EXPECT_EQ(options, expected);

  const std::vector<plat::spooler::Form> spooler = plat::spooler::Forms();
  for (const std::string& size : kSizes) {
    SCOPED_TRACE(size);
    // The paper number is the spooler form's place, the number "*DdmMap:" gives.
    Strings map;
    ASSERT_EQ(manager().GetOptionAttributeValues("PaperSize", size.c_str(), "*DdmMap:", map), S_OK);
    const std::vector<std::int32_t> id = Longs(size.c_str(), "FormID");
    ASSERT_EQ(id.size(), 1u);
    EXPECT_EQ(id[0], std::atoi(map.front().c_str()));
    ASSERT_GE(id[0], 1);
    const plat::spooler::Form& form = spooler.at(static_cast<std::size_t>(id[0] - 1));

    // The description's size is the form's to a tenth of a millimetre; the
    // PPD's sizes are whole points.
    const std::vector<std::int32_t> dimension = Longs(size.c_str(), "PaperDimension");
    ASSERT_EQ(dimension.size(), 2u);
    const double tolerance = PostScript() ? 353 : 100;
    EXPECT_NEAR(dimension[0], form.size.cx, tolerance);
    EXPECT_NEAR(dimension[1], form.size.cy, tolerance);
    // Left, bottom, right, top: a printable area inside the paper.
    const std::vector<std::int32_t> area = Longs(size.c_str(), "ImageableArea");
    ASSERT_EQ(area.size(), 4u);
    EXPECT_GT(area[0], 0);
    EXPECT_LT(area[0], area[2]);
    EXPECT_LT(area[2], dimension[0]);
    EXPECT_GT(area[3], 0);
    EXPECT_LT(area[3], area[1]);
    EXPECT_LT(area[1], dimension[1]);
    // Listed under the spooler's own name.
    bool named = false;
    for (const Qvpf::FormInfo& record : paper().DeviceSizes())
      named |= record.Keyword == size && record.FormName == form.name;
    EXPECT_TRUE(named);
  }
}

TEST_P(SamplePaper, DescriptionAndCoreAgreeOnTheCustomSizeLimits) {
  // The description is older than 1.2: a PostScript core gives the limits.
  Qvpf::CustomSizeLimits limits;
  ASSERT_TRUE(Qvpf::GetCustomSizeLimits(&manager(), limits));
  EXPECT_EQ(limits.min_width, 98000);
  EXPECT_EQ(limits.max_width, 297000);
  EXPECT_EQ(limits.min_length, 148000);
  EXPECT_EQ(limits.max_length, 431800);
  Strings values;
  ASSERT_EQ(manager().GetFeatureAttributeValues("CustomPageLength", "*MaxValue:", values), S_OK);
  EXPECT_EQ(values, (Strings{"4318"}));
}

TEST_P(SamplePaper, TheCustomSizeReachesTheCore) {
  Set("PaperSize", "SpecifySize");
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), "SpecifySize");
  EXPECT_EQ(Longs("SpecifySize", "PaperDimension"), (std::vector<std::int32_t>{210000, 297000}));
  if (PostScript()) {
    EXPECT_EQ(setup_->core().CurrentOption(nullptr, 0, "PageSize"), "CustomPageSize");
    EXPECT_EQ(setup_->core().CurrentOption(nullptr, 0, "%CustomPageSize"), "595 842 0 0 ShortEdge");
    // The PPD's "*HWMargins: 12 12 12 12" (points) around it.
    EXPECT_EQ(Longs("SpecifySize", "ImageableArea"), (std::vector<std::int32_t>{4233, 292767, 205767, 4233}));
  } else {
    EXPECT_EQ(setup_->dm()->dmPaperSize, 256);
    EXPECT_EQ(setup_->dm()->dmPaperWidth, 2100);
    EXPECT_EQ(setup_->dm()->dmPaperLength, 2970);
    // 236 of 1200 units on each side.
    EXPECT_EQ(Longs("SpecifySize", "ImageableArea"), (std::vector<std::int32_t>{4995, 292005, 205005, 4995}));
  }
  // A device size afterwards: the devmode no longer reads as the custom size.
  Set("PaperSize", "B5");
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), "B5");
  if (!PostScript()) {
    EXPECT_EQ(setup_->dm()->dmPaperSize, 13);
  }
  EXPECT_EQ(setup_->core().CurrentOption(nullptr, 0, PostScript() ? "PageSize" : "PaperSize"), "B5");
}

TEST_P(SamplePaper, APerUserFormIsOffered) {
  Qvpf::FormInfo form;
  form.FormType = Qvpf::kFormTypeLocal;
  form.FormName = u"My Form";
  form.Width = 200000;
  form.Length = 250000;
  ASSERT_TRUE(Qvpf::CForm::GetInstance(&manager())->AddForm(form));
  Strings options;
  ASSERT_EQ(manager().GetOptionNames("PaperSize", options, 0), S_OK);
  ASSERT_EQ(options.size(), kSizes.size() + 2);
  EXPECT_EQ(options[kSizes.size()], "QVL_1");
  std::u16string name;
  ASSERT_TRUE(manager().GetOptionDisplayNameW("PaperSize", "QVL_1", name, 0));
  EXPECT_EQ(name, u"My Form (7.8 x 9.8 in)");
  // Stored under the driver's key, per user.
  EXPECT_TRUE(
      plat::registry::KeyExists(u"HKEY_CURRENT_USER\\Software\\QV\\QV Sample C3050\\CustomForms\\"
                                u"004d007900200046006f0072006d"));
}

// A lookup before the whole list is made answers the record the list holds
// for the keyword and language (every field), or none where it holds none;
// the display names it gave are then known to FindPaperSizeByName as the
// list's names are.
TEST_P(SamplePaper, OneRecordLookupsAnswerAsTheWholeList) {
  Qvpf::CFeature_PaperSize& sizes = paper();
  std::vector<WORD> languages = {0, Qvpf::GetUserUILanguage(), 9999};
  for (DWORD language : Qvpf::SupportedUILanguages) languages.push_back(static_cast<WORD>(language));
  Strings keywords = kSizes;
  keywords.push_back("SpecifySize");
  keywords.push_back("NoSuchSize");
  struct Answer {
    std::string keyword;
    WORD language;
    std::optional<Qvpf::FormInfo> record;
  };
  std::vector<Answer> before;
  for (const std::string& keyword : keywords) {
    for (WORD language : languages) {
      const Qvpf::FormInfo* record = sizes.FindByKeyword(keyword, language);
      before.push_back({keyword, language, record ? std::optional<Qvpf::FormInfo>(*record) : std::nullopt});
    }
  }
  std::vector<std::pair<std::u16string, DWORD>> shadowed;
  for (const Answer& answer : before) {
    DWORD flags = 0xFFFF;
    if (answer.record && sizes.FindPaperSizeByName(answer.record->FormName.c_str(), &flags)) {
      shadowed.emplace_back(answer.record->FormName, flags);
    }
  }

  const Qvpf::FormInfoList& all = sizes.DeviceSizes();
  ASSERT_FALSE(all.empty());
  int found = 0;
  for (const Answer& answer : before) {
    SCOPED_TRACE(answer.keyword + " " + std::to_string(answer.language));
    const WORD language = answer.language ? answer.language : Qvpf::GetUserUILanguage();
    const auto listed = std::find_if(all.begin(), all.end(), [&](const Qvpf::FormInfo& record) {
      return record.Keyword == answer.keyword && record.LanguageId == language;
    });
    if (listed == all.end()) {
      EXPECT_FALSE(answer.record.has_value());
      continue;
    }
    ++found;
    ASSERT_TRUE(answer.record.has_value());
    EXPECT_TRUE(*answer.record == *listed);
    EXPECT_EQ(answer.record->LanguageId, listed->LanguageId);
    EXPECT_EQ(answer.record->DisplayNameBase, listed->DisplayNameBase);
    // Asked again, now from the list.
    EXPECT_EQ(sizes.FindByKeyword(answer.keyword, answer.language), &*listed);
  }
  EXPECT_GE(found, static_cast<int>(kSizes.size()));
  // Every name answered before the list was made is one of the list's.
  EXPECT_FALSE(shadowed.empty());
  for (const auto& [name, flags] : shadowed) {
    DWORD now = 0xFFFF;
    EXPECT_TRUE(sizes.FindPaperSizeByName(name.c_str(), &now));
    EXPECT_EQ(now, flags);
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, SamplePaper, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& core) {
                           return core.param ? std::string("PostScript") : std::string("Unidrv");
                         });

}  // namespace

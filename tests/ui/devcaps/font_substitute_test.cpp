/*
 * Runs the objects made by CreateFontSubstitute against a fake font model and checks their lists,
 * their tables and the bytes they store. SetUp hands the model to data_ before a test body runs,
 * so a test steers the code by editing the model's members and reads the outcome back through the
 * table, the printer data or the model itself. In the Unidrv variant the table lives in the
 * object: Save writes it to the printer data and Load merges it back. In the PScript variant a
 * change goes straight to the core's table, held here in core_table_. PluginType is read when the
 * object is created, so it has to be set first.
 */
#include "ui/devcaps/font_substitute.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_config_fixture.h"
#include "platform/gdi.h"
#include "platform/printcore.h"
#include "platform/spooler.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Qvpf::test {
namespace {

// An empty display, a missing xfm or an empty substitutes list makes the matching query below
// fail, which is how a test gives a font an incomplete description.
struct DeviceFont {
  std::u16string display;  // empty: none
  std::optional<std::string> xfm;
  std::vector<std::u16string> substitutes;
};

class FontModel : public AdcModel {
 public:
  // A vector, not a map, because order matters: the substitute list follows it, and in
  // ResetToDefault a later font replaces an earlier one.
  std::vector<std::pair<std::string, DeviceFont>> fonts_;
  bool fonts_readable_ = true;
  std::map<std::u16string, std::u16string> core_table_;  // the PostScript core's
  std::vector<std::string> features_;
  std::map<std::string, int> feature_types_;
  // Kept alive for the attribute answers.
  std::map<std::string, std::u16string> display_bytes_;

  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    // The match is exact, so this key must stay letter for letter what the caller passes; another
    // name returns false and leaves the output untouched.
    if (feature != "DontSubstiture") return false;
    name = u"(Do not substitute)";
    return true;
  }
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override {
    if (!fonts_readable_) return E_FAIL;
    for (const auto& [name, font] : fonts_) fonts.push_back(name);
    return S_OK;
  }
  // Returns a pointer into fonts_, good only until that vector changes, or null for an unknown
  // name.
  const DeviceFont* Find(const char* name) const {
    for (const auto& [key, font] : fonts_) {
      if (key == name) return &font;
    }
    return nullptr;
  }
  // The answer points into the model's own strings, so it lasts only while the font is left alone.
  // Sizes are in bytes and include the terminator: the display name "Times" gives (5 + 1) * 2 =
  // 12, the XFM name "TIMES" gives 6.
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override {
    const DeviceFont* f = Find(font);
    if (!f) return E_FAIL;
    if (std::string(attribute) == "DisplayName" && !f->display.empty()) {
      *type = kADT_UNICODE;
      *data = reinterpret_cast<const BYTE*>(f->display.c_str());
      *size = static_cast<DWORD>((f->display.size() + 1) * 2);
      return S_OK;
    }
    if (std::string(attribute) == "*XFMName:" && f->xfm) {
      *type = 0;
      *data = reinterpret_cast<const BYTE*>(f->xfm->c_str());
      *size = static_cast<DWORD>(f->xfm->size() + 1);
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT GetSubstFontNames(const std::string& font, std::vector<std::u16string>& names) override {
    const DeviceFont* f = Find(font.c_str());
    if (!f || f->substitutes.empty()) return E_FAIL;
    names = f->substitutes;
    return S_OK;
  }
  // A face without an entry is still S_OK, with a null device name; the PostScript test relies on
  // this when it expects success and an empty substitute.
  HRESULT GetFontSubstitution(const WCHAR* truetype, const WCHAR** device) override {
    auto it = core_table_.find(truetype);
    *device = it == core_table_.end() ? nullptr : it->second.c_str();
    return S_OK;
  }
  // A null device name erases the entry.
  HRESULT SetFontSubstitution(const WCHAR* truetype, const WCHAR* device) override {
    if (device) {
      core_table_[truetype] = device;
    } else {
      core_table_.erase(truetype);
    }
    return S_OK;
  }
  HRESULT GetFeatureNameList(std::list<std::string>& names) override {
    names.assign(features_.begin(), features_.end());
    return S_OK;
  }
  int GetFeatureTypeString(const std::string& feature) override {
    auto it = feature_types_.find(feature);
    return it == feature_types_.end() ? 0 : it->second;
  }
};

class Fonts : public AdcFixture {
 protected:
  void SetUp() override {
    AdcFixture::SetUp();
    data_.SetDeviceModelMgr(&fonts_);
    fonts_.printer_ = printer_;
    // The second Arial and the Modern entry are there to be dropped: both variants list Arial once
    // and Modern not at all.
    plat::gdi::SetFontFamilies({{u"Arial"}, {u"Times New Roman"}, {u"Modern", false, 0, 0}, {u"Arial"}});
    // Helv and Mark both claim Arial, Tms also names a font that is not installed, and Mark has no
    // XFM name. The reset and load tests depend on these overlaps.
    fonts_.fonts_ = {{"Helv", {u"Helvetica", "HELV.XFM", {u"Arial"}}},
                     {"Tms", {u"Times", "TIMES", {u"Times New Roman", u"Not Installed"}}},
                     {"Mark", {u"Marker", std::nullopt, {u"Arial"}}}};
  }
  // A missing value comes back as the single byte 0xEE, so it can't be mistaken for the stored
  // empty table, which is two zero bytes.
  std::vector<BYTE> Stored() const {
    auto value = plat::spooler::GetPrinterData(kAdcPrinter, u"PrinterDriverData", kFontSubTableValue);
    return value ? value->data : std::vector<BYTE>{0xEE};
  }
  DWORD StoredSize() const {
    auto value = plat::spooler::GetPrinterData(kAdcPrinter, u"PrinterDriverData", kFontSubTableSizeValue);
    return value ? value->AsDword() : 0xFFFFFFFF;
  }
  // Low byte first, then a two-byte terminator: "Arial" becomes 12 bytes.
  static std::vector<BYTE> Utf16(const std::u16string& text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)});
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
  }
  FontModel fonts_;
};

TEST_F(Fonts, TheVariantFollowsThePluginType) {
  for (const char* type : {"Unidrv", "pscript", ""}) {
    fonts_.Set("PluginType", type);
    // The cast result is compared within the same expression because the returned owner, and the
    // object with it, is gone at its end.
    EXPECT_NE(dynamic_cast<CFontSubstituteUni*>(CreateFontSubstitute(&data_, printer_).get()), nullptr) << type;
  }
  fonts_.Remove("PluginType");
  EXPECT_NE(dynamic_cast<CFontSubstituteUni*>(CreateFontSubstitute(&data_, printer_).get()), nullptr);
  // Only this exact spelling selects the PostScript variant; "pscript" above falls to the Unidrv
  // one.
  fonts_.Set("PluginType", "PScript");
  EXPECT_NE(dynamic_cast<CFontSubstitutePS*>(CreateFontSubstitute(&data_, printer_).get()), nullptr);
}

TEST_F(Fonts, TheListsOfEachVariant) {
  auto uni = CreateFontSubstitute(&data_, printer_);
  std::vector<std::u16string> list;
  EXPECT_EQ(uni->GetTrueTypeFontList(list), S_OK);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"Arial Bold Italic", u"Arial Italic",
                                               u"Times New Roman", u"Times New Roman Bold",
                                               u"Times New Roman Bold Italic", u"Times New Roman Italic"}));
  // The list still holds the TrueType names here, so the expected result also shows that the call
  // replaces the old content.
  EXPECT_EQ(uni->GetSubstituteFontList(list), S_OK);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"(Do not substitute)", u"Helvetica", u"Times", u"Marker"}));
  // A font without a display name ends the listing with an error: Helvetica, gathered before it,
  // stays, and Marker after it is never reached.
  fonts_.fonts_[1].second.display.clear();
  EXPECT_EQ(uni->GetSubstituteFontList(list), E_FAIL);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"(Do not substitute)", u"Helvetica"}));

  fonts_.Set("PluginType", "PScript");
  // The PostScript variant takes its names from the printer's device fonts, not from the model,
  // and returns them sorted with the repeated Helvetica once.
  plat::gdi::SetPrinterDeviceFonts(kAdcPrinter, {u"Helvetica", u"Courier", u"Helvetica"});
  auto ps = CreateFontSubstitute(&data_, printer_);
  list.clear();
  EXPECT_EQ(ps->GetTrueTypeFontList(list), S_OK);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"Arial", u"Times New Roman"}));  // families
  EXPECT_EQ(ps->GetSubstituteFontList(list), S_OK);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"(Do not substitute)", u"Courier", u"Helvetica"}));

  // With just the dropped family left there is nothing to list, and that is reported as a failure.
  plat::gdi::SetFontFamilies({{u"Modern", false, 0, 0}});
  list.clear();
  EXPECT_EQ(CreateFontSubstitute(&data_, printer_)->GetTrueTypeFontList(list), E_FAIL);
}

TEST_F(Fonts, StoredForm) {
  auto fonts = CreateFontSubstitute(&data_, printer_);
  fonts->Save();
  // An empty table is still written, as the closing terminator alone.
  EXPECT_EQ(Stored(), (std::vector<BYTE>{0, 0}));
  EXPECT_EQ(StoredSize(), 2u);

  // Five characters to a seven-character XFM name: 12 + 16 + 2 bytes.
  auto second = CreateFontSubstitute(&data_, printer_);
  // What gets stored is the XFM name, not the display name passed to SetSubstitute.
  fonts_.fonts_[0].second.xfm = "HELVXFM";
  second->SetSubstitute(u"Arial", u"Helvetica");
  second->Save();
  std::vector<BYTE> expected = Utf16(u"Arial");
  for (BYTE b : Utf16(u"HELVXFM")) expected.push_back(b);
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(StoredSize(), 30u);
}

TEST_F(Fonts, LoadKeepsExistingMappingsAndMapsNamesBack) {
  auto writer = CreateFontSubstitute(&data_, printer_);
  writer->SetSubstitute(u"Arial", u"Helvetica");
  writer->SetSubstitute(u"Arial Bold", u"Marker");  // no XFM name: stored empty
  writer->SetSubstitute(u"Times New Roman", u"Times");
  writer->Save();

  auto reader = CreateFontSubstitute(&data_, printer_);
  // Set before Load, so it must win over the stored pair of Times New Roman and TIMES.
  reader->SetSubstitute(u"Times New Roman", u"Helvetica");
  reader->Load();
  FontSubstitutionTable table;
  reader->GetTable(table);
  // HELV.XFM has been turned back into the display name Helvetica, while the empty name stored for
  // Marker can't be mapped back and stays empty.
  EXPECT_EQ(table, (FontSubstitutionTable{
                       {u"Arial", u"Helvetica"}, {u"Arial Bold", u""}, {u"Times New Roman", u"Helvetica"}}));
}

TEST_F(Fonts, LoadStaysWithinTheStoredBytes) {
  auto fonts = CreateFontSubstitute(&data_, printer_);
  auto* uni = dynamic_cast<CFontSubstituteUni*>(fonts.get());
  ASSERT_NE(uni, nullptr);
  std::vector<BYTE> bytes = Utf16(u"Arial");
  for (BYTE b : Utf16(u"HELV.XFM")) bytes.push_back(b);
  // Two whole characters and half of a third, with no terminator. The complete pair before it
  // takes 12 + 18 bytes and is kept; this tail must add no entry.
  const std::vector<BYTE> unterminated = {'A', 0, 'r', 0, 'i'};
  bytes.insert(bytes.end(), unterminated.begin(), unterminated.end());
  uni->LoadStoredForm(bytes);
  FontSubstitutionTable table;
  uni->GetTable(table);
  EXPECT_EQ(table, (FontSubstitutionTable{{u"Arial", u"Helvetica"}}));
  // A value that is not binary leaves the table.
  const std::u16string text = u"Times";
  // The 12 bytes are the five characters of the text and its terminator.
  plat::spooler::SetPrinterData(
      kAdcPrinter, u"PrinterDriverData", kFontSubTableValue, REG_SZ,
      std::vector<BYTE>(reinterpret_cast<const BYTE*>(text.c_str()), reinterpret_cast<const BYTE*>(text.c_str()) + 12));
  uni->Load();
  uni->GetTable(table);
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(Fonts, TheNoSubstitutionNameRemovesAnEntry) {
  auto fonts = CreateFontSubstitute(&data_, printer_);
  std::u16string substitute;
  EXPECT_EQ(fonts->SetSubstitute(u"Arial", u"Helvetica"), S_OK);
  EXPECT_EQ(fonts->GetSubstitute(u"Arial", substitute), S_OK);
  EXPECT_EQ(substitute, u"Helvetica");
  EXPECT_EQ(fonts->SetSubstitute(u"Arial", u"(Do not substitute)"), S_OK);
  // 1 is S_FALSE: there is no entry, and the output receives the "do not substitute" name instead.
  EXPECT_EQ(fonts->GetSubstitute(u"Arial", substitute), 1);
  EXPECT_EQ(substitute, u"(Do not substitute)");
  EXPECT_EQ(fonts->SetSubstitute(u"Arial", u""), S_OK);  // an empty name is kept
  EXPECT_EQ(fonts->GetSubstitute(u"Arial", substitute), S_OK);
  EXPECT_EQ(substitute, u"");
}

TEST_F(Fonts, ResetToDefaultFromTheDescription) {
  auto fonts = CreateFontSubstitute(&data_, printer_);
  fonts->SetSubstitute(u"Arial Bold", u"Times");
  // The reset discards the earlier entry for Arial Bold and also stores the new table, since the
  // size is checked below without a call to Save.
  fonts->ResetToDefault();
  FontSubstitutionTable table;
  fonts->GetTable(table);
  // "Marker" comes later and replaces "Helvetica" for Arial; "Arial" is a
  // face of the list (the Unidrv list holds full names).
  EXPECT_EQ(table, (FontSubstitutionTable{{u"Arial", u"Marker"}, {u"Times New Roman", u"Times"}}));
  // Marker has no XFM name and takes just a terminator, so the sum is 12 + 2 + 32 + 12 + 2 = 60
  // bytes.
  EXPECT_EQ(StoredSize(), static_cast<DWORD>(Utf16(u"Arial").size() + 2 + Utf16(u"Times New Roman").size() +
                                             Utf16(u"TIMES").size() + 2));
}

TEST_F(Fonts, ThePostScriptTableLivesInTheCore) {
  fonts_.Set("PluginType", "PScript");
  fonts_.features_ = {"Duplex", "InstalledMemory", "JobTimeOut"};
  fonts_.feature_types_ = {{"Duplex", 1}, {"InstalledMemory", 2}, {"JobTimeOut", 2}};
  fonts_.SetFeatureAttr("InstalledMemory", "*PPDKeywordMap:", {"InstalledMemory"});
  fonts_.SetFeatureAttr("JobTimeOut", "*PPDKeywordMap:", {"JobTimeout"});
  fonts_.Set("InstalledMemory", "64MB");
  auto fonts = CreateFontSubstitute(&data_, printer_);
  EXPECT_EQ(fonts->SetSubstitute(u"Arial", u"Helvetica"), S_OK);
  // The core already has the entry although Save has not been called.
  EXPECT_EQ(fonts_.core_table_[u"Arial"], u"Helvetica");
  std::u16string substitute = u"x";
  EXPECT_EQ(fonts->GetSubstitute(u"Arial", substitute), S_OK);
  EXPECT_EQ(substitute, u"Helvetica");
  EXPECT_EQ(fonts->SetSubstitute(u"Arial", u"(Do not substitute)"), S_OK);
  EXPECT_EQ(fonts_.core_table_.count(u"Arial"), 0u);
  // Unlike the Unidrv variant, a removed entry reads as S_OK with an empty name, not as 1.
  EXPECT_EQ(fonts->GetSubstitute(u"Arial", substitute), S_OK);
  EXPECT_EQ(substitute, u"");
  fonts->Save();
  // InstalledMemory is the one feature of the three that this test gives a value. JobTimeOut has
  // the same type and a keyword too, yet is not written.
  ASSERT_EQ(fonts_.writes_.size(), 1u);
  EXPECT_EQ(fonts_.writes_[0], (std::pair<std::string, std::string>{"InstalledMemory", "64MB"}));
}

}  // namespace
}  // namespace Qvpf::test

#pragma GCC diagnostic pop

/*
 * Tests the form manager CForm, which joins two stores: local forms in the registry below the
 * driver's key, and common forms in the spooler, split into shown and other forms with the help of
 * a device model. A fake model supplies the decimal sign, the maxima, the printer handle and the
 * known paper sizes. GetInstance hands out one shared object that loads its lists when it is made,
 * so tests usually prepare the registry, spooler and model first. Changes made through CForm
 * refresh the lists, while a form put straight into the spooler waits for a reload.
 */
#include "features/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/number_text.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "settings/data_mgr.h"
#include "support/forms_printer_util.h"

namespace Qvpf {
namespace {

namespace reg = plat::registry;

// Must match the driver key that SetUp passes to InstallFormsPrinter. The store reports its path
// without the HKCU part.
constexpr char16_t kCustomForms[] = u"HKCU\\Software\\QV\\Forms Test\\CustomForms";

// The device model as the forms see it.
class FakeModel : public IFormDeviceModel {
 public:
  HRESULT GetOptionW(const char* feature, std::u16string& option) override {
    if (std::string(feature) != "DecimalComma" || !has_decimal_comma) return E_FAIL;
    option = decimal_comma;
    return S_OK;
  }
  // Attribute names are matched whole, with the leading star and the closing colon. Erasing an
  // entry from globals is how a test plays a description without that maximum.
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HANDLE GetPrinterHandle() override { return printer; }
  // The name is recorded before the search, so misses are logged too. Matching is exact, and flags
  // is written only on a hit.
  bool FindPaperSizeByName(const WCHAR* name, DWORD* flags) override {
    lookups.push_back(name);
    auto it = paper_sizes.find(name);
    if (it == paper_sizes.end()) return false;
    *flags = it->second;
    return true;
  }

  HANDLE printer = nullptr;
  bool has_decimal_comma = true;
  std::u16string decimal_comma = u".";
  // Both maxima are larger than what most tests create. Tests about the limit change or erase them
  // before the forms are made.
  std::map<std::string, std::string> globals = {{"*MaxLocalForm:", "30"}, {"*MaxCommonForm:", "60"}};
  std::map<std::u16string, DWORD> paper_sizes;
  std::vector<std::u16string> lookups;  // the names asked of FindPaperSizeByName
};

// A manager of its own type, with the four operations but not the interface.
struct PlainManager {
  // A comma, unlike the point of FakeModel, shows which of the two managers answered.
  HRESULT GetOptionW(const char*, std::u16string& option) {
    option = u",";
    return S_OK;
  }
  // Two different maxima show that the values are not mixed up between the stores, and the counter
  // shows how often they were read.
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) {
    ++attribute_reads;
    value = attribute == "*MaxLocalForm:" ? "5" : "7";
    return S_OK;
  }
  HANDLE GetPrinterHandle() { return printer; }
  bool FindPaperSizeByName(const WCHAR*, DWORD*) { return false; }
  HANDLE printer = nullptr;
  int attribute_reads = 0;
};

// Serves global attributes alone, which is what reading the maxima takes. The other operations
// fail.
class FakeDataMgr : public Qvpf::CDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string&, std::string&) override { return E_FAIL; }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  bool CollectLayoutFeatures(const std::string&, std::list<std::string>&, DWORD) override { return false; }
  std::map<std::string, std::string> globals;
};

// Leaves the imageable area and the flags empty. The area seen later in a listing is therefore
// made by the store from width and length.
FormInfo LocalForm(const std::u16string& name, int width, int length, int paper_type = 0) {
  FormInfo form;
  form.FormType = kFormTypeLocal;
  form.FormName = name;
  form.Width = width;
  form.Length = length;
  form.FormPaperType = paper_type;
  return form;
}

// The printable area covers the whole sheet, with left and top staying 0.
FormInfo CommonForm(const std::u16string& name, int width, int length, int flags = FORM_USER) {
  FormInfo form;
  form.FormType = kFormTypeCommon;
  form.FormName = name;
  form.FormFlags = flags;
  form.Width = width;
  form.Length = length;
  form.ImageableArea.right = width;
  form.ImageableArea.bottom = length;
  return form;
}

// Keeps the order of the list, so comparing the result also checks the order of enumeration.
std::vector<std::u16string> Names(const FormInfoList& forms) {
  std::vector<std::u16string> names;
  for (const auto& f : forms) names.push_back(f.FormName);
  return names;
}

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    auto strings = qvtest::SizeTemplates();
    // The driver's own printer forms occupy twenty consecutive string identifiers, 20110 to 20129.
    // Only the first and the last get a text here, which tests both ends of the range.
    strings[kFirstPrinterFormNameId] = u"QV Banner";
    strings[kFirstPrinterFormNameId + 19] = u"QV Long Banner";
    printer_ = qvtest::InstallFormsPrinter(u"QV Forms Driver", u"QV Forms", "QV\\Forms Test", strings);
    model_.printer = printer_;
    // The instance is fetched on first use, not here, so that a test can still change model_
    // before anything is loaded.
    forms_ = nullptr;
    qvtest::SetLocale(0);
  }
  // The rights test calls this itself and then clears printer_, so that the final call does not
  // close the handle a second time.
  void TearDown() override {
    for (HANDLE h : {printer_, other_printer_})
      if (h) ClosePrinter(h);
  }

  // The forms over the test's model, made on the first call.
  CForm* Forms_() {
    // Asking GetInstance on every call would hand the stores back to model_ and undo a test that
    // has switched to another model. The kept pointer avoids that.
    if (!forms_) forms_ = CForm::GetInstance(&model_);
    return forms_;
  }
  // Flag 1 selects the local store, 2 the common one and 3 both. With others set, the common forms
  // that are not shown are returned instead.
  FormInfoList Enum(WORD flags, bool others) {
    FormInfoList out;
    EXPECT_TRUE(Forms_()->EnumForms(out, flags, others));
    return out;
  }
  // Adds a form to the spooler behind the store's back.
  void AddSpoolerForm(const std::u16string& name, DWORD flags, int width = 100000, int length = 200000) {
    // FORM_INFO_1W takes a pointer to writable text, so the name is copied first.
    std::u16string copy = name;
    FORM_INFO_1W info{flags, copy.data(), {width, length}, {0, 0, width, length}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info))) << plat::ToUtf8(name);
  }
  // Counts whatever the spooler holds at the moment. It is the number of built-in forms only until
  // a test adds its own, so tests that need that number read it first.
  static std::size_t BuiltinCount() { return plat::spooler::Forms().size(); }
  static bool SpoolerHasForm(const std::u16string& name) {
    for (const auto& f : plat::spooler::Forms())
      if (f.name == name) return true;
    return false;
  }

  FakeModel model_;
  CForm* forms_ = nullptr;
  HANDLE printer_ = nullptr;
  HANDLE other_printer_ = nullptr;
};

// ---------------------------------------------------------------------------
// Local forms
// ---------------------------------------------------------------------------
TEST_F(Forms, AFormWithoutANameIsDeletedFromNeitherStore) {
  CForm* forms = Forms_();
  ASSERT_TRUE(forms->AddForm(LocalForm(u"Kept", 100000, 100000)));
  AddSpoolerForm(u"Shared", FORM_USER);
  forms->Reload();
  // Taken after Shared was added, so a deletion of either that form or a built-in one would change
  // it.
  const std::size_t spooled = BuiltinCount();
  EXPECT_FALSE(forms->DeleteForm(LocalForm(u"", 1, 1)));
  EXPECT_FALSE(forms->DeleteForm(CommonForm(u"", 1, 1)));
  // The key name has four hex digits per character: K is 004b, e 0065, p 0070, t 0074. An empty
  // name would give an empty key name and so address CustomForms itself, with all local forms
  // below it.
  EXPECT_TRUE(reg::KeyExists(std::u16string(kCustomForms) + u"\\004b006500700074"));
  EXPECT_EQ(BuiltinCount(), spooled);
  EXPECT_EQ(forms->GetLocalFormCount(), 1u);
}

TEST_F(Forms, ALocalFormIsStoredUnderItsHexNameAndListedAsQVL_1) {
  CForm* forms = Forms_();
  ASSERT_TRUE(forms->AddForm(LocalForm(u"Ab", 100000, 150000, 2)));

  const std::u16string key = std::u16string(kCustomForms) + u"\\00410062";
  ASSERT_TRUE(reg::KeyExists(key));
  EXPECT_EQ(reg::GetValue(key, u"FormLength")->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(reg::GetValue(key, u"FormLength")->AsDword(), 150000u);
  EXPECT_EQ(reg::GetValue(key, u"FormWidth")->AsDword(), 100000u);
  EXPECT_EQ(reg::GetValue(key, u"FormPaperType")->AsDword(), 2u);

  const FormInfoList local = Enum(1, false);
  ASSERT_EQ(local.size(), 1u);
  const FormInfo& f = local[0];
  // Local identifiers start at 256, while the number in the keyword starts at 1.
  EXPECT_EQ(f.FormID, 256);
  EXPECT_EQ(f.Keyword, "QVL_1");
  EXPECT_EQ(f.FormName, u"Ab");
  EXPECT_EQ(f.FormType, kFormTypeLocal);
  EXPECT_EQ(f.Width, 100000);
  EXPECT_EQ(f.Length, 150000);
  // The area is not among the values in the registry. It is the full sheet: left 0, bottom 150000,
  // right 100000, top 0.
  EXPECT_EQ(f.ImageableArea, (FormArea{0, 150000, 100000, 0}));
  EXPECT_EQ(f.FormFlags, 0);
  EXPECT_EQ(f.FormPaperType, 2);
  EXPECT_EQ(f.DisplayNameBase, u"Ab (100 x 150 mm)");
  EXPECT_EQ(forms->GetLocalFormCount(), 1u);

  FormInfo found;
  ASSERT_TRUE(forms->FindByKeyword("QVL_1", found));
  EXPECT_EQ(found, f);
  ASSERT_TRUE(forms->FindByName(u"Ab", kFormTypeLocal, found));
  // Local names are compared with case.
  EXPECT_FALSE(forms->FindByName(u"ab", kFormTypeLocal, found));
  // Starts at -1 so that the expected 0 proves that the flags were written.
  int flags = -1;
  EXPECT_TRUE(forms->FindForm(u"Ab", kFormTypeLocal, flags));
  EXPECT_EQ(flags, 0);
}

TEST_F(Forms, NamesThatCannotBeAKeyAreRefusedAndNothingIsWritten) {
  CForm* forms = Forms_();
  // A registry key name may have 255 characters and each character of a form name takes four, so
  // 63 characters fit with 252 and 64 need 256.
  EXPECT_TRUE(forms->AddForm(LocalForm(std::u16string(63, u'x'), 100000, 100000)));   // 252 characters
  EXPECT_FALSE(forms->AddForm(LocalForm(std::u16string(64, u'y'), 100000, 100000)));  // 256
  EXPECT_FALSE(forms->AddForm(LocalForm(u"", 100000, 100000)));  // would write into "CustomForms" itself
  // The length is given because the text would otherwise end at the embedded null and pass as the
  // valid name "a".
  EXPECT_FALSE(forms->AddForm(LocalForm(std::u16string(u"a\0b", 3), 100000, 100000)));
  EXPECT_FALSE(forms->AddForm(LocalForm(u"Zero", 0, 100000)));
  EXPECT_FALSE(forms->AddForm(LocalForm(u"Negative", 100000, -5)));
  // Had the empty name been accepted, its values would have landed directly in the parent key.
  EXPECT_FALSE(reg::GetValue(kCustomForms, u"FormLength"));
  EXPECT_EQ(Names(Enum(1, false)), (std::vector<std::u16string>{std::u16string(63, u'x')}));
  // A name with a backslash is only hex digits in the registry: one key.
  ASSERT_TRUE(forms->AddForm(LocalForm(u"a\\b", 100000, 100000)));
  // The backslash becomes 005c. Left as it is, it would split the path into two nested keys.
  EXPECT_TRUE(reg::KeyExists(std::u16string(kCustomForms) + u"\\0061005c0062"));
  EXPECT_FALSE(forms->DeleteForm(LocalForm(u"", 1, 1)));
}

TEST_F(Forms, LoadingSkipsSubkeysThatAreNoFormAndGoesOn) {
  const std::u16string base = kCustomForms;
  reg::SetDword(base + u"\\0041", u"FormLength", 297000);  // A
  reg::SetDword(base + u"\\0041", u"FormWidth", 210000);
  reg::SetDword(base + u"\\0042", u"FormLength", 297000);  // B: no width
  reg::SetDword(base + u"\\0043", u"FormLength", 0);       // C: zero length
  reg::SetDword(base + u"\\0043", u"FormWidth", 100);
  reg::SetDword(base + u"\\Junk", u"FormLength", 100);  // not a hex name
  reg::SetDword(base + u"\\Junk", u"FormWidth", 100);
  reg::SetDword(base + u"\\00440000", u"FormLength", 100);  // decodes to D, but is not D's key
  reg::SetDword(base + u"\\00440000", u"FormWidth", 100);
  // 0x80000000 is 2147483648, one above the largest signed 32-bit number, and would turn negative
  // in the record.
  reg::SetDword(base + u"\\0045", u"FormLength", 0x80000000u);  // E: beyond the record's range
  reg::SetDword(base + u"\\0045", u"FormWidth", 100);
  reg::SetDword(base + u"\\0046", u"FormLength", 148000);  // F
  reg::SetDword(base + u"\\0046", u"FormWidth", 105000);
  reg::SetDword(base + u"\\0046", u"FormPaperType", 1);

  const FormInfoList local = Enum(1, false);
  ASSERT_EQ(Names(local), (std::vector<std::u16string>{u"A", u"F"}));
  EXPECT_EQ(local[0].Keyword, "QVL_1");
  EXPECT_EQ(local[0].FormPaperType, 0);  // absent
  // Keywords count the forms that were accepted, not the subkeys that were read, so F is second
  // although several refused keys lie between A and F.
  EXPECT_EQ(local[1].Keyword, "QVL_2");
  EXPECT_EQ(local[1].FormPaperType, 1);
}

TEST_F(Forms, TheMaximumCutsTheListInEnumerationOrder) {
  const std::u16string base = kCustomForms;
  for (const char16_t* sub : {u"0041", u"0042"}) {
    reg::SetDword(base + u"\\" + sub, u"FormLength", 2000);
    reg::SetDword(base + u"\\" + sub, u"FormWidth", 1000);
  }
  // Has to be set before Enum makes the instance, because the maxima are read at that point.
  model_.globals["*MaxLocalForm:"] = "1";
  const FormInfoList local = Enum(1, false);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].FormName, u"A");
  EXPECT_EQ(local[0].Keyword, "QVL_1");
}

TEST_F(Forms, WithoutAMaximumNoLocalFormIsListed) {
  reg::SetDword(std::u16string(kCustomForms) + u"\\0041", u"FormLength", 2000);
  reg::SetDword(std::u16string(kCustomForms) + u"\\0041", u"FormWidth", 1000);
  model_.globals.erase("*MaxLocalForm:");
  EXPECT_TRUE(Enum(1, false).empty());
  // A missing maximum counts as 0, and 0 means that nothing is listed, not that there is no limit.
  EXPECT_EQ(Forms_()->GetStore(kFormTypeLocal)->GetMaxForms(), 0);
}

TEST_F(Forms, AddingAnExistingNameOverwritesItAndDeleteRemovesIt) {
  CForm* forms = Forms_();
  ASSERT_TRUE(forms->AddForm(LocalForm(u"Card", 100000, 150000, 1)));
  // The paper type goes from 1 to 0, so the update has to write the zero too. Skipping it would
  // leave the old 1 in place.
  ASSERT_TRUE(forms->UpdateForm(LocalForm(u"Card", 110000, 160000, 0)));
  FormInfoList local = Enum(1, false);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].Width, 110000);
  EXPECT_EQ(local[0].Length, 160000);
  EXPECT_EQ(local[0].FormPaperType, 0);

  ASSERT_TRUE(forms->DeleteForm(local[0]));
  EXPECT_TRUE(Enum(1, false).empty());
  EXPECT_FALSE(reg::KeyExists(std::u16string(kCustomForms) + u"\\0043006100720064"));
  // The key is already gone, and deleting a form that is not there is reported as a failure.
  EXPECT_FALSE(forms->DeleteForm(local[0]));
}

TEST_F(Forms, AFailedWriteLeavesNoHalfForm) {
  reg::CreateKey(kCustomForms);
  CForm* forms = Forms_();
  // Denied only after the instance exists, so the load goes through and the write alone fails.
  reg::DenyWrite(kCustomForms);
  EXPECT_FALSE(forms->AddForm(LocalForm(u"Ab", 100000, 150000)));
  reg::ClearDenials();
  // A subkey left behind without its values would be a half-written form, so not even the empty
  // key may remain.
  EXPECT_FALSE(reg::KeyExists(std::u16string(kCustomForms) + u"\\00410062"));
  EXPECT_TRUE(Enum(1, false).empty());
}

TEST_F(Forms, ChangesFromSeveralThreadsAreSerialised) {
  // Four threads add ten forms each. The usual maximum of 30 would cut the list short of 40.
  model_.globals["*MaxLocalForm:"] = "100";
  CForm* forms = Forms_();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([forms, t] {
      for (int i = 0; i < 10; ++i) {
        // Names run from T0-0 to T3-9 without a repeat, so a count below 40 at the end means that
        // an addition was lost.
        const std::u16string name = u"T" + IntToWString(t) + u"-" + IntToWString(i);
        EXPECT_TRUE(forms->AddForm(LocalForm(name, 1000 + i, 2000)));
        FormInfoList listed;
        // Listing runs between the other threads' additions and must not meet a list that is just
        // being rebuilt.
        EXPECT_TRUE(forms->EnumForms(listed, 3, false));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(forms->GetLocalFormCount(), 40u);
}

// ---------------------------------------------------------------------------
// Common forms
// ---------------------------------------------------------------------------
TEST_F(Forms, OnlyTheDriversPrinterFormsAndUserFormsTheDescriptionLacksAreShown) {
  const std::size_t builtin = BuiltinCount();
  ASSERT_GT(builtin, 0u);
  AddSpoolerForm(u"QV Banner", FORM_PRINTER);        // string 20110
  AddSpoolerForm(u"Other Banner", FORM_PRINTER);     // another driver's
  AddSpoolerForm(u"\\\\server\\Shared", FORM_USER);  // a server's name
  AddSpoolerForm(u"Photo 4x6", FORM_USER, 101600, 152400);
  AddSpoolerForm(u"Known Size", FORM_USER);  // the description has it
  // Known Size is in the spooler as well as in the description, which takes it out of the shown
  // list.
  model_.paper_sizes[u"Known Size"] = FORM_USER;

  const FormInfoList shown = Enum(2, false);
  ASSERT_EQ(Names(shown), (std::vector<std::u16string>{u"QV Banner", u"Photo 4x6"}));
  // The identifier is the form's position in the spooler's enumeration, starting at 1. Hidden
  // forms use up numbers as well, so Photo 4x6, the fourth one added, gets builtin + 4 although it
  // is second in the list.
  EXPECT_EQ(shown[0].FormID, static_cast<int>(builtin + 1));
  EXPECT_EQ(shown[0].Keyword, "QVC_" + std::to_string(builtin + 1));
  EXPECT_EQ(shown[0].FormFlags, FORM_PRINTER);
  EXPECT_EQ(shown[1].FormID, static_cast<int>(builtin + 4));
  EXPECT_EQ(shown[1].Keyword, "QVC_" + std::to_string(builtin + 4));
  EXPECT_EQ(shown[1].FormType, kFormTypeCommon);
  EXPECT_EQ(shown[1].ImageableArea, FormArea::FromRectl(RECTL{0, 0, 101600, 152400}));
  // 101600 and 152400 are 101.6 and 152.4 mm. The display text cuts the fraction off and does not
  // round.
  EXPECT_EQ(shown[1].DisplayNameBase, u"Photo 4x6 (101 x 152 mm)");

  const FormInfoList others = Enum(2, true);
  // The built-in forms plus Other Banner, the server's form and Known Size. Together with the two
  // shown ones this accounts for every form in the spooler.
  EXPECT_EQ(others.size(), builtin + 3);
  EXPECT_EQ(others[0].FormID, 1);
  EXPECT_EQ(others[0].FormFlags, FORM_BUILTIN);
  std::set<std::u16string> other_names;
  for (const auto& f : others) other_names.insert(f.FormName);
  for (const char16_t* n : {u"Other Banner", u"\\\\server\\Shared", u"Known Size"}) EXPECT_TRUE(other_names.count(n));

  // Both stores: Common first.
  ASSERT_TRUE(Forms_()->AddForm(LocalForm(u"Mine", 1000, 2000)));
  EXPECT_EQ(Names(Enum(3, false)), (std::vector<std::u16string>{u"QV Banner", u"Photo 4x6", u"Mine"}));
  // The count covers shown common forms, not the others.
  EXPECT_EQ(Forms_()->GetCommonFormCount(), 2u);
}

TEST_F(Forms, WithoutAMaximumEverySpoolerFormIsAnOtherForm) {
  AddSpoolerForm(u"Photo 4x6", FORM_USER);
  model_.globals.erase("*MaxCommonForm:");
  EXPECT_TRUE(Enum(2, false).empty());
  // BuiltinCount includes Photo 4x6 by now, so a user form that would normally be shown has moved
  // to the others.
  EXPECT_EQ(Enum(2, true).size(), BuiltinCount());
}

TEST_F(Forms, CommonChangesGoToTheSpoolerAndReloadTheLists) {
  CForm* forms = Forms_();
  ASSERT_TRUE(forms->AddForm(CommonForm(u"Shared", 100000, 200000)));
  ASSERT_EQ(Names(Enum(2, false)), (std::vector<std::u16string>{u"Shared"}));
  FormInfo changed = CommonForm(u"Shared", 120000, 220000);
  ASSERT_TRUE(forms->UpdateForm(changed));
  EXPECT_EQ(Enum(2, false).at(0).Width, 120000);
  // The spooler refuses a second form of that name: the lists stay.
  EXPECT_FALSE(forms->AddForm(CommonForm(u"shared", 1000, 1000)));
  EXPECT_EQ(Enum(2, false).size(), 1u);
  ASSERT_TRUE(forms->DeleteForm(changed));
  EXPECT_TRUE(Enum(2, false).empty());
  EXPECT_FALSE(SpoolerHasForm(u"Shared"));
  // The spooler no longer has the form, so a second deletion fails here just as it does for a
  // local form.
  EXPECT_FALSE(forms->DeleteForm(changed));
}

TEST_F(Forms, FindFormMatchesSpoolerNamesWithoutCaseAndFallsBackOnTheDescription) {
  AddSpoolerForm(u"A4 Wide", FORM_USER);
  model_.paper_sizes[u"Only Described"] = FORM_BUILTIN;
  CForm* forms = Forms_();
  int flags = -1;
  EXPECT_TRUE(forms->FindForm(u"a4 wide", kFormTypeCommon, flags));
  EXPECT_EQ(flags, FORM_USER);
  FormInfo found;
  // FindByName is exact for common forms, while FindForm accepts the same lower-case name.
  EXPECT_FALSE(forms->FindByName(u"a4 wide", kFormTypeCommon, found));
  EXPECT_TRUE(forms->FindByName(u"A4 Wide", kFormTypeCommon, found));
  EXPECT_EQ(found.FormType, kFormTypeCommon);

  flags = -1;
  EXPECT_TRUE(forms->FindForm(u"Only Described", kFormTypeCommon, flags));
  // No spooler form has this name. The flags come from the model's FindPaperSizeByName.
  EXPECT_EQ(flags, FORM_BUILTIN);
  EXPECT_FALSE(forms->FindForm(u"Nowhere", kFormTypeCommon, flags));
  // The type decides which store is asked, so a spooler form is not found as a local one.
  EXPECT_FALSE(forms->FindForm(u"A4 Wide", kFormTypeLocal, flags));
}

TEST_F(Forms, WhatMayBeModified) {
  CForm* forms = Forms_();
  struct Case {
    FormInfo form;
    // The number matters: the same user form may be modified with 3 but not with 2. For printer
    // forms the name decides, because it must be one of the driver's own.
    int operation;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {CommonForm(u"User", 1, 1, FORM_USER), 3, true},
      {CommonForm(u"User", 1, 1, FORM_USER), 2, false},
      {CommonForm(u"Letter", 1, 1, FORM_BUILTIN), 3, false},
      {CommonForm(u"QV Long Banner", 1, 1, FORM_PRINTER), 3, true},  // string 20129
      {CommonForm(u"Other Banner", 1, 1, FORM_PRINTER), 3, false},
      {LocalForm(u"Mine", 1, 1), 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms->CanModify(c.form, c.operation), c.allowed) << plat::ToUtf8(c.form.FormName);
  FormInfo fixed = CommonForm(u"A4", 1, 1);
  fixed.FormType = kFormTypeFixed;
  // A fixed form is refused whatever its flags say: CommonForm gave it FORM_USER, which passes
  // with 3 for a common form.
  EXPECT_FALSE(forms->CanModify(fixed, 3));
  EXPECT_FALSE(forms->AddForm(fixed));
}

TEST_F(Forms, TheSecondEnumerationFailingLeavesTheLists) {
  // A database whose second answer fails although the first gave a size.
  class FlakyDB : public CFormDBAccess {
   public:
    using CFormDBAccess::CFormDBAccess;
    BOOL EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) override {
      // Enumeration takes two calls, one without a buffer to learn the size and one to fill it.
      // Failing only with a buffer lets the first call succeed.
      if (fail && buffer) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      return CFormDBAccess::EnumForms(buffer, size, needed, count);
    }
    bool fail = false;
  };
  auto db = std::make_unique<FlakyDB>(printer_);
  // Ownership moves into the store below, so this plain pointer is kept to switch the failure on
  // later. It is valid as long as the store lives.
  FlakyDB* flaky = db.get();
  AddSpoolerForm(u"Photo 4x6", FORM_USER);
  CFormCommon store(printer_, 10, u".", &model_, std::move(db));
  ASSERT_TRUE(store.Load());
  ASSERT_EQ(Names(store.GetFormList(false)), (std::vector<std::u16string>{u"Photo 4x6"}));
  flaky->fail = true;
  EXPECT_FALSE(store.Load());
  // A failed load must not empty the lists first. The shown list, the others and the printer form
  // names all keep their earlier content.
  EXPECT_EQ(Names(store.GetFormList(false)), (std::vector<std::u16string>{u"Photo 4x6"}));
  // Every spooler form except Photo 4x6, which is the one shown.
  EXPECT_EQ(store.GetFormList(true).size(), BuiltinCount() - 1);
  EXPECT_EQ(store.GetPrinterFormNames().size(), 20u);
  EXPECT_EQ(store.GetPrinterFormNames()[0], u"QV Banner");
}

// ---------------------------------------------------------------------------
// Instance, Init and the maxima
// ---------------------------------------------------------------------------
TEST_F(Forms, LaterCallsTakeTheNewSourcesButDoNotReload) {
  CForm* forms = Forms_();
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetDecimalComma(), u".");
  AddSpoolerForm(u"Photo 4x6", FORM_USER);
  // The copy keeps the same printer, so the second call changes the model and the decimal sign but
  // not where the forms are stored.
  FakeModel second = model_;
  second.decimal_comma = u",";
  EXPECT_EQ(CForm::GetInstance(&second), forms);
  // The forms hold the caller's pointer, not a copy, so a model has to live for as long as the
  // forms may use it.
  EXPECT_EQ(forms->GetDeviceModel(), &second);
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetDecimalComma(), u",");
  EXPECT_EQ(forms->GetStore(kFormTypeLocal)->GetDeviceModel(), &second);
  EXPECT_TRUE(Enum(2, false).empty());  // not reloaded
  ASSERT_TRUE(forms->Reload());
  EXPECT_EQ(Names(Enum(2, false)), (std::vector<std::u16string>{u"Photo 4x6"}));

  // A refused "DecimalComma" gives the empty text.
  second.has_decimal_comma = false;
  CForm::GetInstance(&second);
  EXPECT_EQ(forms->GetStore(kFormTypeLocal)->GetDecimalComma(), u"");
}

TEST_F(Forms, AManagerOfAnyTypeIsWrappedAndKeptUntilTheNextCall) {
  PlainManager manager;
  manager.printer = printer_;
  CForm* forms = CForm::GetInstance(&manager);
  // One read for each maximum. The manager is not asked again.
  EXPECT_EQ(manager.attribute_reads, 2);
  EXPECT_EQ(forms->GetStore(kFormTypeLocal)->GetMaxForms(), 5);
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetMaxForms(), 7);
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetDecimalComma(), u",");
  // The forms work with the interface, which PlainManager does not implement, so GetInstance has
  // put an adapter around it.
  auto* wrapper = dynamic_cast<CFormDeviceModelOf<PlainManager>*>(forms->GetDeviceModel());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetManager(), &manager);
  // The caller's own model replaces the wrapper.
  EXPECT_EQ(CForm::GetInstance(&model_), forms);
  EXPECT_EQ(forms->GetDeviceModel(), &model_);
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetDeviceModel(), &model_);
}

TEST_F(Forms, TheLocalStoreFollowsTheDriverOfTheLatestPrinter) {
  other_printer_ = qvtest::InstallFormsPrinter(u"QV Other Driver", u"QV Other", "QV\\Other Forms",
                                               qvtest::SizeTemplates(), "qvother.dxd", "qvother_str.dll");
  // Form B is planted in the second driver's key before the switch, so finding it proves that the
  // store reads the new key.
  reg::SetDword(u"HKCU\\Software\\QV\\Other Forms\\CustomForms\\0042", u"FormLength", 2000);
  reg::SetDword(u"HKCU\\Software\\QV\\Other Forms\\CustomForms\\0042", u"FormWidth", 1000);
  CForm* forms = Forms_();
  ASSERT_TRUE(forms->AddForm(LocalForm(u"A", 1000, 2000)));
  EXPECT_EQ(Names(Enum(1, false)), (std::vector<std::u16string>{u"A"}));

  FakeModel other = model_;
  other.printer = other_printer_;
  CForm::GetInstance(&other);
  auto* local = static_cast<CFormLocal*>(forms->GetStore(kFormTypeLocal));
  EXPECT_EQ(local->GetKeyPath(), u"Software\\QV\\Other Forms\\CustomForms");
  FormInfoList listed;
  ASSERT_TRUE(forms->EnumForms(listed, 1, false));
  // B appears without a call to Reload, so a change of driver key does load the local list, and A
  // of the first driver is gone from it.
  EXPECT_EQ(Names(listed), (std::vector<std::u16string>{u"B"}));
  EXPECT_EQ(forms->GetStore(kFormTypeCommon)->GetPrinterHandle(), other_printer_);
}

TEST_F(Forms, WithoutADescriptionTheLocalStoreHoldsNothing) {
  model_.printer = nullptr;  // no printer, no driver key
  CForm* forms = Forms_();
  EXPECT_EQ(static_cast<CFormLocal*>(forms->GetStore(kFormTypeLocal))->GetKeyPath(), u"");
  EXPECT_FALSE(forms->AddForm(LocalForm(u"Ab", 1000, 2000)));
  EXPECT_TRUE(Enum(1, false).empty());
  // With an empty path the hex name could end up directly below HKCU, so the refusal is checked
  // there too.
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\00410062"));
}

TEST(FormMaxima, AreSignedDecimalGlobals) {
  FakeDataMgr data;
  // No model is needed, because the maxima below are read from the data manager that is passed in.
  CForm* forms = CForm::GetInstance(static_cast<IFormDeviceModel*>(nullptr));
  // The whole text has to be a number: 12x gives 0, not 12. Negative values are passed through
  // unchanged.
  const std::vector<std::pair<std::string, int>> cases = {{"30", 30}, {"-3", -3}, {"0", 0},
                                                          {"abc", 0}, {"", 0},    {"12x", 0}};
  for (const auto& [text, value] : cases) {
    data.globals["*MaxLocalForm:"] = text;
    data.globals["*MaxCommonForm:"] = text;
    EXPECT_EQ(forms->GetMaxLocalForm(&data), value) << text;
    EXPECT_EQ(forms->GetMaxCommonForm(&data), value) << text;
  }
  data.globals.clear();
  EXPECT_EQ(forms->GetMaxLocalForm(&data), 0);
  EXPECT_EQ(forms->GetMaxCommonForm(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Rights probe
// ---------------------------------------------------------------------------
TEST_F(Forms, TheRightsProbeAnswersAsAddSetAndDeleteAreAllowed) {
  using Op = plat::spooler::FormOperation;
  // Each case says whether the spooler allows adding, setting and deleting, and which rights the
  // probe should then report.
  struct Case {
    bool add, set, del;
    int rights;
  };
  const std::vector<Case> cases = {
      {true, true, true, kFormRightsAddChange},
      {true, false, true, kFormRightsAdd},
      {false, true, true, kFormRightsNone},
      {true, true, false, kFormRightsNone},  // a form that could not be taken back is not made
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.add << c.set << c.del);
    // The rights are kept once they are known, so each case needs a fresh start. Without it the
    // first answer would serve all four cases.
    plat::ResetAll();
    SetUp();
    // Set after the reset and before the first question, so that the probe meets these denials.
    plat::spooler::DenyFormOperation(Op::kAdd, !c.add);
    plat::spooler::DenyFormOperation(Op::kSet, !c.set);
    plat::spooler::DenyFormOperation(Op::kDelete, !c.del);
    // Read with the denials in place and compared after the probe, which has to take back any form
    // it adds, also when setting is refused.
    const std::size_t before = BuiltinCount();
    CForm* forms = Forms_();
    EXPECT_EQ(forms->GetAccessRights(), c.rights);
    EXPECT_EQ(BuiltinCount(), before);  // the probe form is gone
    for (const auto& f : plat::spooler::Forms())
      EXPECT_EQ(f.name.find(CForm::kProbeFormBaseName), std::u16string::npos);
    EXPECT_TRUE(Enum(2, false).empty());
    // Kept for the life of the process.
    plat::spooler::DenyFormOperation(Op::kAdd, c.add);
    // Adding has just been switched to the opposite of what the case set up. An unchanged answer
    // shows that no second probe was made.
    EXPECT_EQ(forms->GetAccessRights(), c.rights);
    TearDown();
    printer_ = nullptr;
  }
}

TEST_F(Forms, TheProbeUsesAFreeNameOfItsOwnThatFitsAFormNameField) {
  const std::u16string base = CForm::kProbeFormBaseName;
  AddSpoolerForm(base, FORM_USER);
  AddSpoolerForm(base + u"0", FORM_USER);
  // Two fixed identifiers: the first names a form that exists already.
  GUID taken{};
  // The name ends in the last six bytes of Data4 as twelve hex digits. This byte is the first of
  // them and gives ab0000000000, while the 0x01 in the last byte gives 000000000001.
  taken.Data4[2] = 0xAB;
  GUID free_one{};
  free_one.Data4[7] = 0x01;
  // Occupies the name that the first identifier leads to, so the probe has to go on to the second.
  AddSpoolerForm(base + u"ab0000000000", FORM_USER);
  plat::QueueGuids({taken, free_one});

  CForm* forms = Forms_();
  // Loading has already filled the log. Clearing it leaves the names asked for during the probe.
  model_.lookups.clear();
  EXPECT_EQ(forms->GetAccessRights(), kFormRightsAddChange);
  // The free name was tried (and listed while the probe form was there) ...
  const std::u16string probe = base + u"000000000001";
  EXPECT_NE(std::find(model_.lookups.begin(), model_.lookups.end(), probe), model_.lookups.end());
  // A form name field holds CCHFORMNAME characters including the closing null, so one fewer is
  // left for the name.
  EXPECT_LE(probe.size(), static_cast<std::size_t>(CCHFORMNAME - 1));
  // ... and is gone; the forms of other names stay.
  EXPECT_FALSE(SpoolerHasForm(probe));
  EXPECT_TRUE(SpoolerHasForm(base));
  EXPECT_TRUE(SpoolerHasForm(base + u"0"));
  EXPECT_TRUE(SpoolerHasForm(base + u"ab0000000000"));
}

TEST_F(Forms, WithoutIdentifiersTheProbeNamesItselfByItsProcess) {
  // Creating identifiers now fails, which forces the probe to build its name another way and still
  // give a full answer.
  plat::SetCoCreateGuidResult(E_FAIL);
  CForm* forms = Forms_();
  model_.lookups.clear();
  EXPECT_EQ(forms->GetAccessRights(), kFormRightsAddChange);
  char pid[16];
  // Eight hex digits with leading zeros. The name then ends in 00, which makes ten characters
  // after the base name.
  std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(GetCurrentProcessId()));
  const std::u16string probe = std::u16string(CForm::kProbeFormBaseName) + plat::ToUtf16(pid) + u"00";
  EXPECT_NE(std::find(model_.lookups.begin(), model_.lookups.end(), probe), model_.lookups.end());
  EXPECT_FALSE(SpoolerHasForm(probe));
}

TEST_F(Forms, AHandleWithoutAdministrationMayNotAddForms) {
  std::u16string name = u"QV Forms";
  HANDLE user = nullptr;
  // No defaults are passed, so the handle is opened without asking for administer access, which
  // adding a form needs.
  ASSERT_TRUE(OpenPrinterW(name.data(), &user, nullptr));
  FakeModel user_model = model_;
  user_model.printer = user;
  const std::size_t before = BuiltinCount();
  EXPECT_EQ(CForm::GetInstance(&user_model)->GetAccessRights(), kFormRightsNone);
  // The refused probe must leave the spooler's forms as they were.
  EXPECT_EQ(BuiltinCount(), before);
  ClosePrinter(user);
}

}  // namespace
}  // namespace Qvpf

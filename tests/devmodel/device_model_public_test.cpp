/*
 * Checks how CDeviceModel_public turns the fields of a DEVMODEW into feature and option texts, and
 * writes option texts back into the fields. The tests fill a struct with MakeDevmode and give the
 * model its address. The model works on that struct and not on a copy, so a test can change a
 * field after construction and expect the next read to see it, and can look in the struct for what
 * a set wrote. The helpers Option and Set wrap the single-feature calls and check their out
 * parameters. Result codes are part of the contract: callers can tell an unknown keyword from an
 * unusable option text.
 */
#include "devmodel/device_model_public.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "support/model_test_util.h"

namespace {

// Fields not named here stay zero, dmFields among them. The tests still expect Collate or Copies
// to be read, so the answers do not depend on the dmFields bits being set.
DEVMODEW MakeDevmode() {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmCopies = 1;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_TRUE;
  dm.dmTTOption = 3;
  dm.dmICMMethod = 1;
  dm.dmICMIntent = 2;
  return dm;
}

// Returns "(none)" when the pointer is still null after the call, so a test that expects a failure
// also proves that no text was handed out.
std::string Option(CDeviceModel_public& model, const char* feature, HRESULT expected = S_OK) {
  const char* option = nullptr;
  EXPECT_EQ(model.GetOption(feature, &option), expected) << feature;
  return option ? option : "(none)";
}

HRESULT Set(CDeviceModel_public& model, const char* feature, const char* option) {
  const PRINT_FEATURE_OPTION pair{feature, option};
  // Starts at a value the model does not report, so the check for 0 below fails if a successful
  // call leaves the result unwritten.
  DWORD result = 99;
  const HRESULT hr = model.SetOption(&pair, &result);
  if (SUCCEEDED(hr)) {
    EXPECT_EQ(result, 0u);
  }
  return hr;
}

TEST(PublicModel, ReadsFieldsAsOptions) {
  DEVMODEW dm = MakeDevmode();
  dm.dmCollate = DMCOLLATE_FALSE;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmCopies = 3;
  dm.dmDuplex = DMDUP_HORIZONTAL;
  dm.dmTTOption = 4;
  dm.dmICMIntent = 3;
  // DMFields is printed as a signed 32-bit number: 0x80000001 is 2147483649, and less 4294967296
  // that gives -2147483647.
  dm.dmFields = 0x80000001u;
  // 0x00010101 cut to its low 16 bits is 0x0101, which is the 257 expected below.
  dm.dmMediaType = 0x00010101u;  // only the low 16 bits are read
  dm.dmPaperLength = -5;
  // The size of the literal includes its terminator, so seven 16-bit units are copied.
  std::memcpy(dm.dmFormName, u"Letter", sizeof(u"Letter"));
  CDeviceModel_public model(&dm);

  struct Case {
    const char* feature;
    const char* option;
  } cases[] = {
      {"Collate", "Off"},
      {"Orientation", "Landscape"},
      {"Copies", "3"},
      {"Duplex", "DuplexShortEdge"},
      {"TTOption", "DownloadOutline"},
      {"ICMIntent", "ColorIMetric"},
      {"ICMMethod", "None"},
      {"ColorMode", "Color"},
      {"DMFields", "-2147483647"},
      {"PaperType", "257"},
      {"PaperLength", "-5"},
      {"dmFormName", "Letter"},
  };
  for (const Case& c : cases) EXPECT_EQ(Option(model, c.feature), c.option) << c.feature;
}

TEST(PublicModel, EnumeratedFieldsCompareTheirWholeWidth) {
  DEVMODEW dm = MakeDevmode();
  dm.dmICMIntent = 0x00010002u;  // low two bytes equal "Contrast", all four do not
  CDeviceModel_public model(&dm);
  EXPECT_EQ(Option(model, "ICMIntent", E_FAIL), "(none)");
  // Changed after the model was built: the model reads the field at the time of the call.
  dm.dmCollate = 7;  // no option stands for it: nothing is answered
  EXPECT_EQ(Option(model, "Collate", E_FAIL), "(none)");
}

TEST(PublicModel, SetsFields) {
  DEVMODEW dm = MakeDevmode();
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  CDeviceModel_public model(&dm);

  EXPECT_EQ(Set(model, "Orientation", "Portrait"), S_OK);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(Set(model, "Copies", "12"), S_OK);
  EXPECT_EQ(dm.dmCopies, 12);
  // Text that is no number is accepted and stored as 0, not refused, so S_OK does not prove that
  // the text was numeric.
  EXPECT_EQ(Set(model, "Copies", "abc"), S_OK);
  EXPECT_EQ(dm.dmCopies, 0);
  // 70000 - 65536 = 4464 is what stays in the field.
  EXPECT_EQ(Set(model, "Copies", "70000"), S_OK);  // kept in 16 bits
  EXPECT_EQ(dm.dmCopies, static_cast<SHORT>(70000 & 0xFFFF));
  EXPECT_EQ(Set(model, "DMFields", "-1"), S_OK);
  EXPECT_EQ(dm.dmFields, 0xFFFFFFFFu);
  // Fills the field with ones first: a write of only two bytes would leave 0xFFFF0004 instead of
  // 4.
  dm.dmICMMethod = 0xFFFFFFFFu;
  EXPECT_EQ(Set(model, "ICMMethod", "Device"), S_OK);  // all four bytes
  EXPECT_EQ(dm.dmICMMethod, 4u);
  EXPECT_EQ(Set(model, "Collate", "Off"), S_OK);
  EXPECT_EQ(dm.dmCollate, 0);
  EXPECT_EQ(Set(model, "dmFormName", "A5"), S_OK);
  EXPECT_EQ(std::u16string(dm.dmFormName), u"A5");

  // An option the field has no value for changes nothing.
  EXPECT_EQ(Set(model, "Duplex", "Booklet"), E_INVALIDARG);
  EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
  // An unknown feature gives E_FAIL, while a known feature with an unknown option gives
  // E_INVALIDARG.
  EXPECT_EQ(Set(model, "NoSuchFeature", "1"), E_FAIL);
}

TEST(PublicModel, LongFormNamesAreCutToTheField) {
  DEVMODEW dm = MakeDevmode();
  dm.dmLogPixels = 0x5A5A;  // the field after dmFormName
  CDeviceModel_public model(&dm);

  // dmFormName has room for 32 units, one of them the terminator, so 31 of these 40 characters
  // survive. Writing more would run into dmLogPixels, whose marker value is checked below.
  const std::string long_name(40, 'x');
  EXPECT_EQ(Set(model, "dmFormName", long_name.c_str()), S_OK);
  EXPECT_EQ(std::u16string(dm.dmFormName), std::u16string(31, u'x'));
  EXPECT_EQ(dm.dmLogPixels, 0x5A5A);
  EXPECT_EQ(Option(model, "dmFormName"), std::string(31, 'x'));

  // A form name of exactly 31 characters stays whole.
  const std::string fits(31, 'y');
  EXPECT_EQ(Set(model, "dmFormName", fits.c_str()), S_OK);
  EXPECT_EQ(Option(model, "dmFormName"), fits);
}

TEST(PublicModel, FieldsBeyondDmSizeAreNeverTouched) {
  // A DEVMODE of an older layout that ends before the ICM fields, in a block
  // of exactly its size (the sanitizer sees any access beyond it).
  constexpr WORD kOldSize = 156;
  // The block ends at byte 156, inside dmFormName, which starts at 102. That gives one field cut
  // in half besides the ones wholly outside.
  std::vector<BYTE> block(kOldSize);
  DEVMODEW full = MakeDevmode();
  std::memcpy(block.data(), &full, kOldSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
  WORD size = kOldSize;
  // The copied bytes still carry the full structure's dmSize, so it has to be lowered before the
  // model sees the block; otherwise the model would take the missing fields as present.
  std::memcpy(block.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);

  CDeviceModel_public model(dm);
  EXPECT_EQ(Option(model, "Collate"), "On");
  // Reading and setting both answer E_FAIL, the code an unknown feature gets.
  for (const char* feature : {"ICMMethod", "ICMIntent", "PaperType"}) {
    EXPECT_EQ(Option(model, feature, E_FAIL), "(none)");
    EXPECT_EQ(Set(model, feature, "1"), E_FAIL);
  }
  // dmFormName ends at 166.
  EXPECT_EQ(Option(model, "dmFormName", E_FAIL), "(none)");
  EXPECT_EQ(Set(model, "dmFormName", "A4"), E_FAIL);

  // A caller's size below dmSize bounds the access too.
  DEVMODEW whole = MakeDevmode();
  const char* option = nullptr;
  // Collate takes bytes 100 and 101. A size of 100 ends just before it and 102 just after it, so
  // the field must fit completely.
  EXPECT_EQ(model.GetOptionFromDevmode(&whole, 100, "Collate", &option), E_FAIL);
  EXPECT_EQ(model.GetOptionFromDevmode(&whole, 102, "Collate", &option), S_OK);
  EXPECT_STREQ(option, "On");
}

TEST(PublicModel, MissingDevmodeAndUnknownKeywords) {
  // A model may be built without a devmode. Calls that need the stored one then give E_INVALIDARG
  // until SetPublicDevmode supplies it.
  CDeviceModel_public model(nullptr);
  const char* option = nullptr;
  EXPECT_EQ(model.GetOption("Collate", &option), E_INVALIDARG);
  EXPECT_EQ(Set(model, "Collate", "On"), E_INVALIDARG);

  DEVMODEW dm = MakeDevmode();
  model.SetPublicDevmode(&dm);
  EXPECT_EQ(model.GetOption("collate", &option), E_FAIL);  // exact comparison
  EXPECT_EQ(model.GetOption("Collate", &option), S_OK);

  // A devmode given to the call is read instead of the stored one.
  DEVMODEW other = MakeDevmode();
  other.dmCollate = DMCOLLATE_FALSE;
  EXPECT_EQ(model.GetOptionFromDevmode(&other, sizeof other, "Collate", &option), S_OK);
  EXPECT_STREQ(option, "Off");
}

// A number's text is made from the field, so a single reused buffer would turn the first answer
// into "5". Callers may hold on to an earlier answer while they ask again.
TEST(PublicModel, AnsweredTextsStayValid) {
  DEVMODEW dm = MakeDevmode();
  dm.dmCopies = 3;
  CDeviceModel_public model(&dm);
  const char* first = nullptr;
  ASSERT_EQ(model.GetOption("Copies", &first), S_OK);
  dm.dmCopies = 5;
  const char* second = nullptr;
  ASSERT_EQ(model.GetOption("Copies", &second), S_OK);
  EXPECT_STREQ(first, "3");
  EXPECT_STREQ(second, "5");
}

TEST(PublicModel, SetOptionsSetsOnlyOnePair) {
  DEVMODEW dm = MakeDevmode();
  CDeviceModel_public model(&dm);
  const PRINT_FEATURE_OPTION pairs[] = {{"Copies", "4"}, {"Collate", "Off"}};
  DWORD written = 9, result = 9;
  // With TRUE, two pairs are refused before anything is touched: Copies stays 1 and the written
  // count keeps its 9.
  EXPECT_EQ(model.SetOptions(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(written, 9u);

  // With FALSE the same call succeeds but applies just the first pair. A caller must compare the
  // written count with the number of pairs it passed, since S_OK does not mean that Collate was
  // set.
  EXPECT_EQ(model.SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(dm.dmCopies, 4);
  EXPECT_EQ(dm.dmCollate, DMCOLLATE_TRUE);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(result, 0u);

  // A single pair is allowed with TRUE, so the failure here comes from the option text.
  const PRINT_FEATURE_OPTION bad[] = {{"Orientation", "Sideways"}};
  EXPECT_EQ(model.SetOptions(nullptr, 0, TRUE, bad, 1, &written, &result), E_INVALIDARG);
}

TEST(PublicModel, EnumeratesFeaturesAndOptions) {
  DEVMODEW dm = MakeDevmode();
  CDeviceModel_public model(&dm);
  const char* const* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&features, &count), S_OK);
  // The count and the positions below pin the order of the feature table, so adding or moving a
  // feature means updating them.
  ASSERT_EQ(count, 18u);
  EXPECT_STREQ(features[0], "DMFields");
  EXPECT_STREQ(features[4], "dmFormName");
  EXPECT_STREQ(features[17], "YResolution");

  const char* const* options = nullptr;
  ASSERT_EQ(model.EnumOptions("TTOption", &options, &count), S_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_STREQ(options[1], "SubDev");
  EXPECT_STREQ(options[3], "DownloadOutline");

  // Starts non-null so that the checks below prove that a failed call clears both outputs. Copies
  // is a plain number and has no list of options.
  options = features;
  EXPECT_EQ(model.EnumOptions("Copies", &options, &count), E_FAIL);
  EXPECT_EQ(options, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(model.EnumOptions("Unknown", &options, &count), E_FAIL);
}

TEST(PublicModel, Attributes) {
  DEVMODEW dm = MakeDevmode();
  CDeviceModel_public model(&dm);
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;

  ASSERT_EQ(model.GetFeatureAttribute("Collate", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(qvtest::WideAnswer(data), u"Collate");
  // Sizes are in bytes and include the terminator: seven letters and a terminator at two bytes
  // each make 16.
  EXPECT_EQ(size, 16u);
  const BYTE* again = nullptr;
  ASSERT_EQ(model.GetFeatureAttribute("Collate", "DisplayName", &type, &again, &size), S_OK);
  // The same question gives the same pointer, so a repeated query does not build a second copy of
  // the text.
  EXPECT_EQ(again, data);

  ASSERT_EQ(model.GetFeatureAttribute("PaperLength", "DefaultOption", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::TextAnswer(data), "210");
  EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(size, 4u);

  // An empty group: the core models' installable-option test never drops a
  // public keyword.
  ASSERT_EQ(model.GetFeatureAttribute("Duplex", "OpenGroupType", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::TextAnswer(data), "");
  // Two zero bytes read as an empty text whether the caller takes them as narrow or as wide
  // characters.
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(data[1], 0);

  // For a known feature an unknown attribute is E_FAIL; an unknown feature or a null output
  // pointer is E_INVALIDARG. GetOptionAttribute below makes no such difference and gives
  // E_INVALIDARG for an unknown attribute too.
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "Invocation", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetFeatureAttribute("Unknown", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, nullptr, &size), E_INVALIDARG);

  ASSERT_EQ(model.GetOptionAttribute("Orientation", "Landscape", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"Landscape");
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(model.GetOptionAttribute("Copies", "1", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetOptionAttribute("Orientation", "Sideways", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetOptionAttribute("Orientation", "", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetOptionAttribute("Orientation", "Landscape", "Invocation", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetGlobalAttribute("ColorDevice", &type, &data, &size), E_FAIL);
}

TEST(PublicModel, FavouritesKeepTheFieldsInTheUserKey) {
  qvtest::TestPrinter printer;
  DEVMODEW dm = MakeDevmode();
  dm.dmCopies = 7;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  CDeviceModel_public model(&dm);

  model.SaveOptionsToUserKey(printer.get(), u"", 0);  // no name: nothing written
  std::u16string value;
  EXPECT_FALSE(Qvpf::GetUserRegString(printer.get(), Qvpf::GetFavoriteRegKeyName(u""), u"Copies", value));

  model.SaveOptionsToUserKey(printer.get(), u"AB", 0);
  // The key name spells each UTF-16 unit of the favourite's name as four hex digits: A is 0041 and
  // B is 0042.
  ASSERT_TRUE(Qvpf::GetUserRegString(printer.get(), u"Favorite\\00410042", u"Copies", value));
  EXPECT_EQ(value, u"7");
  ASSERT_TRUE(Qvpf::GetUserRegString(printer.get(), u"Favorite\\00410042", u"Orientation", value));
  EXPECT_EQ(value, u"Landscape");

  // Moves both fields away from the saved values, so the checks after loading can pass only if the
  // load wrote them back.
  dm.dmCopies = 1;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  model.LoadOptionsFromUserKey(printer.get(), u"AB", 0);
  EXPECT_EQ(dm.dmCopies, 7);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

}  // namespace

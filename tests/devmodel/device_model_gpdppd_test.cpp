/*
 * Checks the device models that pass feature and option calls on to a core driver helper, and the
 * container that holds them. A helper is built from the sample PPD or a small table, kept in a
 * Ref, and its raw pointer is given to a CDeviceModel_Ppd or CDeviceModel_Gpd. The helper's
 * control() lets a test look at the core's own state, count the calls that reached it and make
 * them fault. The container tests then cover which calls create a model, which update it and which
 * leave it alone.
 */
#include "devmodel/device_model_gpdppd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "devmodel/device_model_container.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/device_model_public.h"
#include "support/model_test_util.h"

namespace {

using Qvpf::CDeviceModel_Gpd;
using Qvpf::CDeviceModel_Ppd;
using qvtest::Ref;

// Opened in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample printer's PostScript core.
IPrintCoreHelperPS* SamplePsCore() {
  std::string error;
  // The caller takes over the returned pointer in a Ref. A failure is reported here with its text,
  // but the null is still returned, so callers check it again before use.
  IPrintCoreHelperPS* core = plat::CreatePsCoreHelperFromText(ReadSourceFile("samples/qv-sample/qvsample.ppd"), &error);
  EXPECT_NE(core, nullptr) << error;
  return core;
}

// A table small enough to predict results exactly: two public features, Duplex and Collate, and
// two others. PaperSize starts at A4, which the favourites test relies on.
IPrintCoreHelperUni* SmallUniCore() {
  plat::UniCoreTable table;
  table.model = "Test";
  table.features = {{"PaperSize", {"LETTER", "A4"}, "A4"},
                    {"Duplex", {"NONE", "VERTICAL"}, ""},
                    {"Collate", {"Off", "On"}, "On"},
                    {"MediaType", {"PLAIN", "OHP"}, ""}};
  std::string error;
  IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(table, &error);
  EXPECT_NE(core, nullptr) << error;
  return core;
}

TEST(GpdPpdModel, AnswersFromTheCoreDriver) {
  Ref<IPrintCoreHelperPS> core(SamplePsCore());
  ASSERT_TRUE(core.get());
  CDeviceModel_Ppd model(core.get());

  const char* const* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&features, &count), S_OK);
  // Fatal, since the next line reads the first element.
  ASSERT_GT(count, 3u);
  EXPECT_STREQ(features[0], "PageSize");

  const char* option = nullptr;
  ASSERT_EQ(model.GetOption("Duplex", &option), S_OK);
  const PRINT_FEATURE_OPTION pair{"Duplex", "DuplexLongEdge"};
  // Starts at a value that is not the expected one, so the check shows that SetOption wrote the
  // result.
  DWORD result = 99;
  ASSERT_EQ(model.SetOption(&pair, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
  ASSERT_EQ(model.GetOption("Duplex", &option), S_OK);
  EXPECT_STREQ(option, "DuplexLongEdge");
  // Asks the core directly: the model has to pass the change on, not just remember it.
  EXPECT_EQ(core.control().CurrentOption(nullptr, 0, "Duplex"), "DuplexLongEdge");

  // A devmode keeps options of its own.
  std::vector<BYTE> devmode = core.control().MakeDevmode();
  // dm points into the vector's storage, so the vector must neither be resized nor go away while
  // dm is in use. The size passed on is that of the whole buffer.
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const auto size = static_cast<DWORD>(devmode.size());
  const PRINT_FEATURE_OPTION pairs[] = {{"Collate", "False"}};
  DWORD written = 0;
  ASSERT_EQ(model.SetOptions(dm, size, FALSE, pairs, 1, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  ASSERT_EQ(model.GetOptionFromDevmode(dm, size, "Collate", &option), S_OK);
  EXPECT_STREQ(option, "False");
  // Asked without a devmode, the model still answers True: the change above went into the buffer
  // and not into the core's current settings.
  ASSERT_EQ(model.GetOption("Collate", &option), S_OK);
  EXPECT_STREQ(option, "True");

  DWORD type = 0, data_size = 0;
  const BYTE* data = nullptr;
  // The type tells the caller how to read the returned bytes: text here, then a BOOL and a size
  // for the next two attributes.
  ASSERT_EQ(model.GetFeatureAttribute("DuplexOption", "OpenGroupType", &type, &data, &data_size), S_OK);
  EXPECT_EQ(qvtest::TextAnswer(data), "InstallableOptions");
  ASSERT_EQ(model.GetGlobalAttribute("ColorDevice", &type, &data, &data_size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
  ASSERT_EQ(model.GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &data_size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_SIZE));
}

TEST(GpdPpdModel, PrivateKeywordsNameThemselves) {
  Ref<IPrintCoreHelperPS> core(SamplePsCore());
  ASSERT_TRUE(core.get());
  CDeviceModel_Ppd model(core.get());
  // Drops what was recorded so far, so that the counts below cover this test's own queries.
  core.control().ClearCalls();

  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  ASSERT_EQ(model.GetFeatureAttribute("%Foo", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"%Foo");
  EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
  // The size is in bytes and includes the terminator: four characters and a zero make 5 units of 2
  // bytes, 10 in all.
  EXPECT_EQ(size, 10u);
  ASSERT_EQ(model.GetOptionAttribute("%PageOrder", "BackToFront", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"BackToFront");
  // Both names were answered by the model itself. For an option of a private keyword the display
  // name is the option's own name, not the keyword's.
  EXPECT_EQ(core.control().CountCalls("GetFeatureAttribute"), 0u);
  EXPECT_EQ(core.control().CountCalls("GetOptionAttribute"), 0u);

  // Any other attribute of a private keyword, and names of public keywords,
  // come from the core driver.
  EXPECT_EQ(model.GetFeatureAttribute("%PageOrder", "OpenUIType", &type, &data, &size), S_OK);
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"2-Sided Printing");
  // One call for OpenUIType and one for the display name of Duplex; the earlier %Foo query still
  // adds nothing.
  EXPECT_EQ(core.control().CountCalls("GetFeatureAttribute"), 2u);
}

TEST(GpdPpdModel, FaultingCoreGivesEFail) {
  Ref<IPrintCoreHelperPS> core(SamplePsCore());
  ASSERT_TRUE(core.get());
  CDeviceModel_Ppd model(core.get());
  core.control().SetFault({});  // every call faults

  const char* option = nullptr;
  // An access violation inside the core must not escape to the caller; the model turns it into an
  // error code.
  EXPECT_EQ(model.GetOption("Duplex", &option), E_FAIL);
  const PRINT_FEATURE_OPTION pair{"Duplex", "None"};
  DWORD result = 0, written = 0;
  EXPECT_EQ(model.SetOption(&pair, &result), E_FAIL);
  EXPECT_EQ(model.SetOptions(nullptr, 0, TRUE, &pair, 1, &written, &result), E_FAIL);
  const char* const* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(model.EnumFeatures(&list, &count), E_FAIL);
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), E_FAIL);
  std::vector<std::string> names;
  // This method reports by bool, so the same fault shows up as false.
  EXPECT_FALSE(model.GetDocumentFeatureNames(names));

  // Only access violations are turned into E_FAIL.
  core.control().SetFault({"GetOption", -1, EXCEPTION_INT_DIVIDE_BY_ZERO});
  // Another kind of exception passes through the model unchanged, so callers cannot count on
  // E_FAIL for each fault.
  EXPECT_THROW(model.GetOption("Duplex", &option), plat::StructuredException);

  core.control().ClearFault();
  // The same model works again once the core does: a fault leaves no lasting error state behind.
  EXPECT_EQ(model.GetOption("Duplex", &option), S_OK);
}

TEST(GpdPpdModel, NoHelperAnswersEFail) {
  CDeviceModel_Ppd ppd(nullptr);
  CDeviceModel_Gpd gpd(nullptr);
  const char* option = nullptr;
  const char* const* list = nullptr;
  DWORD count = 0, type = 0, size = 0;
  const BYTE* data = nullptr;
  // The casts give both list elements the common base type, so one loop covers both kinds of
  // model.
  for (Qvpf::CDeviceModel_GpdPpd* model :
       {static_cast<Qvpf::CDeviceModel_GpdPpd*>(&ppd), static_cast<Qvpf::CDeviceModel_GpdPpd*>(&gpd)}) {
    EXPECT_EQ(model->GetOption("Duplex", &option), E_FAIL);
    EXPECT_EQ(model->EnumFeatures(&list, &count), E_FAIL);
    EXPECT_EQ(model->EnumOptions("Duplex", &list, &count), E_FAIL);
    // The model could name %Foo without asking the core, but a missing helper is checked first.
    EXPECT_EQ(model->GetFeatureAttribute("%Foo", "DisplayName", &type, &data, &size), E_FAIL);
  }
}

TEST(GpdPpdModel, DocumentFeaturesLeaveOutPublicAndInstallableFeatures) {
  Ref<IPrintCoreHelperPS> ps(SamplePsCore());
  ASSERT_TRUE(ps.get());
  CDeviceModel_Ppd ppd(ps.get());
  std::vector<std::string> names;
  ASSERT_TRUE(ppd.GetDocumentFeatureNames(names));
  // A linear search is enough for these short lists.
  auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  EXPECT_TRUE(has("PageSize"));
  EXPECT_TRUE(has("StapleLocation"));
  EXPECT_TRUE(has("%PageOrder"));
  // The first three are public keywords. The others are installable, as the OpenGroupType of
  // DuplexOption shows in the first test.
  for (const char* dropped : {"Duplex", "Collate", "Orientation", "DuplexOption", "HardDisk", "InstalledMemory"}) {
    EXPECT_FALSE(has(dropped)) << dropped;
  }

  // The Unidrv core answers no attributes: only the public keywords go.
  Ref<IPrintCoreHelperUni> uni(SmallUniCore());
  ASSERT_TRUE(uni.get());
  CDeviceModel_Gpd gpd(uni.get());
  // The vector still holds the PPD names here. The exact comparison that follows also proves that
  // the call replaces the contents instead of adding to them.
  ASSERT_TRUE(gpd.GetDocumentFeatureNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"PaperSize", "MediaType"}));
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  // The refusal reaches the caller as E_FAIL, even for a feature and an option that exist in the
  // table.
  EXPECT_EQ(gpd.GetFeatureAttribute("PaperSize", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(gpd.GetGlobalAttribute("ColorDevice", &type, &data, &size), E_FAIL);
  EXPECT_EQ(gpd.GetOptionAttribute("PaperSize", "A4", "DisplayName", &type, &data, &size), E_FAIL);
}

TEST(GpdPpdModel, FavouritesKeepTheDocumentFeatures) {
  qvtest::TestPrinter printer;
  Ref<IPrintCoreHelperUni> uni(SmallUniCore());
  ASSERT_TRUE(uni.get());
  CDeviceModel_Gpd model(uni.get());
  const PRINT_FEATURE_OPTION pair{"MediaType", "OHP"};
  DWORD result = 0;
  ASSERT_EQ(model.SetOption(&pair, &result), S_OK);

  // A favourite without a name is not stored: no key appears for the printer.
  model.SaveOptionsToUserKey(printer.get(), u"", 0);
  EXPECT_TRUE(Qvpf::EnumDriverUserKeys(printer.get()).empty());
  model.SaveOptionsToUserKey(printer.get(), u"AB", 0);
  std::u16string value;
  // The key name is the favourite's name with each character written as four hex digits: A is 0041
  // and B is 0042. This keeps characters such as a backslash from splitting the registry path.
  ASSERT_TRUE(Qvpf::GetUserRegString(printer.get(), u"Favorite\\00410042", u"MediaType", value));
  EXPECT_EQ(value, u"OHP");
  // PaperSize was never set in this test, so saving covers current options and not just changed
  // ones.
  ASSERT_TRUE(Qvpf::GetUserRegString(printer.get(), u"Favorite\\00410042", u"PaperSize", value));
  EXPECT_EQ(value, u"A4");
  // Duplex is a public keyword, so it is not among the document features that a favourite stores.
  EXPECT_FALSE(Qvpf::GetUserRegString(printer.get(), u"Favorite\\00410042", u"Duplex", value));

  // Moves the option away from the saved one first; otherwise the check after loading would pass
  // even if nothing were loaded.
  const PRINT_FEATURE_OPTION plain{"MediaType", "PLAIN"};
  ASSERT_EQ(model.SetOption(&plain, &result), S_OK);
  model.LoadOptionsFromUserKey(printer.get(), u"AB", 0);
  EXPECT_EQ(uni.control().CurrentOption(nullptr, 0, "MediaType"), "OHP");
}

// ---------------------------------------------------------------------------
// The container
// ---------------------------------------------------------------------------

TEST(ModelContainer, KeepsOneModelPerKind) {
  Ref<IPrintCoreHelperPS> ps(SamplePsCore());
  Ref<IPrintCoreHelperUni> uni(SmallUniCore());
  ASSERT_TRUE(ps.get() && uni.get());
  Qvpf::CDeviceModelContainer container;
  EXPECT_EQ(container.GetModel(Qvpf::kModelGpdPpd), nullptr);
  EXPECT_FALSE(container.IsGpd());

  // Both kinds of core share the single slot kModelGpdPpd, so whichever is made first decides what
  // IsGpd answers until Clear.
  container.CreatePpdModel(ps.get());
  Qvpf::CDeviceModel* ppd = container.GetModel(Qvpf::kModelGpdPpd);
  ASSERT_NE(dynamic_cast<CDeviceModel_Ppd*>(ppd), nullptr);
  // A GPD model after the PPD model is not made; the PPD model ignores the
  // Unidrv helper.
  container.CreateGpdModel(uni.get());
  container.UpdateUniCoreHelper(uni.get());
  EXPECT_EQ(container.GetModel(Qvpf::kModelGpdPpd), ppd);
  EXPECT_FALSE(container.IsGpd());
  // The helper is compared as well, because an update with the wrong kind could keep the model but
  // swap what it points to.
  EXPECT_EQ(static_cast<CDeviceModel_Ppd*>(ppd)->GetHelper(), ps.get());

  // Clear empties the slot, so the pointer in ppd is not used from here on.
  container.Clear();
  EXPECT_EQ(container.GetModel(Qvpf::kModelGpdPpd), nullptr);
  // On an empty slot the update creates the GPD model, so no separate create call is needed.
  container.UpdateUniCoreHelper(uni.get());
  ASSERT_NE(dynamic_cast<CDeviceModel_Gpd*>(container.GetModel(Qvpf::kModelGpdPpd)), nullptr);
  EXPECT_TRUE(container.IsGpd());
  container.UpdatePsCoreHelper(ps.get());  // ignored by the GPD model
  EXPECT_EQ(static_cast<CDeviceModel_Gpd*>(container.GetModel(Qvpf::kModelGpdPpd))->GetHelper(), uni.get());
}

TEST(ModelContainer, PublicAndPlugInModels) {
  Qvpf::CDeviceModelContainer container;
  DEVMODEW first{};
  first.dmSize = sizeof first;
  first.dmCollate = DMCOLLATE_FALSE;
  // Differs from the first in the collate field alone, so an answer shows which devmode the model
  // is reading.
  DEVMODEW second = first;
  second.dmCollate = DMCOLLATE_TRUE;

  container.UpdatePublicDevmode(&first);
  auto* model = dynamic_cast<CDeviceModel_public*>(container.GetModel(Qvpf::kModelPublic));
  ASSERT_NE(model, nullptr);
  container.CreatePublicModel(&second);  // there is one already
  // The model hands back the caller's own pointer, so a devmode must stay valid as long as the
  // model uses it.
  EXPECT_EQ(model->GetPublicDevmode(), &first);
  container.UpdatePublicDevmode(&second);
  // The update points the existing model at the other devmode, so model pointers handed out
  // earlier remain usable.
  EXPECT_EQ(container.GetModel(Qvpf::kModelPublic), model);
  const char* option = nullptr;
  ASSERT_EQ(model->GetOption("Collate", &option), S_OK);
  // On comes from DMCOLLATE_TRUE in the second devmode; the first would give the other answer.
  EXPECT_STREQ(option, "On");

  // SetModel keeps the first model of a kind.
  EXPECT_FALSE(container.SetModel(Qvpf::kModelPublic, std::make_unique<CDeviceModel_public>(&first)));
  EXPECT_EQ(container.GetModel(Qvpf::kModelPublic), model);
  // A kind is just a number to the container: 7 is not taken yet, so the model is accepted.
  EXPECT_TRUE(container.SetModel(7, std::make_unique<CDeviceModel_public>(&first)));

  // No description: no plug-in model.
  EXPECT_EQ(container.CreatePlugInModel(nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(container.GetModel(Qvpf::kModelPlugIn), nullptr);
  container.UpdatePrivateDevmode(nullptr);  // nothing to hand it to

  auto description = qvtest::MakeDescription("*Feature: Staple\n{\n *OEMDataType: OEMDM\n *Option: Off\n}\n");
  EXPECT_EQ(container.CreatePlugInModel(description.get(), nullptr, nullptr), S_OK);
  Qvpf::CDeviceModel* plugin = container.GetModel(Qvpf::kModelPlugIn);
  ASSERT_NE(dynamic_cast<Qvpf::CDeviceModel_PlugIn*>(plugin), nullptr);
  // Creating again reports success but keeps the existing model, so S_OK does not mean that the
  // arguments were taken over.
  EXPECT_EQ(container.CreatePlugInModel(description.get(), nullptr, nullptr), S_OK);
  EXPECT_EQ(container.GetModel(Qvpf::kModelPlugIn), plugin);
}

}  // namespace

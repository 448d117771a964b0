// The bridges the render core calls: settings by name, the job client id's
// version gate, the string module's path, the password encoder, the device
// font lookup, the job header, and the private devmode copies of a PDEV
// object.
#include "render/entry/oem_bridges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/printer_data.h"
#include "common/string_codec.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/environment.h"
#include "render/entry/oem_uni3.h"
#include "settings/private_devmode.h"
#include "support/fake_model.h"
#include "support/forms_printer_util.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {
namespace {

using Qvpf::COemPDEVUni;

// Puts a FakeModel behind the virtual GetDeviceModelMgr, so a bridge handed this object reads what
// the test set, without a printer or a description.
class FakeManagerPdev : public COemPDEVUni {
 public:
  Qvpf::test::FakeModel model;
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

TEST(OemBridges, SettingValuesAreCopiedOnlyWhenTheyFit) {
  FakeManagerPdev pdev;
  char out[8];
  // The buffer has no terminator after this fill, so until a value is copied in only single
  // characters may be compared.
  std::memset(out, 'x', sizeof(out));
  EXPECT_FALSE(Qvpf::OemGetSettingValue(&pdev, "NoSuchSetting", sizeof(out), out));
  EXPECT_EQ(out[0], 'x');
  pdev.model.Set("OutputColor", "Color");
  EXPECT_TRUE(Qvpf::OemGetSettingValue(&pdev, "OutputColor", sizeof(out), out));
  EXPECT_STREQ(out, "Color");
  pdev.model.Set("OutputColor", "Grayscale");  // 10 bytes with its terminator
  EXPECT_FALSE(Qvpf::OemGetSettingValue(&pdev, "OutputColor", sizeof(out), out));
  // "Color" with its terminator takes 6 of the 8 bytes and fits. The 10 bytes of "Grayscale" do
  // not, and the earlier text survives: a long value is refused whole, not cut.
  EXPECT_STREQ(out, "Color");

  // The limit is an attribute of an option, held as text; the bridge turns "32" into the number
  // 32. "ACID" gets no such attribute here, so its query fails.
  pdev.model.SetOptionAttr("PJLInfo", "JOAU", "*MaxLength:", {"32"});
  DWORD length = 0;
  EXPECT_TRUE(Qvpf::OemGetPjlMaxLength(&pdev, "JOAU", &length));
  EXPECT_EQ(length, 32u);
  EXPECT_FALSE(Qvpf::OemGetPjlMaxLength(&pdev, "ACID", &length));
}

// The version is text in hexadecimal: 0xFF is 255, one below the limit, and 0x100 is 256, the
// first value let through.
TEST(OemBridges, TheJobClientIdNeedsInterfaceVersion256) {
  FakeManagerPdev pdev;
  char out[64] = "unchanged";
  EXPECT_FALSE(Qvpf::OemGetJobClientId(nullptr, &pdev, out));  // no version
  pdev.model.Set("JobMon_IF_Version", "0xFF");
  EXPECT_FALSE(Qvpf::OemGetJobClientId(nullptr, &pdev, out));
  EXPECT_STREQ(out, "unchanged");
  pdev.model.Set("JobMon_IF_Version", "0x100");
  // Passing the gate does not promise an id, so the test asks only that a call answering TRUE has
  // replaced the text.
  if (Qvpf::OemGetJobClientId(nullptr, &pdev, out)) {
    EXPECT_NE(std::string(out), "unchanged");
  }
}

TEST(OemBridges, HeaderParamsLeavePostScriptJobsAlone) {
  FakeManagerPdev pdev;
  Qvpf::CJobOwnerInfo owner;
  EXPECT_FALSE(Qvpf::OemBuildJobHeaderParams(&pdev.model, nullptr));
  EXPECT_FALSE(Qvpf::OemBuildJobHeaderParams(&pdev.model, &owner));  // "PDLKind" unreadable
  pdev.model.Set("PDLKind", "PS");
  pdev.model.Set("OutputMethod", "MailBin1");
  pdev.model.Set("OffsetStacking", "On");
  // The kind is readable now, and "PS" alone makes the answer FALSE. OffsetStacking must still be
  // "On" afterwards, although an output bin is chosen too.
  EXPECT_FALSE(Qvpf::OemBuildJobHeaderParams(&pdev.model, &owner));
  EXPECT_EQ(pdev.model.current_["OffsetStacking"], "On");
}

// Base64 turns each started group of 3 bytes into 4 characters: 4 bytes give 8, 12 give 16 and 15
// give 20. The buffer of 17 holds 16 characters and the terminator, so 12 is the longest password
// that fits.
TEST(OemBridges, PasswordsAreEncodedWholeOrNotAtAll) {
  char out[17];
  Qvpf::OemEncodePassword("1234", out);
  EXPECT_EQ(std::string(out), Qvpf::ScrambleAndEncodeBase64("1234"));
  EXPECT_EQ(std::strlen(out), 8u);
  // The fill removes the earlier result, so the empty string below can only come from a terminator
  // written by the refused call.
  std::memset(out, 'x', sizeof(out));
  Qvpf::OemEncodePassword("123456789012345", out);  // 20 encoded characters
  EXPECT_STREQ(out, "");
  Qvpf::OemEncodePassword("123456789012", out);  // exactly 16
  EXPECT_EQ(std::strlen(out), 16u);
}

TEST(OemBridges, DeviceFontsAreFoundByNameUntilAnEmptyRecord) {
  // A record is kDeviceFontRecordChars characters long with its name at character 64. The zeros
  // end each name and make an unwritten record an empty one.
  std::vector<WCHAR> table(4 * Qvpf::kDeviceFontRecordChars, 0);
  auto name = [&](int record, const std::u16string& text) {
    // Copies the name without its terminator and relies on the zeroed table for it. A shorter name
    // written over a longer one would keep the old tail.
    std::memcpy(&table[record * Qvpf::kDeviceFontRecordChars + 64], text.c_str(), text.size() * sizeof(WCHAR));
  };
  EXPECT_EQ(Qvpf::OemFindDeviceFont(table.data(), 4, "Courier"), nullptr);  // the first record ends the table
  name(0, u"Helvetica");
  name(1, u"Courier");
  name(3, u"Times");
  // The answer points to the start of record 1, not to the name inside it.
  EXPECT_EQ(Qvpf::OemFindDeviceFont(table.data(), 4, "Courier"), &table[Qvpf::kDeviceFontRecordChars]);
  EXPECT_EQ(Qvpf::OemFindDeviceFont(table.data(), 4, "Times"), nullptr);  // behind the empty record
  // With a count of 2 both records are named, so the search ends by the count. "Cour" is only the
  // start of "Courier" and does not match.
  EXPECT_EQ(Qvpf::OemFindDeviceFont(table.data(), 2, "Cour"), nullptr);
}

// Gives each test an enabled device context on the sample printer. The object pointer is borrowed
// from the harness and is valid only while that context is enabled.
class OemBridgesOnSample : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::RenderProcessAttach(nullptr);
    admin = InstallSamplePrinter();
    render::JobSpec spec;
    spec.printer = u"QV Sample C3050";
    harness = std::make_unique<render::CoreDriverHarness>(DllGetClassObject, spec);
    // A failure here ends SetUp before the object is set. GoogleTest then skips the test body but
    // still runs TearDown.
    ASSERT_TRUE(harness->Load() && harness->EnablePDEV()) << harness->Error();
    object = static_cast<COemPDEVUni*>(harness->devobj()->pdevOEM);
  }
  void TearDown() override {
    // The harness goes first, while the printer is still open and the render process state is
    // still attached.
    harness.reset();
    if (admin) ClosePrinter(admin);
    Qvpf::RenderProcessDetach();
  }
  HANDLE admin = nullptr;
  std::unique_ptr<render::CoreDriverHarness> harness;
  COemPDEVUni* object = nullptr;
};

TEST_F(OemBridgesOnSample, TheStringModulePathIsKeptAsPrinterData) {
  WCHAR path[260] = {};
  ASSERT_TRUE(Qvpf::OemGetResourceStringDllPath(object, path));
  const std::u16string found(path);
  EXPECT_FALSE(found.empty());
  std::u16string stored;
  // The value name is a stored key and must be spelled exactly as here, or another value is read.
  ASSERT_TRUE(Qvpf::GetPrinterDataString(object->GetPrinter(), u"", u"ResourseStringdll", stored));
  EXPECT_EQ(stored, found);
  // The stored value wins from then on.
  ASSERT_TRUE(Qvpf::SetPrinterDataString(admin, u"", u"ResourseStringdll", u"other.dll"));
  ASSERT_TRUE(Qvpf::OemGetResourceStringDllPath(object, path));
  EXPECT_EQ(std::u16string(path), u"other.dll");
}

TEST_F(OemBridgesOnSample, TheJobHeaderIsThePjlHeaderOfTheDocument) {
  // The bridge hands out a block that the caller must release with std::free. Its length comes
  // only through the size.
  BYTE* block = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(Qvpf::OemBuildJobHeader(object, &block, &size, 1, nullptr));  // no document
  // The object takes ownership of the document. Without one the call above failed, and the owner
  // record below is also asked for only after this.
  object->SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
  std::int32_t booklet = 0;
  ASSERT_TRUE(Qvpf::OemBuildJobHeader(object, &block, &size, 1, &booklet));
  ASSERT_NE(block, nullptr);
  const std::string text(reinterpret_cast<char*>(block), size);
  std::free(block);
  EXPECT_NE(text.find("@PJL"), std::string::npos) << text;
  EXPECT_EQ(text.find("VPIF"), std::string::npos);
  EXPECT_NE(text.back(), '\0');  // no terminator in the block

  BYTE record[Qvpf::kJobOwnerRecordSize] = {};
  EXPECT_TRUE(Qvpf::OemCopyJobOwnerInfo(object, record));
}

TEST_F(OemBridgesOnSample, OnlyACurrentPrivateDevmodeIsCopied) {
  const DWORD size = object->PrivateDevmodeSize();
  ASSERT_GT(size, 12u);
  // These are copies, because the pointer leads into the object's own section, which later calls
  // change.
  std::vector<BYTE> section(object->GetPrivateDevmode(), object->GetPrivateDevmode() + size);
  std::vector<BYTE> other = section;
  // Byte 40 serves as the marker: flipping its bits makes it differ from the object's section, so
  // an accepted copy shows there.
  other[40] ^= 0xFF;
  const DWORD old_version = 0x60000000;
  std::vector<BYTE> stale = other;
  // The version is the 32-bit value at byte 8. Only this field makes the block stale; its size
  // still matches.
  std::memcpy(stale.data() + 8, &old_version, 4);
  EXPECT_FALSE(object->SetPrivateDevmode(stale.data()));
  EXPECT_FALSE(object->CheckPrivateDevmode(stale.data()));
  EXPECT_EQ(std::vector<BYTE>(object->GetPrivateDevmode(), object->GetPrivateDevmode() + size), section);
  std::vector<BYTE> wrong_size = other;
  // The first 32-bit value is the section's size. It now claims 4 bytes more than the object's
  // section, while the buffer keeps its real length, so the call must refuse by the field.
  const DWORD bigger = size + 4;
  std::memcpy(wrong_size.data(), &bigger, 4);
  EXPECT_FALSE(object->SetPrivateDevmode(wrong_size.data()));
  EXPECT_FALSE(object->SetPrivateDevmode(nullptr));

  // CheckPrivateDevmode does more than compare: a block that passes is copied into the object, as
  // byte 40 shows.
  EXPECT_TRUE(object->CheckPrivateDevmode(other.data()));
  EXPECT_EQ(object->GetPrivateDevmode()[40], other[40]);
  EXPECT_TRUE(object->SetPrivateDevmode(section.data()));
  EXPECT_EQ(object->GetPrivateDevmode()[40], section[40]);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

// A PDEV object whose manager keeps what is set.
class SettingPdev : public COemPDEVUni {
 public:
  class Model : public Qvpf::test::FakeModel {
   public:
    // Stores whatever is set and answers S_OK, without asking whether a description offers the
    // option, so the test can read the bridge's writes back.
    HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
      Set(feature, option);
      return S_OK;
    }
  } model;
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

TEST(OemMetafileSpool, TheSpoolerHelperKeepsMetafilesOrSwitchesTheHiddenWatermarkOff) {
  const struct {
    const char16_t* host;
    const char* watermark_item;  // a header/footer item that is on
    const char* pdl;
    const char* metafile;  // expected, null: not set
    const char* hidden;
  } cases[] = {
      {u"splwow64.exe", "HFDateToPrint", "PLW", "True", "On"},
      // No interaction (the description does not offer it): the hidden watermark goes.
      {u"splwow64.exe", nullptr, "PLW", nullptr, "Off"},
      {u"splwow64.exe", nullptr, "PCL", nullptr, "On"},
      {u"C:\\Apps\\word.exe", "HFDateToPrint", "PLW", nullptr, "On"},
  };
  for (const auto& c : cases) {
    // The command line is process-wide and names the host the bridge looks for, so it must be set
    // before the call in every case.
    plat::SetCommandLine(c.host);
    SettingPdev object;
    object.model.Set("PDLKind", c.pdl);
    object.model.Set("Halvion", "On");
    if (c.watermark_item) object.model.Set(c.watermark_item, "On");
    Qvpf::OemApplyMetafileSpool(&object);
    std::string value;
    // A setting nobody wrote cannot be read, which is how the test tells "not set" from a value.
    const bool set = object.model.GetOptionString("MetafileSpool", value) == S_OK;
    EXPECT_EQ(set, c.metafile != nullptr) << c.pdl;
    if (c.metafile && set) {
      EXPECT_EQ(value, c.metafile);
    }
    ASSERT_EQ(object.model.GetOptionString("Halvion", value), S_OK);
    EXPECT_EQ(value, c.hidden) << c.pdl;
  }
}

TEST(OemPdevTakeOver, TheRunningDocumentMovesToTheNewObject) {
  FakeManagerPdev old_object, new_object;
  EXPECT_TRUE(new_object.TakeOver(nullptr));
  EXPECT_TRUE(new_object.TakeOver(&old_object));  // no document: nothing moves
  EXPECT_EQ(new_object.GetDocumentInfo(), nullptr);

  auto document = std::make_unique<Qvpf::DocumentInfoUni>();
  // Kept before the move, so the comparison below proves that the same document changed owner and
  // was not copied.
  Qvpf::DocumentInfoUni* running = document.get();
  old_object.SetDocumentInfo(std::move(document));
  EXPECT_TRUE(new_object.TakeOver(&old_object));
  EXPECT_EQ(new_object.GetDocumentInfo(), running);
  EXPECT_EQ(old_object.GetDocumentInfo(), nullptr);
}

}  // namespace
}  // namespace qvtest

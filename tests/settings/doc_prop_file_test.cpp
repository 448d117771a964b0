// The document-properties file: which paths are used, the hexadecimal
// entries, and the fall-through of reads.
#include "settings/doc_prop_file.h"

#include <gtest/gtest.h>

#include "common/code_page_conversion.h"
#include "platform/kernel.h"
#include "settings/preservation_nondev.h"
#include "settings/preservation_stores.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::SettingsKind;
using Qvpf::StoreMedium;
using qvtest::FeatureText;

// The trailing backslash lets the tests append a file name directly. The first test asserts that
// GetTempPathW returns exactly this text, so the other paths built on it name the real folder.
constexpr char16_t kTemp[] = u"C:\\Users\\user\\AppData\\Local\\Temp\\";

// SetUp calls this only to have the folder made and drops the result, while the path test compares
// the returned text with kTemp.
std::u16string TempFolder() {
  WCHAR buffer[MAX_PATH];
  GetTempPathW(MAX_PATH, buffer);  // also makes the folder
  return buffer;
}

TEST(DocPropFile, OnlyTheSystemsOwnTemporaryFilesAreUsed) {
  ASSERT_EQ(TempFolder(), kTemp);
  const std::u16string temp = kTemp;
  // An accepted path lies directly in the temporary folder once it is normalised, and its name is
  // "ddm" or "qv", at least one more character, then ".tmp". Letter case is ignored in the
  // comparison but kept in the result. For example, "x\..\ddm5.tmp" collapses to "ddm5.tmp" and is
  // used, whereas "..\ddm1.tmp" lands one folder too high and gives an empty result.
  struct Case {
    std::u16string property;
    std::u16string path;  // empty: not used
  } cases[] = {
      {temp + u"ddm1A2B.tmp", temp + u"ddm1A2B.tmp"},
      {temp + u"qv7.TMP", temp + u"qv7.TMP"},
      {u"c:\\users\\USER\\appdata\\local\\temp\\DDM12.tmp", u"c:\\users\\USER\\appdata\\local\\temp\\DDM12.tmp"},
      {temp + u"x\\..\\ddm5.tmp", temp + u"ddm5.tmp"},
      {u"C:/Users/user/AppData/Local/Temp/qv9.tmp", temp + u"qv9.tmp"},
      {temp + u"other.tmp", u""},
      {temp + u"ddm.tmp", u""},
      {temp + u"qv.tmp", u""},
      {temp + u"ddm1.ini", u""},
      {temp + u"sub\\ddm1.tmp", u""},
      {temp + u"..\\ddm1.tmp", u""},
      {u"C:\\Windows\\win.ini", u""},
      {u"C:\\Windows\\ddm1.tmp", u""},
      {u"\\\\server\\share\\ddm1.tmp", u""},
      {u"\\\\.\\PIPE\\ddm1.tmp", u""},
      {u"\\\\.\\pipe\\x", u""},
      {u"ddm1.tmp", u""},  // relative: made absolute from the working folder
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Qvpf::GetDocPropFilePath(c.property), c.path) << plat::ToUtf8(c.property);
}

// Holds one store over three features that exercise different encodings: plain text, raw bytes and
// an encrypted text. The store's file property points at path_.
class DocPropFileStore : public ::testing::Test {
 protected:
  // The order matters: the folder must exist before a test writes into it, and the block can be
  // sized only after Initialize has given the store its description.
  void SetUp() override {
    TempFolder();
    description_ = qvtest::MakeDescription(
        FeatureText("Summary", {"*OEMDataType: OEMDM", "*DataType: STR(32)", "*DefaultOption: \"dflt\""}) +
        FeatureText("Pages", {"*OEMDataType: OEMDM", "*DataType: BYTE(4)", "*DefaultOption: 00000000"}) +
        FeatureText("Secret",
                    {"*OEMDataType: OEMDM", "*DataType: STR(16)", "*Security: Encrypt", "*DefaultOption: \"\""}));
    ASSERT_TRUE(store_.Initialize(description_.get(), printer_.get(), "OEMDM", nullptr, nullptr, true));
    block_.assign(store_.GetDataSize(), 0);
    ASSERT_TRUE(store_.SetBlock(block_.data(), static_cast<DWORD>(block_.size())));
    store_.SetProperty(Qvpf::kPropertyDocPropFileName, path_);
  }
  // A failed read becomes "<fails>", which keeps it distinct from an entry that was read as empty
  // text.
  std::string Get(const char* keyword) {
    const char* text = nullptr;
    return store_.GetValue({}, keyword, &text) == S_OK ? text : "<fails>";
  }
  void WriteFile(const std::string& text) { qvtest::WriteWindowsFile(path_, text); }

  qvtest::TestPrinter printer_;
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  Qvpf::CPreservation_NonDev store_;
  std::vector<BYTE> block_;
  // The name has to satisfy GetDocPropFilePath, here "ddm" plus "42" plus ".tmp", or the store
  // would ignore the file.
  std::u16string path_ = std::u16string(kTemp) + u"ddm42.tmp";
};

TEST_F(DocPropFileStore, SavedValuesAreHexadecimalKeysAndValues) {
  ASSERT_EQ(store_.SetValue({}, "Summary", "AB"), S_OK);
  ASSERT_EQ(store_.SetValue({}, "Pages", "0a0b0c0d"), S_OK);
  ASSERT_EQ(store_.SetValue({}, "Secret", "pw"), S_OK);
  store_.Save(printer_.get(), StoreMedium::DocPropFile);
  const std::string file = qvtest::ReadWindowsFile(path_);
  // "Summary" (7 letters) gives a key of 28 digits; "Pages" (5 letters) 20.
  EXPECT_NE(file.find("[NonDev]"), std::string::npos) << file;
  // Each UTF-16 unit becomes four hexadecimal digits: "S" is 0053 at the start of the key, and
  // "AB" is 0041 followed by 0042.
  EXPECT_NE(file.find("00530075006d006d006100720079=00410042"), std::string::npos) << file;
  EXPECT_NE(file.find("00500061006700650073=0a0b0c0d"), std::string::npos) << file;  // bytes unchanged
  // "Secret" (6 letters) gives a key of 24 digits; its value is scrambled,
  // then hexadecimal.
  EXPECT_NE(file.find("\n005300650063007200650074="), std::string::npos) << file;
  EXPECT_EQ(file.find("pw"), std::string::npos) << file;

  // A second store with its own block does the reading, so the values below cannot be left over
  // from the SetValue calls above.
  Qvpf::CPreservation_NonDev reader;
  ASSERT_TRUE(reader.Initialize(description_.get(), printer_.get(), "OEMDM", nullptr, nullptr, true));
  std::vector<BYTE> block(reader.GetDataSize(), 0);
  ASSERT_TRUE(reader.SetBlock(block.data(), static_cast<DWORD>(block.size())));
  // The path has to be set before Load, which finds the file through this property.
  reader.SetProperty(Qvpf::kPropertyDocPropFileName, path_);
  reader.Load(printer_.get(), StoreMedium::DocPropFile, SettingsKind::DocumentPropertiesFile);
  const char* text = nullptr;
  ASSERT_EQ(reader.GetValue({}, "Summary", &text), S_OK);
  EXPECT_STREQ(text, "AB");
  ASSERT_EQ(reader.GetValue({}, "Pages", &text), S_OK);
  EXPECT_STREQ(text, "0a0b0c0d");
  ASSERT_EQ(reader.GetValue({}, "Secret", &text), S_OK);
  EXPECT_STREQ(text, "pw");
}

TEST_F(DocPropFileStore, EntriesDecodeUnitByUnit) {
  // The key of "Summary".
  const std::string key = "00530075006d006d006100720079=";
  // "AB" reads back from two groups of four digits. A value of three digits gives empty text and
  // not the default "dflt", so the entry still counts as found. The group ABCD is one unit,
  // U+ABCD, which comes back as the three UTF-8 bytes EA AF 8D.
  struct Case {
    std::string value;
    std::string read;
  } cases[] = {
      {"00410042", "AB"},
      {"004100420043", "ABC"},
      {"004", ""},        // not a multiple of four
      {"0041zz42", "A"},  // the bad group ends the text
      {"00410042ABCD", "AB\xea\xaf\x8d"},
  };
  for (const Case& c : cases) {
    WriteFile("[NonDev]\r\n" + key + c.value + "\r\n");
    store_.Load(printer_.get(), StoreMedium::DocPropFile, SettingsKind::DocumentPropertiesFile);
    EXPECT_EQ(Get("Summary"), c.read) << c.value;
  }
}

TEST_F(DocPropFileStore, ReadsFallThroughWithoutAFileOrAnEntry) {
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"Summary", u"printer"));
  // The printer's value differs from the default "dflt", so reading "printer" proves which source
  // answered. In the last row the file's 0041 decodes to "A" and wins over the printer.
  struct Case {
    const char* what;
    std::u16string property;
    std::string file;  // "<none>": no file
    std::string read;
  } cases[] = {
      {"no entry", path_, "[NonDev]\r\nother=0041\r\n", "printer"},
      {"empty file", path_, "", "printer"},
      {"no file", path_, "<none>", "printer"},
      {"tiny file", path_, "[", "printer"},
      {"pipe in capitals", u"\\\\.\\PIPE\\ddm42.tmp", "[NonDev]\r\n00530075006d006d006100720079=0041\r\n", "printer"},
      {"outside the temporary folder", u"C:\\Windows\\ddm42.tmp", "", "printer"},
      {"entry", path_, "[NonDev]\r\n00530075006d006d006100720079=0041\r\n", "A"},
  };
  for (const Case& c : cases) {
    // Removes what the previous pass left, including anything its WriteDocPropFile call wrote;
    // otherwise the "no file" row would find a file.
    DeleteFileW(path_.c_str());
    if (c.file != "<none>") WriteFile(c.file);
    store_.SetProperty(Qvpf::kPropertyDocPropFileName, c.property);
    store_.Load(printer_.get(), StoreMedium::DocPropFile, SettingsKind::DocumentPropertiesFile);
    EXPECT_EQ(Get("Summary"), c.read) << c.what;
    // The write comes after the read because it changes the file. It is expected to succeed even
    // in the "no file" row, since only the path decides.
    const bool usable = !Qvpf::GetDocPropFilePath(c.property).empty();
    EXPECT_EQ(store_.WriteDocPropFile(u"NonDev", u"Summary", u"x"), usable) << c.what;
  }
  // Writes to a path that is not used answer false and make no file.
  store_.SetProperty(Qvpf::kPropertyDocPropFileName, u"C:\\Windows\\ddm42.tmp");
  EXPECT_FALSE(store_.WriteDocPropFile(u"NonDev", u"Summary", u"x"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\ddm42.tmp"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

// The hidden-watermark settings block: where each kind reads and writes it,
// the fall-backs, and the document-properties file form.
#include "devmodel/hvb_info.h"

#include <gtest/gtest.h>

#include "common/hex_text.h"
#include "common/printer_data.h"
#include "common/user_registry.h"
#include "platform/kernel.h"
#include "platform/profileapi.h"
#include "support/fake_model.h"
#include "support/model_test_util.h"

namespace {

using Qvpf::CHvbInfo;
using Bytes = std::vector<BYTE>;

constexpr char16_t kFile[] = u"C:\\Users\\user\\AppData\\Local\\Temp\\ddm77.tmp";

class HvbInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);  // makes the folder
    model_.SetWide("DocPropFileName", kFile);
  }
  HANDLE printer() { return printer_.get(); }
  void StorePrinterData(DWORD size, const Bytes& bytes) {
    ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer(), u"HVBInfo", u"HVBInfoSize", size));
    ASSERT_TRUE(Qvpf::SetPrinterDataBinaryVector(printer(), u"HVBInfo", u"HVBInfo", bytes));
  }
  void StoreUser(DWORD size, const Bytes& bytes) {
    ASSERT_TRUE(Qvpf::SetUserRegDword(printer(), u"HVBInfo", u"HVBInfoSize", size));
    ASSERT_TRUE(Qvpf::SetUserRegBinaryVector(printer(), u"HVBInfo", u"HVBInfo", bytes));
  }
  // The size entry of the file as the system writes it (text as hex units).
  void WriteSizeEntry(const std::u16string& text) {
    const std::u16string key = Qvpf::WideToHex(u"HVBInfoSize");
    ASSERT_TRUE(WritePrivateProfileStringW(u"HVBInfo", key.c_str(), text.c_str(), kFile));
  }
  void WriteBlockEntry(Bytes bytes) {
    const std::u16string key = Qvpf::WideToHex(u"HVBInfo");
    ASSERT_TRUE(
        WritePrivateProfileStructW(u"HVBInfo", key.c_str(), bytes.data(), static_cast<UINT>(bytes.size()), kFile));
  }

  qvtest::TestPrinter printer_;
  Qvpf::test::FakeModel model_;
};

TEST_F(HvbInfo, SaveWritesOnlyAfterSetInfo) {
  CHvbInfo info(&model_);
  EXPECT_FALSE(info.IsChanged());
  for (int kind : {1, 2, 3}) EXPECT_TRUE(info.Save(printer(), kind));
  DWORD size = 0;
  EXPECT_FALSE(Qvpf::GetPrinterDataDword(printer(), u"HVBInfo", u"HVBInfoSize", size));
  EXPECT_FALSE(Qvpf::GetUserRegDword(printer(), u"HVBInfo", u"HVBInfoSize", size));
  EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HvbInfo, EachKindReadsBackWhatItWrote) {
  const Bytes block = {0x01, 0x00, 0xFE, 0x42, 0x7F};
  for (int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    CHvbInfo writer(&model_);
    writer.SetInfo(block);
    ASSERT_TRUE(writer.Save(printer(), kind));
    EXPECT_TRUE(writer.IsChanged());  // the mark stays
    CHvbInfo reader(&model_);
    ASSERT_TRUE(reader.Load(printer(), kind));
    EXPECT_EQ(reader.GetInfo(), block);
    EXPECT_EQ(reader.GetBlockSize(), 5u);
  }
  // Kind 3 wrote the size as hex units of its decimal text: "5" is "0035".
  WCHAR text[32] = {};
  const std::u16string key = Qvpf::WideToHex(u"HVBInfoSize");
  GetPrivateProfileStringW(u"HVBInfo", key.c_str(), u"", text, 32, kFile);
  EXPECT_EQ(std::u16string(text), u"0035");
}

TEST_F(HvbInfo, LoadFallsBackFromFileToUserKeyToPrinterData) {
  StorePrinterData(2, {0xAA, 0xBB});
  model_.SetWide("DocPropFileName", u"");
  CHvbInfo info(&model_);
  // No file name, no per-user values: printer data.
  EXPECT_TRUE(info.Load(printer(), 3));
  EXPECT_EQ(info.GetInfo(), (Bytes{0xAA, 0xBB}));
  // The per-user key with only the size: still printer data.
  ASSERT_TRUE(Qvpf::SetUserRegDword(printer(), u"HVBInfo", u"HVBInfoSize", 1));
  EXPECT_TRUE(info.Load(printer(), 3));
  EXPECT_EQ(info.GetInfo(), (Bytes{0xAA, 0xBB}));
  StoreUser(1, {0xCC});
  EXPECT_TRUE(info.Load(printer(), 2));
  EXPECT_EQ(info.GetInfo(), Bytes{0xCC});
  // A file name of a pipe, or a file outside the temporary folder, is none.
  for (const char16_t* name : {u"\\\\.\\pipe\\ddm1.tmp", u"C:\\Windows\\ddm1.tmp"}) {
    model_.SetWide("DocPropFileName", name);
    EXPECT_TRUE(info.Load(printer(), 4));
    EXPECT_EQ(info.GetInfo(), Bytes{0xCC});
  }
  // The file without the size entry ("NoData"): the per-user key.
  model_.SetWide("DocPropFileName", kFile);
  WritePrivateProfileStringW(u"Other", u"0041", u"0041", kFile);
  EXPECT_TRUE(info.Load(printer(), 3));
  EXPECT_EQ(info.GetInfo(), Bytes{0xCC});
  // Other kinds read nothing.
  EXPECT_TRUE(info.Load(printer(), 0));
  EXPECT_TRUE(info.GetInfo().empty());
}

TEST_F(HvbInfo, FileSizeEntries) {
  StoreUser(1, {0xCC});
  WriteBlockEntry({1, 2, 3, 4});
  const struct {
    std::u16string entry;
    bool from_file;
    Bytes block;
  } cases[] = {
      {Qvpf::WideToHex(u"4"), true, {1, 2, 3, 4}},
      {Qvpf::WideToHex(u"2"), false, {}},  // the structure entry holds another size
      {u"003", true, {}},                  // not a multiple of four: empty, true
      {Qvpf::WideToHex(u"0"), true, {}},   // size 0: empty without a read
      {Qvpf::WideToHex(u"4x"), false, {}},
      {Qvpf::WideToHex(u"99999999999"), false, {}},
      {Qvpf::WideToHex(u"2097152"), false, {}},  // above 1 MiB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.entry));
    WriteSizeEntry(c.entry);
    CHvbInfo info(&model_);
    EXPECT_TRUE(info.Load(printer(), 3));
    if (c.from_file) {
      EXPECT_EQ(info.GetInfo(), c.block);
    } else {
      EXPECT_EQ(info.GetInfo(), Bytes{0xCC});
    }
  }
}

TEST_F(HvbInfo, PrinterDataNeedsBothValuesButKeepsTheBytes) {
  ASSERT_TRUE(Qvpf::SetPrinterDataBinaryVector(printer(), u"HVBInfo", u"HVBInfo", {9, 8}));
  CHvbInfo info(&model_);
  EXPECT_FALSE(info.Load(printer(), 1));
  EXPECT_EQ(info.GetInfo(), (Bytes{9, 8}));
}

TEST_F(HvbInfo, KindFourReadsTheFileAndSavesNothing) {
  WriteSizeEntry(Qvpf::WideToHex(u"3"));
  WriteBlockEntry({7, 7, 7});
  CHvbInfo info(&model_);
  EXPECT_TRUE(info.Load(printer(), 4));
  EXPECT_EQ(info.GetInfo(), (Bytes{7, 7, 7}));
  info.SetInfo({1});
  EXPECT_TRUE(info.Save(printer(), 4));
  EXPECT_TRUE(info.Load(printer(), 4));
  EXPECT_EQ(info.GetInfo(), (Bytes{7, 7, 7}));
  // Kind 3 with no usable file name fails and writes nowhere else.
  model_.SetWide("DocPropFileName", u"");
  EXPECT_FALSE(info.Save(printer(), 3));
  DWORD size = 0;
  EXPECT_FALSE(Qvpf::GetUserRegDword(printer(), u"HVBInfo", u"HVBInfoSize", size));
}

}  // namespace

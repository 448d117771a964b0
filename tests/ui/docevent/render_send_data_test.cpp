/*
 * Checks how tagged data blocks are packed into one buffer and how a job delivers that buffer at
 * StartDoc. The first tests use CRenderSendData alone: blocks go in by AddBlock, GetBuffer
 * serialises them, and ReadRenderData parses the bytes back. The fixture tests run a whole job
 * against a scripted rendering side and parse what arrived there. Printer settings, command line
 * and cover sheet have to be in place before StartDoc, which is where the blocks are sent.
 * Depending on that setup the buffer travels by an escape on the job's context, in a file, or on
 * the context of a second job.
 */
#include "ui/docevent/render_send_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/printer_info.h"
#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/log_enabler.h"
#include "settings/private_devmode.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/doc_event_pcl.h"

namespace {

using qvtest::DocEventTest;

// Copies the bytes out, so a comparison is by content and the result does not depend on the
// collector's buffer, which a later AddBlock makes it rebuild.
std::vector<BYTE> Bytes(const BYTE* data, DWORD size) { return std::vector<BYTE>(data, data + size); }

// The 44 bytes are a 20-byte head, one 16-byte block and an 8-byte end mark. The block is tag (4),
// size (4), five data bytes and three zero bytes that fill it up to a multiple of four. Numbers
// are little-endian, so tag 0x1234 appears as 34 12 00 00.
TEST(RenderSendData, OneFiveByteBlockMakesA44ByteBuffer) {
  Qvpf::CRenderSendData data;
  const BYTE five[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  EXPECT_EQ(data.AddBlock(0x1234, 5, five), 5u);
  DWORD size = 0;
  const BYTE* buffer = nullptr;
  ASSERT_EQ(data.GetBuffer(&size, &buffer), 44u);
  // The size field holds the true length, 5, while the payload length at offset 16 holds 0x10,
  // which counts the block's head and padding too: 8 + 5 + 3.
  const std::vector<BYTE> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                                      0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x34, 0x12,
                                      0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
                                      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(buffer, size), expected);
  // Asked again: the same buffer; a new block rebuilds it.
  const BYTE* again = nullptr;
  EXPECT_EQ(data.GetBuffer(&size, &again), 44u);
  EXPECT_EQ(again, buffer);
  const BYTE four[4] = {1, 2, 3, 4};
  data.AddBlock(7, 4, four);
  // A four-byte block needs no padding and adds 8 + 4 = 12 bytes: 44 + 12 = 56.
  ASSERT_EQ(data.GetBuffer(&size, &buffer), 56u);
  EXPECT_EQ(buffer[12], 2);   // blocks
  EXPECT_EQ(buffer[16], 28);  // payload 8 + 8 + 4 + 8
  std::vector<Qvpf::RenderDataBlock> blocks;
  ASSERT_TRUE(Qvpf::ReadRenderData(buffer, size, blocks));
  ASSERT_EQ(blocks.size(), 2u);
  // The reader goes by the size field, so the padding does not come back as data.
  EXPECT_EQ(blocks[0].data, Bytes(five, 5));
  EXPECT_EQ(blocks[1].tag, 7);
}

// A block of size 0 is not stored even with a valid pointer, and a collector without blocks yields
// length 0 instead of a bare head.
TEST(RenderSendData, EmptyBlocksAndCollectorsAddNothing) {
  Qvpf::CRenderSendData data;
  const BYTE byte = 1;
  EXPECT_EQ(data.AddBlock(1, 0, &byte), 0u);
  DWORD size = 0;
  const BYTE* buffer = nullptr;
  EXPECT_EQ(data.GetBuffer(&size, &buffer), 0u);
  // With a real block present, the zeros that follow can only come from the null out parameters.
  data.AddBlock(1, 1, &byte);
  EXPECT_EQ(data.GetBuffer(nullptr, &buffer), 0u);
  EXPECT_EQ(data.GetBuffer(&size, nullptr), 0u);
}

// Each case spoils one thing in a valid 40-byte buffer (20 + 8 + 1 + 3 + 8). Offset 15 is the top
// byte of the little-endian block count, so 0x80 there makes the count negative.
TEST(RenderSendData, TheReaderRefusesWhatTheRenderingSideRefuses) {
  Qvpf::CRenderSendData data;
  const BYTE byte = 9;
  data.AddBlock(1, 1, &byte);
  DWORD size = 0;
  const BYTE* buffer = nullptr;
  data.GetBuffer(&size, &buffer);
  std::vector<BYTE> good(buffer, buffer + size);
  std::vector<Qvpf::RenderDataBlock> blocks;
  const struct {
    const char* what;
    std::size_t at;
    BYTE value;
    // Length to cut the buffer to; 0 leaves it whole. The two cut cases write 0xFE at offset 0,
    // the value already there, so the cut is their only change.
    std::size_t keep;
  } cases[] = {{"header tag", 0, 0xFD, 0},      {"header length", 4, 11, 0},     {"version", 10, 0, 0},
               {"negative count", 15, 0x80, 0}, {"cut in a block", 0, 0xFE, 30}, {"15 bytes", 0, 0xFE, 15}};
  for (const auto& c : cases) {
    std::vector<BYTE> bad = good;
    bad[c.at] = c.value;
    if (c.keep) bad.resize(c.keep);
    EXPECT_FALSE(Qvpf::ReadRenderData(bad.data(), bad.size(), blocks)) << c.what;
  }
  EXPECT_TRUE(Qvpf::ReadRenderData(good.data(), good.size(), blocks));
}

// Sent expects exactly one buffer since the log was last emptied, so a test that starts a second
// document must clear render_data first.
class RenderDataTest : public DocEventTest {
 protected:
  // The blocks of the one render data buffer sent.
  std::vector<Qvpf::RenderDataBlock> Sent() {
    std::vector<Qvpf::RenderDataBlock> blocks;
    EXPECT_EQ(side->render_data.size(), 1u);
    // EXPECT_EQ does not stop the function, so this return keeps front() from being called on an
    // empty list.
    if (side->render_data.empty()) return blocks;
    const auto& buffer = side->render_data.front().buffer;
    EXPECT_TRUE(Qvpf::ReadRenderData(buffer.data(), buffer.size(), blocks));
    return blocks;
  }
  // Returns the first block with the tag, or null. The pointer leads into the caller's vector,
  // which must outlive it.
  static const Qvpf::RenderDataBlock* Find(const std::vector<Qvpf::RenderDataBlock>& blocks, std::int32_t tag) {
    for (const auto& block : blocks)
      if (block.tag == tag) return &block;
    return nullptr;
  }
};

TEST_F(RenderDataTest, APclJobSendsItsBlocksByTheDirectEscape) {
  Install();
  CreateDc();
  side->pesc_status = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  side->job_owner_data = {0x51, 0x52, 0x53};
  ASSERT_EQ(StartDoc(), 1);
  const auto blocks = Sent();
  std::vector<std::int32_t> tags;
  for (const auto& block : blocks) tags.push_back(block.tag);
  EXPECT_EQ(tags, (std::vector<std::int32_t>{0x1002, 0x2001, 0x2004, 0x2008, 0x2009}));
  EXPECT_EQ(side->render_data[0].dc, dc);
  // The job-owner block's magic and version.
  ASSERT_GE(blocks[0].data.size(), 16u);
  EXPECT_EQ(std::string(blocks[0].data.begin(), blocks[0].data.begin() + 4), "IJvQ");
  // The OEMDM features and the device options, in the description's order.
  const auto pairs = Qvpf::ReadSettingsPairs(blocks[1].data);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"Staple", "Off"}, {"Banner", "On"}, {"DeviceDisk", "False"}}));
  const std::string list(blocks[1].data.begin(), blocks[1].data.end());
  // The length is given because the literal contains zero bytes: 11 for Staple, 10 for Banner, 17
  // for DeviceDisk, each with its value and both zeros, plus the final zero that ends the list, 39
  // in all.
  EXPECT_EQ(list, std::string("Staple\0Off\0Banner\0On\0DeviceDisk\0False\0\0", 39));
  EXPECT_EQ(blocks[2].data.size(), 768u);
  EXPECT_EQ(blocks[3].data, side->pesc_status);
  EXPECT_EQ(blocks[4].data, side->job_owner_data);
}

// The device options are the printer's: those stored for it (as the device
// sheet stores them) reach the rendering side, not their defaults.
TEST_F(RenderDataTest, TheDeviceSettingsCarryThePrintersStoredDeviceOptions) {
  Install();
  {
    // This manager is gone before the context is created, so the job has to get "True" from what
    // was saved for the printer.
    Qvpf::CDeviceModelMgr manager;
    Attach(manager);
    manager.LoadSettings(printer(), Qvpf::SettingsKind::DeviceProperties, false, false);
    ASSERT_EQ(manager.SetOptionString("DeviceDisk", "True"), S_OK);
    ASSERT_EQ(manager.SaveSettings(printer(), Qvpf::SettingsKind::DeviceProperties), S_OK);
  }
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  const auto blocks = Sent();
  const Qvpf::RenderDataBlock* settings = Find(blocks, 0x2001);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Qvpf::ReadSettingsPairs(settings->data), (std::vector<std::pair<std::string, std::string>>{
                                                         {"Staple", "Off"}, {"Banner", "On"}, {"DeviceDisk", "True"}}));
}

TEST_F(RenderDataTest, AWantedCoverSheetWithoutItsPageIsAnEmptyStreamBuffer) {
  Install();
  CreateDc();
  Qvpf::PcFaxCoverSheetContent cover;
  cover.wanted = 1;
  ASSERT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(Handler()->fax_cover_sheet_holder(), cover));
  ASSERT_EQ(StartDoc(), 1);
  const auto blocks = Sent();
  const Qvpf::RenderDataBlock* sheet = Find(blocks, 0x2003);
  ASSERT_NE(sheet, nullptr);
  // 1036 is 12 bytes more than the 1024 read below from bytes 4 and 5, low byte first: 0x00 | 0x04
  // << 8.
  ASSERT_EQ(sheet->data.size(), 1036u);
  EXPECT_EQ(sheet->data[0], 0);
  EXPECT_EQ(sheet->data[4] | sheet->data[5] << 8, 1024);
  // Not wanted: no block.
  cover.wanted = 0;
  ASSERT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(Handler()->fax_cover_sheet_holder(), cover));
  // Drops the first document's buffer, as Sent accepts only one.
  side->render_data.clear();
  ASSERT_EQ(StartDoc(u"Second"), 1);
  EXPECT_EQ(Find(Sent(), 0x2003), nullptr);
}

TEST_F(RenderDataTest, APostScriptJobPrintedBackToFrontGoesByTheJobInformationFile) {
  Install(qvtest::DocEventDescription("PS"));
  CreateDc();
  // The order is read from the rendering side's settings at STARTDOC: the
  // test sets it in the devmode the rendering side answers.
  SetInRenderDevmode("PageOrderEx", "BackToFront");
  ASSERT_EQ(StartDoc(), 1);
  EXPECT_EQ(side->Count(Qvpf::kEscRenderData), 0u);
  std::u16string name;
  // The name follows from the printer and the job id, so the file can be found without the job
  // reporting its name.
  ASSERT_TRUE(Qvpf::MakeJobInfoFileName(printer(), job_id, name));
  EXPECT_EQ(name.size(), 170u);
  std::u16string folder;
  ASSERT_TRUE(Qvpf::FindTempFolder(folder));
  HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<BYTE> bytes(4096, 0);
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  // Cut to the bytes actually read, because the reader judges the buffer by the size it is given.
  bytes.resize(read);
  std::vector<Qvpf::RenderDataBlock> blocks;
  ASSERT_TRUE(Qvpf::ReadRenderData(bytes.data(), bytes.size(), blocks));
  EXPECT_EQ(blocks.front().tag, 0x1002);
}

// The splwow64 command line, the shared and network attributes and the despooling value are all
// set before the context is created. The job's data then goes out on a second context, belonging
// to a second job made just to carry it.
TEST_F(RenderDataTest, InSplwow64InStepOnASharedNetworkPrinterThatDespoolsEmfASeparateJobCarriesIt) {
  Install();
  plat::SetCommandLine(u"\"C:\\Windows\\splwow64.exe\" 8192");
  ASSERT_TRUE(plat::spooler::SetPrinterAttributes(PrinterName(), PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK));
  DWORD emf = 1;
  ASSERT_EQ(SetPrinterDataExW(printer(), u"PrinterDriverData", u"EMFDespoolingSetting", REG_DWORD,
                              reinterpret_cast<BYTE*>(&emf), 4),
            ERROR_SUCCESS);
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  // Not on the job's own context: on a second one, after the file name.
  ASSERT_EQ(side->render_data.size(), 1u);
  EXPECT_NE(side->render_data[0].dc, dc);
  std::u16string name;
  ASSERT_TRUE(Qvpf::MakeJobInfoFileName(printer(), job_id, name));
  EXPECT_EQ(side->render_data[0].file_name, name);
  bool named = false;
  for (const auto& e : side->log)
    if (e.code == Qvpf::kEscJobInfoFile) named = e.input.size() == 342;
  EXPECT_TRUE(named);
  // The carrier job: priority 99, its devmode marked, ended.
  const auto jobs = plat::spooler::Jobs(PrinterName());
  ASSERT_EQ(jobs.size(), 2u);
  const DWORD carrier = jobs[1].id;
  Qvpf::JobInfoHolder info(printer(), carrier, 1);
  ASSERT_TRUE(info.Load());
  EXPECT_EQ(info.As<JOB_INFO_1W>()->Priority, 99u);
  EXPECT_TRUE(jobs[1].ended);
  EXPECT_EQ(jobs[1].datatype, u"NT EMF 1.008");
  // The devmode the carrier context was made with says what it is.
  const auto contexts = plat::gdi::PrinterContexts();
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_TRUE(contexts[1].deleted);
  EXPECT_EQ(contexts[1].pages, 1);
  Qvpf::CDeviceModelMgr carrier_model;
  Attach(carrier_model);
  // A copy, because the model takes non-const pointers into the devmode and the logged contexts
  // are const here.
  std::vector<BYTE> marked = contexts[1].devmode;
  ASSERT_FALSE(marked.empty());
  carrier_model.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(marked.data()));
  carrier_model.SetPrivateDevmode(Qvpf::FindPrivateDevmodeSection(reinterpret_cast<DEVMODEW*>(marked.data()), 0));
  ASSERT_EQ(carrier_model.Initialize(true), S_OK);
  // Starts at 0, so the 1 expected below must have been read from the devmode.
  int type = 0;
  EXPECT_EQ(carrier_model.GetOptionInt("DocEventCreateJobType", type), S_OK);
  EXPECT_EQ(type, 1);
}

}  // namespace

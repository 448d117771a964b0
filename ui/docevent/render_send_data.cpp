/*
 * Gathers data about a print job into one tagged buffer and hands it on for rendering.
 * SendRenderData fills a CRenderSendData with the job owner, the device settings and the fax cover
 * sheet, then TransmitRenderData takes the first road that works: an escape in the job itself, a
 * file in the temporary folder, or a separate job carrying the data. ReadRenderData and
 * ReadSettingsPairs undo the packing, so the layout written by GetBuffer and CollectDeviceSettings
 * must change together with them.
 */
#include "ui/docevent/render_send_data.h"

#include <cstring>

#include "common/job_info_file_name.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/log_enabler.h"
#include "settings/private_devmode.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_data.h"
#include "ui/docevent/job_generators.h"
#include "ui/shell/sheet/host_context.h"

namespace Qvpf {

namespace {

// Windows job priorities run from 1 to 99, so this is the highest.
constexpr DWORD kRenderDataJobPriority = 99;

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
DWORD Padded(DWORD length) { return (length + 3u) & ~3u; }

// Writes the low byte first whatever the machine's own order, so 0x12345678 becomes 78 56 34 12;
// Le32 reads it back.
void PutLe32(std::vector<BYTE>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

std::uint32_t Le32(const BYTE* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool ReadSetting(IDeviceModelMgr* manager, const char* feature, std::string& value) {
  return manager && manager->GetOptionString(feature, value) == S_OK;
}

}  // namespace

// The block keeps its true length beside data padded with zeros, so a reader can drop the padding.
// The data is copied, and the caller may free its own at once. Empty input adds no block and
// returns 0.
DWORD CRenderSendData::AddBlock(std::int32_t tag, DWORD length, const void* data) {
  if (length == 0 || !data) return 0;
  Block block{tag, length, std::vector<BYTE>(Padded(length), 0)};
  std::memcpy(block.data.data(), data, length);
  payload_ += static_cast<DWORD>(block.data.size());
  blocks_.push_back(std::move(block));
  stale_ = true;
  return length;
}

// Builds the buffer only when blocks were added since the last call. The pointer handed out
// belongs to this object and ends with it or with the next rebuild. Without blocks the result is 0
// and the outputs stay untouched.
DWORD CRenderSendData::GetBuffer(DWORD* size, const BYTE** buffer) {
  if (!size || !buffer || blocks_.empty()) return 0;
  if (stale_ || built_.empty()) {
    std::vector<BYTE> out;
    // Counts the blocks with their 8-byte heads but neither header nor end mark, which make up the
    // other 28 bytes. One block of 5 bytes gives 8 + 8 = 16, and a buffer of 44.
    const DWORD payload = static_cast<DWORD>(8 * blocks_.size()) + payload_;
    out.reserve(28 + payload);
    PutLe32(out, static_cast<std::uint32_t>(kRenderTagHeader));
    PutLe32(out, kRenderHeaderLength);
    PutLe32(out, kRenderDataVersion);
    PutLe32(out, static_cast<std::uint32_t>(blocks_.size()));
    PutLe32(out, payload);
    for (const Block& block : blocks_) {
      PutLe32(out, static_cast<std::uint32_t>(block.tag));
      PutLe32(out, block.length);
      out.insert(out.end(), block.data.begin(), block.data.end());
    }
    PutLe32(out, static_cast<std::uint32_t>(kRenderTagEnd));
    PutLe32(out, 0);
    built_ = std::move(out);
    stale_ = false;
  }
  *size = static_cast<DWORD>(built_.size());
  *buffer = built_.data();
  return *size;
}

// Succeeds only on reaching the end tag. After a failure further in, blocks still holds what was
// read up to there, so callers must go by the result.
bool ReadRenderData(const BYTE* buffer, std::size_t size, std::vector<RenderDataBlock>& blocks) {
  blocks.clear();
  // The checks below read four words, so fewer than 16 bytes cannot be a header.
  if (!buffer || size <= 15) return false;
  if (static_cast<std::int32_t>(Le32(buffer)) != kRenderTagHeader) return false;
  const std::uint32_t header_length = Le32(buffer + 4);
  if (header_length < kRenderHeaderLength || Le32(buffer + 8) < kRenderDataVersion ||
      static_cast<std::int32_t>(Le32(buffer + 12)) < 0)
    return false;
  // A longer header is accepted and skipped by its own length, which counts from after the first
  // two words.
  std::size_t at = 8 + std::size_t{header_length};
  while (at + 8 <= size) {
    const auto tag = static_cast<std::int32_t>(Le32(buffer + at));
    const std::uint32_t length = Le32(buffer + at + 4);
    if (tag == kRenderTagEnd) return true;
    const std::size_t step = 8 + ((std::size_t{length} + 3) & ~std::size_t{3});
    // Compared with what is left, padding included, before the data is copied. This also ensures
    // that the loop moves on within the buffer.
    if (step > size - at) return false;
    blocks.push_back({tag, std::vector<BYTE>(buffer + at + 8, buffer + at + 8 + length)});
    at += step;
  }
  return false;
}

// Reads feature and option in turn, each ended by a zero. An empty feature ends the list, whereas
// an empty option is kept; a cut-off pair is dropped and the pairs before it stay.
std::vector<std::pair<std::string, std::string>> ReadSettingsPairs(const std::vector<BYTE>& list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  auto text_at = [&](std::string& text) {
    const auto* start = list.data() + at;
    const void* end = std::memchr(start, 0, list.size() - at);
    if (!end) return false;
    text.assign(reinterpret_cast<const char*>(start), static_cast<const char*>(end));
    at += text.size() + 1;
    return true;
  };
  while (at < list.size()) {
    std::string feature;
    std::string option;
    if (!text_at(feature) || feature.empty() || at >= list.size() || !text_at(option)) break;
    pairs.emplace_back(std::move(feature), std::move(option));
  }
  return pairs;
}

// --- What the base handler adds -------------------------------------------------

INT CDocEvent::SendRenderData() {
  // The results of the three steps are ignored on purpose of the flow here: a part that adds
  // nothing does not keep the others from being sent.
  CRenderSendData data;
  AddJobOwnerInfo(data);
  AddDeviceSettings(data);
  PutFaxCoverSheet(data);
  TransmitRenderData(data);
  return 1;
}

INT CDocEvent::AddJobOwnerInfo(CRenderSendData& data) {
  std::vector<BYTE> block(job_owner_.GetSerializedSize(), 0);
  const std::size_t written = job_owner_.Serialize(block.data(), block.size());
  // Takes the length actually written, not the size reserved; if nothing was written, AddBlock
  // leaves the block out.
  data.AddBlock(kRenderTagJobOwner, static_cast<DWORD>(written), block.data());
  return 1;
}

INT CDocEvent::AddDeviceSettings(CRenderSendData& data) {
  std::vector<BYTE> list;
  if (!CollectDeviceSettings(list)) return -1;
  data.AddBlock(kRenderTagDeviceSettings, static_cast<DWORD>(list.size()), list.data());
  return 1;
}

bool CDocEvent::CollectDeviceSettings(std::vector<BYTE>& list) {
  list.clear();
  std::vector<std::string> features;
  if (manager_.GetFeatureNames(features) != S_OK) return false;
  auto first_value = [&](const std::string& feature, const char* attribute, std::string& value) {
    std::vector<std::string> values;
    if (manager_.GetFeatureAttributeValues(feature.c_str(), attribute, values) != S_OK || values.empty()) return false;
    value = values.front();
    return true;
  };
  for (const std::string& feature : features) {
    std::string type;
    if (!first_value(feature, "*OEMDataType:", type)) continue;
    // Features of type OEMDM are taken as they are, printer data only when marked DEVICE_OPTIONS.
    // Only the first value of an attribute counts.
    if (type == "EXTERNAL_PRINTERDATA") {
      std::string property;
      if (!first_value(feature, "*FeatureProperty:", property) || property != "DEVICE_OPTIONS") continue;
    } else if (type != "OEMDM") {
      continue;
    }
    std::string option;
    if (manager_.GetOptionString(feature, option) != S_OK) continue;
    list.insert(list.end(), feature.begin(), feature.end());
    list.push_back(0);
    list.insert(list.end(), option.begin(), option.end());
    list.push_back(0);
  }
  if (list.empty()) return false;
  // One more zero reads as an empty feature name and so ends the list: feature A with option On is
  // stored as 41 00 4F 6E 00 00.
  list.push_back(0);
  return true;
}

INT CDocEvent::PutFaxCoverSheet(CRenderSendData& data) {
  if (!fax_cover_sheet_ || fax_cover_sheet_->wanted == 0) return -1;
  CDocEventData scope(description_, manager_);
  CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
  StreamBuffer* page = generator.Generate(&scope.data(), printer_, &fax_cover_sheet_, devmode());
  // The block carries the buffer as it lies in memory, an empty one too.
  if (!page && !CreateStreamBuffer(&page)) return 1;
  // AddBlock copies the buffer, so it can be freed right after.
  data.AddBlock(kRenderTagCoverSheet, static_cast<DWORD>(StreamBufferBlockSize(page)), page);
  FreeStreamBuffer(&page);
  return 1;
}

INT CDocEvent::TransmitRenderData(CRenderSendData& data) {
  DWORD size = 0;
  const BYTE* buffer = nullptr;
  if (data.GetBuffer(&size, &buffer) == 0) return 1;
  // The escape is used unless the job runs in splwow64 in the in-step mode or its pages are
  // reordered. A failure on any road is not reported; the result is 1 regardless.
  const bool direct = !(IsInSplwow64() && doc_mode_ == kDocModeInStep) && IsPlainPageOrder(&manager_);
  if (direct) {
    Escape(kEscRenderData, buffer, static_cast<int>(size), nullptr, 0);
    return 1;
  }
  if (CanUseJobInfoFile(printer_, doc_mode_) && WriteJobInfoFile(printer_, job_id_, size, buffer)) return 1;
  SendRenderDataInSeparateJob(printer_, driver_kind_, job_id_, devmode(), size, buffer);
  return 1;
}

// --- The roads ----------------------------------------------------------------

bool IsPlainPageOrder(IDeviceModelMgr* manager) {
  std::string value;
  // Page order matters only for PostScript; another known kind is plain at once. Settings that
  // cannot be read count as plain too, so a null manager gives true.
  if (ReadSetting(manager, "PDLKind", value) && value != "PS") return true;
  if (ReadSetting(manager, "PageOrderEx", value) && value == "BackToFront") return false;
  return !ReadSetting(manager, "ImageOrderEx", value) || value == "Regular_Horz";
}

bool CanUseJobInfoFile(HANDLE printer, BYTE doc_mode) {
  if (doc_mode != kDocModeInStep) return true;
  PrinterInfoHolder info(printer, 5);
  if (info.Load()) {
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    const DWORD shared_network = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    // Only a printer that is both shared and a network one needs the further check; one flag alone
    // still allows the file. If the attributes cannot be read, the check below decides.
    if ((attributes & shared_network) != shared_network) return true;
  }
  if (!IsOsVistaOrLater()) return false;
  DWORD despooling = 0;
  // A missing value counts as 0, which allows the file.
  return !GetPrinterDataDword(printer, u"", u"EMFDespoolingSetting", despooling) || despooling == 0;
}

// WriteJobInfoFile and SendJobInfoFileEscapes both take the name from here, so the two roads name
// a job by the same rule.
bool MakeJobInfoFileName(HANDLE printer, DWORD job_id, std::u16string& name) {
  JobInfoHolder job(printer, job_id, 1);
  if (!job.Load()) return false;
  CJobInfoFileName maker;
  if (maker.SetJobInfo(*job.As<JOB_INFO_1W>()) != 0) return false;
  return maker.GetFileName(name) == S_OK;
}

bool WriteJobInfoFile(HANDLE printer, DWORD job_id, DWORD size, const BYTE* buffer) {
  std::u16string name;
  if (!buffer || !MakeJobInfoFileName(printer, job_id, name)) return false;
  std::u16string folder;
  if (!FindTempFolder(folder)) return false;
  // The parts are joined without a separator, so the folder has to end in one.
  const std::u16string path = folder + name;
  // Made new: a file left under the name goes first, and nothing that
  // appears in between is written through.
  DeleteFileW(path.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, buffer, size, &written, nullptr) && written == size;
  // The file was opened without sharing, so it must be closed before an incomplete one can be
  // deleted.
  CloseHandle(file);
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

// Writes the mark into the DEVMODE it is given, in the private section of the driver's core, so
// callers pass a copy if theirs must stay unmarked.
HRESULT MarkRenderDataJob(HANDLE printer, DEVMODEW* devmode, int driver_kind) {
  if (!devmode) return E_FAIL;
  const int core_kind = driver_kind == 1 ? kCoreKindPostScript : kCoreKindUnidrv;
  BYTE* section = FindPrivateDevmodeSection(devmode, core_kind);
  if (!section) return E_FAIL;
  CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument&) {
    return E_FAIL;
  }
  CDMLiteAccess access(printer, description, devmode, section, nullptr);
  if (!access.Initialize(false)) return E_FAIL;
  return access.SetIntValue("DocEventCreateJobType", 1) == S_OK ? S_OK : E_FAIL;
}

HDC StartRenderDataJob(HANDLE printer, const DEVMODEW* devmode, int driver_kind) {
  if (!devmode) return nullptr;
  // The driver's private part follows the public one and holds the mark, so both are copied. The
  // caller's DEVMODE is left as it was.
  const std::size_t size = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(devmode), reinterpret_cast<const BYTE*>(devmode) + size);
  auto* marked = reinterpret_cast<DEVMODEW*>(copy.data());
  if (FAILED(MarkRenderDataJob(printer, marked, driver_kind))) return nullptr;
  PrinterInfoHolder info(printer, 4);
  if (!info.Load() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return nullptr;
  const std::u16string name = info.As<PRINTER_INFO_4W>()->pPrinterName;
  HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, marked);
  if (!dc) return nullptr;
  DOCINFOW doc{sizeof(DOCINFOW), name.c_str(), nullptr, u"emf", 0};
  const int job_id = StartDocW(dc, &doc);
  if (job_id <= 0 || StartPage(dc) <= 0) {
    DeleteDC(dc);
    return nullptr;
  }
  // Raising the priority is optional: if it fails, the job still goes on. The record's strings lie
  // in the holder's buffer, so the holder must outlive SetJobW.
  JobInfoHolder job(printer, static_cast<DWORD>(job_id), 1);
  if (job.Load()) {
    JOB_INFO_1W record = *job.As<JOB_INFO_1W>();
    record.Priority = kRenderDataJobPriority;
    record.Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer, static_cast<DWORD>(job_id), 1, reinterpret_cast<LPBYTE>(&record), 0);
  }
  // The caller receives the context with document and page open, and has to end both and delete
  // it.
  return dc;
}

HRESULT SendJobInfoFileEscapes(HANDLE printer, HDC dc, DWORD job_id, DWORD size, const BYTE* buffer) {
  std::u16string name;
  if (!MakeJobInfoFileName(printer, job_id, name)) return E_FAIL;
  // The size is in bytes with the closing zero: a name of 10 characters gives 22. The job_id is
  // that of the original job, not of the one carrying the data.
  const int name_size = static_cast<int>(2 * name.size() + 2);
  if (ExtEscape(dc, kEscJobInfoFile, name_size, reinterpret_cast<LPCSTR>(name.c_str()), 0, nullptr) < 1) return E_FAIL;
  return ExtEscape(dc, kEscRenderData, static_cast<int>(size), reinterpret_cast<LPCSTR>(buffer), 0, nullptr) >= 1
             ? S_OK
             : E_FAIL;
}

HRESULT SendRenderDataInSeparateJob(HANDLE printer, int driver_kind, DWORD job_id, const DEVMODEW* devmode, DWORD size,
                                    const BYTE* buffer) {
  if (!buffer) return E_FAIL;
  HDC dc = StartRenderDataJob(printer, devmode, driver_kind);
  if (!dc) return E_FAIL;
  HRESULT result = SendJobInfoFileEscapes(printer, dc, job_id, size, buffer);
  // The three closing calls run even when the escapes failed, and separately, so that one failing
  // does not skip the next. Any failure among them turns the whole result into E_FAIL.
  const bool page = EndPage(dc) > 0;
  const bool doc = EndDoc(dc) > 0;
  const bool deleted = DeleteDC(dc) != FALSE;
  if (!page || !doc || !deleted) result = E_FAIL;
  return result;
}

}  // namespace Qvpf

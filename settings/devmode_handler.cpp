/*
 * Answers the requests about the driver's private DEVMODE section: its size, its default, its
 * conversion and its merge. A default comes from the cache, then from printer data, then from a
 * file shipped with the driver; failing these, it is built from the description's default options
 * and stored in all three places. Merging converts the section first and, outside PostScript, then
 * reconciles the public paper fields. The description, the option store, the pre-configuration
 * record and the one shared accessor are created on first need, so an early call can pay for later
 * ones.
 */
#include "settings/devmode_handler.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/debug_log.h"
#include "common/number_text.h"
#include "common/printer_info.h"
#include "common/qv_file.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/preconfig_info.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "settings/log_enabler.h"
#include "settings/paper_helpers.h"
#include "settings/private_devmode.h"

namespace Qvpf {
namespace {

constexpr char16_t kPrinterDriverDataKey[] = u"PrinterDriverData";
constexpr DWORD kHeaderSize = sizeof(PrivateDevmodeHeader);
// A stored copy needs more than a bare header.
constexpr DWORD kStoredCopyMinimum = 33;
// Each limit is the offset just past a field, to be compared with dmSize before that field is
// touched.
constexpr std::size_t kFieldsEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
constexpr std::size_t kPrintQualityEnd = offsetof(DEVMODEW, dmPrintQuality) + sizeof(short);
constexpr std::size_t kYResolutionEnd = offsetof(DEVMODEW, dmYResolution) + sizeof(short);
// The public fields the paper merge reads (up to dmPaperWidth).
constexpr WORD kPaperFieldsEnd = 84;

// The log enabler is asked once per process.
std::atomic<bool> g_log_enabler_checked{false};
plat::ResetRegistration g_reset("Qvpf.DevmodeHandler", plat::ResetRank::kCachedAnswers,
                                [] { g_log_enabler_checked = false; });

// Copied bytewise because a section can start at any address; reading through a DWORD pointer
// would need an aligned one.
DWORD ReadU32(const BYTE* bytes) {
  DWORD value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

void WriteU32(BYTE* bytes, DWORD value) { std::memcpy(bytes, &value, sizeof(value)); }

// The printer's name (level-4 information), empty when it cannot be read.
std::u16string PrinterName(HANDLE printer) {
  PrinterInfoHolder info(printer, 4);
  if (!printer || !info.Load() || !info.Info()) return {};
  const PRINTER_INFO_4W* level4 = info.As<PRINTER_INFO_4W>();
  return level4->pPrinterName ? std::u16string(level4->pPrinterName) : std::u16string();
}

// The printer opened by name with every right, or null.
HANDLE OpenWithAllAccess(HANDLE printer) {
  // The handle at hand may have been opened with fewer rights, so the printer is opened a second
  // time by name. The caller closes the handle it gets.
  std::u16string name = PrinterName(printer);
  if (name.empty()) return nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE opened = nullptr;
  if (!OpenPrinterW(name.data(), &opened, &defaults)) return nullptr;
  return opened;
}

bool HasPublicField(const DEVMODEW* devmode, std::size_t end) { return devmode && devmode->dmSize >= end; }

}  // namespace

// Counts the bytes from the section's start to the end of its DEVMODE. With dmSize 220 and 1000
// driver-extra bytes the block ends at 1220, so a section at offset 1020 has 200. A null pointer,
// or a section that starts outside the block, gives 0.
DWORD SectionBytesWithin(const DEVMODEW* devmode, const void* section) {
  if (!devmode || !section) return 0;
  const auto* begin = reinterpret_cast<const BYTE*>(devmode);
  const auto* at = static_cast<const BYTE*>(section);
  const std::size_t whole = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
  if (at < begin || at >= begin + whole) return 0;
  return static_cast<DWORD>(whole - static_cast<std::size_t>(at - begin));
}

BYTE* ReadableSection(const DEVMODEW* devmode, BYTE* section, bool own_buffer) {
  if (!section) return nullptr;
  const DWORD available = SectionBytesWithin(devmode, section);
  // Outside the DEVMODE there is no limit to check against, so the caller's word decides: with
  // own_buffer the section is taken as it is, without a look at its header.
  if (available == 0) return own_buffer ? section : nullptr;
  const std::optional<PrivateDevmodeHeader> header = ReadPrivateDevmodeHeader(section, available);
  // The header's own size must cover at least the header and end within the DEVMODE; a section
  // that claims 600 bytes where 200 are left is refused.
  if (!header || header->size < kHeaderSize || header->size > available) return nullptr;
  return section;
}

CDevmodeHandler::CDevmodeHandler(HANDLE printer, int side) : printer_(printer), side_(side) {
  // One read of the driver information: the pre-configuration file now, the
  // description files when the description is first needed.
  std::u16string preconfig;
  if (printer) {
    CDriverInfo3 info(printer);
    if (const DRIVER_INFO_3W* block = info.GetInfo(); block && block->pName) driver_name_ = block->pName;
    dependent_files_ = info.DependentFiles();
    for (const auto& file : dependent_files_) {
      if (HasExtension(file, kPreConfigFileSuffix)) {
        preconfig = file;
        break;
      }
    }
  }
  if (!preconfig.empty()) {
    // The debug log reads its switch from the same file; the first path
    // handed over stays.
    SetLogPreConfigFile(preconfig);
    // Its DME section is read on first need (PreConfigRecord).
    preconfig_path_ = preconfig;
  }
  // The exchange makes sure that only one handler loads the log settings, even when several are
  // created at the same time. The registered reset lets it happen again.
  if (!g_log_enabler_checked.exchange(true)) {
    LogEnablerSettings enabler;
    LoadLogEnabler(printer, enabler);
    SetLogSettings(enabler.folder, static_cast<LONG>(enabler.flags), static_cast<LONG>(enabler.expiry), enabler.path);
  }
}

CDevmodeHandler::~CDevmodeHandler() = default;

// The path doubles as the "not read yet" mark: it is cleared after the first load, so a file
// without a usable section is not read again and later calls return the same null.
const PreConfigDmeData* CDevmodeHandler::PreConfigRecord() const {
  if (!preconfig_path_.empty()) {
    preconfig_.reset(LoadPreConfigDmeSection(preconfig_path_));
    preconfig_path_.clear();
  }
  return preconfig_.get();
}

// Tried once per handler. The mark is set before the attempt, so a failure stays a null
// description; a second attempt would also find the driver name already moved away.
CDeviceDescription_PlugIn* CDevmodeHandler::Description() {
  if (!description_ && !description_tried_ && printer_) {
    description_tried_ = true;
    try {
      description_ = CDXDSingleton::GetInstance()->GetDescription(
          CDxdFileInfo(printer_, dependent_files_, std::move(driver_name_)));
      dependent_files_.clear();
    } catch (const std::invalid_argument&) {
      description_ = nullptr;
    }
  }
  return description_;
}

bool CDevmodeHandler::InitializeStore() {
  // Unlike the description, a failed store is tried again at the next call, since only success is
  // remembered.
  if (!store_initialized_) {
    CDeviceDescription_PlugIn* description = Description();
    store_initialized_ = description && store_.Initialize(description, printer_, "OEMDM_MUST", nullptr, nullptr, false);
  }
  return store_initialized_;
}

DWORD CDevmodeHandler::CurrentSectionSize() {
  // Without a store the size is computed for zero bytes of option data.
  return PrivateDevmodeSectionSize(InitializeStore() ? store_.GetDataSize() : 0);
}

// ---------------------------------------------------------------------------
// The stored copies
// ---------------------------------------------------------------------------
bool CDevmodeHandler::IsUsableStoredCopy(const BYTE* bytes, DWORD read) {
  if (!bytes || read < kStoredCopyMinimum || read > kDefaultDevmodeBufferSize) return false;
  const std::optional<PrivateDevmodeHeader> header = ReadPrivateDevmodeHeader(bytes, read);
  // Only a section of this system: its signature, the layout's version word.
  if (!header || header->signature != kPrivateDevmodeSignature ||
      (header->version >> 16) != (kPrivateDevmodeVersion >> 16)) {
    return false;
  }
  return header->size >= kHeaderSize && header->size <= read && header->size == CurrentSectionSize();
}

namespace {

// A stored copy as read: its bytes (at most the largest size) and the count
// the source gave.
struct StoredCopy {
  std::vector<BYTE> bytes;
  DWORD read = 0;
};

// Reads a stored copy through a buffer of the largest size, not zeroed, so
// that a handler keeps only the bytes it takes; `read` fills the buffer and
// the count, false when the source does not answer.
template <typename Read>
std::optional<StoredCopy> ReadStoredCopy(Read read) {
  // The buffer's content beyond the count is indeterminate, which is why only the counted bytes
  // are copied out of it.
  const auto buffer = std::make_unique_for_overwrite<BYTE[]>(kDefaultDevmodeBufferSize);
  DWORD count = 0;
  if (!read(buffer.get(), &count)) return std::nullopt;
  StoredCopy copy;
  copy.bytes.assign(buffer.get(), buffer.get() + std::min<DWORD>(count, kDefaultDevmodeBufferSize));
  // Keeps the source's own count, even above the buffer size. IsUsableStoredCopy refuses such a
  // count, so an accepted copy holds as many bytes as it claims.
  copy.read = count;
  return copy;
}

}  // namespace

// The pointer returned leads into the cache and becomes invalid when the cache is next replaced.
const BYTE* CDevmodeHandler::TakeStoredCopy(std::vector<BYTE> bytes, DWORD read) {
  // A cached default is never overwritten by a copy that turns out unusable.
  if (!IsUsableStoredCopy(bytes.data(), read)) return nullptr;
  cache_ = std::move(bytes);
  cached_ = true;
  return cache_.data();
}

const BYTE* CDevmodeHandler::ReadDefaultFromPrinterData() {
  if (!printer_) return nullptr;
  std::optional<StoredCopy> copy = ReadStoredCopy([&](BYTE* target, DWORD* count) {
    DWORD type = 0;
    return GetPrinterDataExW(printer_, kPrinterDriverDataKey, kDefaultOemDevmodeValue, &type, target,
                             kDefaultDevmodeBufferSize, count) == ERROR_SUCCESS;
  });
  if (!copy) return nullptr;
  return TakeStoredCopy(std::move(copy->bytes), copy->read);
}

const BYTE* CDevmodeHandler::ReadDefaultFromFile() {
  const std::u16string path = printer_ ? FindDependentFile(printer_, kDefaultDevmodeFileSuffix) : std::u16string();
  if (path.empty()) return nullptr;
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return nullptr;
  std::optional<StoredCopy> copy = ReadStoredCopy([&](BYTE* target, DWORD* count) {
    *count = file.Read(target, kDefaultDevmodeBufferSize);
    return true;
  });
  file.Close();
  // The reader above reports success in any case, so the copy exists here; a read that delivered
  // too little is caught by the minimum size in the check.
  return TakeStoredCopy(std::move(copy->bytes), copy->read);
}

bool CDevmodeHandler::WriteDefaultToPrinterData(const BYTE* section) {
  if (!section) return false;
  // The section's first four bytes are its size. It is checked before use, as it decides how many
  // bytes are read from the caller's memory.
  const DWORD size = ReadU32(section);
  if (size < kHeaderSize || size > kDefaultDevmodeBufferSize) return false;
  HANDLE opened = OpenWithAllAccess(printer_);
  if (!opened) return false;
  const DWORD status = SetPrinterDataExW(opened, kPrinterDriverDataKey, kDefaultOemDevmodeWriteName, REG_BINARY,
                                         const_cast<BYTE*>(section), size);
  ClosePrinter(opened);
  return status == ERROR_SUCCESS;
}

bool CDevmodeHandler::WriteDefaultToFile(const BYTE* section) {
  if (!section) return false;
  const std::u16string path = printer_ ? FindDependentFile(printer_, kDefaultDevmodeFileSuffix) : std::u16string();
  if (path.empty()) return false;
  const DWORD size = ReadU32(section);
  if (size < kHeaderSize || size > kDefaultDevmodeBufferSize) return false;
  WIN32_FIND_DATAW found{};
  // The time must be noted before the file is opened for writing, and put back while its handle is
  // still open.
  const bool existed = FindFileData(path, found);
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeWrite)) return false;
  const bool written = file.Write(section, size) == size;
  // The file ships with the driver: rewriting it keeps its time.
  if (existed) SetFileTime(file.Handle(), nullptr, nullptr, &found.ftLastWriteTime);
  file.Close();
  return written;
}

// True when printer data holds a usable default. If only the file has one, that copy is written to
// printer data, and the answer depends on whether this succeeds.
bool CDevmodeHandler::IsCachedDefaultCurrent() {
  if (ReadDefaultFromPrinterData()) return true;
  const BYTE* from_file = ReadDefaultFromFile();
  return from_file && WriteDefaultToPrinterData(from_file);
}

// A default of the other paper region counts as such only for a caller who may open the printer
// with full access. Others get false and go on using the stored default.
bool CDevmodeHandler::IsDefaultForOtherRegion(const BYTE* section) {
  if (!section) return false;
  if ((section[29] != 0) == IsLetterPaperRegion()) return false;
  HANDLE opened = OpenWithAllAccess(printer_);
  if (!opened) return false;
  ClosePrinter(opened);
  return true;
}

// ---------------------------------------------------------------------------
// The requests
// ---------------------------------------------------------------------------
DWORD CDevmodeHandler::GetPrivateDevmodeSize() {
  // Any of the three sources leaves the cache filled, so its size word can be read. A cached
  // default therefore decides the size before the description does.
  if (cached_ || ReadDefaultFromPrinterData() || ReadDefaultFromFile()) return ReadU32(cache_.data());
  return CurrentSectionSize();
}

void CDevmodeHandler::WriteHeader(BYTE* section) { WritePrivateDevmodeHeaderWords(section, GetPrivateDevmodeSize()); }

// Marks a section as new: the pending byte makes FixUpAfterMerge apply the first-use defaults, and
// the region byte picks Letter or A4 there. The model number is written only when the description
// gives one that parses; otherwise the bytes stay as they are.
void CDevmodeHandler::StampModelAndRegion(BYTE* section, IDeviceModelMgr* manager) {
  if (!section) return;
  section[offsetof(PrivateDevmodeHeader, pending_defaults)] = 1;
  section[offsetof(PrivateDevmodeHeader, letter_region)] = IsLetterPaperRegion() ? 1 : 0;
  std::string text;
  DWORD model_id = 0;
  if (manager && SUCCEEDED(manager->GetGlobalAttributeString("*ModelID:", text)) && ParseUnsigned(text, &model_id)) {
    WriteU32(section + offsetof(PrivateDevmodeHeader, model_id), model_id);
  }
}

HRESULT CDevmodeHandler::GetDefaultPrivateDevmode(const OEMDMPARAM* param, bool check_region) {
  if (!param) return E_FAIL;
  if (!cached_ && !ReadDefaultFromPrinterData() && !ReadDefaultFromFile()) return E_FAIL;
  // The region matters only while the default still waits for its first use. The refusal makes
  // room for building a new default.
  if (check_region && cache_[offsetof(PrivateDevmodeHeader, pending_defaults)] != 0 &&
      IsDefaultForOtherRegion(cache_.data())) {
    return E_FAIL;
  }
  const DWORD size = ReadU32(cache_.data());
  // The size is checked before the output pointer, so a buffer that is too small is reported as
  // such even when the pointer is null.
  if (param->cbBufSize < size) return E_OUTOFMEMORY;
  if (!param->pOEMDMOut) return E_FAIL;
  std::memcpy(param->pOEMDMOut, cache_.data(), size);
  return S_OK;
}

// Builds a default section by letting the model manager write every default option into a
// temporary DEVMODE, then copies the section out and stores it. A failure after the header is
// written leaves the output with header and stamps but without option values.
HRESULT CDevmodeHandler::BuildDefaultPrivateDevmode(const OEMDMPARAM* param, IDeviceModelMgr* manager) {
  if (!param) return E_FAIL;
  const DWORD n = GetPrivateDevmodeSize();
  if (param->cbBufSize < n) return E_OUTOFMEMORY;
  if (!param->pOEMDMOut || n > kDefaultDevmodeBufferSize) return E_FAIL;
  auto* out = static_cast<BYTE*>(param->pOEMDMOut);
  WriteHeader(out);
  StampModelAndRegion(out, manager);

  const DEVMODEW* in = param->pPublicDMIn;
  if (!in || !manager) return E_FAIL;
  const std::size_t whole = std::size_t{in->dmSize} + in->dmDriverExtra;
  // dmDriverExtra is a 16-bit field, so a larger sum could not be stored in the temporary DEVMODE.
  if (std::size_t{in->dmDriverExtra} + n > 0xFFFF) return E_FAIL;
  // The input DEVMODE with the new section behind its driver-extra bytes.
  std::vector<BYTE> temporary(whole + n);
  std::memcpy(temporary.data(), in, whole);
  auto* devmode = reinterpret_cast<DEVMODEW*>(temporary.data());
  devmode->dmDriverExtra = static_cast<WORD>(in->dmDriverExtra + n);
  // The options are written where the core's part of the DEVMODE places the
  // section: behind the input's bytes, or inside them when the input already
  // holds a section there (the output may even lie in the input).  The new
  // section goes to that place and is read back from it.
  const DWORD offset = PrivateDevmodeSectionOffset(devmode, GetPostScriptFlag());
  // With 1000 extra bytes in the input and a section of 500, the new total is 1500. Offset 1000
  // just fits; a higher one would run past the buffer.
  if (std::size_t{offset} + n > devmode->dmDriverExtra) return E_FAIL;
  BYTE* section = temporary.data() + in->dmSize + offset;
  std::memcpy(section, out, n);
  if (!FillDefaultOptions(devmode, static_cast<DWORD>(temporary.size()), manager)) return E_FAIL;
  // The section is looked up again after the options are written. If it is no longer found at the
  // same place, the bytes copied below would not be the ones that were filled.
  if (FindPrivateDevmodeSection(devmode, GetPostScriptFlag()) != section) return E_FAIL;

  std::memcpy(out, section, n);
  cache_.assign(out, out + n);
  cached_ = true;
  // Both results are dropped on purpose of the flow: a caller without the right to store the
  // default still gets it, and it stays in this handler's cache.
  WriteDefaultToPrinterData(cache_.data());
  WriteDefaultToFile(cache_.data());
  return S_OK;
}

// Writes the description's default for each feature that has one as text. A feature that is
// refused or has no such default is skipped, so true means that the list was walked, not that
// every option was set.
bool CDevmodeHandler::FillDefaultOptions(DEVMODEW* devmode, DWORD size, IDeviceModelMgr* manager) {
  if (!manager) return false;
  InitializeStore();
  const char* const* features = nullptr;
  DWORD count = 0;
  if (FAILED(manager->EnumFeatures(&features, &count)) || (count != 0 && !features)) return false;
  CDeviceDescription_PlugIn* description = manager->GetDescription();
  if (!description) description = Description();
  for (DWORD i = 0; i < count; ++i) {
    const char* feature = features[i];
    if (!feature) continue;
    // Byte arrays (such as BYTE(16)) keep what the section holds.
    if (description) {
      NodeHandle node;
      NodeHandle type;
      std::vector<std::string> pieces;
      if (description->FindByKeyValue(nullptr, &node, "*Feature:", feature) == S_OK &&
          description->FindByKey(&node, &type, "*DataType:", 0) == S_OK &&
          description->SplitValue(description->GetNodeValue(&type), pieces) && pieces.size() >= 2 &&
          pieces[0] == "BYTE") {
        continue;
      }
    }
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (manager->GetFeatureAttribute(feature, "DefaultOption", &type, &data, &length) != S_OK || type != kADT_ASCII ||
        !data) {
      continue;
    }
    const PRINT_FEATURE_OPTION pair{feature, reinterpret_cast<const char*>(data)};
    DWORD written = 0;
    DWORD result = 0;
    manager->SetOptions(devmode, size, FALSE, &pair, 1, &written, &result);
  }
  return true;
}

// Carries the input section over into the output when both headers can be read and their
// signatures agree. Otherwise the output starts as a new section with only header and stamps. The
// output must therefore hold a readable header beforehand for anything to be carried over.
HRESULT CDevmodeHandler::ConvertPrivateDevmode(const OEMDMPARAM* param) {
  if (!param || !param->pOEMDMOut) return E_FAIL;
  const DWORD size = GetPrivateDevmodeSize();
  if (param->cbBufSize < size || size < kHeaderSize) return E_OUTOFMEMORY;
  auto* out = static_cast<BYTE*>(param->pOEMDMOut);
  const auto* in = static_cast<const BYTE*>(param->pOEMDMIn);
  // The input is read only inside its DEVMODE.
  const DWORD in_available = SectionBytesWithin(param->pPublicDMIn, in);
  const std::optional<PrivateDevmodeHeader> source = ReadPrivateDevmodeHeader(in, in_available);
  const std::optional<PrivateDevmodeHeader> target = ReadPrivateDevmodeHeader(out, param->cbBufSize);
  if (!source || !target || source->signature != target->signature) {
    WriteHeader(out);
    StampModelAndRegion(out, nullptr);
  } else {
    CarryOverPrivateDevmode(in, in_available, out, param->cbBufSize);
  }
  DEVMODEW* public_out = param->pPublicDMOut;
  if (HasPublicField(public_out, kYResolutionEnd) && HasPublicField(public_out, kPrintQualityEnd) &&
      public_out->dmPrintQuality < 0 && public_out->dmYResolution > 0) {
    public_out->dmPrintQuality = public_out->dmYResolution;
  }
  return S_OK;
}

HRESULT CDevmodeHandler::MergePrivateDevmode(const OEMDMPARAM* param) {
  if (!param || FAILED(ConvertPrivateDevmode(param))) return E_FAIL;
  // Written after either outcome of the conversion, so the output's header states this system's
  // size and not one brought along from the input.
  WriteHeader(static_cast<BYTE*>(param->pOEMDMOut));
  if (GetPostScriptFlag()) return S_OK;
  MergePaperInfo(param);
  if (HasPublicField(param->pPublicDMOut, kFieldsEnd)) param->pPublicDMOut->dmFields &= ~static_cast<DWORD>(DM_NUP);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The paper merge (Unidrv core)
// ---------------------------------------------------------------------------
CDMLiteAccess* CDevmodeHandler::PointAccessor(DEVMODEW* devmode, BYTE* section, IPrintCoreHelper* core,
                                              bool with_user_device) {
  // The core and with_user_device take effect only in the call that creates the accessor. Later
  // calls just point the same object at another DEVMODE and section, so an accessor obtained
  // earlier moves along with it.
  if (!accessor_) {
    accessor_ = std::make_unique<CDMLiteAccess>(printer_, Description(), devmode, section, core);
    accessor_->Initialize(with_user_device);
  } else {
    accessor_->Repoint(devmode, section);
  }
  return accessor_.get();
}

bool CDevmodeHandler::LookUpFormSize(DWORD number, std::pair<LONG, LONG>& size) {
  if (!forms_read_) {
    // Set before the attempt, so a failed enumeration is not repeated for each lookup;
    // MergePaperInfo clears it again.
    forms_read_ = true;
    forms_.clear();
    DWORD needed = 0;
    DWORD returned = 0;
    // The first call has no buffer and serves to learn the size needed; its failure is expected.
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned);
    if (needed != 0) {
      std::vector<BYTE> buffer(needed);
      if (EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned)) {
        const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) forms_.emplace_back(forms[i].Size.cx, forms[i].Size.cy);
      }
    }
  }
  // Paper numbers count from 1 and are used as positions in the list of forms.
  if (number == 0 || number > forms_.size()) return false;
  // Forms are measured in thousandths of a millimetre, the DEVMODE in tenths: A4 goes from 210000
  // x 297000 to 2100 x 2970. The shorter side becomes the width.
  const LONG width = forms_[number - 1].first / 100;
  const LONG length = forms_[number - 1].second / 100;
  size = {std::min(width, length), std::max(width, length)};
  return true;
}

// Finds a paper number for an output that has only width and length. The input's number is kept if
// its form has nearly these sides in either direction; otherwise the paper becomes user-defined.
void CDevmodeHandler::MatchPaperSizeToForm(const DEVMODEW* in, DEVMODEW* out) {
  if (!in || !out) return;
  if ((out->dmFields & DM_PAPERSIZE) || !(out->dmFields & DM_PAPERWIDTH) || !(out->dmFields & DM_PAPERLENGTH)) {
    return;
  }
  // One millimetre of tolerance each way: 2105 x 2965 still counts as a form of 2100 x 2970.
  const auto near = [](LONG value, LONG wanted) { return value >= wanted - 10 && value <= wanted + 10; };
  std::pair<LONG, LONG> form;
  if ((in->dmFields & DM_PAPERSIZE) && in->dmPaperSize != 0 &&
      LookUpFormSize(static_cast<WORD>(in->dmPaperSize), form)) {
    const LONG width = out->dmPaperWidth;
    const LONG length = out->dmPaperLength;
    if ((near(width, form.first) && near(length, form.second)) ||
        (near(length, form.first) && near(width, form.second))) {
      out->dmFields |= DM_PAPERSIZE;
      out->dmPaperSize = in->dmPaperSize;
      out->dmPaperWidth = static_cast<short>(form.first);
      out->dmPaperLength = static_cast<short>(form.second);
      // A numbered form describes its own size, so the separate sides are no longer claimed. For a
      // user-defined paper they are the only description and stay.
      if (in->dmPaperSize != DMPAPER_USER) out->dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
      return;
    }
  }
  out->dmFields |= DM_PAPERSIZE;
  out->dmPaperSize = DMPAPER_USER;
}

void CDevmodeHandler::MergePaperInfo(const OEMDMPARAM* param) {
  if (!param || !printer_ || !param->pPublicDMIn || !param->pPublicDMOut || !param->pOEMDMIn) return;
  DEVMODEW* in = param->pPublicDMIn;
  DEVMODEW* out = param->pPublicDMOut;
  if (in->dmSize < kPaperFieldsEnd || out->dmSize < kPaperFieldsEnd) return;
  // Makes the next lookup read the forms again, so that a form added since the last merge is
  // found.
  forms_read_ = false;
  // The accessor reads the input section only when it lies whole inside its
  // DEVMODE.
  BYTE* section = ReadableSection(in, static_cast<BYTE*>(param->pOEMDMIn), false);
  std::string handling;
  CDMLiteAccess* accessor = PointAccessor(in, section, nullptr, false);
  accessor->GetValue("ChangePaperInfoHandling", handling);

  // With this handling the input's paper replaces the output's, including the sides; a number that
  // matches no form is taken over without them. In other cases the output keeps its sides and only
  // gets a fitting number.
  if (handling == "On" && (in->dmFields & DM_PAPERSIZE) && in->dmPaperSize != 0) {
    out->dmPaperSize = in->dmPaperSize;
    out->dmFields |= DM_PAPERSIZE;
    std::pair<LONG, LONG> form;
    if (in->dmPaperSize == DMPAPER_USER) {
      if (in->dmPaperWidth != 0 && in->dmPaperLength != 0) {
        out->dmPaperWidth = in->dmPaperWidth;
        out->dmPaperLength = in->dmPaperLength;
        out->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
      }
    } else if (LookUpFormSize(static_cast<WORD>(in->dmPaperSize), form)) {
      out->dmPaperWidth = static_cast<short>(form.first);
      out->dmPaperLength = static_cast<short>(form.second);
      out->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
  } else {
    MatchPaperSizeToForm(in, out);
  }

  // On the rendering side a user-defined paper is brought into portrait form and the turn goes
  // into the orientation: 2970 x 2100 with orientation 1 becomes 2100 x 2970 with orientation 2.
  if (side_ == kDevmodeHandlerSideRender && out->dmPaperSize == DMPAPER_USER &&
      out->dmPaperWidth > out->dmPaperLength) {
    std::swap(out->dmPaperWidth, out->dmPaperLength);
    out->dmOrientation = out->dmOrientation == 1 ? 2 : 1;
  }
}

}  // namespace Qvpf

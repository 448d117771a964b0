/*
 * Answers the DeviceCapabilities indexes by choosing between stored cache entries and values
 * computed from the device model. A request enters at GetCapability, which tries ReadLongTerm and
 * then either a recent short-term entry or Compute. On a computing pass the base ReadLongTerm does
 * not read at all: it hands over to ComputeAndStore, which computes and saves in one step.
 * Subclasses supply the value name, the data size and the computation, and the base class turns
 * these into cache reads and writes. Refresh enters from the other side and renews stored entries
 * without an output buffer. Resolution and paper-size lists are built on first use and kept in the
 * object, so later calls for counts and data work on the same list.
 */
#include "ui/devcaps/devcaps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

// No answer list comes near this; a stored count above it is damage.
constexpr std::uint64_t kMaxStoredData = 1u << 20;

}  // namespace

// Width and length change only on success. The division drops the remainder: an attribute of
// 215900 by 279400 gives 2159 by 2794.
bool ReadPaperDimension(IDeviceModelMgr* model, const std::string& option, LONG& width, LONG& length) {
  if (!model) return false;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(model->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size, 0)) ||
      !data || size != 8)
    return false;
  // The attribute arrives as a byte pointer, so the values are copied out instead of being read
  // through a cast that would assume alignment.
  std::int32_t values[2];
  std::memcpy(values, data, sizeof values);
  width = values[0] / 100;
  length = values[1] / 100;
  return true;
}

// On failure the string keeps what the caller put there. The collation code relies on this by
// loading its defaults before the call.
bool CDevCaps::CurrentOption(const char* feature, std::string& option) {
  if (!model_) return false;
  const char* text = nullptr;
  if (FAILED(model_->GetOptionFromDevmode(nullptr, 0, feature, &text)) || !text) return false;
  option = text;
  return true;
}

// A feature the model does not know counts as off.
bool CDevCaps::FlagIsOn(const char* feature) {
  std::string option;
  return CurrentOption(feature, option) && option == "On";
}

// These defaults suit answers that are not stored: without a value name the save and read helpers
// give up, and the false from ComputeAndStore makes GetCapability go on to plain Compute.
bool CDevCaps::GetValueName(WORD, std::u16string&) { return false; }
DWORD CDevCaps::GetDataSize(WORD, DWORD) { return 0; }
bool CDevCaps::ComputeAndStore(WORD, void*, DWORD, DWORD*, int) { return false; }
bool CDevCaps::IsChanged(WORD, int) { return FlagIsOn("CapsOtherChanged"); }

// With pass false and a cache, the answer comes from the long-term entry or else from a fresh
// short-term one, and nothing is computed here. With pass true, or without a cache, ReadLongTerm
// may already compute and store. If it declines, Compute runs and its answer becomes the
// short-term entry.
bool CDevCaps::GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) {
  if (ReadLongTerm(index, output, old_result, result, pass)) return true;
  if (UsesCache(pass)) {
    std::u16string name;
    // The short-term entry goes by the bare value name, while long-term entries carry
    // kLongTermSuffix, so the two do not overwrite each other.
    if (!GetValueName(index, name) || !cache_->IsShortTermFresh(name)) return false;
    return ReadShortTerm(index, output, old_result, result);
  }
  if (!Compute(index, output, old_result, result)) return false;
  if (cache_) SaveShortTerm(index, output, result ? *result : 0);
  return true;
}

// The count is read first because it fixes how much data must follow. With three resolutions of 8
// bytes each, Data must be exactly 24 bytes. Output is written after the checks have passed, so a
// rejected entry leaves the caller's buffer as it was.
bool CDevCaps::ReadStoredEntry(WORD index, const std::u16string& name, bool machine, void* output, DWORD* result) {
  if (!cache_) return false;
  DWORD count = 0;
  const auto read = [&](BYTE* buffer, DWORD* size, DWORD* value) {
    return machine ? cache_->ReadMachineEntry(name, buffer, size, value)
                   : cache_->ReadUserEntry(name, buffer, size, value);
  };
  if (!read(nullptr, nullptr, &count)) return false;
  if (output) {
    // The data must be exactly what the count calls for: the caller's buffer
    // was sized by that count.
    const std::uint64_t expected = static_cast<std::uint64_t>(GetDataSize(index, 1)) * count;
    // The product is formed in 64 bits because a damaged count could wrap in 32: 8 times
    // 0x20000000 would become 0 and pass as an entry without data.
    if (expected > kMaxStoredData) return false;
    // For plain values such as duplex the data size is 0, so the buffer stays untouched and the
    // count alone is the answer.
    if (expected > 0) {
      std::vector<BYTE> data(static_cast<std::size_t>(expected));
      DWORD size = static_cast<DWORD>(expected);
      DWORD again = 0;
      // The count and the data come from separate reads. Requiring the same count again rejects an
      // entry that was rewritten in between.
      if (!read(data.data(), &size, &again) || size != expected || again != count) return false;
      std::memcpy(output, data.data(), data.size());
    }
  }
  if (result) *result = count;
  return true;
}

bool CDevCaps::ReadShortTerm(WORD index, void* output, DWORD, DWORD* result) {
  std::u16string name;
  if (!GetValueName(index, name)) return false;
  return ReadStoredEntry(index, name, false, output, result);
}

// Outside the cache pass this computes and stores a per-user copy (kind 2) instead of reading.
// Otherwise the source depends on the user's printer key. If that key exists, only the user's
// entry can answer, and a stale one is not replaced by the printer-data entry. Without the key the
// printer-data entry answers, and for paper indexes just while the form database is unchanged.
bool CDevCaps::ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass) {
  const bool paper = CDevCapsCache::IsPaperIndex(index);
  if (!UsesCache(pass)) return ComputeAndStore(index, output, old_result, result, 2);
  std::u16string name;
  if (!GetValueName(index, name)) return false;
  name += kLongTermSuffix;
  std::u16string user_key;
  if (cache_->GetUserKey(user_key)) {
    if (!cache_->IsLongTermValid(user_key, name, paper)) return false;
    return ReadStoredEntry(index, name, false, output, result);
  }
  if (paper && !cache_->IsFormDatabaseUnchanged()) return false;
  return ReadStoredEntry(index, name, true, output, result);
}

void CDevCaps::SaveShortTerm(WORD index, const void* output, DWORD count) {
  std::u16string name;
  if (!cache_ || !GetValueName(index, name)) return;
  const DWORD size = GetDataSize(index, count);
  // A buffer for an index without a data size cannot be stored with a matching length, so nothing
  // is written.
  if (output && size == 0) return;
  // A count-only result of a full-replacement answer is written without a new time stamp. The list
  // that belongs to the count was not supplied, so this write must not make the entry look fresh.
  const bool stamp = !(result_code_ == kFullReplacement && !output);
  cache_->WriteUserEntry(name, output, size, count, stamp);
}

// Kind 1 writes the printer-data entry and stamps it with the cache object's creation time. Kind 2
// writes the user's copy and gives it the stamp of the printer-data entry, which is what later
// makes the copy valid. The language matters for kind 1 alone. Other kinds store nothing and
// return false.
bool CDevCaps::SaveLongTerm(WORD index, const void* output, DWORD count, int store_kind, WORD language) {
  const DWORD size = GetDataSize(index, count);
  if (output && size == 0) return false;
  std::u16string name;
  if (!cache_ || !GetValueName(index, name)) return false;
  name += kLongTermSuffix;
  if (store_kind == 1) {
    // The stamp follows a successful write, so a failed one does not get a new time.
    if (!cache_->WriteMachineEntry(name, output, size, count, language)) return false;
    cache_->StampMachineEntry(name, language);
    return true;
  }
  if (store_kind == 2) {
    if (!cache_->WriteUserEntry(name, output, size, count, false)) return false;
    cache_->CopyStampToUserEntry(name);
    return true;
  }
  return false;
}

bool CDevCaps::Refresh(WORD index, int store_kind, bool only_changed) {
  // An unchanged answer counts as success, and its stored entry is left alone.
  if (only_changed && !IsChanged(index, store_kind)) return true;
  DWORD local = 0;
  return ComputeAndStore(index, nullptr, 0, &local, store_kind);
}

bool CDevCaps::ComputeAndSaveValue(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) {
  if (!Compute(index, output, old_result, result)) return false;
  // The save result is ignored: the computed answer is still good when it cannot be stored.
  if (cache_) SaveLongTerm(index, output, result ? *result : 0, store_kind, 0);
  return true;
}

// Collation.
bool CDevCap_CollateCaps::Compute(WORD, void*, DWORD, DWORD* result) {
  if (result) *result = 1;
  return true;
}

bool CDevCap_CollateCaps_PS::GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) {
  // Pass 0 is refused outright, so this answer waits for the pass that may compute, and stored
  // entries are not consulted here.
  return pass && CDevCaps::GetCapability(index, pass, output, old_result, result);
}

bool CDevCap_CollateCaps_PS::GetValueName(WORD index, std::u16string& name) {
  if (index != kDcCollate) return false;
  name = u"DC_COLLATE";
  return true;
}

bool CDevCap_CollateCaps_PS::Compute(WORD, void*, DWORD, DWORD* result) {
  // These defaults hold for options the model does not know. HardDisk starts as "True", so a model
  // that knows none of the three gives 1. The result is 0 just when all three read "False".
  std::string metafile = "False", hard_disk = "True", ram_disk = "False";
  CurrentOption("%MetafileSpooling", metafile);
  CurrentOption("HardDisk", hard_disk);
  CurrentOption("RamDisk", ram_disk);
  if (result) *result = (metafile == "False" && hard_disk == "False" && ram_disk == "False") ? 0 : 1;
  return true;
}

// Leaves metafile spooling out of the decision. With both disks "False" and spooling "True" this
// gives 0, while Compute gives 1.
DWORD CDevCap_CollateCaps_PS::ComputeLocalMachine() {
  std::string hard_disk = "True", ram_disk = "False";
  CurrentOption("HardDisk", hard_disk);
  CurrentOption("RamDisk", ram_disk);
  return (hard_disk == "False" && ram_disk == "False") ? 0 : 1;
}

bool CDevCap_CollateCaps_PS::SaveLocalMachine(WORD index, const void* output, DWORD value) {
  // This class keeps the base data size of 0, so a call with an output buffer stores nothing.
  // Refresh passes null and gets through.
  if (output && GetDataSize(index, value) == 0) return false;
  if (!Cache()) return false;
  const std::u16string name = u"DC_COLLATE_LOCALMACHINE";
  if (!Cache()->WriteMachineEntry(name, nullptr, 0, value, 0)) return false;
  return Cache()->StampMachineEntry(name, 0);
}

bool CDevCap_CollateCaps_PS::ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result,
                                             int store_kind) {
  // A printer-data refresh stores two values: this one, which ignores spooling, under its own
  // name, and the ordinary one through SaveLongTerm below. A failure to save either does not fail
  // the call.
  if (store_kind == 1) SaveLocalMachine(index, output, ComputeLocalMachine());
  if (!Compute(index, output, old_result, result)) return false;
  SaveLongTerm(index, output, result ? *result : 0, store_kind, 0);
  return true;
}

// Duplex, stapling, colour.
bool CDevCap_Duplex::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  // Without the option there is no answer, unlike stapling and colour below, which still report
  // success.
  if (!CurrentOption("DuplexOption", option)) return false;
  if (result) *result = option == "True" ? 1 : 0;
  return true;
}
bool CDevCap_Duplex::GetValueName(WORD index, std::u16string& name) {
  if (index != kDcDuplex) return false;
  name = u"DC_DUPLEX";
  return true;
}

bool CDevCap_Staple::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  // When the option is unavailable, the result keeps the caller's value. Refresh starts from 0, so
  // it then stores 0.
  if (CurrentOption("Finisher", option) && result) *result = option != "None" ? 1 : 0;
  return true;
}
bool CDevCap_Staple::GetValueName(WORD index, std::u16string& name) {
  if (index != kDcStaple) return false;
  name = u"DC_STAPLE";
  return true;
}

bool CDevCap_ColorDevice::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  // Whatever differs from "Mono" counts as colour, and an unavailable option leaves the result as
  // the caller set it.
  if (CurrentOption("pfsst_ImagerType", option) && result) *result = option != "Mono" ? 1 : 0;
  return true;
}
bool CDevCap_ColorDevice::GetValueName(WORD index, std::u16string& name) {
  if (index != kDcColorDevice) return false;
  name = u"DC_COLORDEVICE";
  return true;
}
// Ignores the store kind and the change flag and writes the printer-data entry each time. It sets
// no time stamp, and ReadLongTerm below does not ask for one.
bool CDevCap_ColorDevice::Refresh(WORD index, int, bool) {
  DWORD local = 0;
  if (!Compute(index, nullptr, 0, &local)) return false;
  if (Cache()) return Cache()->WriteMachineEntry(u"DC_COLORDEVICE" + kLongTermSuffix, nullptr, 0, local, 0);
  return true;
}
bool CDevCap_ColorDevice::ReadLongTerm(WORD index, void* output, DWORD, DWORD* result, bool pass) {
  // Returning false on a computing pass sends GetCapability on to Compute and SaveShortTerm, so
  // ComputeAndStore is not used on that path.
  if (!UsesCache(pass)) return false;
  return ReadStoredEntry(index, u"DC_COLORDEVICE" + kLongTermSuffix, true, output, result);
}

// Resolutions.
std::pair<LONG, LONG> CDevCap_EnumResolutions::ResolutionOf(const std::string& keyword) {
  // At most nine digits are accepted, which keeps the value within a 32-bit LONG. "DPI1200" gives
  // (1200, 1200), while "DPI" alone or "DPI600x300" falls back to (600, 600).
  if (keyword.size() > 3 && keyword.compare(0, 3, "DPI") == 0 && keyword.size() <= 3 + 9) {
    LONG value = 0;
    for (std::size_t i = 3; i < keyword.size(); ++i) {
      const char c = keyword[i];
      if (c < '0' || c > '9') return {600, 600};
      value = value * 10 + (c - '0');
    }
    return {value, value};
  }
  return {600, 600};
}

bool CDevCap_EnumResolutions::BuildList() {
  // A filled list is reused for the life of the object. An empty one is asked for again on the
  // next call.
  if (!pairs_.empty()) return true;
  if (!Model()) return false;
  std::vector<std::string> options;
  if (FAILED(Model()->GetOptionNames("Resolution", options, 0))) return false;
  for (const auto& option : options) pairs_.push_back(ResolutionOf(option));
  return true;
}

// Writes the pairs back to back in list order, 8 bytes each with the 4-byte Windows LONG, which
// must agree with GetDataSize. Two pairs take 16 bytes, and the caller must provide that room.
void CDevCap_EnumResolutions::CopyOut(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const auto& [x, y] : pairs_) {
    const LONG pair[2] = {x, y};
    std::memcpy(out, pair, sizeof pair);
    out += sizeof pair;
  }
}

bool CDevCap_EnumResolutions::Compute(WORD, void* output, DWORD, DWORD* result) {
  if (!BuildList()) return false;
  if (output) CopyOut(output);
  if (result) *result = static_cast<DWORD>(pairs_.size());
  return true;
}

bool CDevCap_EnumResolutions::GetValueName(WORD index, std::u16string& name) {
  if (index != kDcEnumResolutions) return false;
  name = u"DC_ENUMRESOLUTIONS";
  return true;
}

// Counts first, then fills its own buffer, so the stored entry has the whole list although no
// caller supplied one. An empty list is stored as count 0 without touching Data.
bool CDevCap_EnumResolutions::Refresh(WORD index, int, bool) {
  DWORD count = 0;
  if (!Compute(index, nullptr, 0, &count)) return false;
  if (!Cache()) return true;
  std::vector<BYTE> buffer(GetDataSize(index, count));
  if (!buffer.empty()) CopyOut(buffer.data());
  return Cache()->WriteMachineEntry(u"DC_ENUMRESOLUTIONS" + kLongTermSuffix, buffer.empty() ? nullptr : buffer.data(),
                                    static_cast<DWORD>(buffer.size()), count, 0);
}

bool CDevCap_EnumResolutions::ReadLongTerm(WORD index, void* output, DWORD, DWORD* result, bool pass) {
  if (!UsesCache(pass)) return false;
  return ReadStoredEntry(index, u"DC_ENUMRESOLUTIONS" + kLongTermSuffix, true, output, result);
}

bool CDevCap_EnumResolutions::ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result,
                                              int store_kind) {
  DWORD count = 0;
  if (!Compute(index, output, old_result, &count)) return false;
  if (result) *result = count;
  // The entry is saved from a private buffer, not from the caller's. A count-only request has no
  // output, yet its count must be stored together with the matching data.
  std::vector<BYTE> buffer(GetDataSize(index, count));
  if (!buffer.empty()) {
    CopyOut(buffer.data());
    SaveLongTerm(index, buffer.data(), count, store_kind, 0);
  } else {
    SaveLongTerm(index, nullptr, count, store_kind, 0);
  }
  return true;
}

// Orientation, N-up, TrueType.
bool CDevCap_OrientationCaps::Compute(WORD, void*, DWORD, DWORD* result) {
  // The angle in degrees by which landscape is turned from portrait.
  if (result) *result = 90;
  return true;
}
bool CDevCap_NupCaps::Compute(WORD, void* output, DWORD, DWORD* result) {
  // The list has a single DWORD entry, one page per sheet, so the buffer needs four bytes and the
  // count is 1.
  if (output) {
    const DWORD one = 1;
    std::memcpy(output, &one, sizeof one);
  }
  if (result) *result = 1;
  return true;
}
bool CDevCap_TrueType::Compute(WORD, void*, DWORD, DWORD* result) {
  if (result) *result = 7;  // bitmap, download and substitution
  return true;
}

// Extents.
bool CDevCap_xxxExtentCaps::GetValueName(WORD index, std::u16string& name) {
  if (index == kDcMaxExtent)
    name = u"DC_MAXEXTENT";
  else if (index == kDcMinExtent)
    name = u"DC_MINEXTENT";
  else
    return false;
  return true;
}

// Extents depend on the paper sizes and have their own change flag instead of the general one in
// the base class.
bool CDevCap_xxxExtentCaps::IsChanged(WORD, int) { return FlagIsOn("CapsExtentChanged"); }

bool CDevCap_xxxExtentCaps::GetPaperDimension(const std::string& option, LONG& width, LONG& length) {
  return ReadPaperDimension(Model(), option, width, length);
}

void CDevCap_xxxExtentCaps::AddOptions(const std::vector<std::string>& options) {
  for (const auto& option : options) {
    LONG width = 0, length = 0;
    // Options without a readable dimension are left out, so they affect neither extent.
    if (GetPaperDimension(option, width, length)) sizes_.emplace_back(width, length);
  }
}

bool CDevCap_xxxExtentCaps::BuildList() {
  if (!sizes_.empty()) return true;
  if (!Model()) return false;
  std::vector<std::string> options;
  if (FAILED(Model()->GetOptionNames("PaperSize", options, 1))) return false;
  AddOptions(options);
  return true;
}

// Width and length are maximised separately, so the result may match no single paper. Sizes 2100
// by 2970 and 2159 by 2794 give x 2159 and y 2970, packed as 0x0B9A086F with the length in the
// high word. An empty list gives 0.
DWORD CDevCap_xxxExtentCaps::GetMaxExtent() {
  WORD x = 0, y = 0;
  for (const auto& [width, length] : sizes_) {
    if (width > static_cast<LONG>(x)) x = static_cast<WORD>(width);
    if (length > static_cast<LONG>(y)) y = static_cast<WORD>(length);
  }
  return static_cast<DWORD>(y) << 16 | x;
}

DWORD CDevCap_xxxExtentCaps::GetMinExtent() {
  // Both start at the largest WORD so that smaller sizes replace them. The two sizes above give
  // 2100 and 2794, packed as 0x0AEA0834.
  WORD x = 0xFFFF, y = 0xFFFF;
  for (const auto& [width, length] : sizes_) {
    if (width < static_cast<LONG>(x)) x = static_cast<WORD>(width);
    if (length < static_cast<LONG>(y)) y = static_cast<WORD>(length);
  }
  // Widening before the shift matters: a WORD would be promoted to int, and a large length would
  // run into its sign bit.
  return static_cast<DWORD>(y) << 16 | x;
}

bool CDevCap_xxxExtentCaps::Compute(WORD index, void*, DWORD, DWORD* result) {
  if (!BuildList()) return false;
  if (result) *result = index == kDcMaxExtent ? GetMaxExtent() : GetMinExtent();
  return true;
}

bool CDevCap_xxxExtentCaps::ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result,
                                            int store_kind) {
  if (!Compute(index, output, old_result, result)) return false;
  // One request stores both extents, since the size list is already at hand. The minimum is tried
  // once the maximum has been saved.
  if (SaveLongTerm(kDcMaxExtent, output, GetMaxExtent(), store_kind, 0))
    SaveLongTerm(kDcMinExtent, output, GetMinExtent(), store_kind, 0);
  return true;
}

}  // namespace Qvpf

namespace Qvpf {
void CopyNameCell(WCHAR* cell, std::size_t cells, const std::u16string& name) {
  if (cells == 0) return;
  std::size_t n = std::min(name.size(), cells - 1);
  // Applies when the name is cut. In a 24-cell field at most 23 units fit, and if the 23rd is the
  // first half of a surrogate pair, it is dropped too and 22 remain.
  if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
  for (std::size_t i = 0; i < cells; ++i) cell[i] = i < n ? name[i] : u'\0';
}
}  // namespace Qvpf

#include "render/entry/document_info.h"

#include <cstring>
#include <new>

#include "render/core/rm_bytes.h"
#include "render/entry/stamp_escapes.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

std::int32_t LeInt32(const BYTE* p) { return static_cast<std::int32_t>(RmGetDword(p)); }

// One block of the render data; false when it fails.
bool HandleBlock(DocumentInfoBase& info, IDeviceModelMgr* manager, SURFOBJ* surface, std::int32_t tag, DWORD size,
                 const BYTE* data) {
  switch (tag) {
    case kRenderTagJobOwner:
      if (!ReadJobOwnerBlock(info.job_owner, data, size)) return false;
      info.job_owner_received = true;
      return true;
    case kRenderTagDeviceSettings:
      return info.SetItem(manager, size, data);
    case kRenderTagCoverSheet:
      return info.job_owner.SetAuxBuffer(kWorkBufferCoverSheet, size, data);
    case kRenderTagHeaderFooter:
      return info.SendHeaderFooter(surface, size, data);
    case kRenderTagHvbSettings:
      return info.job_owner.SetAuxBuffer(kWorkBufferHvbSettings, size, data);
    case kRenderTagHvbData:
      return info.job_owner.SetAuxBuffer(kWorkBufferHvbData, size, data);
    case kRenderTagHvbOutputs:
      // Two 32-bit values: a shorter block is not read.
      if (size < 8) return false;
      info.hvb_values[0] = RmGetDword(data);
      info.hvb_values[1] = RmGetDword(data + 4);
      return true;
    case kRenderTagEscapeStatus:
      info.pending_record.assign(data, data + size);
      info.pending_code = kRmEscSetPescStatus;
      info.has_pending_record = true;
      return true;
    case kRenderTagJobOwnerData:
      // The render core takes exactly one record of its size.
      if (size != kRmJobOwnerBlockSize) return false;
      return OemRenderEscape(surface, kRmEscSetJobOwnerInfo, size, const_cast<BYTE*>(data), 0, nullptr) != -1;
    default:
      return true;  // 0x1001 and unknown tags are skipped
  }
}

}  // namespace

DocumentInfoBase::~DocumentInfoBase() { job_owner.Release(); }

std::int32_t DocumentInfoBase::SetDocumentData(IDeviceModelMgr* manager, DWORD size, const BYTE* data,
                                               SURFOBJ* surface) {
  if (size < 16 || !data) return -1;
  // A private copy: the caller's buffer may be the application's.
  std::vector<BYTE> copy;
  try {
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const BYTE* p = copy.data();
  const std::uint64_t length = RmGetDword(p + 4);
  if (LeInt32(p) != kRenderTagHeader || length < kRenderHeaderLength || RmGetDword(p + 8) < kRenderDataVersion || LeInt32(p + 12) < 0)
    return -1;
  std::uint64_t pos = length + 8;
  // The blocks' first tag must lie inside the buffer.
  if (pos + 4 > size) return -1;
  if (LeInt32(p + pos) == kRenderTagEnd) return static_cast<std::int32_t>(size);
  bool failed = false;
  for (;;) {
    if (pos + 8 > size) {
      failed = true;
      break;
    }
    const std::int32_t tag = LeInt32(p + pos);
    const DWORD n = RmGetDword(p + pos + 4);
    // A block longer than what is left is refused unread; the next block's
    // place is unknown, so the reading stops.
    if (n > size - pos - 8) {
      failed = true;
      break;
    }
    if (!HandleBlock(*this, manager, surface, tag, n, p + pos + 8)) failed = true;
    const std::uint64_t next = pos + 8 + ((static_cast<std::uint64_t>(n) + 3) & ~std::uint64_t{3});
    // Without an end block inside the buffer the data is cut short.
    if (next + 4 > size) {
      failed = true;
      break;
    }
    if (LeInt32(p + next) == kRenderTagEnd) break;
    pos = next;
  }
  return failed ? -1 : static_cast<std::int32_t>(size);
}

bool DocumentInfoBase::SetItem(IDeviceModelMgr* manager, DWORD size, const BYTE* data) {
  if (size && !data) return false;
  if (manager && size) ApplyFeatureOptionPairs(manager, reinterpret_cast<const char*>(data), size);
  settings_block.assign(reinterpret_cast<const char*>(data), size);
  return true;
}

bool DocumentInfoBase::SendHeaderFooter(SURFOBJ*, DWORD, const BYTE*) { return true; }

bool DocumentInfoUni::SendHeaderFooter(SURFOBJ* surface, DWORD size, const BYTE* data) {
  return surface && OemRenderEscape(surface, kRmEscSetHeaderFooter, size, const_cast<BYTE*>(data), 0, nullptr) == 1;
}

bool ReadJobOwnerBlock(CJobOwnerInfo& owner, const BYTE* block, std::size_t size) {
  // The block's own reader checks its header (magic and version) and stores
  // each entry within the block and its slot, texts ending inside what was
  // sent.
  return owner.Deserialize(block, size);
}

}  // namespace Qvpf

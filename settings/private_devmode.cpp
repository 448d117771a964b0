/*
 * Finds, checks, writes and carries over the plug-in's private section, which lies in a devmode's
 * driver-extra area at an offset stored in that area. The Find functions hand out a pointer only
 * after bounds, signature and size agree. Header writing and carry-over work together: the target
 * must already have its own header, because its size and model id decide what may be copied into
 * it. The rest answers plug-in information queries and reads the model id.
 */
#include "settings/private_devmode.h"

#include <cstring>

#include "common/number_text.h"
#include "devmodel/device_description.h"
#include "platform/kernel.h"
#include "platform/printcore.h"
#include "settings/paper_helpers.h"

namespace Qvpf {
namespace {

constexpr DWORD kHeaderSize = sizeof(PrivateDevmodeHeader);

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The section's offset in the driver-extra area of `extra` bytes.
DWORD SectionOffset(const BYTE* area, DWORD extra, int core_kind) {
  // The offset word sits at bytes 8 and 9 for Unidrv and at 114 and 115 otherwise. A shorter area
  // gives 0, which is not refused as such: the signature check in FindPrivateDevmodeSection has to
  // reject it.
  if (core_kind == kCoreKindUnidrv) return extra >= 11 ? ReadWord(area + 8) : 0;
  return extra >= 117 ? ReadWord(area + 114) : 0;
}

}  // namespace

HRESULT AnswerPlugInGetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO &&
                  mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  *needed = sizeof(DWORD);
  // The needed size is already set here, so a caller can ask with no buffer first and learn that
  // it needs four bytes.
  if (size < sizeof(DWORD) || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  DWORD value = 0;
  switch (mode) {
    case OEMGI_GETSIGNATURE:
      value = kPrivateDevmodeSignature;
      break;
    case OEMGI_GETVERSION:
      value = VersionStringToDword("6.12.4.1");
      break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
      value = OEMPUBLISH_IPRINTCOREHELPER;
      break;
    default:  // OEMGI_GETPUBLISHERINFO
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
  }
  std::memcpy(buffer, &value, sizeof value);
  return S_OK;
}

DWORD VersionStringToDword(const std::string& text) {
  DWORD parts[4] = {};
  std::size_t start = 0;
  for (DWORD& part : parts) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string::npos) break;
    DWORD value = 0;
    for (std::size_t i = start; i < dot && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + static_cast<DWORD>(text[i] - '0');
    }
    part = value;
    start = dot + 1;
  }
  // Packs the parts into 4, 4, 8 and 16 bits: 6, 12 and 4 make the upper half 0x6C04. The masks
  // keep a large part out of its neighbour, so a second part of 16 becomes 0.
  return parts[0] << 28 | (parts[1] & 0xF) << 24 | (parts[2] & 0xFF) << 16 | (parts[3] & 0xFFFF);
}

// Rounds up to a multiple of four: 101 bytes of data and the 32-byte header make 133, stored as
// 136.
DWORD PrivateDevmodeSectionSize(DWORD data_size) { return (kHeaderSize + data_size + 3) & ~DWORD{3}; }

std::optional<DWORD> ReadModelId(CDeviceDescription_PlugIn* description) {
  if (!description) return std::nullopt;
  NodeHandle node;
  if (description->FindByKey(nullptr, &node, "*ModelID:", 0) != S_OK) return std::nullopt;
  const char* text = description->GetNodeValue(&node);
  DWORD value = 0;
  if (!text || !ParseUnsigned(text, &value)) return std::nullopt;
  return value;
}

const BYTE* FindPrivateDevmodeSection(const DEVMODEW* devmode, int core_kind) {
  if (!devmode || (core_kind != kCoreKindUnidrv && core_kind != kCoreKindPostScript)) return nullptr;
  const BYTE* area = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
  const DWORD extra = devmode->dmDriverExtra;
  const DWORD offset = PrivateDevmodeSectionOffset(devmode, core_kind);
  // Also keeps the subtractions below from wrapping, since the offset cannot exceed the area after
  // this.
  if (std::uint64_t{offset} + kHeaderSize > extra) return nullptr;
  const std::optional<PrivateDevmodeHeader> header = ReadPrivateDevmodeHeader(area + offset, extra - offset);
  if (!header || header->signature != kPrivateDevmodeSignature) return nullptr;
  // With an area of 500 bytes and offset 300, the size must lie between 32 and 200.
  if (header->size < kHeaderSize || header->size > extra - offset) return nullptr;
  return area + offset;
}

DWORD PrivateDevmodeSectionOffset(const DEVMODEW* devmode, int core_kind) {
  if (!devmode || (core_kind != kCoreKindUnidrv && core_kind != kCoreKindPostScript)) return 0;
  return SectionOffset(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize, devmode->dmDriverExtra, core_kind);
}

BYTE* FindPrivateDevmodeSection(DEVMODEW* devmode, int core_kind) {
  // The cast to const picks the other overload; without it this function would call itself without
  // end.
  return const_cast<BYTE*>(FindPrivateDevmodeSection(static_cast<const DEVMODEW*>(devmode), core_kind));
}

std::optional<PrivateDevmodeHeader> ReadPrivateDevmodeHeader(const BYTE* section, DWORD available) {
  if (!section || available < kHeaderSize) return std::nullopt;
  PrivateDevmodeHeader header;
  std::memcpy(&header, section, kHeaderSize);
  return header;
}

// The copied version counts only when the signature was copied with it; otherwise the section is
// treated as one from before the copies.
DWORD EffectivePrivateDevmodeVersion(const PrivateDevmodeHeader& header) {
  return header.signature == header.signature_copy ? header.version_copy : kPrivateDevmodeUncopiedVersion;
}

// Fills just the first 24 bytes, the three words twice; whatever follows stays as it was.
bool WritePrivateDevmodeHeaderWords(BYTE* section, DWORD size) {
  if (!section || size < kHeaderSize) return false;
  const DWORD words[6] = {size, kPrivateDevmodeSignature, kPrivateDevmodeVersion,
                          size, kPrivateDevmodeSignature, kPrivateDevmodeVersion};
  std::memcpy(section, words, sizeof words);
  return true;
}

bool WriteFreshPrivateDevmodeHeader(BYTE* section, DWORD size, std::optional<DWORD> model_id) {
  if (!WritePrivateDevmodeHeaderWords(section, size)) return false;
  if (model_id) std::memcpy(section + offsetof(PrivateDevmodeHeader, model_id), &*model_id, sizeof(DWORD));
  section[offsetof(PrivateDevmodeHeader, pending_defaults)] = 1;
  section[offsetof(PrivateDevmodeHeader, letter_region)] = IsLetterPaperRegion() ? 1 : 0;
  return true;
}

bool IsCurrentPrivateDevmode(const BYTE* section, DWORD available, DWORD current_size) {
  const std::optional<PrivateDevmodeHeader> header = ReadPrivateDevmodeHeader(section, available);
  return header && header->signature == kPrivateDevmodeSignature && header->version == kPrivateDevmodeVersion &&
         header->size == current_size && current_size <= available;
}

// Bytes 0 to 23 of the target are never written, so it keeps its own size and version words. Each
// branch checks its bounds before it copies.
PrivateDevmodeCarry CarryOverPrivateDevmode(const BYTE* in, DWORD in_available, BYTE* out, DWORD out_available) {
  const std::optional<PrivateDevmodeHeader> source = ReadPrivateDevmodeHeader(in, in_available);
  const std::optional<PrivateDevmodeHeader> target = ReadPrivateDevmodeHeader(out, out_available);
  if (!source || source->signature != kPrivateDevmodeSignature) return PrivateDevmodeCarry::kForeign;
  if (!target || target->size > out_available || target->size < kHeaderSize) return PrivateDevmodeCarry::kNothing;
  const DWORD in_size = source->size;
  if (in_size > in_available) return PrivateDevmodeCarry::kNothing;
  const DWORD version = EffectivePrivateDevmodeVersion(*source);
  if (version < 0x10000000) {
    if (in_size < 30) return PrivateDevmodeCarry::kNothing;
    out[28] = in[28];
    out[29] = in[29];
    return PrivateDevmodeCarry::kRegionBytes;
  }
  if (version < kPrivateDevmodeVersion6) return PrivateDevmodeCarry::kNothing;
  const DWORD copy_end = source->size_copy;
  // Below 24 the length copy_end - 24 would wrap to a huge count.
  if (copy_end < 24 || copy_end > in_size) return PrivateDevmodeCarry::kNothing;
  if (version < kPrivateDevmodeVersion65) {
    // The old layout had no modelId: its bytes from 24 on move up by 4.
    if (std::uint64_t{copy_end} + 4 > target->size) return PrivateDevmodeCarry::kNothing;
    // With copy_end 100, the 76 bytes from 24 to 99 land at 28 to 103, so the target must hold
    // 104. Its model id at 24 stays untouched.
    std::memmove(out + 28, in + 24, copy_end - 24);
    return PrivateDevmodeCarry::kShifted;
  }
  if (source->model_id != target->model_id || copy_end > target->size) return PrivateDevmodeCarry::kNothing;
  std::memmove(out + 24, in + 24, copy_end - 24);
  return PrivateDevmodeCarry::kSameLayout;
}

}  // namespace Qvpf

// The private devmode section: the one binary record both plug-ins share,
// kept by the core driver in the driver-extra part of every DEVMODE.
//
// A 32-byte header, little-endian, then the feature block (the values of the
// devmode store's features, laid out by the store's cached entries):
//
//   0  u32  size            of the whole section
//   4  u32  signature       0x51565046 (the bytes "FPVQ")
//   8  u32  version         VersionStringToDword("6.12.4.1") = 0x6C040000
//  12  u32  sizeCopy, 16 signatureCopy, 20 versionCopy   (the three again)
//  24  u32  modelId         the description's "*ModelID:"
//  28  u8   pendingDefaults 1 in a header written afresh
//  29  u8   letterRegion    1 when the locale was in the letter-paper region
//  30  2 bytes reserved
//
// Sections come back from documents, printer data and older drivers: every
// reader here checks the sizes it is given before it touches a byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

#pragma pack(push, 1)
struct PrivateDevmodeHeader {
  DWORD size;
  DWORD signature;
  DWORD version;
  DWORD size_copy;
  DWORD signature_copy;
  DWORD version_copy;
  DWORD model_id;
  BYTE pending_defaults;
  BYTE letter_region;
  BYTE reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(PrivateDevmodeHeader) == 32);
static_assert(offsetof(PrivateDevmodeHeader, model_id) == 24 && offsetof(PrivateDevmodeHeader, letter_region) == 29);

inline constexpr DWORD kPrivateDevmodeSignature = 0x51565046;
inline constexpr DWORD kPrivateDevmodeVersion = 0x6C040000;  // "6.12.4.1"
// The version a section without matching signature copies counts as (5.0.0.0).
inline constexpr DWORD kPrivateDevmodeUncopiedVersion = 0x50000000;
inline constexpr DWORD kPrivateDevmodeVersion6 = 0x60000000;   // "6.0.0.0": the first with copies
inline constexpr DWORD kPrivateDevmodeVersion65 = 0x65000000;  // "6.5.0.0": the first with modelId

// Core kinds: where the core driver keeps the offset of the section.
inline constexpr int kCoreKindUnidrv = 0;
inline constexpr int kCoreKindPostScript = 1;

// "a.b.c.d" as a << 28 | (b & 0xF) << 24 | (c & 0xFF) << 16 | (d & 0xFFFF).
// A component counts only when a "." follows it (its leading digits, 0
// without), so "6.12.4.1" gives 0x6C040000 and "6.12.4.1." 0x6C040001.
DWORD VersionStringToDword(const std::string& text);

// GetInfo of both plug-in objects: OEMGI_GETSIGNATURE answers the private
// devmode's signature, OEMGI_GETVERSION its version, and
// OEMGI_GETREQUESTEDHELPERINTERFACES the core helper, each 4 bytes;
// publisher information is not offered (ERROR_NOT_SUPPORTED), another mode
// or no `needed` is ERROR_INVALID_PARAMETER, a short buffer
// ERROR_INSUFFICIENT_BUFFER (E_FAIL for the three).
HRESULT AnswerPlugInGetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

// The size of a section whose feature block holds `data_size` bytes: 32 plus
// the data, rounded up to a multiple of 4.
DWORD PrivateDevmodeSectionSize(DWORD data_size);

// The description's global "*ModelID:" read as an unsigned number (decimal,
// or hexadecimal after "0x"); nothing when it is absent or no number.
std::optional<DWORD> ReadModelId(CDeviceDescription_PlugIn* description);

// The section inside a whole DEVMODE, or null.  The driver-extra area begins
// at byte dmSize; under the Unidrv core the section's offset in it is the u16
// at byte 8 (when dmDriverExtra >= 11), under the PostScript core the u16 at
// byte 114 (when dmDriverExtra >= 117), else 0.  The section is answered only
// when its header and its whole `size` (32 or more) lie inside the area and
// its signature is 0x51565046; null for a null DEVMODE or another core kind.
// The caller vouches that dmSize + dmDriverExtra bytes are readable.
BYTE* FindPrivateDevmodeSection(DEVMODEW* devmode, int core_kind);
const BYTE* FindPrivateDevmodeSection(const DEVMODEW* devmode, int core_kind);

// Where the section of a DEVMODE is looked for: its offset in the
// driver-extra area as the core's part names it (the rule above), whether or
// not a section lies there yet; 0 for a null DEVMODE or another core kind.
DWORD PrivateDevmodeSectionOffset(const DEVMODEW* devmode, int core_kind);

// The header of a section of `available` bytes (nothing when shorter than a
// header).
std::optional<PrivateDevmodeHeader> ReadPrivateDevmodeHeader(const BYTE* section, DWORD available);

// versionCopy when signature equals signatureCopy, else 5.0.0.0.
DWORD EffectivePrivateDevmodeVersion(const PrivateDevmodeHeader& header);

// Writes a fresh header: `size`, the signature and version with their
// copies, pendingDefaults 1 and the letter-region byte of the user's locale.
// modelId is set only when one is given (a section built from a device
// model); otherwise it keeps what the buffer held, like the reserved bytes.
// False for a null section or a size below 32.
bool WriteFreshPrivateDevmodeHeader(BYTE* section, DWORD size, std::optional<DWORD> model_id);

// Rewrites only the six header words (size, signature, version and their
// copies), as a merge does; bytes 24 to 31 keep what the conversion left.
// False for a null section or a size below 32.
bool WritePrivateDevmodeHeaderWords(BYTE* section, DWORD size);

// The exact match the rendering side asks of a section: signature, version in
// all 32 bits and `size` equal to the current section size.
bool IsCurrentPrivateDevmode(const BYTE* section, DWORD available, DWORD current_size);

// What CarryOverPrivateDevmode did.
enum class PrivateDevmodeCarry {
  kForeign,      // another signature: nothing carried
  kRegionBytes,  // a version below 1.0: bytes 28 and 29
  kNothing,      // below 6.0, or a range that does not fit, or another model
  kShifted,      // 6.0 up to 6.5: bytes 24.. placed at 28..
  kSameLayout,   // 6.5 and later, same model: bytes 24.. placed at 24..
};

// Carries the values of a section written by another version into `out`,
// whose header (its `size` and modelId) is already written.  `in_available`
// and `out_available` are the bytes the caller has of either buffer; a
// section whose `size` exceeds them is not read.  By the effective version:
// below 1.0 only bytes 28 and 29; below 6.0 nothing; below 6.5 the bytes
// from 24 up to sizeCopy go to 28 (when sizeCopy + 4 fits in the output's
// size); from 6.5 the same bytes go to 24 when the modelIds agree (and
// sizeCopy fits).  A sizeCopy below 24 or above the input's size carries
// nothing.
PrivateDevmodeCarry CarryOverPrivateDevmode(const BYTE* in, DWORD in_available, BYTE* out, DWORD out_available);

}  // namespace Qvpf

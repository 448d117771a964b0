// Settings by function ID: the render core reads every job setting by its
// 16-bit function ID through the plug-in's device-model manager, with a
// per-PDEV cache of twelve settings, built-in defaults for what the manager
// cannot answer, and two rules after every read (the forced values of IDs 346
// and 8205, the applicability of dependent settings).  RmQuerySetting and the
// small typed readers sit on top.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Value types (RmValueType).
inline constexpr WORD kRmTypeNumber = 1;
inline constexpr WORD kRmTypeShort = 2;
inline constexpr WORD kRmTypeWord = 3;
inline constexpr WORD kRmTypeLong = 4;
inline constexpr WORD kRmTypeFlags = 5;
inline constexpr WORD kRmTypeText = 6;
inline constexpr WORD kRmTypeFloat = 7;
inline constexpr WORD kRmTypeByte = 8;
inline constexpr WORD kRmTypeFont = 9;
inline constexpr WORD kRmTypeNumber10 = 10;

inline constexpr WORD kRmSettingOk = 0;
inline constexpr WORD kRmSettingUnavailable = 0x10;

// What RmQuerySetting answers for a setting without value.
inline constexpr std::uintptr_t kRmNoSetting = 0xFFFFFFFF;

// Reads a setting into `slot` (8 bytes for a text, which receives a lent
// pointer; at least `*size` bytes otherwise).  A size of 0 asks for the
// table's type and size; on success the type and size used are written back.
WORD RmDdmGetValue(WORD id, RmPDEV* pdev, WORD* type, DWORD* size, void* slot);
// Sets a numeric setting through the manager; texts and fonts are not written
// (0); an ID outside the tables gives 0x10.
WORD RmDdmSetValue(WORD id, RmPDEV* pdev, const DWORD* value);
// Resets the PDEV's cache from its template and, when asked, fills it.
void RmDdmInitCache(RmPDEV* pdev, bool fill);
// The value of an ID read as the type (1, 4, 5: 32 bits; 2, 3: 16; 8: a byte;
// 6: the text pointer), zero-extended; 0 when it cannot be read.
std::uint64_t RmGetSettingById(RmPDEV* pdev, const void* ignored, WORD id, WORD type);
// The bit of a bit-flag ID in its 32-bit word.
int RmDdmBitMask(WORD id, DWORD* mask);

// The value after the availability checks, or kRmNoSetting.
std::uintptr_t RmQuerySetting(RmPDEV* pdev, WORD id, WORD type, DWORD size);
DWORD RmGetSettingLong(RmPDEV* pdev, WORD id);
// A text setting read as a text, whether or not the defaults' tables list it
// (the store's own text, lent); null when it cannot be read.
const WCHAR* RmGetSettingText(RmPDEV* pdev, WORD id);
SHORT RmGetSettingShort(RmPDEV* pdev, WORD id);
WORD RmGetSettingWord(RmPDEV* pdev, WORD id);
DWORD RmGetDevmodeFields(RmPDEV* pdev);

// The defaults' own lookup, for the tests: whether the ID has a built-in
// item, with its type and size.
bool RmDdmHasDefault(RmPDEV* pdev, WORD id, WORD* type, DWORD* size);

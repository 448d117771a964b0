// Device fonts in place of TrueType fonts (setting 17 = 3): the printer's
// substitution table (TrueType face -> device font) decides first; where it
// names nothing and setting 292 is 0, every device font is scored against
// the TrueType font (character set, name and alias group, pitch and family,
// style and weight) and the best one is taken.  Scores are 8-bit and wrap.
#pragma once

#include <vector>

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_pdev.h"

// Results of the substitution steps.
inline constexpr WORD kRmSubstNone = 1;
inline constexpr WORD kRmSubstDone = 2;
inline constexpr WORD kRmSubstNoMemory = 3;
inline constexpr WORD kRmSubstNoMetrics = 4;
inline constexpr WORD kRmSubstFailed = 5;

inline constexpr WORD kRmNoDeviceFont = 0xFFFF;

// The device-font index for the TrueType font, or kRmNoDeviceFont (download
// it).  0, or -1 when the font has no metrics or setting 292 = 2 / 0 found
// no usable answer; 1 when setting 17 does not ask for device fonts.
// The answers of the last few fonts are kept in the private heap (nothing
// without one) with what they were worked out from (the font's face,
// character set, pitch and family, style and weight, setting 292 and the
// table's device font for the face) and a copy of the device-font entries:
// other entries drop them all.  The heap frees them with the PDEV.
int RmSubstituteDeviceFont(RmPDEV* pdev, FONTOBJ* font, WORD* index);
// What RmSubstituteDeviceFont keeps, and its release (the device fonts are
// built again).
struct RmSubstCache;
void RmForgetSubstCache(RmPDEV* pdev);
// The table's answer for the face (the table is read from printer data the
// first time and kept in the PDEV).
WORD RmSubstByTable(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, WORD count, const RmDeviceFontEntry* candidates,
                    WORD* index);
// The table, then the scores.
WORD RmSubstByMatching(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, WORD count, const RmDeviceFontEntry* candidates,
                       WORD* index);

// The scoring steps.  `scores` has one entry per candidate; the steps for
// "the best" treat the candidates whose score equals the highest score at
// the start of the step.
void RmScoreCharset(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, BYTE charset);
int RmScoreFaceName(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, const WCHAR* face);
void RmScoreFamily(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, const WCHAR* face,
                   BYTE pitch_and_family);
int RmScoreStyle(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, bool italic, USHORT weight);
// The family score of one candidate.
BYTE RmFamilyScore(const WCHAR* face, BYTE candidate, BYTE truetype);

// The alias groups of equivalent face names.  Kind 1: the number of groups
// into `count`; kind 2: a new copy (GlobalAlloc) of name `index` of group
// `group` into `name`, none past the group's end.  0 on failure (unknown
// kind, group past the table, memory), else 1.
int RmGetFontAlias(int kind, WORD* count, WORD group, WORD index, WCHAR** name);
// 1 when a name of the group compares equal under RmPrefixCompare.
int RmIsInAliasGroup(const WCHAR* name, WORD group);
// The names compared over the shorter one's length: 0 when equal, -1 when
// one is missing, else 1.
int RmPrefixCompare(const WCHAR* a, const WCHAR* b);

/*
 * Chooses a printer device font to stand in for a TrueType font. RmSubstituteDeviceFont first
 * looks for a kept answer in the PDEV's cache; failing that, SubstituteBySetting tries the
 * substitution table and, when setting 292 is 0, the scoring. Both ways pass one score per
 * candidate through steps that mostly raise just the current leaders, so the order of the steps
 * decides which trait outranks which, and FirstBest turns the scores into an index. The cache
 * answers only while the device-font entries stay byte for byte the same.
 */
#include "render/core/text/rm_font_subst.h"

#include <cstring>

#include "platform/memory.h"
#include "render/core/rm_base.h"
#include "render/core/rm_profile.h"
#include "render/core/rm_settings.h"
#include "render/core/text/rm_run_font.h"

namespace {

constexpr WORD kSettingTrueTypeOption = 17;
constexpr WORD kSettingSubstitution = 292;
constexpr int kAliasLock = 3;

// The alias groups, each ended by an empty name.
const WCHAR* const kGroup0[] = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss", u""};
const WCHAR* const kGroup1[] = {u"Courier New", u"CS Courier", u"Courier", u""};
const WCHAR* const kGroup2[] = {u"Times New Roman", u"CS Times Roman",  u"Tms Rmn", u"Times Roman",
                                u"TimesRoman",      u"Times",           u"TmsRmn",  u"Varitimes",
                                u"Dutch",           u"TimesNewRomanPS", u""};
const WCHAR* const* const kAliasGroups[] = {kGroup0, kGroup1, kGroup2};
// Bounds the group index in RmGetFontAlias, so it has to change together with kAliasGroups.
constexpr WORD kAliasGroupCount = 3;

// Swiss faces that also suit a Roman, and a Modern, device font.
const WCHAR* const kRomanFaces[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light", u"Garamond"};
const WCHAR* const kModernFaces[] = {u"Arial", u"Arial Black", u"Arial Narrow", u"Arial Rounded MT Bold", u"Kino MT"};

DWORD WideLength(const WCHAR* text) {
  DWORD n = 0;
  while (text[n]) ++n;
  return n;
}
// An exact, case-sensitive comparison: "Arial" and "arial" differ, and so do "Arial" and "Arial
// Black".
bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// The array size is deduced from the argument, so these lists need no empty name at the end,
// unlike the alias groups.
template <std::size_t N>
bool InList(const WCHAR* face, const WCHAR* const (&list)[N]) {
  for (const WCHAR* name : list)
    if (SameText(face, name)) return true;
  return false;
}

BYTE Highest(const std::vector<BYTE>& scores) {
  BYTE best = 0;
  for (BYTE s : scores)
    if (s > best) best = s;
  return best;
}

// The first candidate with the highest score.
WORD FirstBest(const std::vector<BYTE>& scores) {
  const BYTE best = Highest(scores);
  // Ties go to the lowest index, so the order of the device-font entries matters when scores are
  // equal.
  for (std::size_t i = 0; i < scores.size(); ++i)
    if (scores[i] == best) return static_cast<WORD>(i);
  return 0;
}

// ANSI, default and symbol (0 to 2) and OEM (255) count as one character set in RmScoreCharset.
bool Western(BYTE charset) { return charset < 3 || charset == 255; }

bool Vertical(const WCHAR* name) { return name[0] == u'@'; }

}  // namespace

// A name matches whatever it is a prefix of, so "Arial Narrow" equals the alias "Arial". An empty
// name equals everything, which is why callers must rule out empty names first.
int RmPrefixCompare(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return -1;
  for (; *a && *b; ++a, ++b)
    if (*a != *b) return 1;
  return 0;
}

int RmGetFontAlias(int kind, WORD* count, WORD group, WORD index, WCHAR** name) {
  RmLockHold hold(kAliasLock);
  if (kind == 1) {
    if (!count) return 0;
    *count = kAliasGroupCount;
    return 1;
  }
  if (kind != 2 || !name || group >= kAliasGroupCount) return 0;
  *name = nullptr;
  const WCHAR* const* names = kAliasGroups[group];
  // Walks up to the index instead of jumping there, because an index beyond the empty end name
  // would read outside the group.
  for (WORD i = 0; i < index; ++i)
    if (!names[i][0]) return 1;  // past the group's end
  const WCHAR* text = names[index];
  // Success with a null name is how RmIsInAliasGroup learns that the group has ended.
  if (!text[0]) return 1;
  const DWORD length = WideLength(text);
  auto* copy = static_cast<WCHAR*>(RmAlloc((length + 1) * sizeof(WCHAR)));
  if (!copy) return 0;
  std::memcpy(copy, text, length * sizeof(WCHAR));
  *name = copy;
  return 1;
}

// Asks for one alias after another until the null name past the group's end. Each copy belongs to
// this function and is freed before the result is used.
int RmIsInAliasGroup(const WCHAR* name, WORD group) {
  for (WORD i = 0;; ++i) {
    WCHAR* alias = nullptr;
    if (!RmGetFontAlias(2, nullptr, group, i, &alias) || !alias) return 0;
    const bool equal = RmPrefixCompare(alias, name) == 0;
    RmFree(alias);
    if (equal) return 1;
  }
}

void RmScoreCharset(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, BYTE charset) {
  // Taken once before the loop: the raised scores must not shift the mark that later candidates
  // are compared with.
  const BYTE best = Highest(scores);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (scores[i] != best) continue;
    const BYTE c = candidates[i].charset;
    const bool same = Western(c) ? Western(charset) : !Western(charset) && c == charset;
    if (same) scores[i] = static_cast<BYTE>(scores[i] + 16);
  }
}

// Finds the first alias group holding the face, then raises every candidate that has a name and
// agrees with the face on being vertical or not. Unlike the other steps it does not look at the
// leaders only.
int RmScoreFaceName(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, const WCHAR* face) {
  if (!face) return -1;
  WORD groups = 0;
  RmGetFontAlias(1, &groups, 0, 0, nullptr);
  WORD group = groups;
  for (WORD g = 0; g < groups && group == groups; ++g)
    if (RmIsInAliasGroup(face, g)) group = g;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const WCHAR* name = candidates[i].name;
    if (!name[0] || !face[0] || Vertical(name) != Vertical(face)) continue;
    // One point for a usable name, two for a shared alias group, four for the identical name. The
    // group is tested first, so for the face "Arial" a candidate "Arial" gets 2, the same as
    // "Helvetica".
    BYTE add = 1;
    if (group < groups && RmIsInAliasGroup(name, group))
      add = 2;
    else if (SameText(name, face))
      add = 4;
    scores[i] = static_cast<BYTE>(scores[i] + add);
  }
  return 0;
}

BYTE RmFamilyScore(const WCHAR* face, BYTE candidate, BYTE truetype) {
  BYTE score = 0;
  // The two bytes code pitch differently: in the candidate's, as in TEXTMETRIC, a set low bit
  // means variable pitch, while the TrueType byte has 1 for fixed and 2 for variable. Candidate
  // 0x21 against 0x22 thus scores 16 for pitch and 8 for family, 24 in all.
  const bool fixed = !(candidate & 1);
  if ((fixed && (truetype & 3) == 1) || (!fixed && (truetype & 3) == 2)) score += 16;
  if ((candidate & 0xF0) == (truetype & 0xF0)) score += 8;
  // A few Swiss faces earn a smaller consolation for a Roman (0x10) or Modern (0x30) candidate,
  // which cannot have had the 8 points for an equal family.
  if ((truetype & 0xF0) == 0x20 && face) {
    if ((candidate & 0xF0) == 0x10 && InList(face, kRomanFaces)) score += 4;
    if ((candidate & 0xF0) == 0x30 && InList(face, kModernFaces)) score += 4;
  }
  return score;
}

void RmScoreFamily(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, const WCHAR* face,
                   BYTE pitch_and_family) {
  const BYTE best = Highest(scores);
  for (std::size_t i = 0; i < scores.size(); ++i)
    if (scores[i] == best)
      scores[i] = static_cast<BYTE>(scores[i] + RmFamilyScore(face, candidates[i].pitch_and_family, pitch_and_family));
}

// Separates the leaders by slant first, then by weight. For an upright 700 font, an upright
// candidate of 700 gets 57 + 30 + 10 = 97, one of 400 gets 94 and one of 900 gets 65.
int RmScoreStyle(std::vector<BYTE>& scores, const RmDeviceFontEntry* candidates, bool italic, USHORT weight) {
  const BYTE best = Highest(scores);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (scores[i] != best) continue;
    const bool candidate_italic = candidates[i].italic != 0;
    // An upright candidate for an italic font still earns 45, but an italic candidate for an
    // upright font earns nothing.
    int bonus = italic == candidate_italic ? 57 : italic ? 45 : 0;
    const int d = weight > candidates[i].weight ? weight - candidates[i].weight : candidates[i].weight - weight;
    // Favours candidates no heavier than the font: a lighter face is preferred to a bolder one at
    // the same distance.
    if (weight >= candidates[i].weight) bonus += 30;
    scores[i] = static_cast<BYTE>(scores[i] + bonus + 10 - d / 100);
  }
  return 0;
}

WORD RmSubstByTable(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, WORD count, const RmDeviceFontEntry* candidates,
                    WORD* index) {
  if (!pdev || !font || !face || !index || (count && !candidates)) return kRmSubstFailed;
  if (count == 0 || !face[0]) return kRmSubstNone;
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi) return kRmSubstNoMetrics;
  // Read on first use and kept; until then MakeKey cannot build a key.
  if (!pdev->font_subst) {
    pdev->font_subst = RmReadFontSubstTable(pdev->printer);
    if (!pdev->font_subst) return kRmSubstFailed;
  }
  const WCHAR* device = RmFindKeyValue(pdev->font_subst, face);
  if (!device) return kRmSubstNone;
  std::vector<BYTE> scores(count, 0);
  // The table's device name must match exactly. Several entries may carry it, and the steps below
  // choose among those.
  for (WORD i = 0; i < count; ++i)
    if (SameText(candidates[i].name, device)) scores[i] = static_cast<BYTE>(scores[i] + 2);
  const BYTE before = Highest(scores);
  if (before == 0) return kRmSubstNone;
  RmScoreCharset(scores, candidates, ifi->jWinCharSet);
  // An unchanged maximum means no entry of that name has a fitting character set, so the table's
  // answer is turned down.
  if (Highest(scores) == before) return kRmSubstNone;
  const bool italic = (font->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
  RmScoreStyle(scores, candidates, italic, ifi->usWinWeight);
  *index = FirstBest(scores);
  return kRmSubstDone;
}

WORD RmSubstByMatching(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, WORD count, const RmDeviceFontEntry* candidates,
                       WORD* index) {
  // Every result but success falls through to the scoring, which repeats the argument and metrics
  // checks for itself.
  const WORD table = RmSubstByTable(pdev, font, face, count, candidates, index);
  if (table == kRmSubstDone) return table;
  if (!pdev || !font || !face || !index || !candidates || count == 0) return kRmSubstFailed;
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi) return kRmSubstNoMetrics;
  std::vector<BYTE> scores(count, 0);
  // Here the character set must be equal; the Western grouping of RmScoreCharset does not apply.
  for (WORD i = 0; i < count; ++i)
    if (candidates[i].charset == ifi->jWinCharSet) scores[i] = 16;
  const BYTE before = Highest(scores);
  bool skip_family = false;
  if (face[0]) {
    if (RmScoreFaceName(scores, candidates, face) != 0) return kRmSubstFailed;
    // Skips the family step when a leader matched by alias or name: 16 + 2 = 18 exceeds 17. With
    // only the single point for a usable name the maximum is 17, and pitch and family still count.
    skip_family = Highest(scores) > before + 1;
  }
  if (!skip_family) RmScoreFamily(scores, candidates, face, ifi->jWinPitchAndFamily);
  const bool italic = (font->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
  if (RmScoreStyle(scores, candidates, italic, ifi->usWinWeight) != 0) return kRmSubstFailed;
  *index = FirstBest(scores);
  // Given metrics and at least one candidate there is always a winner, however poor the match.
  return kRmSubstDone;
}

namespace {

constexpr WORD kSubstKept = 8;          // fonts whose answers are kept
constexpr DWORD kSubstNameChars = 64;   // a face or device name kept with an answer, its terminator included

// What a substitution is worked out from, beside the device-font entries.
struct SubstKey {
  WCHAR face[kSubstNameChars];
  WCHAR device[kSubstNameChars];  // the table's device font for the face, empty for none
  BYTE charset;
  BYTE pitch_and_family;
  BYTE italic;
  USHORT weight;
  SHORT substitution;  // setting 292
};

// Compares field by field because characters left behind a name's terminator may differ between
// equal keys.
bool SameKey(const SubstKey& a, const SubstKey& b) {
  return SameText(a.face, b.face) && SameText(a.device, b.device) && a.charset == b.charset &&
         a.pitch_and_family == b.pitch_and_family && a.italic == b.italic && a.weight == b.weight &&
         a.substitution == b.substitution;
}

// Takes at most 63 characters and the terminator. A null name becomes an empty one, which is how a
// face without a table entry is recorded.
bool CopyName(WCHAR (&to)[kSubstNameChars], const WCHAR* from) {
  const DWORD length = from ? WideLength(from) : 0;
  if (length >= kSubstNameChars) return false;
  if (length) std::memcpy(to, from, length * sizeof(WCHAR));
  to[length] = 0;
  return true;
}

// The key of the font's substitution; false when it cannot be kept (no table
// read yet, or a name too long to keep).
bool MakeKey(RmPDEV* pdev, FONTOBJ* font, const IFIMETRICS* ifi, const WCHAR* face, SHORT substitution,
             SubstKey* key) {
  if (!pdev->font_subst || !CopyName(key->face, face) ||
      !CopyName(key->device, RmFindKeyValue(pdev->font_subst, face)))
    return false;
  key->charset = ifi->jWinCharSet;
  key->pitch_and_family = ifi->jWinPitchAndFamily;
  // The same italic test as in the two substitution steps. They must stay alike, or a kept answer
  // could be given to a font of another slant.
  key->italic = (font->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  key->weight = ifi->usWinWeight;
  key->substitution = substitution;
  return true;
}

struct SubstAnswer {
  SubstKey key;
  WORD index;
};

}  // namespace

// Both this block and its copy of the entries come from the PDEV's heap and are released together
// by RmForgetSubstCache.
struct RmSubstCache {
  const RmDeviceFontEntry* source;  // the entries the answers were chosen among, and a copy of them
  RmDeviceFontEntry* entries;
  WORD count;
  WORD used;
  WORD next;  // the answer replaced next once all are used
  SubstAnswer answers[kSubstKept];
};

void RmForgetSubstCache(RmPDEV* pdev) {
  if (!pdev || !pdev->subst_cache) return;
  RmSubstCache* cache = pdev->subst_cache;
  pdev->subst_cache = nullptr;
  // Without a heap handle there is nothing to free with, so only the PDEV's pointer is cleared.
  if (!pdev->heap) return;
  HeapFree(pdev->heap, 0, cache->entries);
  HeapFree(pdev->heap, 0, cache);
}

namespace {

// The cache for the PDEV's device-font entries as they are now: made when
// missing, emptied when the entries differ from those its answers were
// chosen among; null when it cannot be made.
RmSubstCache* CacheForEntries(RmPDEV* pdev) {
  RmSubstCache* cache = pdev->subst_cache;
  const std::size_t bytes = pdev->device_font_count * sizeof(RmDeviceFontEntry);
  // The count is compared before the bytes so that memcmp stays inside the copy. Comparing
  // contents as well as the pointer catches entries changed in place.
  if (cache && cache->source == pdev->device_fonts && cache->count == pdev->device_font_count &&
      std::memcmp(cache->entries, pdev->device_fonts, bytes) == 0)
    return cache;
  RmForgetSubstCache(pdev);
  if (!pdev->heap) return nullptr;
  // Zeroed memory gives an empty cache: no answers used, replacement starting at 0.
  cache = static_cast<RmSubstCache*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(RmSubstCache)));
  if (!cache) return nullptr;
  cache->entries = static_cast<RmDeviceFontEntry*>(HeapAlloc(pdev->heap, 0, bytes));
  if (!cache->entries) {
    HeapFree(pdev->heap, 0, cache);
    return nullptr;
  }
  std::memcpy(cache->entries, pdev->device_fonts, bytes);
  cache->source = pdev->device_fonts;
  cache->count = pdev->device_font_count;
  // Attached only once both allocations have succeeded, so the PDEV never holds a half-built
  // cache.
  pdev->subst_cache = cache;
  return cache;
}

const SubstAnswer* FindAnswer(const RmSubstCache* cache, const SubstKey& key) {
  for (WORD i = 0; i < cache->used; ++i)
    if (SameKey(cache->answers[i].key, key)) return &cache->answers[i];
  return nullptr;
}

// Fills unused slots first and then overwrites older ones in rotation. It does not search for an
// equal key; the caller does that through FindAnswer.
void KeepAnswer(RmSubstCache* cache, const SubstKey& key, WORD index) {
  SubstAnswer& slot = cache->answers[cache->used < kSubstKept ? cache->used++ : cache->next];
  if (cache->used == kSubstKept) cache->next = static_cast<WORD>((cache->next + 1) % kSubstKept);
  slot.key = key;
  slot.index = index;
}

// The substitution by setting 292 (2 table only, 0 table then scores, any
// other value none): 0 with the index, or -1.
int SubstituteBySetting(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, SHORT substitution, WORD* index) {
  // The caller's index is written only on success. Elsewhere it keeps the kRmNoDeviceFont set by
  // RmSubstituteDeviceFont, which together with 0 means download.
  WORD found = kRmNoDeviceFont;
  if (substitution == 2) {
    const WORD r = RmSubstByTable(pdev, font, face, pdev->device_font_count, pdev->device_fonts, &found);
    if (r == kRmSubstDone) {
      *index = found;
      return 0;
    }
    return r == kRmSubstNone ? 0 : -1;
  }
  if (substitution == 0) {
    WORD r = RmSubstByTable(pdev, font, face, pdev->device_font_count, pdev->device_fonts, &found);
    // Only a table without an answer leads to scoring; a failure or missing metrics ends in -1.
    if (r == kRmSubstNone) r = RmSubstByMatching(pdev, font, face, pdev->device_font_count, pdev->device_fonts, &found);
    if (r != kRmSubstDone) return -1;
    *index = found;
    return 0;
  }
  // Any other value asks for no substitution: the font is downloaded.
  return 0;
}

}  // namespace

int RmSubstituteDeviceFont(RmPDEV* pdev, FONTOBJ* font, WORD* index) {
  if (!pdev || !font || !index) return -1;
  *index = kRmNoDeviceFont;
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi) return -1;
  // Comes before the settings are read, so these cases return 0 with no device font whatever
  // setting 17 says.
  if (!pdev->device_fonts || pdev->device_font_count == 0 || !(font->flFontType & FO_TYPE_TRUETYPE)) return 0;
  const WCHAR* face = nullptr;
  if (!RmIfiFaceName(ifi, &face, nullptr)) face = u"";
  const SHORT option = RmGetSettingShort(pdev, kSettingTrueTypeOption);
  const SHORT substitution = RmGetSettingShort(pdev, kSettingSubstitution);
  if (option != 3) return 1;
  // A font substituted before among the same entries, with the same table
  // answer and setting, gets the same device font.
  RmSubstCache* cache = CacheForEntries(pdev);
  SubstKey key{};
  if (cache && MakeKey(pdev, font, ifi, face, substitution, &key)) {
    if (const SubstAnswer* kept = FindAnswer(cache, key)) {
      *index = kept->index;
      return 0;
    }
  }
  const int result = SubstituteBySetting(pdev, font, face, substitution, index);
  // The table may have been read just now: the key is made again.
  if (result == 0 && cache && MakeKey(pdev, font, ifi, face, substitution, &key)) KeepAnswer(cache, key, *index);
  return result;
}

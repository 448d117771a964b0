/*
 * Turns the current print settings, read through the data manager, into the texts and picture
 * numbers of a dialog. The two text controls work out their text in Update and write it to their
 * window themselves, while the two previews answer GetBitmapId with a number. The first preview
 * copies the settings it can read into a shared, mutex-guarded list, sums a key from that list and
 * looks it up in its own map. The second packs a code afresh from the data manager and searches a
 * table loaded once. A failed lookup ends in a fixed portrait or landscape picture.
 */
#include "ui/dialogcontrols/mixed_size_controls.h"

#include <array>
#include <mutex>
#include <string_view>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "settings/mix_size_rules.h"
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace Qvpf {
namespace {

constexpr char kEnableItem[] = "CHK_D010_EnableMixSizePrint";

// Only S_OK counts as read; a null manager or another result, S_FALSE included, gives false, and
// the value is then not to be used.
bool Read(IDataMgr* data, const char* feature, std::string& value) {
  return data && data->GetCurrentOption(feature, value) == S_OK;
}

// A failed read gives empty text, which equals no option name, so callers can compare the result
// directly; a test with != comes out true then.
std::string ReadOr(IDataMgr* data, const char* feature) {
  std::string value;
  if (!Read(data, feature, value)) value.clear();
  return value;
}

// The bit table of the picture key: the first row with the feature and the
// option adds value << shift.
struct KeyBit {
  std::string_view feature;
  std::string_view option;
  std::uint32_t value;
  int shift;
};
// Options that share a picture share a value, such as the three punch patterns or "Staple2" and
// "Staple4". An option without a row makes MixPictureKey fail, so a new option needs a row here.
constexpr std::array<KeyBit, 32> kKeyBits = {{
    {"PunchHoleInMenu", "None", 0, 0},
    {"PunchHoleInMenu", "2Hole", 1, 0},
    {"PunchHoleInMenu", "3Hole", 1, 0},
    {"PunchHoleInMenu", "4Hole", 1, 0},
    {"ZFoldHalfSheet", "Off", 0, 2},
    {"ZFoldHalfSheet", "On", 1, 2},
    {"ZFoldHalfSheetOrientation", "LeftBind", 0, 3},
    {"ZFoldHalfSheetOrientation", "RightBind", 1, 3},
    {"MixPageOrientation", "Portrait", 0, 4},
    {"MixPageOrientation", "Landscape", 1, 4},
    {"Orientation", "Portrait", 0, 5},
    {"Orientation", "Landscape", 1, 5},
    {"ImageRotation", "Off", 0, 6},
    {"ImageRotation", "Portrait", 1, 6},
    {"ImageRotation", "Landscape", 2, 6},
    {"ImageRotation", "All", 3, 6},
    {"StapleInMenu", "Off", 0, 8},
    {"StapleInMenu", "Staple1", 1, 8},
    {"StapleInMenu", "Staple2", 2, 8},
    {"StapleInMenu", "Staple4", 2, 8},
    {"StapleInMenu", "Stapless1", 4, 8},
    {"StapleInMenu", "Stapless2", 5, 8},
    {"PaperSize", "A4", 1, 10},
    {"PaperSize", "B5", 1, 10},
    {"PaperSize", "Letter", 1, 10},
    {"PaperSize", "16KAI", 1, 10},
    {"PaperSize", "16KAI_GCO", 1, 10},
    {"PaperSize", "A3", 1, 11},
    {"PaperSize", "B4", 1, 11},
    {"PaperSize", "Tabloid", 1, 11},
    {"PaperSize", "8KAI", 1, 11},
    {"PaperSize", "8KAI_GCO", 1, 11},
}};

using Remembered = std::vector<std::pair<std::string, std::string>>;
// These features are also the list of settings that GetMixBitmapId reads. Each starting value has
// a row in kKeyBits; together they give the key 1 << 10 = 1024, from "A4" alone.
Remembered FirstRemembered() {
  return {{"PunchHoleInMenu", "None"},
          {"ZFoldHalfSheet", "Off"},
          {"ZFoldHalfSheetOrientation", "LeftBind"},
          {"MixPageOrientation", "Portrait"},
          {"Orientation", "Portrait"},
          {"ImageRotation", "Off"},
          {"StapleInMenu", "Off"},
          {"PaperSize", "A4"}};
}

struct RememberedState {
  std::mutex mutex;
  Remembered pairs = FirstRemembered();
};
// Built at the first call, so the reset below and the controls reach the same state whichever
// comes first.
RememberedState& Shared() {
  static RememberedState state;
  return state;
}

plat::ResetRegistration g_reset("Qvpf.MixSizePictures", plat::ResetRank::kModuleUnload, [] {
  RememberedState& s = Shared();
  std::lock_guard lock(s.mutex);
  s.pairs = FirstRemembered();
});

const std::vector<std::pair<std::uint32_t, std::uint32_t>>& CodeTable() {
  static const auto table = MixPicturePairs("CODE");
  return table;
}

}  // namespace

// --- The paired size ---------------------------------------------------------------

LRESULT CStaticText_MixPageSize::Update(CMsgInfo&) {
  GetDisplayFlags();
  SetItemText();
  std::u16string text;
  std::string paper;
  std::string pair;
  // The text stays empty when the size is unreadable, has no pair or the pair has no display name;
  // the window is written all the same, so no earlier name is left standing.
  if (Read(dataMgr, "PaperSize", paper) && FindMixSizePairPaper(paper, pair)) {
    if (!dataMgr->GetOptionDisplayNameW("PaperSize", pair, text)) text.clear();
  }
  if (controlWindow) SetWindowTextW(controlWindow, text.c_str());
  ApplyDisplayState();
  return 1;
}

// --- The explanation ---------------------------------------------------------------

std::u16string CStaticText_MixPageInfo::InfoText(bool text_b) {
  std::u16string text;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(text_b ? "MixSizeInfo_B" : "MixSizeInfo_A", text)) text.clear();
  return text;
}

LRESULT CStaticText_MixPageInfo::Update(CMsgInfo&) {
  GetDisplayFlags();
  const std::string paper = ReadOr(dataMgr, "PaperSize");
  const std::string rotation = ReadOr(dataMgr, "ImageRotation");
  bool text_b = false;
  // The first case that applies decides. An unreadable setting is not "False" and goes on to the
  // later cases; a paper size in neither list keeps text A.
  if (ReadOr(dataMgr, "EnableMixSizePrint") == "False") {
    text_b = false;
  } else if (ReadOr(dataMgr, "pfsst_MixSizeSettingPattern") == "Second" &&
             ReadOr(dataMgr, "FitToOrientation") == "On") {
    // The two orientations play no part here: "Off" gives text A, any other rotation text B.
    text_b = rotation != "Off";
  } else if (IsSmallPaper(paper)) {
    text_b = SmallPaperInfo(rotation);
  } else if (IsBigPaper(paper)) {
    text_b = BigPaperInfo(rotation);
  }
  SetInfoText(InfoText(text_b));
  return 1;
}

bool CStaticText_MixPageInfo::IsSmallPaper(const std::string& option) {
  return IsPaperSizeIn(dataMgr, kMacroPaperSizeSmall, option);
}

bool CStaticText_MixPageInfo::IsBigPaper(const std::string& option) {
  return IsPaperSizeIn(dataMgr, kMacroPaperSizeBig, option);
}

bool CStaticText_MixPageInfo::IsOrientationOption(const std::string& option) {
  return option == "Portrait" || option == "Landscape";
}

// The display state is applied even if the text could not be written; the result tells only about
// the text.
bool CStaticText_MixPageInfo::SetInfoText(const std::u16string& text) {
  const bool written = controlWindow && SetWindowTextW(controlWindow, text.c_str());
  ApplyDisplayState();
  return written;
}

// Only portrait with landscape mixed pages counts as crossed, not the reverse. Crossed with
// rotation "All" gives text B, with rotation "Portrait" text A.
bool CStaticText_MixPageInfo::SmallPaperInfo(const std::string& rotation) {
  const bool crossed =
      ReadOr(dataMgr, "Orientation") == "Portrait" && ReadOr(dataMgr, "MixPageOrientation") == "Landscape";
  // A rotation that turns the pages to fit shows text A where the two
  // orientations differ, the others text B there.
  return IsOrientationOption(rotation) ? !crossed : crossed;
}

// The mirror of SmallPaperInfo: here landscape with portrait mixed pages is the crossed case.
bool CStaticText_MixPageInfo::BigPaperInfo(const std::string& rotation) {
  const bool crossed =
      ReadOr(dataMgr, "Orientation") == "Landscape" && ReadOr(dataMgr, "MixPageOrientation") == "Portrait";
  return IsOrientationOption(rotation) ? !crossed : crossed;
}

// --- The ready-made preview ------------------------------------------------------------

CBitmapCtrl_MixBitmap::CBitmapCtrl_MixBitmap(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                             std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)) {
  // A virtual call in a constructor runs this class's version, so an override in a derived class
  // has no effect here.
  LoadBitmapMap();
}

CBitmapCtrl_MixBitmap::~CBitmapCtrl_MixBitmap() { bitmapMap.clear(); }

void CBitmapCtrl_MixBitmap::LoadBitmapMap() {
  for (const auto& [key, picture] : MixPicturePairs("MAP")) bitmapMap[key] = picture;
}

// An unreadable orientation counts as landscape.
DWORD CBitmapCtrl_MixBitmap::DefaultPicture() {
  return ReadOr(dataMgr, "Orientation") == "Portrait" ? kMixPicturePortrait : kMixPictureLandscape;
}

int CBitmapCtrl_MixBitmap::GetBitmapId() {
  DWORD id = 0;
  // The check box itself is asked, not the stored "EnableMixSizePrint" that the second preview
  // reads. Without a dialog window or a resource number for the item it counts as cleared.
  const bool checked = dialogWindow && LayoutResource(kEnableItem, "Resource", id) &&
                       IsDlgButtonChecked(dialogWindow, static_cast<int>(id)) == BST_CHECKED;
  return checked ? GetMixBitmapId() : static_cast<int>(DefaultPicture());
}

const std::vector<std::pair<std::string, std::string>>& CBitmapCtrl_MixBitmap::RememberedSettings() {
  return Shared().pairs;
}

// Takes the lock itself, so the caller must not hold it: std::mutex is not recursive. With the
// starting values but "Landscape" orientation and "Staple1", the key is 32 + 256 + 1024 = 1312.
// "Stapless1" with "A4" gives 1024 + 1024 = 2048, where or-ing would give 1024. On failure the key
// holds a partial sum.
bool CBitmapCtrl_MixBitmap::MixPictureKey(std::uint32_t& key) {
  RememberedState& s = Shared();
  std::lock_guard lock(s.mutex);
  key = 0;
  for (const auto& [feature, value] : s.pairs) {
    const KeyBit* found = nullptr;
    for (const KeyBit& bit : kKeyBits) {
      if (bit.feature == feature && bit.option == value) {
        found = &bit;
        break;
      }
    }
    if (!found) return false;
    // Added, not or-ed: the keys of the map were made by the same sum.
    key += found->value << found->shift;
  }
  return true;
}

int CBitmapCtrl_MixBitmap::GetMixBitmapId() {
  {
    // The inner block ends the lock before MixPictureKey takes it again.
    RememberedState& s = Shared();
    std::lock_guard lock(s.mutex);
    for (auto& [feature, value] : s.pairs) {
      std::string current;
      // A setting that cannot be read keeps its last remembered value, which another control may
      // have stored.
      if (Read(dataMgr, feature.c_str(), current)) value = current;
    }
  }
  if (bitmapMap.empty()) return static_cast<int>(DefaultPicture());
  std::uint32_t key = 0;
  // An option without a row gives the portrait picture whatever the orientation; a key missing
  // from the map gives the picture for the orientation.
  if (!MixPictureKey(key)) return static_cast<int>(kMixPicturePortrait);
  auto it = bitmapMap.find(key);
  return static_cast<int>(it == bitmapMap.end() ? DefaultPicture() : it->second);
}

bool CBitmapCtrl_MixBitmap::PaintBackground(HDC memory, int width, int height) {
  RECT client{};
  if (!controlWindow || !GetClientRect(controlWindow, &client)) return false;
  HDC window = GetDC(controlWindow);
  if (!window) return false;
  const int client_width = client.right - client.left;
  const int client_height = client.bottom - client.top;
  if (!backgroundDC) {
    backgroundDC = CreateCompatibleDC(window);
    // The bitmap is made to match the window's DC, because a new memory DC holds a monochrome
    // bitmap and would yield another one.
    backgroundBitmap = backgroundDC ? CreateCompatibleBitmap(window, client_width, client_height) : nullptr;
    // The object selected before is kept, since a bitmap must be selected out of its DC before it
    // is deleted.
    backgroundPrevious = backgroundBitmap ? SelectObject(backgroundDC, backgroundBitmap) : nullptr;
    backgroundWidth = backgroundBitmap ? client_width : 0;
    backgroundHeight = backgroundBitmap ? client_height : 0;
  }
  if (!backgroundDC || !backgroundBitmap) {
    // Each way out after GetDC has to release the window's DC.
    ReleaseDC(controlWindow, window);
    return false;
  }
  // The window's present content, stretched from the size kept at the first
  // paint onto the picture.
  BitBlt(backgroundDC, 0, 0, backgroundWidth, backgroundHeight, window, 0, 0, SRCCOPY);
  StretchBlt(memory, 0, 0, width, height, backgroundDC, 0, 0, backgroundWidth, backgroundHeight, SRCCOPY);
  ReleaseDC(controlWindow, window);
  return true;
}

// --- The second pattern's preview ------------------------------------------------------

std::uint32_t CBitmapCtrl_MixBitmap_Second::PictureCode() {
  std::string paper, orientation, mix, rotation, fit;
  // All five must be readable: an empty value would otherwise pass for the last choice of its
  // group, such as landscape.
  if (!Read(dataMgr, "PaperSize", paper) || !Read(dataMgr, "Orientation", orientation) ||
      !Read(dataMgr, "MixPageOrientation", mix) || !Read(dataMgr, "ImageRotation", rotation) ||
      !Read(dataMgr, "FitToOrientation", fit)) {
    return 0;
  }
  std::uint32_t code = 0;
  if (IsPaperSizeIn(dataMgr, kMacroPaperSizeSmall, paper)) {
    code = 1;
  } else if (IsPaperSizeIn(dataMgr, kMacroPaperSizeBig, paper)) {
    code = 2;
  } else {
    return 0;
  }
  // Each group sets bits of its own, so or-ing is enough. A small size, portrait, landscape mixed
  // pages, rotation "Off" and fit "Off" give 0x21211.
  code |= orientation == "Portrait" ? 0x10 : 0x20;
  code |= mix == "Portrait" ? 0x100 : 0x200;
  code |= rotation == "Off" ? 0x1000 : rotation == "Portrait" ? 0x2000 : rotation == "Landscape" ? 0x4000 : 0x8000;
  if (fit == "Off") {
    code |= 0x20000;
  } else {
    // "BindPosition" matters only while fitting is not "Off"; if unreadable it takes the second
    // value instead of making the code 0.
    code |= ReadOr(dataMgr, "BindPosition") == "Pattern1" ? 0x110000 : 0x210000;
  }
  return code;
}

int CBitmapCtrl_MixBitmap_Second::GetBitmapId() {
  const DWORD fallback = ReadOr(dataMgr, "Orientation") == "Portrait" ? kMixSecondPortrait : kMixSecondLandscape;
  if (ReadOr(dataMgr, "EnableMixSizePrint") == "False") return static_cast<int>(fallback);
  const std::uint32_t code = PictureCode();
  // 0 cannot be a real code, as the size group adds 1 or 2.
  if (code == 0) return static_cast<int>(fallback);
  for (const auto& [known, picture] : CodeTable()) {
    if (known == code) return static_cast<int>(picture);
  }
  return static_cast<int>(fallback);
}

}  // namespace Qvpf

// The controls of the Edit Watermark dialog: the name and text boxes, the
// position group, the colour, font and bitmap buttons and Defaults.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "ui/devcaps/font_substitute.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "settings/data_mgr.h"
#include "ui/controls/comm_file_dlg.h"
#include "ui/controls/edit_text.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/watermark/watermark_list.h"
#include "ui/watermark/watermark_preview.h"

namespace Qvpf {
namespace {

constexpr UINT kDefaultWatermarkText = 21091;
constexpr UINT kFallbackFace = 20540;
constexpr UINT kBitmapFilterDescription = 41137;
constexpr UINT kBitmapFilterPattern = 41138;
constexpr UINT kBitmapFallbackFolder = 41140;
// CF_LIMITSIZE makes the dialog honour nSizeMin and nSizeMax, CF_INITTOLOGFONTSTRUCT makes it
// start from the LOGFONTW passed in, and CF_TTONLY restricts the choice to TrueType faces.
constexpr DWORD kFontDialogFlags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_TTONLY;
constexpr DWORD kBitmapDialogFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN |
                                     OFN_NONETWORKBUTTON | OFN_LONGNAMES;
constexpr std::size_t kLogFontBytes = sizeof(LOGFONTW);
// The length limit in IsInRange applies to this item alone; another box of the same class takes
// longer texts.
constexpr char kNameItem[] = "EDT_D026_wmName";
// Names are keys of the user's registry store: longer ones cannot be kept.
constexpr std::size_t kMaxNameLength = 63;

std::u16string FaceOf(const LOGFONTW& font) {
  // The scan stops at LF_FACESIZE because a name that fills the whole array has no terminator.
  std::size_t n = 0;
  while (n < LF_FACESIZE && font.lfFaceName[n]) ++n;
  return std::u16string(reinterpret_cast<const char16_t*>(font.lfFaceName), n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Name and text
// ---------------------------------------------------------------------------
LRESULT CEditBox_WmName::OnTextChange(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::u16string text = ReadText();
  // Storing and refreshing happen only for a real change, so a notification that leaves the text
  // as it was costs nothing.
  if (text != dspInfo->GetText()) {
    dspInfo->SetText(text);
    if (dspInfo->Apply()) message.PostRefresh();
  }
  // With the undo buffer emptied after each change, an undo in the box cannot bring back a text
  // that differs from the stored one.
  SendDlgItemMessageW(dialogWindow, controlId, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

// An empty text passes, a text of white space alone does not. For the name item 63 characters are
// accepted and 64 refused.
bool CEditBox_WmName::IsInRange(const std::u16string& text) {
  if (!CEditBox::IsInRange(text)) return false;
  if (!text.empty() && IsWhiteSpaceText(text)) return false;
  return itemName != kNameItem || text.size() <= kMaxNameLength;
}

void CEditBox_WmName::ShowTextError() {
  CCstMessage_96 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(GetFeatureName());
}

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------
LRESULT CRadioButtons_WmPosition::OnCommand(CMsgInfo& message) {
  // This runs before the base handles the click, so GetSelectedIndex is compared while it still
  // gives the selection from before this handler.
  if (HIWORD(message.wParam) == BN_CLICKED && dspInfo) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (!buttons[i].window || IsDlgButtonChecked(dialogWindow, buttons[i].id) != BST_CHECKED) continue;
      // Hidden options have no place among the shown ones, so the button's index is first reduced
      // to a shown position and then mapped back to an option index.
      const unsigned chosen = dspInfo->IndexFromPosition(dspInfo->CountShownBefore(static_cast<unsigned>(i)));
      // Both offsets go back to 0 only when another position is chosen; clicking the button that
      // is already selected keeps them.
      if (chosen != dspInfo->GetSelectedIndex()) {
        dataMgr->SetCurrentOptionInt("wmHorizontal", 0);
        dataMgr->SetCurrentOptionInt("wmVertical", 0);
      }
      break;
    }
  }
  return Base::OnCommand(message);
}

// ---------------------------------------------------------------------------
// Colour, font, bitmap
// ---------------------------------------------------------------------------
namespace {

// The string after the caption of a button that opens a dialog ("...").
constexpr int kOpensDialogSuffix = 4;

// The three buttons open their dialogs without an "*Action:": their caption
// always carries the suffix.
std::u16string OpensDialogCaption(CCtrlBase& button) {
  button.SetSuffixStringId(kOpensDialogSuffix);
  // The qualified call bypasses virtual dispatch. The buttons' own GetDisplayText calls this
  // helper, so a virtual call would recurse without end.
  return button.CCtrlBase::GetDisplayText();
}

}  // namespace

std::u16string CButton_OpenStampColor::GetDisplayText() { return OpensDialogCaption(*this); }

std::u16string CButton_OpenStampFont::GetDisplayText() { return OpensDialogCaption(*this); }

std::u16string CButton_OpenSelectBitmap::GetDisplayText() { return OpensDialogCaption(*this); }

LRESULT CButton_OpenStampColor::OnCommand(CMsgInfo& message) {
  ChooseColor();
  message.PostRefresh();
  return 1;
}

void CButton_OpenStampColor::ChooseColor() {
  int colour = 0;
  // A colour that cannot be read counts as 0, which is black.
  if (dataMgr->GetCurrentOptionInt("wmColor", colour) != S_OK) colour = 0;
  COLORREF custom[16];
  // The first custom slot offers the current colour and the other fifteen are white. The array is
  // local, so custom colours mixed in the dialog last for this call only.
  std::fill(std::begin(custom), std::end(custom), COLORREF(0xFFFFFF));
  custom[0] = static_cast<COLORREF>(colour);
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialogWindow;
  dialog.rgbResult = static_cast<COLORREF>(colour);
  dialog.lpCustColors = custom;
  dialog.Flags = CC_RGBINIT;
  // Cancelling makes ChooseColorW return FALSE and leaves "wmColor" untouched; the caller posts
  // its refresh in either case.
  if (ChooseColorW(&dialog)) dataMgr->SetCurrentOptionInt("wmColor", static_cast<int>(dialog.rgbResult));
}

LRESULT CButton_OpenStampFont::OnCommand(CMsgInfo& message) {
  ChooseFont();
  message.PostRefresh();
  return 1;
}

// Takes the first value of each attribute. It fails when one is missing or when the minimum is not
// below the maximum, so equal limits fail too; on failure the outputs may already be written and
// must not be used.
bool CButton_OpenStampFont::GetFontSizeRange(int32_t& minimum, int32_t& maximum) {
  std::vector<std::string> most;
  std::vector<std::string> least;
  if (dataMgr->GetFeatureAttribute("wmLogfont", "*MaxValue:", most) != S_OK || most.empty() ||
      dataMgr->GetFeatureAttribute("wmLogfont", "*MinValue:", least) != S_OK || least.empty()) {
    return false;
  }
  maximum = std::atoi(most.front().c_str());
  minimum = std::atoi(least.front().c_str());
  return minimum < maximum;
}

void CButton_OpenStampFont::ReadFont(LOGFONTW& font) {
  font = LOGFONTW{};
  // The size goes in as the buffer's capacity and comes back as the stored length. A shorter
  // stored value leaves the remaining members zero, and the copy never exceeds the structure.
  BYTE stored[kLogFontBytes] = {};
  DWORD size = kLogFontBytes;
  if (dataMgr->GetCurrentValue("wmLogfont", stored, &size) == S_OK) {
    std::memcpy(&font, stored, std::min<std::size_t>(size, kLogFontBytes));
  }
  // Stored bytes need not hold a terminator; forcing one keeps the face name within LF_FACESIZE -
  // 1 characters.
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  // Without a substitution object the stored face is kept unchecked.
  if (std::unique_ptr<CFontSubstitute> fonts = CreateFontSubstitute(dataMgr, dataMgr->GetPrinterHandle())) {
    std::vector<std::u16string> device;
    std::vector<std::u16string> truetype;
    fonts->GetSubstituteFontList(device);
    fonts->GetTrueTypeFontList(truetype);
    if (!device.empty()) device.erase(device.begin());  // the "no substitution" label
    const std::u16string face = FaceOf(font);
    const bool offered = std::find(device.begin(), device.end(), face) != device.end() ||
                         std::find(truetype.begin(), truetype.end(), face) != truetype.end();
    // A face found in neither list is replaced by the fallback name and stored at once, before a
    // dialog is shown. This has to come before the conversion below, because the stored height and
    // width are in points, not pixels.
    if (!offered) {
      // Cutting the name to LF_FACESIZE - 1 characters and clearing the array first guarantees the
      // terminator after the copy.
      const std::u16string fallback = StringResource(dataMgr, kFallbackFace).substr(0, LF_FACESIZE - 1);
      std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), WCHAR(0));
      std::copy(fallback.begin(), fallback.end(), font.lfFaceName);
      dataMgr->SetCurrentValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), kLogFontBytes);
    }
  }
  // Points become pixels, with the sign turned because a negative lfHeight asks GDI for a
  // character height. At 96 dots per inch a stored 48 gives -(48 * 96 / 72) = -64; a width of 0
  // stays 0.
  font.lfHeight = -MulDiv(font.lfHeight, gdiInfo.logPixelsY, 72);
  font.lfWidth = -MulDiv(font.lfWidth, gdiInfo.logPixelsX, 72);
}

// The inverse of the conversion in ReadFont: at 96 dots per inch -64 gives -(-64 * 72 / 96) = 48.
// The font is taken by value, so the caller's copy stays in pixels.
void CButton_OpenStampFont::WriteFont(LOGFONTW font) {
  font.lfHeight = -MulDiv(font.lfHeight, 72, gdiInfo.logPixelsY);
  font.lfWidth = -MulDiv(font.lfWidth, 72, gdiInfo.logPixelsX);
  dataMgr->SetCurrentValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), kLogFontBytes);
}

bool CButton_OpenStampFont::ChooseFont() {
  LOGFONTW font{};
  ReadFont(font);
  int colour = 0;
  if (dataMgr->GetCurrentOptionInt("wmColor", colour) != S_OK) colour = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  // Without a valid size range the dialog does not open, since CF_LIMITSIZE depends on both
  // limits.
  if (!GetFontSizeRange(minimum, maximum)) return false;
  CHOOSEFONTW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialogWindow;
  dialog.lpLogFont = &font;
  dialog.rgbColors = static_cast<COLORREF>(colour);
  dialog.nSizeMin = minimum;
  dialog.nSizeMax = maximum;
  dialog.Flags = kFontDialogFlags;
  // ChooseFontW writes the choice into the same font that seeded it. Cancelling returns before
  // WriteFont, so the chosen values are stored only on OK.
  if (!ChooseFontW(&dialog)) return false;
  WriteFont(font);
  return true;
}

LRESULT CButton_OpenSelectBitmap::OnCommand(CMsgInfo& message) {
  ChooseBitmap();
  // The mouse message that reaches the preview as the file dialog closes
  // starts no drag.
  CBitmapCtrl_WatermarkPreview::SetIgnoreNextMouseMessage(true);
  message.PostRefresh();
  return 1;
}

void CButton_OpenSelectBitmap::ChooseBitmap() {
  CCommOpenFileDlg dialog(dialogWindow, dataMgr);
  dialog.AddFilter(StringResource(dataMgr, kBitmapFilterDescription), StringResource(dataMgr, kBitmapFilterPattern));
  WCHAR current[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small.
  // Both cases fall outside this range and use the fallback folder from the string table.
  dialog.SetInitialFolder(length > 0 && length < MAX_PATH
                              ? std::u16string(reinterpret_cast<const char16_t*>(current), length)
                              : StringResource(dataMgr, kBitmapFallbackFolder));
  dialog.SetFlags(kBitmapDialogFlags);
  std::u16string folder;
  std::u16string file;
  // The two parts are joined as they come, with no separator added. When Open returns false
  // "wmBitmap" keeps its value.
  if (dialog.Open(folder, file)) dataMgr->SetCurrentOptionW("wmBitmap", folder + file);
}

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------
void CButton_DefaultWatermark::RestoreDefaults() {
  CWaterMarkList* list = watermarks ? watermarks : CWaterMarkList::GetInstance(dataMgr);
  // The name is read before the list's Select is called and written back afterwards, so restoring
  // the defaults does not rename the watermark being edited.
  std::u16string name;
  std::u16string old_name;
  if (dataMgr->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  if (dataMgr->GetCurrentOptionW("wmOldName", old_name) != S_OK) old_name.clear();
  int id = 0;
  if (dataMgr->GetCurrentOptionInt("wmID", id) != S_OK) id = 0;
  if (!list) return;
  // Only an existing predefined watermark is selected again, by its old name. A user watermark, or
  // a new one even when "wmID" is predefined, starts from the empty selection with the default
  // text.
  if (!list->IsPredefinedID(id) || !IsFeatureOption(dataMgr, "IsNewWatermark", "False")) {
    list->Select(dataMgr, u"");
    dataMgr->SetCurrentOptionW("wmText", LibraryString(dataMgr, kDefaultWatermarkText));
  } else {
    list->Select(dataMgr, old_name);
  }
  dataMgr->SetCurrentOptionW("wmName", name);
  // The preview takes over the document's paper size and orientation; a setting that cannot be
  // read leaves its preview counterpart as it was.
  std::string value;
  if (dataMgr->GetCurrentOption("PaperSize", value) == S_OK) dataMgr->SetCurrentOption("wmPreviewPaperSize", value);
  if (dataMgr->GetCurrentOption("Orientation", value) == S_OK) dataMgr->SetCurrentOption("wmPreviewOrientation", value);
}

}  // namespace Qvpf

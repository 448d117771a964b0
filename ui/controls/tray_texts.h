// The texts that describe the paper loaded in a tray: its size (a paper-size
// name without its bracketed part, or a custom size in millimetres or
// inches), its feed direction, its type and its colour, read from the
// per-tray settings ("PaperSize_Tray<n>", "PaperDirection_Tray<n>",
// "PaperType_Tray<n>", "PaperColor_Tray<n>").  The tray menus, the input-bin
// combo box and the paper summary build their tray lines with them; where
// their rules differ, the caller says which one it follows (TrayTextRules).
#pragma once

#include <functional>
#include <string>

#include "platform/wintypes.h"
#include "ui/controls/custom_size_text.h"

namespace Qvpf {

class IDataMgr;

// Strings of the string library: the two feed directions, and the bracket
// pairs (first two characters) of paper-size and paper-type names.
inline constexpr UINT kLongEdgeFeedString = 35089;
inline constexpr UINT kShortEdgeFeedString = 35090;
inline constexpr UINT kSizeBracketsString = 35091;
inline constexpr UINT kTypeBracketsString = 35092;

// The prefix of a custom size in a per-tray size setting: "*Size:" W "," L
// (micrometres).
inline constexpr char kCustomSizePrefix[] = "*Size:";

// Removes the last bracketed part of a name (the pair is string `string_id`),
// with the one blank before it; with `weight_only` only a part that names a
// paper weight ("Plain (64-105 g/m2)" loses it, "Plain (Recycled)" keeps it).
// A text without an opening bracket before a closing one stays as it is.
void StripBracketedPart(std::u16string& text, IDataMgr* data_mgr, UINT string_id, bool weight_only);

// The short names (bracketed part removed) that two or more "PaperSize"
// options share, each as "|" name "|", in the order they first occur; hidden
// options and the name "unknown" take no part.  Empty when names are unique.
std::u16string ListDuplicatePaperSizeNames(IDataMgr* data_mgr);

// A custom size (micrometres) in the unit of the "Units" feature's default
// option: "8.2x11.6\"" for "Inches" (tenths truncated), else "210x297mm";
// false when "Units" has no default option.
bool CustomSizeText(IDataMgr* data_mgr, long width, long length, std::u16string& out);

// For the options "Tab1" to "Tab4": appends the "NumberInSequence" between
// the display names of "Parentheses_Left" and "Parentheses_Right".
void AppendTabNumber(IDataMgr* data_mgr, const std::string& option, std::u16string& text,
                     const std::function<std::u16string(const std::u16string&)>& variant = {});

// Where the callers' tray texts differ.
struct TrayTextRules {
  // The size's name: the option's attribute "DisplayNameBase" (the tray
  // menus and the combo box), or its display name (the paper summary).
  bool sizeFromDisplayNameBase = true;
  // A custom paper type's user-given name is the setting named after the
  // type's value (false) or after the per-tray setting (true) with
  // "_CustomName" appended.
  bool customNameFromSetting = false;
  // Paper types "Tab1" to "Tab4" carry their number (AppendTabNumber).
  bool tabNumber = false;
  // The caller's choice of text variant for description texts; none keeps
  // them as they are.
  std::function<std::u16string(const std::u16string&)> variant;
};

// The name of one size option of `feature`; "unknown" or none gives false.
// The short name unless "|" short "|" is among `duplicates`.
bool PaperSizeNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& option,
                       const std::u16string& duplicates, const TrayTextRules& rules, std::u16string& out);
// The text of a paper type value of `feature`: a "Custom..." value with a
// user-given name ("<custom_key>_CustomName") shows that name; otherwise the
// option's display name (none or "unknown": false) without a bracketed part
// that names a weight.
bool PaperTypeNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& value,
                       const std::string& custom_key, const TrayTextRules& rules, std::u16string& out);
// The same for a paper colour, never shortened and without a number.
bool PaperColorNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& value,
                        const std::string& custom_key, const TrayTextRules& rules, std::u16string& out);

// The texts of one per-tray setting; false (and `out` empty) when the
// setting is empty or unreadable or gives no text.
bool GetTraySizeText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr,
                     const std::u16string& duplicates, const TrayTextRules& rules = {});
// "LEF" and "SEF" (exchanged while "pfsst_FeedDirection" is "FB" or
// "FB_BF_PATH") as strings 35089 and 35090.
bool GetTrayDirectionText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr);
bool GetTrayTypeText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr,
                     const TrayTextRules& rules = {});
bool GetTrayColorText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr,
                      const TrayTextRules& rules = {});

// The name of a per-tray setting: the prefix and the tray number in decimal.
std::string TraySettingName(const std::string& prefix, DWORD tray);

}  // namespace Qvpf

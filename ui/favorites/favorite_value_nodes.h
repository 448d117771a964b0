// The leaves of the favourites tree: one setting of the selected favourite
// as one line, its label, " : " and the value in words, numbers or units,
// with "*" in front (and the node's non-default flag set) where the value
// differs from the feature's default.  The texts are computed while the
// favourite's values stand in the current settings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/favorites/favorite_tree.h"

namespace Qvpf {

// The separator between a label and its value.
inline constexpr char16_t kFavoriteSeparator[] = u" : ";

// A LOGFONTW as the "wmLogfont" setting keeps it (92 bytes).
inline constexpr std::size_t kFavoriteLogFontSize = 92;

// The text of a stored length: the magnitude in thousandths of a millimetre
// and its imperial form in hundred-thousandths of an inch (64 bits), as
// millimetres (unit 1) or inches (unit 2) with `decimals` decimals, rounded
// half up, "-" in front when `negative`.
std::u16string FormatFavoriteLength(std::uint64_t millimetres, bool negative, int decimals, int unit);
// The number text of an integer feature's value as the tree shows it
// ("LeftRightShift" -15 "-1.5", "CreepSize" 25 "0.25", "ScaleHorizontal"
// 12345 "123.45"; lengths in "Units" for "TabMarginShiftValue"); empty when
// the unit gives no number.
std::u16string FormatFavoriteNumber(IDataMgr* data_mgr, const std::string& feature, int value);
// "%d:%d" of the hour (bits 8 to 15) and minute (bits 0 to 7).
std::u16string FormatDelayedPrintTime(int value);

// Common pieces of the value nodes.
class CNodeItem_FavoriteValue : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;

 protected:
  // The text variant of the item, without accelerator marks.
  std::u16string Clean(const std::u16string& text);
  // The option's display name of the feature, cleaned.
  std::u16string OptionName(const std::string& feature, const std::string& option);
  // "*" (setting the non-default flag) when not `is_default`, the label,
  // the separator and the value.
  std::u16string Compose(bool is_default, const std::u16string& label, const std::u16string& value);
  std::u16string ModelString(UINT id);
  // The label (GetFavoriteLabel) and the favourite's value of the node's
  // feature; false when either cannot be had.
  bool ReadLabelAndValue(std::u16string& label, std::u16string& value, bool& is_default);
  bool ReadLabelAndValue(std::u16string& label, std::string& value, bool& is_default);
  bool ReadLabelAndValue(std::u16string& label, int& value, bool& is_default);
  std::u16string DefaultValue(const std::string& feature);
};

class CNodeItem_Favorite_PickOne : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;

 protected:
  // The label with its line feeds removed; false when there is none.
  bool Label(std::u16string& label);
  // The favourite's option and whether it is the default.
  bool Value(std::string& option, bool& is_default);
  // The text of an option whose `values` are shown as the option `shown`,
  // unmarked where `shown` is the default.
  std::u16string ShowValuesAs(std::initializer_list<const char*> values, const char* shown);
};

class CNodeItem_Favorite_Text : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_Number : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;

 protected:
  // The label without "%s", bracketed parts and line feeds.
  bool Label(std::u16string& label);
};

class CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth : public CNodeItem_Favorite_Number {
 public:
  using CNodeItem_Favorite_Number::CNodeItem_Favorite_Number;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_Number_AdjustTrimPosition : public CNodeItem_Favorite_Number {
 public:
  using CNodeItem_Favorite_Number::CNodeItem_Favorite_Number;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_Density : public CNodeItem_Favorite_Number {
 public:
  using CNodeItem_Favorite_Number::CNodeItem_Favorite_Number;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_DelayedPrintTime : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_SeparatorLocations : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_MixPageSize : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  std::u16string GetDisplayText() override;
};

// A value of parts: the whole value (component 0) with one child per part
// (components 1 to 3).
class CNodeItem_FavoriteParts : public CNodeItem_FavoriteValue {
 public:
  CNodeItem_FavoriteParts(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, HWND tree,
                          CFavoriteDataCache* data_cache, int part)
      : CNodeItem_FavoriteValue(owner_info, data_mgr, dialog, std::move(item), tree, data_cache), component(part) {}
  int GetComponent() const { return component; }

 protected:
  // The whole value's label: the feature's display name.
  std::u16string WholeLabel();
  // The children of the whole value, one per part in `order`.
  void BuildParts(std::initializer_list<int> order);

  int component;
};

// The colour "wmColor": the red, green and blue bytes as its parts.
class CNodeItem_Favorite_Color : public CNodeItem_FavoriteParts {
 public:
  using CNodeItem_FavoriteParts::CNodeItem_FavoriteParts;
  std::u16string GetDisplayText() override;
  void BuildChildren() override { BuildParts({1, 2, 3}); }
};

// The font "wmLogfont": its face name, style and size (components 1, 3, 2).
class CNodeItem_Favorite_Font : public CNodeItem_FavoriteParts {
 public:
  using CNodeItem_FavoriteParts::CNodeItem_FavoriteParts;
  std::u16string GetDisplayText() override;
  void BuildChildren() override { BuildParts({1, 3, 2}); }
};

// The special pages: the summary node lists the favourite's covers, inserts
// and exceptions, one child each.
class CNodeItem_Favorite_SpecialPages : public CNodeItem_FavoriteValue {
 public:
  CNodeItem_Favorite_SpecialPages(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                  HWND tree, CFavoriteDataCache* data_cache, const CSPElement* sp_element)
      : CNodeItem_FavoriteValue(owner_info, data_mgr, dialog, std::move(item), tree, data_cache),
        summary(sp_element == nullptr),
        spElement(sp_element) {}
  bool Initialize(CToolTip* tooltip) override;
  std::u16string GetDisplayText() override;
  void BuildChildren() override;
  bool IsSummary() const { return summary; }

 private:
  bool summary;
  const CSPElement* spElement;
};

class CNodeItem_Favorite_MarginsEntry : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  bool Initialize(CToolTip* tooltip) override;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_MarginsEntryOtherSize : public CNodeItem_FavoriteValue {
 public:
  using CNodeItem_FavoriteValue::CNodeItem_FavoriteValue;
  bool Initialize(CToolTip* tooltip) override;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_ProfileName : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_ImageOrder : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_HFFont : public CNodeItem_Favorite_Text {
 public:
  using CNodeItem_Favorite_Text::CNodeItem_Favorite_Text;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_PunchHolePositionAndStaplePosition : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

class CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray : public CNodeItem_Favorite_PickOne {
 public:
  using CNodeItem_Favorite_PickOne::CNodeItem_Favorite_PickOne;
  std::u16string GetDisplayText() override;
};

}  // namespace Qvpf

// The controls of the mixed-size settings dialog: the paired paper size, the
// line of explanation, and the two ready-made preview pictures (one picture
// of the layout library chosen by the settings; the layered preview of
// "PLW" is in mixed_size_layers.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// The pictures each preview shows when it has no other, by orientation.
inline constexpr DWORD kMixPicturePortrait = 56568;
inline constexpr DWORD kMixPictureLandscape = 56569;
inline constexpr DWORD kMixSecondPortrait = 27264;
inline constexpr DWORD kMixSecondLandscape = 27265;

// The paired paper size: the label is the item's title (bold), the text the
// display name of the size paired with the current "PaperSize" (empty when
// it has none).
class CStaticText_MixPageSize : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
  int GetTitleId() override { return CCtrlBase::GetTitleId(); }
  void ApplyTitleFont() override { CCtrlBase::ApplyTitleFont(); }
  virtual HWND GetTitleWindow() { return titleWindow; }
};

// The explanation: the display name of "MixSizeInfo_A" or "MixSizeInfo_B",
// chosen by the paper size's family, the two orientations and the rotation.
class CStaticText_MixPageInfo : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
  virtual bool IsSmallPaper(const std::string& option);
  virtual bool IsBigPaper(const std::string& option);
  virtual bool IsOrientationOption(const std::string& option);
  virtual bool SetInfoText(const std::u16string& text);
  // True for text B.
  virtual bool SmallPaperInfo(const std::string& rotation);
  virtual bool BigPaperInfo(const std::string& rotation);

 private:
  std::u16string InfoText(bool text_b);
};

// The ready-made preview: a key summed from eight settings picks one of the
// map's pictures; with the dialog's check box cleared the default picture.
class CBitmapCtrl_MixBitmap : public bases::CBitmapCtrl {
 public:
  CBitmapCtrl_MixBitmap(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl_MixBitmap() override;

  void MoveToRect(const RECT&) override {}
  bool NeedsRedraw(unsigned char, bool) override { return true; }
  int GetBitmapId() override;
  bool PaintBackground(HDC memory, int width, int height) override;
  virtual int GetMixBitmapId();
  // Fills the picture map (once, at construction).
  virtual void LoadBitmapMap();

  const std::map<std::uint32_t, std::uint32_t>& GetBitmapMap() const { return bitmapMap; }
  // The key of the remembered settings; false when one matches no row of
  // the bit table.
  static bool MixPictureKey(std::uint32_t& key);
  // The remembered (feature, value) pairs, shared by every control.
  static const std::vector<std::pair<std::string, std::string>>& RememberedSettings();

 protected:
  DWORD DefaultPicture();
  std::map<std::uint32_t, std::uint32_t> bitmapMap;
};

// The ready-made preview of the second pattern: a code of five settings and
// the size lists picks one picture of the code table.
class CBitmapCtrl_MixBitmap_Second : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  bool NeedsRedraw(unsigned char, bool) override { return true; }
  int GetBitmapId() override;
  // The picture code; 0 when a setting cannot be read or the paper size is
  // in neither list.
  std::uint32_t PictureCode();
};

}  // namespace Qvpf

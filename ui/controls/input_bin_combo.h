// The combo box of the input bin (and of the transparency-separator tray)
// that shows on each tray line the paper the printer reports in that tray:
// after the tray's name a picture of the feed direction, then the size with
// its direction, the type and the colour in aligned columns.  The "Auto"
// line may show the job's own paper type and colour, the "Bypass" line the
// paper type of the manual feed.  At its first binding the control
// publishes the trays that may be shown as the setting "ValidTray"
// ("Tray1#Tray2#Bypass#"): the device's tray sequence without hidden bins.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/combo_box.h"

namespace Qvpf {

// The feed-direction pictures of the layout library.
inline constexpr UINT kShortEdgeFeedIcon = 22720;
inline constexpr UINT kLongEdgeFeedIcon = 22721;

// The column texts of one line.
class CTrayInfo {
 public:
  virtual ~CTrayInfo() = default;
  std::u16string paperTypeText;
  std::u16string paperSizeText;
  std::u16string paperColorText;
};

class CComboBox_InputBinAndPaperInfo : public CComboBox {
 public:
  CComboBox_InputBinAndPaperInfo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                 bool show_auto_paper_info);
  ~CComboBox_InputBinAndPaperInfo() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  void SetToolTip(CToolTip* tooltip) override;
  void GetCurrentOptionDisplayName(std::u16string& name) override;

  virtual void BuildValidTrayList();
  virtual void ReadValidTrays();
  // The tray index of a list position; -1 for a line that is no known tray.
  virtual int GetTrayIndex(unsigned position);
  virtual void BuildTrayInfo();
  // The feed-direction icon of a direction ("SEF", "LEF"); null for another.
  virtual HICON LoadDirectionIcon(const std::string& direction);
  // Its id in the layout library; 0 for another direction.
  UINT DirectionIconId(const std::string& direction);
  virtual bool HasTrayPaperColor(int tray_index);
  virtual bool IsOhpPaperType(const std::string& type);
  virtual std::u16string GetTraySizeLine(DWORD tray);
  virtual std::u16string GetTrayTypeLine(DWORD tray);
  virtual std::u16string GetTrayColorLine(DWORD tray);
  virtual std::u16string GetAutoTypeText();
  virtual std::u16string GetAutoColorText();
  virtual std::u16string GetBypassTypeText();

  bool GetAutoInfo() const { return showAutoPaperInfo; }
  const std::vector<std::string>& GetValidTrays() const { return validTrays; }
  // The column texts of an option keyword's line; null without one.
  const CTrayInfo* GetTrayInfo(const std::string& keyword) const;
  int GetNameColumnWidth() const { return nameColumnWidth; }
  int GetSizeColumnWidth() const { return sizeColumnWidth; }
  int GetTypeColumnWidth() const { return typeColumnWidth; }
  int GetColorColumnWidth() const { return colorColumnWidth; }
  int GetTotalWidth() const { return totalWidth; }

 protected:
  // The tray number of a tray index in the per-tray setting names.
  DWORD TrayNumber(int tray_index);
  // Pixels of `units` horizontal dialog units of the dialog window.
  int DialogUnitsX(int units);
  // The text filled with blanks up to `width` pixels.
  std::u16string FillToWidth(const std::u16string& text, int width);
  void DrawColumn(const DRAWITEMSTRUCT& item, const std::u16string& text, int left, int right);
  // The "OHPPaperTypeDisplayName" text for "OHP" under "PLW".
  std::u16string OhpDisplayName();

  std::vector<std::string> validTrays;
  bool showAutoPaperInfo;
  std::map<std::string, std::unique_ptr<CTrayInfo>> trayInfos;
  int nameColumnWidth = 0;
  int typeColumnWidth = 0;
  int sizeColumnWidth = 0;
  int colorColumnWidth = 0;
  int totalWidth = 0;
  CToolTip ownToolTip;
  std::u16string duplicateSizeNames;
};

}  // namespace Qvpf

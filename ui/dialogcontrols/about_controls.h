// The about box's controls and the texts they show: the model name with its
// page-description language, the plug-in's version with the host sub-code,
// the product identification with the description's version comment, the
// legal notices of the version resources (and the core driver's under the
// PostScript core), and the state of the diagnostic-log switch; the logo
// picture that sizes the dialog around it, and the button that opens the
// maker's web site.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// --- The texts ---------------------------------------------------------------

// "*ModelName:" with " PCL" or " PS" by "PDLKind"; empty without a name.
std::u16string AboutModelNameText(IDataMgr* data_mgr);
// Strings 8307, 8303 (filled with the four version words, string 8308 and
// the host sub-code, at most 128 characters), 8305 and, with a product id,
// 26305.  `module_file` names the file whose version resource is read.
std::u16string AboutVersionText(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND window,
                                const std::u16string& module_file);
// With a "*PDCTID:": string 26306 and "*AdditionalVersionComment:" with each
// "&" doubled; else empty.
std::u16string AboutProductIdText(IDataMgr* data_mgr);
// The legal notice of `module_file` (not for the edition "Morvel"); under
// "PS" followed by the core driver's version line.
std::u16string AboutLegalNoticeText(IDataMgr* data_mgr, const std::u16string& module_file);

// The diagnostic-log switch as the about box reads it (once per process).
struct AboutLogSwitch {
  enum class Kind { kNone, kInactive, kActive } kind = Kind::kNone;
  DWORD flags = 0;
  DWORD expiry = 0;     // seconds since 1970 UTC
  DWORD preconfig = 0;  // "Log" of section "Log" of the driver's ".cfg" (no switch)
};
// Reads the switch of the printer: active only with a flag, an expiry and a
// destination folder that exists or can be made (a folder made for the test
// is removed again).
AboutLogSwitch ReadAboutLogSwitch(HANDLE printer);
// The switch's text at `now` (seconds since 1970 UTC), with the local time
// of the layer's time zone.
std::u16string FormatAboutLogSwitch(const AboutLogSwitch& log_switch, std::int64_t now);
// The text of the printer's switch, read on the first call of the process.
std::u16string AboutLogSwitchText(HANDLE printer);

// The file of the user-interface plug-in's own module.
std::u16string AboutModuleFile();

// --- The controls --------------------------------------------------------------

class CStaticText_VersionInfo : public bases::CStaticText {
 public:
  CStaticText_VersionInfo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                          std::string layout_name);
  ~CStaticText_VersionInfo() override;

  // The text stays without a feature of its own.
  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCtlColor(CMsgInfo& message) override;
  DisplayState GetDisplayState() override;

  const std::string& GetOem() const { return oem; }
  const std::u16string& GetText() const { return text; }
  const LOGFONTW& GetLogFont() const { return logFont; }
  HFONT GetFont() const { return font; }

 protected:
  std::string oem;
  std::u16string text;
  LOGFONTW logFont{};
  HFONT font = nullptr;
};

class CBitmapCtrl_CorporationLogo : public bases::CBitmapCtrl {
 public:
  CBitmapCtrl_CorporationLogo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl_CorporationLogo() override;
  const std::u16string& GetProductText() const { return logoText; }

  LRESULT OnInitDialog(CMsgInfo& message) override;
  bool OnPaint() override;
  virtual bool GetChildRect(HWND window, RECT& rect);
  virtual void OffsetItem(int id, int dx, int dy);
  virtual void ScaleItem(int id, double x_factor, double y_factor);
  virtual void DrawLogo(HDC dc);

 protected:
  std::u16string logoText;
  HBITMAP logo = nullptr;
};

class CButton_ExecuteWebSite : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  // The button needs no feature of its own.
  bool Initialize(CToolTip* tooltip) override;
  DisplayState GetDisplayState() override;
  // Opens the maker's web site (string 8311).
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Opens the maker's web site (string 8311) with the shell; false without one.
bool OpenMakerWebSite(IDataMgr* data_mgr, HWND window);

}  // namespace Qvpf

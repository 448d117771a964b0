// The dialog-specific control classes: one class per dialog item whose
// control differs from the generic one, each on its generic base.  Many add
// nothing to their base and behave as it; what each of the others owns
// beyond its base is here: the constraint handler that a
// control makes when it is first bound (and deletes after dropping its
// display information), the favourite dialogs' context, the process-wide
// watermark and form lists, and the texts and tables listed with each class.
// The factory (dialog_factory.h) builds them by item name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/comm_file_dlg.h"
#include "ui/controls/dsp_info.h"
#include "ui/controls/finisher_summary_bitmap.h"
#include "ui/controls/finishing_preview.h"
#include "ui/controls/input_bin_combo.h"
#include "ui/controls/paper_menus.h"
#include "ui/controls/static_text_output_bin.h"
#include "ui/dialogcontrols/about_controls.h"
#include "ui/dialogcontrols/advanced_button.h"
#include "ui/dialogcontrols/booklet_controls.h"
#include "ui/dialogcontrols/basic_tab_controls.h"
#include "ui/dialogcontrols/catalogue.h"
#include "ui/dialogcontrols/custom_form_controls.h"
#include "ui/dialogcontrols/custom_form_entries.h"
#include "ui/dialogcontrols/density_controls.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/fax_tool_button.h"
#include "ui/dialogcontrols/font_size_controls.h"
#include "ui/dialogcontrols/form_browse_controls.h"
#include "ui/dialogcontrols/header_footer_controls.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/graphics_controls.h"
#include "ui/dialogcontrols/image_settings_controls.h"
#include "ui/dialogcontrols/job_type_controls.h"
#include "ui/dialogcontrols/mailbox_controls.h"
#include "ui/dialogcontrols/margin_controls.h"
#include "ui/dialogcontrols/mixed_size_controls.h"
#include "ui/dialogcontrols/mixed_size_layers.h"
#include "ui/dialogcontrols/navi_controls.h"
#include "ui/dialogcontrols/option_controls.h"
#include "ui/dialogcontrols/owns_handler.h"
#include "ui/dialogcontrols/paper_zoom_controls.h"
#include "ui/dialogcontrols/paper_summary.h"
#include "ui/dialogcontrols/pb_summary_list.h"
#include "ui/dialogcontrols/perfect_binding_controls.h"
#include "ui/dialogcontrols/separator_controls.h"
#include "ui/dialogcontrols/sp_dialog_controls.h"
#include "ui/dialogcontrols/sp_list_controls.h"
#include "ui/dialogcontrols/sp_paper_controls.h"
#include "ui/dialogcontrols/tab_margin_controls.h"
#include "ui/dialogcontrols/trim_controls.h"
#include "ui/dialogcontrols/url_controls.h"
#include "ui/dialogcontrols/poster_controls.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/favorites/favorite_tree.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/watermark_preview.h"

namespace Qvpf {

class CForm;
class CHvbHandler;
class CUICmd_Favorite;
class CWaterMarkList;

// What a class's own constructor gets from the factory.
struct BuildRequest {
  CSystemUIInfo* owner;
  IDataMgr* data;
  HWND window;
  const std::string& item;
  const std::string& layout;
  void* context;
  const Construction& values;
};

// A control of the favourite dialogs: keeps the display's context and is
// not usable without one.
template <class Base>
class KeepsContext : public Base {
 public:
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override {
    if (!context) return false;
    return Base::Initialize(tooltip);
  }
  void SetContext(void* value) { context = value; }
  void* GetContext() const { return context; }

 protected:
  void* context = nullptr;
};

// A control that holds the process-wide watermark list.
template <class Base>
class HoldsWatermarks : public Base {
 public:
  using Base::Base;
  void SetWatermarkList(CWaterMarkList* list) { watermarks = list; }
  CWaterMarkList* GetWatermarkList() const { return watermarks; }

 protected:
  CWaterMarkList* watermarks = nullptr;
};

// --- Classes with constructors or members of their own ---------------------

// The page-layout picture: pages per sheet with their order, outlines and
// rotation, a booklet, or a poster's tiles.  The picture's id comes from a
// key spelled from the settings and looked up in the layout map (booklet
// and N-up keys) or the poster map; a booklet of several pages per side
// takes its id from a fixed table.  A key the maps lack gives 0.
class CBitmapCtrl_NupBooklet : public bases::CBitmapCtrl {
 public:
  static constexpr std::size_t kBookletNupTableSize = 192;

  CBitmapCtrl_NupBooklet(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl_NupBooklet() override;

  int GetBitmapId() override;
  // The picture follows every change on the page, not only its feature's.
  bool NeedsRedraw(unsigned char, bool) override { return true; }

  virtual int GetNupBitmapId();
  virtual int GetBookletBitmapId();
  virtual int GetPosterBitmapId();
  virtual int GetBookletNupBitmapId();

  // The id a map holds for a key, 0 when it holds none (nothing is added).
  int LayoutId(const std::string& key) const;
  int PosterId(const std::string& key) const;
  std::size_t LayoutKeyCount() const { return layoutMap.size(); }
  std::size_t PosterKeyCount() const { return posterMap.size(); }
  // The booklet table's entry of an index below kBookletNupTableSize.
  static int BookletNupEntry(std::size_t index);

 protected:
  std::string Current(const char* feature) const;
  bool Is(const char* feature, const char* option) const;
  char ColourLetter() const;
  char OrientationLetter() const;
  char RotationLetter() const;

  std::map<std::string, int> layoutMap;
  std::map<std::string, int> posterMap;
};

// The address of the printer's own web page for a device address: plain
// HTTP to an IPv4 literal, an IPv6 literal in brackets or a host name, then
// "/"; empty for any other text (nothing is opened for it).
std::u16string PrinterWebPageAddress(const std::string& address);

// Opens the printer's web page, or for the feature "InvokeBidi" starts the
// status program; then the focus comes back to the button.
class CButton_PrinterStatus : public bases::CButton {
 public:
  using bases::CButton::CButton;
  LRESULT OnCommand(CMsgInfo& message) override;
  // The device's network address from the device configuration; false when
  // it cannot be had.
  virtual bool QueryNetworkAddress(std::string& address);
};

class CButton_OpenHalvionSettings : public bases::CButton {
 public:
  CButton_OpenHalvionSettings(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                              std::string layout_name);
  ~CButton_OpenHalvionSettings() override;
  CHvbHandler* GetHvbHandler() const { return hvb.get(); }
  // Hidden while the hidden-watermark interaction is not enabled.
  void SetDisplayState(DisplayState state, HWND window) override;
  // The hidden-watermark library's own settings; the page refreshes when
  // they were taken over.
  LRESULT OnCommand(CMsgInfo& message) override;

 protected:
  std::unique_ptr<CHvbHandler> hvb;
};

// The font dialog for "wmLogfont" (sizes stored in points).
class CButton_OpenStampFont : public bases::CButton {
 public:
  CButton_OpenStampFont(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                        std::string layout_name);
  const GDIInfo& GetGdiInfo() const { return gdiInfo; }
  LRESULT OnCommand(CMsgInfo& message) override;
  // The common caption with the suffix of a button that opens a dialog.
  std::u16string GetDisplayText() override;
  virtual bool ChooseFont();
  // The stored font with a face the printer offers, its sizes in screen pixels.
  virtual void ReadFont(LOGFONTW& font);
  virtual void WriteFont(LOGFONTW font);
  // The "*MinValue:" and "*MaxValue:" of "wmLogfont"; false without both or
  // when the minimum is not below the maximum.
  virtual bool GetFontSizeRange(int32_t& minimum, int32_t& maximum);

 protected:
  GDIInfo gdiInfo;
};

// --- Classes that add nothing to their base ---------------------------------

// Shown while the per-user printer value "BidiLink" (subkey "Printer Bidi")
// is 1; polled every 5000 ms by timer 1 of its window while bidirectional
// communication is on.  A click starts the status program.
class CActionBitmap_BidiLink : public bases::CActionBitmap {
 public:
  using Base = bases::CActionBitmap;
  using Base::Base;
  ~CActionBitmap_BidiLink() override;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT WindowProc(CMsgInfo& message) override;
  LRESULT OnClick(CMsgInfo& message) override;
  bool IsPolling() const { return linkPoller != nullptr; }
  DWORD GetLinkState() const { return linkState; }

  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kPollPeriod = 5000;

 protected:
  struct LinkPoller {
    HANDLE printer = nullptr;
    std::u16string subKey;
  };
  std::unique_ptr<LinkPoller> linkPoller;
  DWORD linkState = 0;
};

// The maker's logo: sized to its picture, a click opens the maker's web
// page (string 8311).
class CActionBitmap_Corporation : public bases::CActionBitmap {
 public:
  using Base = bases::CActionBitmap;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnClick(CMsgInfo& message) override;
};

class CBitmapCtrl_Favorites : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
};

class CBitmapCtrl_OutputColor : public bases::CSelectOptionBitmap {
 public:
  using Base = bases::CSelectOptionBitmap;
  using Base::Base;
};

// Chooses a profile file until a usable one is chosen or the user cancels.
class CButton_BrowseProFile : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  std::u16string GetDisplayText() override;
  virtual void Browse();
};

// The layout and watermark tab's Defaults: on PostScript and PCL the
// function-ID-1646 variant, then "wmID" back to its default.
class CButton_DefaultLayoutWatermark : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

// The paper-output defaults: the favourite selection goes back to none
// first (PCL and PLW drivers).
class CButton_DefaultPaperOutput : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

// The colour-profile page's Defaults: both profile files emptied first.
class CButton_DefaultProFile : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

// The watermark and form tab's Defaults: the tab's features, the Edit
// Watermark dialog's features and "wmID" back to their defaults.
class CButton_DefaultT014 : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

// The Edit Watermark dialog's Defaults: the defaults (or the predefined
// watermark being edited) come back, the name in the dialog stays.
class CButton_DefaultWatermark : public HoldsWatermarks<bases::CButton> {
 public:
  using Base = HoldsWatermarks<bases::CButton>;
  using Base::Base;
  void RestoreDefaults() override;
};

// Deletes the selected user watermark after asking; dimmed for a
// predefined one.
class CButton_DelWM : public HoldsWatermarks<bases::CButton> {
 public:
  using Base = HoldsWatermarks<bases::CButton>;
  using Base::Base;
  void SetDisplayState(DisplayState state, HWND window) override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Opens the Edit Watermark dialog for the selected watermark.
class CButton_EditWM : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Opens the Edit Watermark dialog for a new watermark while the list has
// room (message 29 when it is full).
class CButton_NewWM : public HoldsWatermarks<bases::CButton> {
 public:
  using Base = HoldsWatermarks<bases::CButton>;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// After the booklet-finishing dialog a button whose feature became dimmed
// out gives the focus to the previous item.
class CButton_OpenBookletFinishing : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_OpenEditSetting : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
};

// Opens the dialog that loads stored favourites; dimmed while none is
// stored, moved by the edition's item offset.
class CButton_OpenLoadSetting : public OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_OpenLoadSetting> {
 public:
  using Base = OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_OpenLoadSetting>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

// Registers a form file (form_register.h); the page refreshes when the
// form's name became "FormOverlayName".
class CButton_OpenRegisterForm : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_OpenSaveSetting : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
};

// The file dialog for "wmBitmap".
class CButton_OpenSelectBitmap : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  std::u16string GetDisplayText() override;
  virtual void ChooseBitmap();
};

// The colour dialog for "wmColor".
class CButton_OpenStampColor : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  std::u16string GetDisplayText() override;
  virtual void ChooseColor();
};

class CButton_SPSelectPaper : public bases::CButtonSummary {
 public:
  using Base = bases::CButtonSummary;
  using Base::Base;
};

// Perfect binding on or off through the constraint engine, which may ask
// "WARNING_118" (CCstMessageCreator_EnablePerfectBinding).
class CCheckBox_PerfectBinding : public OwnsHandler<bases::CCheckBox, ::Qvpf::CCstHandler_EnablePerfectBinding> {
 public:
  using Base = OwnsHandler<bases::CCheckBox, ::Qvpf::CCstHandler_EnablePerfectBinding>;
  using Base::Base;
  std::unique_ptr<CCstMessageCreator> CreateMessageCreator() override;
};

// Hands out CCstMessage_118 for "WARNING_118", the base's messages else.
class CCstMessageCreator_EnablePerfectBinding : public CCstMessageCreator {
 public:
  using CCstMessageCreator::CCstMessageCreator;
  std::unique_ptr<CCstMessage> CreateMessage(int kind, const std::string& name) override;
};

// The image orders, the two horizontal ones of 2-up pages with texts of
// their own (strings 13423 and 13424).
class CDspInfo_ImageOrder : public CDspInfo_Select {
 public:
  CDspInfo_ImageOrder(IDataMgr* data_mgr, std::u16string regular, std::u16string converse)
      : CDspInfo_Select(data_mgr, nullptr), regularText(std::move(regular)), converseText(std::move(converse)) {}
  std::u16string GetOptionDisplayName(unsigned index) const override;

 protected:
  std::u16string regularText;
  std::u16string converseText;
};

// The page layouts without "Booklet", which booklet layout alone chooses:
// while "BookletLayout" is "On" the feature stays "Booklet".
class CDspInfo_PageLayout : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  bool BuildOptionList(std::vector<Entry>& out) override;
  bool Apply() override;
  bool SelectIndex(CCstMessageCreator* creator, unsigned position) override;

 protected:
  // True when booklet layout keeps the feature (set to "Booklet" if need be).
  bool KeepsBooklet();
};

// A string of the description's string resources; empty when it has none.
std::u16string StringResource(IDataMgr* data, UINT id);

// What both image-order combo boxes do when first bound.
bool InitializeImageOrder(CCtrlBase& control, CToolTip* tooltip, const std::function<void()>& fill);

class CComboBox_ImageOrder : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

class CComboBox_OutputColor : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
};

class CComboBox_OutputMethod : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
};

// A profile choice: the description's options, and the chosen file's name
// (without its folder) as the last line and the shown text of "FileName".
class CComboBox_ProFile : public OwnsHandler<bases::CComboBox, ::Qvpf::CCstHandler_ProFile_ComboBox> {
 public:
  using Base = OwnsHandler<bases::CComboBox, ::Qvpf::CCstHandler_ProFile_ComboBox>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  void GetCurrentOptionDisplayName(std::u16string& name) override;
  // The name of the file the box's feature names; empty without one.
  std::u16string GetFileName();
};

class CEditBox_FormFolder : public bases::CEditBoxMBCS {
 public:
  using Base = bases::CEditBoxMBCS;
  using Base::Base;
};

// The name of the current watermark (the no-watermark text when none);
// opens the watermark menu.  A chosen watermark switches universal emphasis
// printing off.
class CEditBox_WatermarkSummary : public bases::CEditBox_Summary {
 public:
  using Base = bases::CEditBox_Summary;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
  // "MN_SelectWatermark", or nothing while the button beside is disabled.
  std::string GetMenuName() override;
};

// The watermark menu's entries: no watermark (the default option of the
// bound feature), then the watermark list's names.
class CDspInfo_WaterMarkList : public CDspInfo_Select {
 public:
  explicit CDspInfo_WaterMarkList(IDataMgr* data_mgr, CWaterMarkList* list = nullptr);
  bool BuildOptionList(std::vector<Entry>& out) override;
  // Rebuilds only when the list's names changed.
  bool RefreshOptionList() override;
  // The entry of the current watermark; one the list lacks resets to none.
  bool UpdateValue() override;
  bool Apply() override { return false; }
  bool SelectIndex(CCstMessageCreator* creator, unsigned position) override;
  CWaterMarkList* GetList() const { return watermarks; }

 protected:
  CWaterMarkList* watermarks;
  std::string nameFeature = "wmName";
};

// The watermark's name or text: follows every keystroke, refuses a text of
// blanks (and a name longer than the registry keeps) when left or on OK.
class CEditBox_WmName : public bases::CEditBoxMBCS {
 public:
  using Base = bases::CEditBoxMBCS;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  bool IsInRange(const std::u16string& text) override;
  bool CheckTextCharacters(const std::u16string&) override { return true; }
  void ShowValueMessage() override { ShowTextError(); }
  virtual void ShowTextError();
};

class CIconicComboBox_ImageOrder : public bases::CIconicComboBox {
 public:
  using Base = bases::CIconicComboBox;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

class CListBox_DualColorHue : public bases::CIconicListBox {
 public:
  using Base = bases::CIconicListBox;
  using Base::Base;
};

class CListBox_ImageType : public bases::CIconicListBox {
 public:
  using Base = bases::CIconicListBox;
  using Base::Base;
};

// The watermark and form tab's list of watermarks (predefined, then the
// user's).  A watermark and universal emphasis printing exclude each other:
// choosing one while emphasis is on asks (PostScript and the others) or
// switches emphasis off (PCL).
class CListBox_WaterMark : public HoldsWatermarks<bases::CListBox> {
 public:
  using Base = HoldsWatermarks<bases::CListBox>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  // Clicks the Edit button when it is enabled; 1.
  virtual LRESULT OpenSelected();
  // True when the user kept the watermark off (the selection was cleared).
  virtual bool CheckExclusiveSettings();

 protected:
  // The question is showing: a refresh meanwhile does not ask again.
  bool asking = false;
};

// Deletes the current user watermark after asking; greyed for a predefined one.
class CMenuAction_DelWM : public HoldsWatermarks<bases::CMenuAction> {
 public:
  using Base = HoldsWatermarks<bases::CMenuAction>;
  using Base::Base;
  bool OnSelect(UINT id) override;
  UINT GetMenuState() override;
};

class CMenuAction_EditWM : public bases::CMenuAction {
 public:
  using Base = bases::CMenuAction;
  using Base::Base;
  bool OnSelect(UINT id) override;
};

// Opens the Edit Watermark dialog for a new watermark while the list has room.
class CMenuAction_NewWM : public HoldsWatermarks<bases::CMenuAction> {
 public:
  using Base = HoldsWatermarks<bases::CMenuAction>;
  using Base::Base;
  bool OnSelect(UINT id) override;
  UINT GetMenuState() override;
};

// One menu item per watermark entry, the current one checked.
class CMenuItems_Watermark : public bases::CMenuItems {
 public:
  using Base = bases::CMenuItems;
  using Base::Base;
  void AddItems() override;
  // The list the entries come from (tests give their own).
  void SetWatermarkList(CWaterMarkList* list) { watermarks = list; }

 protected:
  CWaterMarkList* watermarks = nullptr;
};

class CRadioButtons_BookletCreationUnits
    : public OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_BookletCreationUnits> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_BookletCreationUnits>;
  using Base::Base;
};

class CRadioButtons_BookletFinishing : public OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_BookletFinishing> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_BookletFinishing>;
  using Base::Base;
};

class CRadioButtons_BookletFinishingUnits
    : public OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_BookletFinishingUnits> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_BookletFinishingUnits>;
  using Base::Base;
};

class CRadioButtons_Divide : public OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_Divide> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_Divide>;
  using Base::Base;
};

class CRadioButtons_PageLayout : public bases::CRadioButtons {
 public:
  using Base = bases::CRadioButtons;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

// The profile mode; switching to "ICCFile" checks both profile files.
class CRadioButtons_ProFileSettings
    : public OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_ProFile_RadioButtons> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons, ::Qvpf::CCstHandler_ProFile_RadioButtons>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

// Another position zeroes both offsets.
class CRadioButtons_WmPosition : public bases::CRadioButtons {
 public:
  using Base = bases::CRadioButtons;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CStaticText_BookletCreationUnits
    : public OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_BookletCreationUnitsText> {
 public:
  using Base = OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_BookletCreationUnitsText>;
  using Base::Base;
};

class CStaticText_BookletFinishingUnits
    : public OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_BookletFinishingUnitsText> {
 public:
  using Base = OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_BookletFinishingUnitsText>;
  using Base::Base;
};

class CStaticText_Favorites : public bases::CStaticTextTitle {
 public:
  using Base = bases::CStaticTextTitle;
  using Base::Base;
};

// A new printer-status button for the item.
std::unique_ptr<CButton_PrinterStatus> CreatePrinterStatusButton(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND dialog,
                                                                 const std::string& item,
                                                                 const std::string& layout_name);

}  // namespace Qvpf

// The root of every control of the user-interface plug-in: the binding of one
// layout item to its dialog item windows ("Resource", "Title") and, through
// its display information, to one feature; the display state applied to the
// windows; the refresh cycle that re-reads the feature and writes to the
// windows only what changed; tool tips, hot-key letters, help, the context
// menu and the item's "*Action:".
//
// Process-wide: one bold title font shared by all controls, made by the
// first title that needs it and deleted by the last control that goes, and
// the count of live controls; one mutex guards both.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/display_state.h"
#include "ui/controls/dsp_info.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// The bits of GetDisplayFlags.
inline constexpr unsigned char kFlagRebound = 0x01;
inline constexpr unsigned char kFlagStateChanged = 0x02;
inline constexpr unsigned char kFlagOptionStatesChanged = 0x04;

// Layout type codes of the control factory.
inline constexpr DWORD kTypeStaticText = 5;
inline constexpr DWORD kTypeStaticTextWithGroup = 6;
inline constexpr DWORD kTypeStaticTextTitle = 7;
inline constexpr DWORD kTypeStaticTextDescription = 8;
inline constexpr DWORD kTypePushButton = 14;
inline constexpr DWORD kTypeRadioButtons = 15;
inline constexpr DWORD kTypeRadioButtonsWithGroup = 16;
inline constexpr DWORD kTypeCheckBox = 18;
inline constexpr DWORD kTypeMenu = 26;
inline constexpr DWORD kTypeMenuItem = 27;
inline constexpr DWORD kTypeMenuSeparator = 28;
inline constexpr DWORD kTypeStaticControl = 32;

class CCtrlBase : public IDisplayControl {
 public:
  CCtrlBase(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item_name, int suffix_string_id);
  ~CCtrlBase() override;

  // --- The display's calls -----------------------------------------------
  bool Initialize(CToolTip* tooltip) override;
  bool IsToolTipEnabled() override;
  void GetHotKeys(std::string& keys) override { GetHotKeyText(keys); }
  LRESULT OnInitDialog(CMsgInfo&) override { return 0; }
  LRESULT Update(CMsgInfo& message) override;
  bool Validate() override { return true; }
  bool ValidatesOnlyWhenShown() override { return false; }
  void OnLeave(CMsgInfo&) override {}
  bool IsControlWindow(HWND window) override { return window && window == controlWindow; }
  bool IsItemId(UINT id) override { return id != 0 && static_cast<int>(id) == controlId; }
  bool IsTitleWindow(HWND window) override { return window && window == titleWindow; }
  LRESULT OnDrawItem(LPARAM) override { return 0; }
  LRESULT OnHelp(CMsgInfo& message) override;
  LRESULT GetToolTipText(CMsgInfo& message) override;

  // --- The base slots -----------------------------------------------------
  virtual void SetDisplayState(DisplayState state, HWND window);
  virtual void ApplyDisplayState() { ApplyDisplayStateTo(nullptr); }
  virtual void ApplyDisplayStateTo(HWND window) { SetDisplayState(GetDisplayState(), window); }
  virtual bool ValidateOnLeave() { return Validate(); }
  virtual LRESULT OnContextMenu(CMsgInfo& message);
  virtual void GetHotKeyText(std::string& out);
  virtual unsigned char GetDisplayFlags();
  virtual void RefreshList(unsigned char flags, bool value_changed);
  virtual void RefreshValue() { ApplyDisplayState(); }
  virtual void Refresh(unsigned char flags, bool value_changed);
  virtual bool RebindFeature();
  virtual bool TextFitsWindow(HWND window);
  virtual bool HasDspInfo() const { return dspInfo != nullptr; }
  virtual void SetItemText();
  virtual bool GetAction(std::string& action);
  virtual bool HasDialogOrMenuAction();
  CSystemUIInfo* GetOwner() const { return owner; }
  IDataMgr* GetDataMgr() const { return dataMgr; }
  const std::string& GetItemName() const { return itemName; }
  CDspInfo* GetDspInfo() const { return dspInfo.get(); }
  virtual void SetDspInfo(std::unique_ptr<CDspInfo> info) { dspInfo = std::move(info); }
  HWND GetDialogWindow() const { return dialogWindow; }
  HWND GetControlWindow() const { return controlWindow; }
  HWND GetTitleWindow() const { return titleWindow; }
  int GetItemId() const { return controlId; }
  virtual int GetTitleId() { return titleId; }
  std::string GetFeatureName() const;
  DisplayState GetFeatureState() const;
  std::u16string GetFeatureDisplayName() const;
  void SetSuffixStringId(int id) { suffixStringId = id; }
  int GetSuffixStringId() const { return suffixStringId; }
  void SetTextBuffer(const std::u16string& text) { textBuffer = text; }
  const std::u16string& GetTextBuffer() const { return textBuffer; }
  virtual std::u16string GetDisplayText();
  virtual bool IsAvailable();
  virtual std::u16string SelectTextVariant(const std::u16string& text);
  virtual void ShiftWindow(POINT offset, HWND window);
  virtual std::string GetHelpTopic(CMsgInfo* message = nullptr);
  virtual int RunOptionAction(unsigned option_index);
  virtual int OpenActionDialog(const std::string& dialog_name);
  virtual void ApplyTitleFont();
  virtual bool IsTitleBold();
  virtual bool GetOwnerFlag() const;
  virtual DisplayState AdjustStateForSheet(DisplayState state);
  virtual DisplayState GetDisplayState();

  // The live controls and the shared bold font, for tests.
  static int LiveControlCount();
  static HFONT SharedTitleFont();

 protected:
  // The layout lookups of the item; an item the layout does not know answers
  // nothing.
  bool LayoutResource(const std::string& item, const char* kind, DWORD& id) const;
  std::string LayoutFeature() const;
  DWORD LayoutType() const;
  // The first value of an attribute of the bound feature; empty when none.
  std::string FirstFeatureAttribute(const char* attribute) const;

  CSystemUIInfo* owner;
  IDataMgr* dataMgr;
  HWND dialogWindow;
  HWND titleWindow = nullptr;
  int titleId = 0;
  HWND controlWindow = nullptr;
  int controlId = 0;
  std::string itemName;
  std::unique_ptr<CDspInfo> dspInfo;
  std::u16string textBuffer;
  int suffixStringId;
};

// The string resource library's name ("String"), for message creators.
std::u16string StringLibraryName(IDataMgr* data_mgr);
// String `id` of that library; empty when it has none.
std::u16string LibraryString(IDataMgr* data_mgr, UINT id);

// The label of a layout item without a feature: the string its "Name"
// attribute names, through the item's text variant and without accelerator
// marks; empty when it has none.
std::u16string LayoutNameLabel(IDataMgr* data_mgr, const std::string& item);

// The leading character after the first single "&" of a label; 0 when none.
char16_t AcceleratorOf(const std::u16string& label);

}  // namespace Qvpf

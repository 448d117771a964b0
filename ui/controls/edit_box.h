// The edit box of a typed feature value (CEditBox) and the box of a whole
// number (CEditBox_Value).  The text follows the window keystroke by
// keystroke and is committed when the window loses the focus; a refused
// text never reaches the settings.  A loss of focus to Cancel (while the
// mouse is down on it), to the sheet's Cancel, to the item's related control
// or while the display is being left checks nothing.
#pragma once

#include <memory>
#include <string>

#include "jobheader/text_checks.h"
#include "ui/controls/button.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type code of edit items.
inline constexpr DWORD kTypeEditBox = 12;

class CEditBox : public CCtrlBase, public IControlWindowProc {
 public:
  CEditBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
  ~CEditBox() override;

  bool ValidatesOnlyWhenShown() override { return true; }
  void OnLeave(CMsgInfo&) override { leaving = true; }
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void RefreshValue() override;

  virtual LRESULT OnTextChange(CMsgInfo& message);
  virtual LRESULT CommitText(CMsgInfo& message);
  virtual bool IsInRange(const std::u16string& text);
  virtual bool CheckTextCharacters(const std::u16string&) { return true; }
  virtual int GetUnitKind();
  virtual std::u16string ReadText();
  virtual void SetTextAndCaret(const std::u16string& text);
  // True when the text is refused as a number text; the plain box takes any.
  virtual bool NormalizeText(std::u16string&) { return false; }
  virtual void ShowValueMessage() {}
  virtual bool IsCheckWanted(CMsgInfo* message);
  LRESULT WindowProc(CMsgInfo& message) override;
  // The keys the box's window procedure offers to the hot-key handling
  // first; non-zero when handled (the window's own procedure then never
  // sees the message).
  virtual long OnHotKey(CMsgInfo& message);
  virtual void SubclassWindow();
  virtual bool IsCancelFocused();
  virtual bool IsFocusOnRelatedControl(CMsgInfo& message);

  bool IsLeaving() const { return leaving; }
  // The text-entry rules of the bound feature, made anew at each list
  // refresh; null before the first.
  CCheckStringCode* GetChecker() const { return checker.get(); }

 protected:
  std::unique_ptr<CCheckStringCode> checker;
  bool busy = false;
  bool leaving = false;
  WNDPROC previousWindowProc = nullptr;
};

class CEditBox_Value : public CEditBox {
 public:
  using CEditBox::CEditBox;

  bool Validate() override;
  void OnLeave(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void RefreshValue() override;
  void Refresh(unsigned char flags, bool value_changed) override;
  LRESULT OnTextChange(CMsgInfo&) override { return 1; }
  LRESULT CommitText(CMsgInfo& message) override;
  bool NormalizeText(std::u16string& text) override;
  void ShowValueMessage() override;

  virtual int ToStoredValue(int shown);
  virtual int ToDisplayValue(int stored);
  virtual void SetValueText(int shown);
  void SetFactor(int value) { factor = value; }
  int GetFactor() const { return factor; }
  virtual void GetRange(int& maximum, int& minimum);
  virtual std::u16string FormatValue(int value);
  virtual int GetMinValue();
  virtual int GetMaxValue();

 protected:
  // The number of an accepted text, set by NormalizeText.
  int typedValue = 0;
  int factor = 1;
};

}  // namespace Qvpf

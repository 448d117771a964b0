// Text entries checked against the feature's text-entry rules of the
// description (CEditBoxSBCS: single-byte characters only; CEditBoxMBCS and
// the user-identifier box CEditBoxMBCS_UserID: double-byte characters too).
// A refused text brings back the last accepted one with a message and keeps
// the focus in the box.  CEditBox_Summary is the read-only summary box of a
// tab: it never keeps the focus and opens its menu when entered.
#pragma once

#include <string>

#include "ui/controls/edit_box.h"
#include "ui/controls/subclass_base.h"

namespace Qvpf {

// What the checked text boxes share: the last accepted text, the check of a
// text before the display is left, and the commit on leaving the box.
class CEditBoxCheckedText : public CEditBox {
 public:
  CEditBoxCheckedText(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                      bool single_byte_only)
      : CEditBox(owner_info, data_mgr, dialog, std::move(item)), singleByteOnly(single_byte_only) {}

  bool Validate() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;
  bool CheckTextCharacters(const std::u16string& text) override;

  const std::u16string& GetLastAcceptedText() const { return lastAcceptedText; }

 protected:
  std::u16string lastAcceptedText;
  bool singleByteOnly;
};

class CEditBoxSBCS : public CEditBoxCheckedText {
 public:
  CEditBoxSBCS(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CEditBoxCheckedText(owner_info, data_mgr, dialog, std::move(item), true) {}
  void ShowValueMessage() override;
};

class CEditBoxMBCS : public CEditBoxCheckedText {
 public:
  CEditBoxMBCS(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CEditBoxCheckedText(owner_info, data_mgr, dialog, std::move(item), false) {}
  void ShowValueMessage() override;
  // Shortens the text to the feature's maximum length: UTF-16 units without
  // splitting a character when the job text is UTF-8, else bytes of the
  // settings' code page.  True when it was shortened.
  virtual bool TruncateToLimit(std::u16string& text);
};

class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  void ShowValueMessage() override;
};

// The summary box's window hook: no context menu of the edit window's own.
class CSubClass_Summary : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
};

class CEditBox_Summary : public CEditBox {
 public:
  using CEditBox::CEditBox;
  ~CEditBox_Summary() override;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  LRESULT OnCtlColor(CMsgInfo& message) override;
  // Shows the layout menu below the box; false for an empty name.
  virtual bool OpenMenu(const std::string& menu_name);
  // The layout name of the menu the box opens; empty for none.
  virtual std::string GetMenuName() = 0;

 protected:
  // `menu`, or nothing while the push button `button` beside the box (an
  // item of the layout with a window in the dialog) is disabled.
  std::string MenuUnlessButtonDisabled(const std::string& button, const std::string& menu);

  CSubClass_Summary summarySubclass;
};

}  // namespace Qvpf

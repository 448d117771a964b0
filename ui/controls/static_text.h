// The static texts: labels, titles (bold), the unit of measurement of the
// sheet, the description of the selected option, and static controls that
// only follow their feature's state.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Base of the text items. Update is virtual and also serves OnInitDialog, so a derived class that
// overrides it changes the first display as well.
class CStaticText : public CCtrlBase {
 public:
  CStaticText(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int suffix_string_id,
              std::string display_layout_name)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), suffix_string_id),
        displayLayoutName(std::move(display_layout_name)) {}

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT Update(CMsgInfo& message) override;
  // The item is its own title: whatever is done to the title id acts on this very control.
  int GetTitleId() override { return GetItemId(); }
  // Left empty so that plain labels keep their normal font; the group and title classes call the
  // base version again.
  void ApplyTitleFont() override {}
  virtual HWND GetTextWindow() { return GetControlWindow(); }
  const std::string& GetDisplayLayoutName() const { return displayLayoutName; }

 protected:
  std::string displayLayoutName;
};

class CStaticTextWithGroup : public CStaticText {
 public:
  using CStaticText::CStaticText;
  void ApplyTitleFont() override { CCtrlBase::ApplyTitleFont(); }
};

class CStaticTextTitle : public CStaticText {
 public:
  using CStaticText::CStaticText;
  void ApplyTitleFont() override { CCtrlBase::ApplyTitleFont(); }
};

class CStaticText_Units : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // Replaces the flag test of the base, since the text comes from a setting and not from the
  // caption.
  LRESULT Update(CMsgInfo& message) override;
};

class CStaticTextDescription : public CStaticText {
 public:
  using CStaticText::CStaticText;
  unsigned char GetDisplayFlags() override;
  // Returns the buffer that GetDisplayFlags fills, so the flags must be fetched first, as
  // CStaticText::Update does.
  std::u16string GetDisplayText() override { return GetTextBuffer(); }
};

// An information text stays enabled on a sheet without permission.
class CStaticText_Info : public CStaticText {
 public:
  using CStaticText::CStaticText;
  DisplayState AdjustStateForSheet(DisplayState state) override { return state; }
};

// Derives from CCtrlBase directly: its Update applies the state but never writes a text, and
// GetTextWindow gives null to match.
class CStaticControl : public CCtrlBase {
 public:
  using CCtrlBase::CCtrlBase;
  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnContextMenu(CMsgInfo&) override { return 0; }
  virtual HWND GetTextWindow() { return nullptr; }
};

}  // namespace Qvpf

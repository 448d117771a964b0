// The combo box with an editable field (CEditComboBox): the list offers the
// feature's option texts while the field shows the feature's text value;
// every key of the field goes through the hot-key filter, and the field's
// loss of focus and changes reach operations that derived classes fill in.
// CEditComboBox_Favorite adds the text rules of a name field (characters of
// the description's rules, a length in characters or in bytes).
#pragma once

#include <memory>
#include <string>

#include "jobheader/text_checks.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"

namespace Qvpf {

// Layout type code of edit-combo items.
inline constexpr DWORD kTypeEditComboBox = 13;

// The bits of CEditComboBox's flags.
inline constexpr unsigned char kEditComboRefused = 0x01;  // a derived class refused the text
inline constexpr unsigned char kEditComboLeft = 0x02;     // the control was left

class CEditComboBox : public CComboBox, public IControlWindowProc {
 public:
  using CComboBox::CComboBox;
  ~CEditComboBox() override;

  void OnLeave(CMsgInfo&) override { flags |= kEditComboLeft; }
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  void RefreshValue() override;
  void Refresh(unsigned char refresh_flags, bool value_changed) override;

  virtual std::u16string GetEditText();
  virtual LRESULT OnEditUpdate(CMsgInfo&) { return 1; }
  virtual LRESULT OnEditKillFocus(CMsgInfo&) { return 1; }
  virtual bool ShouldCommitOnKillFocus(CMsgInfo* message);
  virtual void SubclassEdit();
  virtual LRESULT OnEditMessage(CMsgInfo& message);
  LRESULT WindowProc(CMsgInfo& message) override { return OnEditMessage(message); }

  // Writes the field and puts the caret behind its last character.
  void SetEditText(const std::u16string& text);
  HWND GetEditWindow() const { return editWindow; }
  unsigned char GetFlags() const { return flags; }

 protected:
  unsigned char flags = 0;
  WNDPROC previousEditProc = nullptr;
  HWND editWindow = nullptr;
};

class CEditComboBox_Favorite : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;

  LRESULT OnCommand(CMsgInfo& message) override;
  virtual LRESULT OnCloseUp(CMsgInfo& message);
  // The text is acceptable, within the length limits and, with
  // refuse_blank, not made only of white space.
  virtual bool ValidateText(const std::u16string& text, bool refuse_blank);
  virtual bool IsTextAcceptable(const std::u16string& text);
  virtual int GetMaxTextLength() = 0;
  virtual int GetMinTextLength() = 0;

  // The title, the field's limit and the text rules of `feature`.
  void InitializeTextCheck(const std::string& feature);
  // Shortens the text to the maximum length (UTF-16 units under UTF-8 job
  // text, else bytes of the settings' code page); true when it was cut.
  bool TruncateToMaxLength(std::u16string& text);

 protected:
  std::unique_ptr<CCheckStringCode> textChecker;
  bool selectionEnded = false;
};

}  // namespace Qvpf

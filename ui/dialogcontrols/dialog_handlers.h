// The constraint handlers that dialog-specific controls own: each wraps the
// data manager's handler, keeps the data manager beside it and forwards every
// operation to the wrapped handler until its control's behaviour replaces
// one.  A control makes its handler when it is first bound, hands it to its
// display information and deletes it after dropping that display
// information.
#pragma once

#include <atomic>
#include <string>

#include "constraints/cst_handler_override.h"

namespace Qvpf {

class IDataMgr;

class CCstHandler_Dialog : public CCstHandler_Override {
 public:
  CCstHandler_Dialog(ICstHandler* handler, IDataMgr* data_mgr);
  ~CCstHandler_Dialog() override;
  CCstHandler_Dialog(const CCstHandler_Dialog&) = delete;
  CCstHandler_Dialog& operator=(const CCstHandler_Dialog&) = delete;
  IDataMgr* GetDataMgr() const { return dataMgr; }
  // The handlers alive in the process, for tests.
  static int LiveCount();

 protected:
  IDataMgr* dataMgr;
};

class CCstHandler_EmailAddressOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
// Switching perfect binding where the rules' only conflicts are the three
// duplex conditions ("PDLKind" "PLW", "Duplex" "None", "DuplexOption"
// "True") asks "WARNING_118".  The check itself answers false always; the
// engine acts on the kind and message name it leaves.
class CCstHandler_EnablePerfectBinding : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
};
// The duplex rule above, on a check's result.
bool IsPerfectBindingDuplexConflict(const CWhyCstInfo& why);
// Dimmed out while the printer's user has no stored favourite.
class CCstHandler_OpenLoadSetting : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};
class CCstHandler_PrintPositionUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
// The colour-profile page's handlers: a change that would make an unusable
// profile file take effect is silent, and its solutions drop the file and
// put the profile back to its default (profile_controls.h).
class CCstHandler_ProFile : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  void SetDialogWindow(HWND window) { dialogWindow = window; }
  // The code of each side this change checks (0 when usable or unchecked):
  // monitor first.
  virtual void CheckSides(const std::string& feature, const std::string& option, int codes[2]) = 0;

 protected:
  HWND dialogWindow = nullptr;
};
// The profile mode switched to "ICCFile": both sides as they are set.
class CCstHandler_ProFile_RadioButtons : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;
  void CheckSides(const std::string& feature, const std::string& option, int codes[2]) override;
};
// A profile feature switched to "FileName": that side's file.
class CCstHandler_ProFile_ComboBox : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;
  void CheckSides(const std::string& feature, const std::string& option, int codes[2]) override;
};
// Dims the URL dialog's OK button while no address ("SpecifyURL") is
// entered.
class CCstHandler_URLOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// --- Booklet creation ---------------------------------------------------------
// A booklet folded and stapled in subsets holds at most the device's sheet
// limit per subset: the number after the last "_" of the current
// "MaxBookletNumber" option.

// The sheet limit; INT_MAX (no limit) when "MaxBookletNumber" cannot be read
// or names no number.
int MaxBookletNumber(IDataMgr* data_mgr);
// The current booklet is divided into subsets, folded and stapled, with more
// sheets per subset than the limit.
bool CheckSheetsPerSubsets(IDataMgr* data_mgr);

// A change that makes a folded and stapled booklet's custom subsets exceed
// the sheet limit brings the subsets down to the limit; the subclass says
// which change and how it is asked.
class CCstHandler_SubsetLimit : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  // The rule for a requested change.
  virtual bool IsOverLimit(const std::string& feature, const std::string& option) = 0;

 protected:
  // The change is silent.
  virtual void MarkOverLimit(CWhyCstInfo& why);
};

// Choosing custom subsets for a folded and stapled booklet: silently, or
// under "PLW" with a question that names the four settings involved.
class CCstHandler_Divide : public CCstHandler_SubsetLimit {
 public:
  using CCstHandler_SubsetLimit::CCstHandler_SubsetLimit;
  bool IsOverLimit(const std::string& feature, const std::string& option) override;

 protected:
  void MarkOverLimit(CWhyCstInfo& why) override;
};

// Folding and stapling a booklet in custom subsets, under "PS" only.
class CCstHandler_BookletFinishing : public CCstHandler_SubsetLimit {
 public:
  using CCstHandler_SubsetLimit::CCstHandler_SubsetLimit;
  bool IsOverLimit(const std::string& feature, const std::string& option) override;
};

// The centre margin's unit group is dimmed unless the page layout is a
// booklet.
class CCstHandler_BookletUnitsGroup : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};
class CCstHandler_BookletCreationUnits : public CCstHandler_BookletUnitsGroup {
 public:
  using CCstHandler_BookletUnitsGroup::CCstHandler_BookletUnitsGroup;
};
class CCstHandler_BookletFinishingUnits : public CCstHandler_BookletUnitsGroup {
 public:
  using CCstHandler_BookletUnitsGroup::CCstHandler_BookletUnitsGroup;
};

// The centre margin's unit text is dimmed while there is no centre margin
// ("CenterMargin" "Off").
class CCstHandler_BookletUnitsText : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};
class CCstHandler_BookletCreationUnitsText : public CCstHandler_BookletUnitsText {
 public:
  using CCstHandler_BookletUnitsText::CCstHandler_BookletUnitsText;
};
class CCstHandler_BookletFinishingUnitsText : public CCstHandler_BookletUnitsText {
 public:
  using CCstHandler_BookletUnitsText::CCstHandler_BookletUnitsText;
};

}  // namespace Qvpf

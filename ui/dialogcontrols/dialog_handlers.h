// The constraint handlers that dialog-specific controls own: each wraps the
// data manager's handler, keeps the data manager beside it and forwards every
// operation to the wrapped handler until its control's behaviour replaces
// one.  A control makes its handler when it is first bound, hands it to its
// display information and deletes it after dropping that display
// information.
#pragma once

#include <atomic>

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

class CCstHandler_AddCustomForm : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_Booklet : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_BookletCreationUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_BookletCreationUnitsText : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_BookletFinishing : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_BookletFinishingUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_BookletFinishingUnitsText : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_CoverOptions : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_CreepSettingUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_CutMethod : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_Decimal_CustomForm : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_DeleteCustomForm : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_Divide : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_EmailAddressOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_EnablePerfectBinding : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_GraphicsMode : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_InsertOptions : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_OpenLoadSetting : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_OpenSaveSetting_Pellan : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_PrintMarginsPaperSize : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_PrintPositionUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_ProFile_ComboBox : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_ProFile_RadioButtons : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_ShareCustomForm : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_TabMarginShift : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};
class CCstHandler_URLOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
};

}  // namespace Qvpf

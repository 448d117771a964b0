// The description text of the output bin on the finishing tab.  Besides
// describing the current bin it keeps "OutputBin" in line with the output-bin
// rules: at every refresh, when the rules name exactly one change for the
// current finishing and tray settings, that change is written first.
#pragma once

#include <memory>

#include "constraints/cst_output_bin.h"
#include "ui/controls/static_text.h"

namespace Qvpf {

class CStaticText_OutputBin : public CStaticTextDescription {
 public:
  CStaticText_OutputBin(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                        std::string display_layout_name = {})
      : CStaticTextDescription(owner_info, data_mgr, dialog, std::move(item), 0, std::move(display_layout_name)) {}
  ~CStaticText_OutputBin() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;

 protected:
  std::unique_ptr<CCstHandler_OutputBin> outputBinRules;
};

}  // namespace Qvpf

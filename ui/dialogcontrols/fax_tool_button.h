// The fax tab's tool button: opens the fax library's phone book, then acts
// as any button (its action and help).
#pragma once

#include <memory>
#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class CPcFaxHandlerProxy;

class CButton_FaxExeTool : public bases::CButton_DOT {
 public:
  using Base = bases::CButton_DOT;
  CButton_FaxExeTool(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                     std::string display_layout_name);
  ~CButton_FaxExeTool() override;
  LRESULT OnCommand(CMsgInfo& message) override;
  // The fax library's binding; null when it could not be made.
  CPcFaxHandlerProxy* GetFaxProxy() const { return fax.get(); }

 protected:
  std::unique_ptr<CPcFaxHandlerProxy> fax;
};

}  // namespace Qvpf

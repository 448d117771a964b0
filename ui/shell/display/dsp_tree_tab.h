// The display of an item-tree page of the document or device sheet: a page
// of the common property-sheet service's own tree of items.  The page is
// added with its title; its items are filled by the item-tree pages' own
// classes.
#pragma once

#include <string>

#include "platform/compstui.h"
#include "ui/shell/display/dsp_base.h"

namespace Qvpf {

class CDspTreeTab : public CDspBase {
 public:
  CDspTreeTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);

  HPROPSHEETPAGE Create() override;
  const std::u16string& GetTitle() const { return title_; }

 protected:
  std::u16string title_;
  COMPROPSHEETUI ui_{};
};

}  // namespace Qvpf

// The poster and booklet dialog: the page layout (plain, poster, booklet)
// with the poster grid and the booklet's details; "IsOpenPosterBookletDialog"
// is "True" while it shows.  Its controls show no tool tips.
#pragma once

#include "ui/shell/commands/display_classes.h"

namespace Qvpf {

class CDlgPosterBooklet : public CFlaggedDlg {
 public:
  CDlgPosterBooklet(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenPosterBookletDialog") {}
  bool IsToolTipDisabled() const override { return true; }
};

// Installs the dialog under its four layout names.
void InstallPosterDialogs();

}  // namespace Qvpf

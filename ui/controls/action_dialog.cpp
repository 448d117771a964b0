// The dialogs that items and options open by their "*Action:".
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

int CCtrlBase::OpenActionDialog(const std::string&) { return 0; }

}  // namespace Qvpf

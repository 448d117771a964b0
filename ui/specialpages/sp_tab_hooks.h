// What the shell's special-pages tab runs (through the hooks it declares):
// on activation the constraint manager's lists are refreshed and the key-0
// list is reloaded from the stored summary block; on leaving, the
// special-pages check runs (before the tab's own validation).
#pragma once

namespace Qvpf {

class IDataMgr;

void OnSpecialPagesTabActivate(IDataMgr* data);
void OnSpecialPagesTabLeave(IDataMgr* data);

}  // namespace Qvpf

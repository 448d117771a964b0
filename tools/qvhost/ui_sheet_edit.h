// qvhost ui sheet --type ITEM=TEXT / --spin ITEM=N: the user's typing into
// (or stepping) an edit or spin box of the sample printer's sheets.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "sheet", the rest the edits in order.
int RunUiSheetEdits(const Args& args);

}  // namespace qvhost

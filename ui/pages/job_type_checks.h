// The job-type checks: before a tab is left and before the sheet is applied,
// the entries that the current job type needs are checked.  At the first
// missing or too short entry the user sees the message that explains it,
// the job type's dialog opens again with the input focus on the item to fill
// in, and the check fails, so that the tab refuses to be left or applied.
// At most one message and one dialog per call.
//
//   "SaveToMailBox"  mailbox number not 0; with "RetrieveDocType" "Manual" a
//                    document name                      -> DLG_D005_SaveToMailbox
//   "SamplePrint"    a user ID (none needed for "pfsst_OEM" "Morvel" or
//                    "pfsst_AccountingType" "Simple")   -> DLG_D003_SamplePrint
//   "SecurePrint"    a user ID (unless it comes from the login name) and a
//                    passcode of at least "MinDigitPasscode" characters
//                                                       -> DLG_D002_SecurePrint
//   "Form"           a form name                        -> DLG_D047_CreateBackgroundForm
//
// The dialogs are made by name through the display factory and run through
// the UI commands that restore the settings when the user cancels.
#pragma once

#include <string>

#include "platform/window.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// True when nothing is missing.  The displays reach it through
// ValidateJobTypeSettings (InstallSheetTabs installs it there).
bool CheckJobTypeSettings(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND parent);

// Opens the job type's dialog `dialog_name` modal to `parent` with the focus
// on `focus_item`.  The secure- and sample-print dialogs of a "PLW" printer
// whose customised or pre-configured default job type is the current one
// fall back to normal printing when cancelled with an empty user ID.
void OpenJobTypeDialog(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND parent, const std::string& dialog_name,
                       const std::string& focus_item);

}  // namespace Qvpf

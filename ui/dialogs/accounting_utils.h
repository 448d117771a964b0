// The passcode and login-name rules of the job-type dialogs, for the tabs'
// job-type checks: they live with the dialog controls that use them.
#pragma once

#include "ui/dialogcontrols/accounting_utils.h"

// The check of the settings a command line gives (--set FEATURE=OPTION and
// the options that stand for one) against the sample printer's description,
// before anything is printed or stored: a feature of the printer, one of its
// options, or for a number feature a number in its range, refused with the
// range message the property sheet shows for it.
#pragma once

#include <string>

#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/arguments.h"

namespace qvhost {

// Empty when every setting is one the printer takes; else the reason for the
// first that is not ("unknown feature Duplx (did you mean Duplex?)",
// "Copies takes a number from 1 to 999.").
std::string CheckSettings(HANDLE printer, const SettingList& settings);

// The same over a data manager of the printer that is already set up.
std::string CheckSettings(Qvpf::IDataMgr& data, const SettingList& settings);

}  // namespace qvhost

// The command-line host: plays the print system's part on this machine.  Each
// sub-command lives in its own source file and registers itself:
//
//   static qvhost::Command show("show-printer", "shows the sample printer", Run);
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvhost {

using Args = std::vector<std::string>;
using CommandFn = std::function<int(const Args& args)>;

struct Command {
  Command(std::string name, std::string summary, CommandFn run);
};

// The folder of the sample driver the host installs (samples/<name>/ in the
// source tree unless --driver-folder or $QV_SAMPLE_DRIVER says otherwise).
std::string SampleDriverFolder();

}  // namespace qvhost

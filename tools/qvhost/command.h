// The command-line host: plays the print system's part on this machine.  Each
// sub-command lives in its own source file, which defines its entry point
// below; main.cpp's table names them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvhost {

using Args = std::vector<std::string>;
using CommandFn = std::function<int(const Args& args)>;

// The sub-commands' entry points: each takes the arguments after its name
// and returns the process status.
int DiscoverCommand(const Args& args);
int JobsCommand(const Args& args);
int PrintCommand(const Args& args);
int ResetCommand(const Args& args);
int ShowDescriptionCommand(const Args& args);
int ShowPrinterCommand(const Args& args);
int StatusCommand(const Args& args);
int UiCommand(const Args& args);

// The parts of "qvhost ui", with their one-line summaries, in the order the
// usage lists them.
struct UiEntry {
  const char* name;
  const char* summary;
};
const std::vector<UiEntry>& UiCommands();

// "qvhost --version": the commit the host was built from, the sample
// description's source hash and the versions of the libraries it runs on.
int PrintVersion();

// The commit the host was built from ("git describe"), written at each build.
const char* BuiltCommit();

// The folder of the sample driver the host installs (samples/<name>/ in the
// source tree unless --driver-folder or $QV_SAMPLE_DRIVER says otherwise).
std::string SampleDriverFolder();

}  // namespace qvhost

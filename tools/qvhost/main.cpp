#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/qvhost/command.h"
#include "ui/docevent/doc_event_entry.h"
#include "ui/pages/sheet_tabs.h"
#include "tools/qvhost/printer_state.h"

namespace qvhost {
namespace {

struct Entry {
  std::string summary;
  CommandFn run;
};

std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}

std::string g_driver_folder;

// The usage text, on standard output when it was asked for (status 0), else
// on standard error as the answer to a wrong command line (status 2).
int Usage(bool asked) {
  FILE* out = asked ? stdout : stderr;
  std::fprintf(out, "usage: qvhost [--driver-folder <folder>] <command> [arguments]\n\ncommands:\n");
  for (const auto& [name, entry] : Commands()) std::fprintf(out, "  %-14s %s\n", name.c_str(), entry.summary.c_str());
  return asked ? 0 : 2;
}

}  // namespace

Command::Command(std::string name, std::string summary, CommandFn run) {
  Commands()[std::move(name)] = Entry{std::move(summary), std::move(run)};
}

std::string SampleDriverFolder() {
  if (!g_driver_folder.empty()) return g_driver_folder;
  if (const char* env = std::getenv("QV_SAMPLE_DRIVER"); env && *env) return env;
  return std::string(QV_SOURCE_DIR) + "/samples/qv-sample";
}

}  // namespace qvhost

int main(int argc, char** argv) {
  // The host links every layer of the plug-ins, as the user-interface module
  // does, and installs their services as its DllMain does.
  Qvpf::InstallSheetTabs();
  Qvpf::InstallDocEvents();
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--driver-folder") {
    qvhost::g_driver_folder = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return qvhost::Usage(false);
  if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return qvhost::Usage(true);
  auto it = qvhost::Commands().find(argv[i]);
  if (it == qvhost::Commands().end()) {
    std::fprintf(stderr, "qvhost: unknown command \"%s\"\n", argv[i]);
    return qvhost::Usage(false);
  }
  qvhost::Args args(argv + i + 1, argv + argc);
  const int status = it->second.run(args);
  // What the command changed on the printer stays for the next one.
  qvhost::StoreChangedPrinterState();
  return status;
}

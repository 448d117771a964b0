#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/qvhost/command.h"
#include "ui/docevent/doc_event_entry.h"
#include "ui/pages/sheet_tabs.h"
#include "tools/qvhost/printer_state.h"

namespace qvhost {
namespace {

struct Entry {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);
};

// Every sub-command, in the order the usage text lists them.
const Entry kCommands[] = {
    {"discover", "finds the supported printers at the addresses given (default 127.0.0.1)", DiscoverCommand},
    {"jobs", "lists the jobs of the printer at an address (default 127.0.0.1)", JobsCommand},
#if defined(QV_QVRENDER_MODULE) && defined(QV_QVUI_MODULE)
    {"print", "prints a document on the sample printer through both plug-ins", PrintCommand},
#endif
    {"reset", "forgets the sample printer's kept state: the next command starts fresh", ResetCommand},
    {"show-description", "loads the sample printer's description and shows its features", ShowDescriptionCommand},
    {"show-printer", "sets up the sample printer and shows its data, files and identifier", ShowPrinterCommand},
    {"status", "shows the options and status tables of the printer at an address (default 127.0.0.1)", StatusCommand},
    {"ui",
     "loads the user-interface plug-in: devmode | ticket | devcaps | favourites | sheet | menu | dialog | "
     "special-pages | controls | job | preview | watermarks | watermark | poster-check | summary | coversheet",
     UiCommand},
};

const Entry* FindCommand(const std::string& name) {
  for (const Entry& entry : kCommands) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::string g_driver_folder;

// The usage text, on standard output when it was asked for (status 0), else
// on standard error as the answer to a wrong command line (status 2).
int Usage(bool asked) {
  FILE* out = asked ? stdout : stderr;
  std::fprintf(out, "usage: qvhost [--driver-folder <folder>] <command> [arguments]\n\ncommands:\n");
  for (const Entry& entry : kCommands) std::fprintf(out, "  %-14s %s\n", entry.name, entry.summary);
  return asked ? 0 : 2;
}

}  // namespace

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
  const qvhost::Entry* command = qvhost::FindCommand(argv[i]);
  if (!command) {
    std::fprintf(stderr, "qvhost: unknown command \"%s\"\n", argv[i]);
    return qvhost::Usage(false);
  }
  qvhost::Args args(argv + i + 1, argv + argc);
  const int status = command->run(args);
  // What the command changed on the printer stays for the next one.
  qvhost::StoreChangedPrinterState();
  return status;
}

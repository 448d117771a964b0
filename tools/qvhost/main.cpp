#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/qvhost/arguments.h"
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
    {"help", "shows this usage, or the usage of the command named: help print, help ui job", nullptr},
    {"jobs", "lists the jobs of the printer at an address (default 127.0.0.1)", JobsCommand},
#if defined(QV_QVRENDER_MODULE) && defined(QV_QVUI_MODULE)
    {"print", "prints a document on the sample printer through both plug-ins", PrintCommand},
#endif
    {"reset", "forgets the sample printer's kept state: the next command starts fresh", ResetCommand},
    {"show-description", "loads the sample printer's description and shows its features", ShowDescriptionCommand},
    {"show-printer", "sets up the sample printer and shows its data, files and identifier", ShowPrinterCommand},
    {"status", "shows the options and status tables of the printer at an address (default 127.0.0.1)", StatusCommand},
    {"ui", "loads the user-interface plug-in and runs one of its parts:", UiCommand},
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
  std::fprintf(out,
               "usage: qvhost [--driver-folder FOLDER] COMMAND [ARGUMENT]...\n"
               "       qvhost --version | --help | help COMMAND\n\ncommands:\n");
  for (const Entry& entry : kCommands) std::fprintf(out, "  %-16s %s\n", entry.name, entry.summary);
  for (const UiEntry& entry : UiCommands()) std::fprintf(out, "    %-14s %s\n", entry.name, entry.summary);
  std::fprintf(out, "\n\"qvhost COMMAND --help\" shows the options of a command.\n");
  return asked ? 0 : 2;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Entry& entry : kCommands) names.push_back(entry.name);
  return names;
}

int UnknownCommand(const std::string& word) {
  std::fprintf(stderr, "qvhost: unknown command \"%s\"%s\n", word.c_str(), DidYouMean(word, CommandNames()).c_str());
  std::fprintf(stderr, "Run \"qvhost --help\" for the commands.\n");
  return 2;
}

// "help", "help COMMAND" and "help ui PART": the usage, or the command's help.
int Help(const Args& words) {
  if (words.empty()) return Usage(true);
  const Entry* command = FindCommand(words[0]);
  if (!command || !command->run) return UnknownCommand(words[0]);
  Args args(words.begin() + 1, words.end());
  args.push_back("--help");
  return command->run(args);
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
  // The options before the command: the driver folder, the help, the version.
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string word = argv[i];
    const std::string folder_option = "--driver-folder";
    if (word == folder_option || word.rfind(folder_option + "=", 0) == 0) {
      if (word == folder_option && i + 1 >= argc) {
        std::fprintf(stderr, "qvhost: --driver-folder needs a value (FOLDER)\n");
        return 2;
      }
      qvhost::g_driver_folder = word == folder_option ? argv[++i] : word.substr(folder_option.size() + 1);
    } else if (word == "--help" || word == "-h") {
      return qvhost::Usage(true);
    } else if (word == "--version") {
      return qvhost::PrintVersion();
    } else {
      std::fprintf(stderr, "qvhost: unknown option %s%s\n", word.c_str(),
                   qvhost::DidYouMean(word, {"--driver-folder", "--help", "--version"}).c_str());
      std::fprintf(stderr, "Run \"qvhost --help\" for the commands.\n");
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "qvhost: a COMMAND is needed\n");
    return qvhost::Usage(false);
  }
  const std::string name = argv[i];
  qvhost::Args args(argv + i + 1, argv + argc);
  if (name == "help") return qvhost::Help(args);
  const qvhost::Entry* command = qvhost::FindCommand(name);
  if (!command) return qvhost::UnknownCommand(name);
  const int status = command->run(args);
  // What the command changed on the printer stays for the next one.
  if (!qvhost::StoreChangedPrinterState() && status == 0) return 1;
  return status;
}

// libFuzzer target of the host's command-line parser (tools/qvhost/
// arguments.cpp over getopt_long) and of what the printer commands read from
// what it parsed (tools/qvhost/printer_args.cpp): the words a user types.
//
// The input is the command line: its bytes split at each NUL into words.
// The first byte of the first word chooses the command whose options parse
// them: the printer commands' own (status, jobs, discover), or a command
// built from the rest of that word, three bytes an option (the long name
// from the host's names, a one-letter alias, whether it takes a value), with
// or without operands, so that every shape of the sub-commands' option
// tables is parsed the way each of them is.  The other words are the
// arguments.  A parse that succeeds goes on as the command does: the
// settings (--set/-o), the printer options and every address (ranges
// expanded, each address's transport and port checked).
// What must hold: no crash and no hang; the parser answers run, help (0) or
// a usage error (2); what it parsed names only the command's options; a
// printer command's addresses are never empty and each has transport 1, 2
// or 5.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_util.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/printer_args.h"

namespace {

// The long option names of the host's sub-commands.
// clang-format off
const char* const kNames[] = {"answer", "apply", "auth-pass-phrase-file", "auth-protocol", "cancel", "check",
                              "choose", "click", "community", "copies", "device", "dialog", "document",
                              "double-click", "duplex", "json", "kind", "letter", "level", "list", "lists", "mixed",
                              "mode", "name", "no-permission", "numbers", "offered", "ok", "option", "orientation",
                              "out", "output", "page-count", "pages", "paper", "pclxl", "png", "press",
                              "priv-pass-phrase-file", "priv-protocol", "protocol", "ps", "refresh", "reset",
                              "retries", "scenario", "set", "shared", "snmp-version", "spin", "timeout", "type",
                              "user", "watch"};
// clang-format on
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

// A pass-phrase file of the target's own: a file option reads this one, never
// a file the input names (a FIFO or a terminal would wait for ever).
std::string g_phrase_file;

qvhost::CommandSpec BuiltSpec(const std::string& shape) {
  qvhost::CommandSpec spec{"fuzz", shape.size() % 2 != 0 ? "[OPERAND]..." : "", "a command of the input's options", {}};
  std::vector<bool> used(kNameCount, false);
  for (std::size_t i = 1; i + 2 < shape.size() && spec.options.size() < 16; i += 3) {
    const std::size_t name = static_cast<unsigned char>(shape[i]) % kNameCount;
    if (used[name]) continue;  // a command names each option once
    used[name] = true;
    const char letter = shape[i + 1];
    const bool short_name = ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) && letter != 'h';
    bool taken = false;
    for (const qvhost::OptionSpec& o : spec.options) taken = taken || (short_name && o.short_name == letter);
    spec.options.push_back({kNames[name], short_name && !taken ? letter : '\0', (shape[i + 2] & 1) != 0 ? "VALUE" : "",
                            "an option of the input"});
  }
  return spec;
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "cli_args: %s\n", what);
  std::abort();
}

}  // namespace

static void RemovePhraseFile() {
  if (!g_phrase_file.empty()) ::unlink(g_phrase_file.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  // The host's help and messages go to the streams stdout and stderr; the
  // sanitizers' and libFuzzer's reports go to file descriptor 2, which
  // stays.  Thousands of usage messages a second would only fill the log.
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) stdout = stderr = sink;
  char name[] = "/tmp/qv-cli-args-phrase-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return 0;
  static const char kPhrase[] = "fuzz-pass-phrase\n";
  const bool written = ::write(fd, kPhrase, sizeof kPhrase - 1) == static_cast<ssize_t>(sizeof kPhrase - 1);
  ::close(fd);
  g_phrase_file = name;
  std::atexit(RemovePhraseFile);
  if (!written) RemovePhraseFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= 256; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  const std::string shape = words[0];
  const qvhost::Args args(words.begin() + 1, words.end());
  const int choice = shape.empty() ? 0 : static_cast<unsigned char>(shape[0]) % 4;
  static const char* const kPrinterCommands[] = {"status", "jobs", "discover"};
  const bool printer = choice < 3;
  const qvhost::CommandSpec spec = printer ? qvhost::PrinterCommandSpec(kPrinterCommands[choice]) : BuiltSpec(shape);

  qvhost::ParsedArgs parsed;
  const int status = qvhost::ParseArgs(spec, args, &parsed);
  Check(status == qvhost::kRun || status == 0 || status == 2, "the parser answered another status");
  if (status != qvhost::kRun) return 0;
  for (qvhost::ParsedItem& item : parsed.items) {
    bool known = item.name.empty() && !spec.operands.empty();
    for (const qvhost::OptionSpec& o : spec.options) known = known || item.name == o.name;
    Check(known, "a parsed word names no option of the command");
    if (item.name == "auth-pass-phrase-file" || item.name == "priv-pass-phrase-file") item.value = g_phrase_file;
  }
  qvhost::SettingList settings;
  qvhost::SettingsOf(spec, parsed, &settings);
  for (const qvhost::ParsedItem& item : parsed.items) qvhost::NearestName(item.value, {"--set", "--pages", "status"});
  if (!printer) return 0;

  qvhost::PrinterArgs options;
  std::string error;
  if (!qvhost::ReadPrinterArgs(parsed, &options, &error)) return 0;
  Check(!options.addresses.empty(), "a printer command without an address");
  for (const std::string& address : options.addresses) {
    std::vector<std::string> expanded;
    if (!qvhost::ExpandAddresses(address, &expanded, &error)) continue;
    Check(!expanded.empty() && expanded.size() <= 256, "a range of no address or of more than 256");
    for (const std::string& one : expanded) {
      std::int32_t protocol = 0;
      if (qvhost::AddressProtocol(one, &protocol, &error))
        Check(protocol == 1 || protocol == 2 || protocol == 5, "an address of another transport");
    }
  }
  return 0;
}

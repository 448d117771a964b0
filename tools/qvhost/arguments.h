// The one argument parser of the host's sub-commands, over getopt_long: each
// sub-command describes its options once (CommandSpec) and gets them back in
// the order given, with "--name value", "--name=value", the short aliases and
// "-h"/"--help" handled alike everywhere.
//
// A wrong command line is answered on standard error with the word that is
// wrong and why ("unknown option --outptu (did you mean --output?)"), then a
// pointer to the command's help, with exit status 2; the help goes to
// standard output with exit status 0.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/qvhost/command.h"

namespace qvhost {

struct OptionSpec {
  std::string name;      // the long name, without "--"
  char short_name = 0;   // a one-letter alias (-o), or 0
  std::string value;     // the value's name in the help ("FILE"); empty for a flag
  std::string help;      // one line
};

struct CommandSpec {
  std::string name;      // as typed after "qvhost": "print", "ui job"
  std::string operands;  // the operands in the help ("[INDEX...]"); empty: none allowed
  std::string summary;   // what the command does, shown first in the help
  std::vector<OptionSpec> options;
  std::string details = "";  // more lines after the options (may be empty)
};

// One word of the command line, as parsed: an option with its value (empty
// for a flag) or an operand (empty name).
struct ParsedItem {
  std::string name;
  std::string value;
};

struct ParsedArgs {
  std::vector<ParsedItem> items;  // in the order given

  bool Has(const std::string& name) const;
  // The last value given for the option, or the fallback.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  std::vector<std::string> Values(const std::string& name) const;
  std::vector<std::string> Operands() const;
};

// The status ParseArgs returns when the command is to run.
inline constexpr int kRun = -1;

// Parses `args` (the words after the command's name) by `spec`.  kRun with
// `*out` filled; else the exit status after printing the help (0) or the
// usage error (2).
int ParseArgs(const CommandSpec& spec, const Args& args, ParsedArgs* out);

// Prints "qvhost <command>: <message>" and the pointer to the help on
// standard error; returns 2, the status of a usage error.
int UsageError(const CommandSpec& spec, const std::string& message);

// Prints the help of the command on standard output.
void PrintHelp(const CommandSpec& spec);

// The name among `names` nearest to `word` when it is a near miss (a few
// letters typed wrong), else empty.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// " (did you mean X?)" for a near miss of `word` among `names`, else empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

// "-" names the standard output (or input) wherever a command names a file.
bool IsStandardStream(const std::string& path);

// Writes `bytes` to the file, or to the standard output for "-"; false when
// not everything was written.
bool WriteFileOrStandardOutput(const std::string& path, std::string_view bytes);

// Where a command reports on the file it wrote: the standard output, or the
// standard error when the file itself went to the standard output.
std::FILE* ReportStream(const std::string& path);

using SettingList = std::vector<std::pair<std::string, std::string>>;

// The option that sets a feature's option, one name across the host:
// --set FEATURE=OPTION, -o FEATURE=OPTION.
OptionSpec SetOption(const std::string& help = "sets the feature to the option (repeatable)");

// The --set values in their order (show-description's older --option
// counts as --set); kRun, or 2 after the usage error for a value that is no
// FEATURE=OPTION.
int SettingsOf(const CommandSpec& spec, const ParsedArgs& parsed, SettingList* out);

// "Feature=Option" split at the first '='; false when either side is empty.
bool SplitSetting(const std::string& text, std::string* feature, std::string* option);

}  // namespace qvhost

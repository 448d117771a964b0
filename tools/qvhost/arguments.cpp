/*
 * Builds getopt_long's tables from a command's option list, runs the scan and returns the words as
 * one ordered list of name and value pairs, where an operand is a pair with an empty name. The
 * help text and the spelling hints come from the same option list, so they agree with what the
 * parser accepts. A caller goes on when the status is kRun and otherwise returns the status as its
 * exit code. The scan works through getopt's process-wide variables, so two threads must not parse
 * at once.
 */
#include "tools/qvhost/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

namespace qvhost {
namespace {

// getopt_long's code of the long option at `index`: above every character.
constexpr int kLongBase = 256;

// The edit distance of two words, a swap of two neighbours counting one.
std::size_t Distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
  // column 0 are the cost of building a prefix from nothing.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap reaches back two letters in both words, hence the guards on i and j. "outptu"
      // against "output" costs 1 here, where two replacements would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::vector<OptionSpec> WithHelp(const CommandSpec& spec) {
  std::vector<OptionSpec> options = spec.options;
  // Appended last, so an option keeps the index it has in the spec.
  options.push_back({"help", 'h', "", "shows this help"});
  return options;
}

std::vector<std::string> LongNames(const std::vector<OptionSpec>& options) {
  std::vector<std::string> names;
  for (const OptionSpec& option : options) names.push_back("--" + option.name);
  return names;
}

// The option of a getopt_long code: a long option's index or a short name.
const OptionSpec* OptionOfCode(const std::vector<OptionSpec>& options, int code) {
  // The code is an index into the list ParseArgs built its tables from, so both must use the same
  // list in the same order.
  if (code >= kLongBase && code - kLongBase < static_cast<int>(options.size())) return &options[code - kLongBase];
  for (const OptionSpec& option : options)
    if (option.short_name != 0 && option.short_name == code) return &option;
  return nullptr;
}

// The message for a word that names no option: ambiguous or unknown.
std::string UnknownOption(const std::vector<OptionSpec>& options, const std::string& word) {
  if (word.rfind("--", 0) != 0) return "unknown option " + word;
  // Without '=' the find yields npos, and npos - 2 is still large enough to take the rest of the
  // word. For "--out=x" it is 5 - 2 = 3 letters, "out".
  const std::string name = word.substr(2, word.find('=') - 2);
  std::vector<std::string> matches;
  for (const OptionSpec& option : options)
    if (option.name.rfind(name, 0) == 0) matches.push_back("--" + option.name);
  // getopt_long itself accepts a prefix that fits one option; a prefix fitting several is refused
  // and ends up here.
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& match : matches) list += (list.empty() ? "" : ", ") + match;
    return "option --" + name + " is ambiguous: " + list;
  }
  return "unknown option --" + name + DidYouMean("--" + name, LongNames(options));
}

}  // namespace

bool ParsedArgs::Has(const std::string& name) const {
  return std::any_of(items.begin(), items.end(), [&](const ParsedItem& item) { return item.name == name; });
}

std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  std::string value = fallback;
  // Runs to the end so that a later item replaces an earlier one; a flag that was given yields an
  // empty value, not the fallback.
  for (const ParsedItem& item : items)
    if (item.name == name) value = item.value;
  return value;
}

std::vector<std::string> ParsedArgs::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const ParsedItem& item : items)
    if (item.name == name) values.push_back(item.value);
  return values;
}

std::vector<std::string> ParsedArgs::Operands() const { return Values(""); }

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  // A near miss: one wrong letter in a short word, two or three in longer ones.
  const std::size_t limit = word.size() <= 4 ? 1 : word.size() <= 10 ? 2 : 3;
  std::string best;
  // Starting one above the limit makes the strict comparison below reject whatever is too far
  // away; on a tie the earlier name stays.
  std::size_t best_distance = limit + 1;
  for (const std::string& name : names) {
    const std::size_t distance = Distance(word, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  const std::string nearest = NearestName(word, names);
  return nearest.empty() ? "" : " (did you mean " + nearest + "?)";
}

OptionSpec SetOption(const std::string& help) { return {"set", 'o', "FEATURE=OPTION", help}; }

int SettingsOf(const CommandSpec& spec, const ParsedArgs& parsed, SettingList* out) {
  for (const ParsedItem& item : parsed.items) {
    if (item.name != "set" && item.name != "option") continue;
    std::string feature, option;
    if (!SplitSetting(item.value, &feature, &option))
      return UsageError(spec, "--" + item.name + " wants FEATURE=OPTION, not \"" + item.value + "\"");
    out->emplace_back(feature, option);
  }
  return kRun;
}

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool WriteFileOrStandardOutput(const std::string& path, std::string_view bytes) {
  std::FILE* out = IsStandardStream(path) ? stdout : std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The close stands before "&& ok" so that it runs even after a short write. Buffered bytes may
  // fail only at the flush or close, so its result counts too. Standard output is flushed but
  // stays open.
  ok = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0 && ok;
  return ok;
}

std::FILE* ReportStream(const std::string& path) { return IsStandardStream(path) ? stderr : stdout; }

bool SplitSetting(const std::string& text, std::string* feature, std::string* option) {
  const std::size_t equals = text.find('=');
  // Refuses "=b", "a" and "a=" and leaves both outputs untouched; "a=b=c" gives "a" and "b=c".
  if (equals == 0 || equals == std::string::npos || equals + 1 == text.size()) return false;
  *feature = text.substr(0, equals);
  *option = text.substr(equals + 1);
  return true;
}

void PrintHelp(const CommandSpec& spec) {
  const std::vector<OptionSpec> options = WithHelp(spec);
  std::printf("usage: qvhost %s [OPTION]...%s%s\n\n%s\n", spec.name.c_str(), spec.operands.empty() ? "" : " ",
              spec.operands.c_str(), spec.summary.c_str());
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const OptionSpec& option : options) {
    // The four blanks are as wide as "-o, ", which keeps the long names in one column.
    std::string head = option.short_name ? std::string("-") + option.short_name + ", " : std::string("    ");
    head += "--" + option.name + (option.value.empty() ? "" : " " + option.value);
    width = std::max(width, head.size());
    heads.push_back(head);
  }
  std::printf("\noptions:\n");
  for (std::size_t i = 0; i < options.size(); ++i)
    std::printf("  %-*s  %s\n", static_cast<int>(width), heads[i].c_str(), options[i].help.c_str());
  if (!spec.details.empty()) std::printf("\n%s\n", spec.details.c_str());
}

int UsageError(const CommandSpec& spec, const std::string& message) {
  std::fprintf(stderr, "qvhost %s: %s\nRun \"qvhost %s --help\" for its usage.\n", spec.name.c_str(), message.c_str(),
               spec.name.c_str());
  return 2;
}

int ParseArgs(const CommandSpec& spec, const Args& args, ParsedArgs* out) {
  const std::vector<OptionSpec> options = WithHelp(spec);
  std::vector<option> longs;
  // '-': operands come back in their place among the options (code 1);
  // ':': a missing value is told apart from an unknown option.
  std::string shorts = "-:";
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& o = options[i];
    // The name pointers point into options, which must therefore stay unchanged until the scan
    // ends. The option at index 2 gets code 258, which cannot be mistaken for a short name, 1, ':'
    // or '?'.
    longs.push_back({o.name.c_str(), o.value.empty() ? no_argument : required_argument, nullptr,
                     kLongBase + static_cast<int>(i)});
    if (o.short_name != 0) shorts += std::string(1, o.short_name) + (o.value.empty() ? "" : ":");
  }
  // getopt_long finds the end of the table by this all-zero entry.
  longs.push_back({nullptr, 0, nullptr, 0});
  std::vector<std::string> words = {"qvhost " + spec.name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken once words is complete, as a later insertion could move the strings.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  auto operand = [&](const char* word) {
    if (spec.operands.empty()) return UsageError(spec, std::string("unexpected argument \"") + word + "\"");
    out->items.push_back({"", word});
    return kRun;
  };
  // Zero, not 1, also drops the place inside a word that an earlier scan may have left behind by
  // returning early.
  optind = 0;  // a fresh scan (GNU getopt)
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      if (int status = operand(optarg); status != kRun) return status;
      continue;
    }
    if (code == ':') {
      // optopt holds the long option's code or the short letter, so "--set" and "-o" both lead to
      // the same entry and message.
      const OptionSpec* o = OptionOfCode(options, optopt);
      return UsageError(spec, "--" + (o ? o->name : std::string("?")) + " needs a value" +
                                  (o ? " (" + o->value + ")" : std::string()));
    }
    if (code == '?') {
      // A code from kLongBase up means a flag was given "=value"; another nonzero value is an
      // unknown short letter; zero is an unknown or ambiguous long name.
      if (optopt >= kLongBase) return UsageError(spec, "--" + OptionOfCode(options, optopt)->name + " takes no value");
      if (optopt != 0) return UsageError(spec, std::string("unknown option -") + static_cast<char>(optopt));
      // getopt has already stepped past the refused word, so it is the one before optind.
      return UsageError(spec, UnknownOption(options, argv[optind - 1]));
    }
    const OptionSpec* o = OptionOfCode(options, code);
    // Acts as soon as it is met: a wrong word before --help is still an error, one after it is not
    // looked at.
    if (o->name == "help") {
      PrintHelp(spec);
      return 0;
    }
    // Stores the full long name even for a short alias or an abbreviation, so lookups need one
    // spelling.
    out->items.push_back({o->name, optarg ? optarg : ""});
  }
  // Here "-- -x" yields the operand "-x". Without "--" nothing is left, as operands came back
  // during the scan.
  for (; optind < argc; ++optind)  // after "--"
    if (int status = operand(argv[optind]); status != kRun) return status;
  return kRun;
}

}  // namespace qvhost

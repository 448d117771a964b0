// qvhost status: attaches the printer at the address given (default
// 127.0.0.1) through the management library and prints what it reports: its
// options, the printer's status and its storage, device, tray, toner and
// alert tables.
//
//   qvhost status [HOST[:PORT]] [--json] [printer options, printer_args.h]
//
// With --json, one JSON object of the printer with the values the text
// shows (a value not read is null, a table not read holds its error).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_args.h"

namespace qvhost {
namespace {

using nlohmann::ordered_json;

// Attaches one printer, copies its options and status tables into plain structs, detaches, and
// only then writes them as text or as one JSON object. Both forms work from the same Options and
// Status values, so they show the same readings. Text and number options that fail to read become
// "?", which the JSON side turns into null, while tables keep the library's result code. A failed
// option, record or table does not stop the rest, and the exit status stays 0 once the printer is
// attached.
std::string Text(KTDHANDLE c, const char* key, std::uint16_t index = 0) {
  char text[256] = {};
  return KTDGetOptionValueString(c, key, index, text) == KTD_OK ? text : "?";
}

// Returns the integer as decimal text, so a value of 512 gives "512". The result code decides
// between value and marker, which keeps a real 0 apart from a failed read.
std::string Number(KTDHANDLE c, const char* key, std::uint16_t index = 0) {
  std::int32_t value = 0;
  return KTDGetOptionValueInteger(c, key, index, &value) == KTD_OK ? std::to_string(value) : "?";
}

// A value as the text shows it, in JSON: a number when it was read, else
// null (the text's "?").
ordered_json Value(const std::string& shown) {
  // Expects text made by Number. Anything else that is not numeric makes std::stoll throw, so
  // options read with Text have to go through TextValue.
  if (shown == "?") return nullptr;
  return std::stoll(shown);
}

// Keeps the text a JSON string even when it looks like a number: "12" stays "12", and only the "?"
// marker becomes null.
ordered_json TextValue(const std::string& shown) {
  if (shown == "?") return nullptr;
  return shown;
}

// Keys read as booleans. The key itself is also what the output lists for a unit that is present,
// so changing a spelling changes both the lookup and the output.
const char* const kUnits[] = {"Scanner",
                              "Copier",
                              "FAXUnit",
                              "HardDisk",
                              "DuplexModule",
                              "OffsetCatch",
                              "InTrayMSI",
                              "InTrayExistHCF",
                              "InTrayExistHCFPF31",
                              "InTrayExistHCFPF32",
                              "OutTraySide",
                              "Finisher",
                              "FinisherStacker",
                              "FinisherStaple",
                              "FinisherPunch",
                              "FinisherBooklet",
                              "TrimmerSquareFold",
                              "FAXISDNG4Kit",
                              "FAXLineSwitchKit"};
// Keys read as integers. Each one doubles as the label in the text and the property name in the
// JSON; the longest have 25 characters and just fit the 26-column label of PrintOptions.
const char* const kSettings[] = {
    "FAXType",           "FAXMaxSpeedDial",           "PaperSizeGroupSetting",     "PaperSize8KSetting",
    "SpeedModeSetting",  "PrintLimitedColorSetting",  "UserPromptSetting",         "UseEnvelopeAsPaperType",
    "MinPasswordLength", "FinisherBookletImpression", "MonochromeFreemodeSetting", "FAXSIPStatus"};

// The printer's options as the library reads them; a value not read is "?".
struct Options {
  // Numeric options are held as text as well, so that one marker can stand for a failed read in
  // either kind.
  std::string system_name, rom, rom_major, rom_minor, rom_revision, megabytes, kilobytes, netware_name, finisher;
  std::vector<std::string> units;
  std::vector<std::pair<std::string, std::string>> settings;
  struct InputTray {
    std::string index, name, size, direction, sheets, percent;
  };
  std::vector<InputTray> input_trays;
  struct OutputTray {
    std::string name;
    // Has no marker for a failed read: it then stays false, the same as a tray without offset
    // stacking.
    bool offset = false;
  };
  std::vector<OutputTray> output_trays;
};

// Needs an attached handle. The returned struct owns its strings, so it can be used after the
// handle is released.
Options ReadOptions(KTDHANDLE c) {
  Options o;
  o.system_name = Text(c, "SysName");
  o.rom = Text(c, "PrinterRomVersion");
  o.rom_major = Number(c, "PrinterRomVersionMajor");
  o.rom_minor = Number(c, "PrinterRomVersionMinor");
  o.rom_revision = Number(c, "PrinterRomVersionRevision");
  o.megabytes = Number(c, "MemorySizeInMByte");
  o.kilobytes = Number(c, "MemorySizeInKByte");
  o.netware_name = Text(c, "NetWareSAPUnitName");
  o.finisher = Number(c, "FinisherType");
  for (const char* key : kUnits) {
    std::uint16_t value = 0;
    // A unit is listed only when the read succeeds and the value is nonzero; a failed read
    // therefore looks like an absent unit, not like "?".
    if (KTDGetOptionValueBoolean(c, key, 0, &value) == KTD_OK && value != 0) o.units.push_back(key);
  }
  for (const char* key : kSettings) o.settings.emplace_back(key, Number(c, key));
  // The result code of the count call is not checked. Starting from zero means the loop runs no
  // times if the call leaves the variable untouched.
  std::int32_t trays = 0;
  KTDGetOptionValueInteger(c, "NumberOfInputTray", 0, &trays);
  for (std::int32_t i = 0; i < trays; ++i) {
    // The option calls take a 16-bit index, while the count is 32-bit. Indexes start at 0.
    std::uint16_t n = static_cast<std::uint16_t>(i);
    // The values fill InputTray by position. All six fields are strings, so a changed order would
    // still compile and put values under the wrong names.
    o.input_trays.push_back({Number(c, "InputTrayIndex", n), Text(c, "InputTrayName", n),
                             Number(c, "InputTrayMediaSize", n), Number(c, "InputTrayMediaDirection", n),
                             Number(c, "InputTrayMaxCapacityInSheets", n),
                             Number(c, "InputTrayCurrentLevelInPercent", n)});
  }
  // Cleared so that the input tray count cannot carry over: with three input trays and a failed
  // count here, the loop would otherwise ask for three output trays.
  trays = 0;
  KTDGetOptionValueInteger(c, "NumberOfOutputTray", 0, &trays);
  for (std::int32_t i = 0; i < trays; ++i) {
    std::uint16_t n = static_cast<std::uint16_t>(i);
    // Declared inside the loop so that a failed read gives false instead of repeating the previous
    // tray's answer.
    std::uint16_t offset = 0;
    KTDGetOptionValueBoolean(c, "OutputOffsetStacking", n, &offset);
    o.output_trays.push_back({Text(c, "OutputTrayName", n), offset != 0});
  }
  return o;
}

void PrintOptions(const Options& o) {
  std::printf("Options\n");
  std::printf("  system name         %s\n", o.system_name.c_str());
  std::printf("  controller          %s (%s.%s.%s)\n", o.rom.c_str(), o.rom_major.c_str(), o.rom_minor.c_str(),
              o.rom_revision.c_str());
  std::printf("  memory              %s MB (%s KB)\n", o.megabytes.c_str(), o.kilobytes.c_str());
  std::printf("  NetWare unit name   %s\n", o.netware_name.c_str());
  std::printf("  finisher type       %s\n", o.finisher.c_str());
  // The label ends without a space because each unit brings its own; with no units the line is
  // just the label.
  std::printf("  units              ");
  for (const std::string& unit : o.units) std::printf(" %s", unit.c_str());
  std::printf("\n");
  for (const auto& [key, value] : o.settings) std::printf("  %-26s %s\n", key.c_str(), value.c_str());
  for (const Options::InputTray& t : o.input_trays)
    std::printf("  input tray %s: %s, size %s direction %s, %s sheets, %s%%\n", t.index.c_str(), t.name.c_str(),
                t.size.c_str(), t.direction.c_str(), t.sheets.c_str(), t.percent.c_str());
  // Output trays are numbered by position from 1, so the tray read with index 0 prints as "output
  // tray 1". Input trays show the index value the library reported instead.
  for (std::size_t i = 0; i < o.output_trays.size(); ++i)
    std::printf("  output tray %zu: %s%s\n", i + 1, o.output_trays[i].name.c_str(),
                o.output_trays[i].offset ? ", offset stacking" : "");
}

ordered_json OptionsJson(const Options& o) {
  ordered_json j;
  j["system_name"] = TextValue(o.system_name);
  j["controller"] = {{"version", TextValue(o.rom)},
                     {"major", Value(o.rom_major)},
                     {"minor", Value(o.rom_minor)},
                     {"revision", Value(o.rom_revision)}};
  j["memory_mb"] = Value(o.megabytes);
  j["memory_kb"] = Value(o.kilobytes);
  j["netware_unit_name"] = TextValue(o.netware_name);
  j["finisher_type"] = Value(o.finisher);
  // The vector converts to a JSON array of strings, and an empty one gives [] rather than null.
  j["units"] = o.units;
  // Created as an object explicitly, since a default-constructed JSON value is null.
  ordered_json settings = ordered_json::object();
  for (const auto& [key, value] : o.settings) settings[key] = Value(value);
  j["settings"] = settings;
  // Made an array before the loop, so a printer with no trays yields [] and readers of the output
  // always find a list.
  j["input_trays"] = ordered_json::array();
  for (const Options::InputTray& t : o.input_trays)
    j["input_trays"].push_back({{"index", Value(t.index)},
                                {"name", TextValue(t.name)},
                                {"media_size", Value(t.size)},
                                {"media_direction", Value(t.direction)},
                                {"max_sheets", Value(t.sheets)},
                                {"level_percent", Value(t.percent)}});
  j["output_trays"] = ordered_json::array();
  for (const Options::OutputTray& t : o.output_trays)
    j["output_trays"].push_back({{"name", TextValue(t.name)}, {"offset_stacking", t.offset}});
  return j;
}

// A table: its count call's code, then each record read with its index.
template <class Record>
struct Table {
  int code = KTD_OK;
  // The number the library reported, which can be larger than records.size() when single records
  // fail to read.
  std::int32_t count = 0;
  // The int is the index the record was read with, not its position in the vector.
  std::vector<std::pair<int, Record>> records;
};

// Runs the count call, then the record call for indexes 0 to count - 1. A record that fails is
// skipped without renumbering: with a count of 3 and a failure at 1, the table holds indexes 0 and
// 2 and its count stays 3.
template <class Record>
Table<Record> ReadTable(KTDHANDLE c, int (*count_call)(KTDHANDLE, std::int32_t*),
                        int (*record_call)(KTDHANDLE, std::int32_t, Record*)) {
  Table<Record> table;
  table.code = count_call(c, &table.count);
  // Without a valid count there is nothing to loop over, so the table goes back with the failure
  // code and no records.
  if (table.code != KTD_OK) return table;
  for (std::int32_t i = 0; i < table.count; ++i) {
    // Zeroed anew on each pass, so fields a call does not fill cannot show data from the record
    // before.
    Record r{};
    if (record_call(c, i, &r) == KTD_OK) table.records.emplace_back(i, r);
  }
  return table;
}

// The heading shows the reported count, so it may announce more rows than are printed below it.
// The callback gets the original index and the record.
template <class Record, class Print>
void PrintTable(const char* title, const Table<Record>& table, Print print) {
  if (table.code != KTD_OK) {
    std::printf("%s: not read (%d)\n", title, table.code);
    return;
  }
  std::printf("%s (%d)\n", title, table.count);
  for (const auto& [i, r] : table.records) print(i, r);
}

template <class Record, class ToJson>
ordered_json TableJson(const Table<Record>& table, ToJson to_json) {
  // The error object takes the place of count and rows, which lets a reader tell an unread table
  // from an empty one.
  if (table.code != KTD_OK) return {{"error", FailureText(table.code)}};
  ordered_json rows = ordered_json::array();
  for (const auto& [i, r] : table.records) {
    ordered_json row = {{"index", i}};
    // Merges the record's fields in after "index", so the callback has to return an object, and a
    // field of its own named "index" would replace the one set here.
    row.update(to_json(r));
    rows.push_back(row);
  }
  return {{"count", table.count}, {"rows", rows}};
}

// Each part carries its own result code, so one failed read leaves the others usable. The printer
// fields count only when printer_code is KTD_OK.
struct Status {
  int printer_code = KTD_OK;
  KTDPrinterInfo printer{};
  Table<KTDStorageInfo> storage;
  Table<KTDDeviceInfo> devices;
  Table<KTDInputTrayInfoEx> input_trays;
  Table<KTDOutputTrayInfo> output_trays;
  Table<KTDTonerInfo> toners;
  Table<KTDAlertInfo> alerts;
};

// Makes the reads one after another with no early return. Each table needs the count and record
// calls of the same kind, because the count bounds the indexes given to the record call.
Status ReadStatus(KTDHANDLE c) {
  Status s;
  s.printer_code = KTDGetPrinterInfo(c, &s.printer);
  s.storage = ReadTable<KTDStorageInfo>(c, KTDGetNumberOfStorageInfo, KTDGetStorageInfo);
  s.devices = ReadTable<KTDDeviceInfo>(c, KTDGetNumberOfDeviceInfo, KTDGetDeviceInfo);
  s.input_trays = ReadTable<KTDInputTrayInfoEx>(c, KTDGetNumberOfInputTrayInfoEx, KTDGetInputTrayInfoEx);
  s.output_trays = ReadTable<KTDOutputTrayInfo>(c, KTDGetNumberOfOutputTrayInfo, KTDGetOutputTrayInfo);
  s.toners = ReadTable<KTDTonerInfo>(c, KTDGetNumberOfTonerInfo, KTDGetTonerInfo);
  s.alerts = ReadTable<KTDAlertInfo>(c, KTDGetNumberOfAlertInfo, KTDGetAlertInfo);
  return s;
}

void PrintStatus(const Status& s) {
  const KTDPrinterInfo& printer = s.printer;
  if (s.printer_code == KTD_OK)
    std::printf("Printer status %d, error state %02X %02X %02X %02X\n", printer.status, printer.error_state[0],
                printer.error_state[1], printer.error_state[2], printer.error_state[3]);
  else
    std::printf("Printer status: not read (%d)\n", s.printer_code);
  PrintTable("Storage", s.storage, [](int i, const KTDStorageInfo& r) {
    // The two factors are shown without being multiplied: size 1000 with units of 4096 prints
    // "1000 x 4096 bytes".
    std::printf("  %d: type %d, %d x %d bytes, %s\n", i, r.type, r.size, r.allocation_units, r.description);
  });
  PrintTable("Devices", s.devices, [](int i, const KTDDeviceInfo& r) {
    std::printf("  %d: type %d, status %d, %s\n", i, r.type, r.status, r.description);
  });
  PrintTable("Input trays", s.input_trays, [](int i, const KTDInputTrayInfoEx& r) {
    // The common tray fields sit in the nested tray member; only maker_value belongs to the
    // extended record itself.
    std::printf("  %d: %s (%s), type %d, %d x %d, %d of %d, media %s %s %s, status %d, maker value %d\n", i,
                r.tray.name, r.tray.description, r.tray.type, r.tray.dim_feed_chosen, r.tray.dim_xfeed_chosen,
                r.tray.current_level, r.tray.max_capacity, r.tray.media_name, r.tray.media_type, r.tray.media_color,
                r.tray.status, r.maker_value);
  });
  PrintTable("Output trays", s.output_trays, [](int i, const KTDOutputTrayInfo& r) {
    std::printf("  %d: %s (%s), type %d, status %d\n", i, r.name, r.description, r.type, r.status);
  });
  PrintTable("Toners", s.toners, [](int i, const KTDTonerInfo& r) {
    std::printf("  %d: %s, %d of %d (unit %d)\n", i, r.description, r.level, r.max_capacity, r.supply_unit);
  });
  PrintTable("Alerts", s.alerts, [](int i, const KTDAlertInfo& r) {
    // Group and index are joined by a dot, so group 11 with index 2 reads "group 11.2".
    std::printf("  %d: severity %d, group %d.%d, location %d, code %d: %s\n", i, r.severity_level, r.group,
                r.group_index, r.location, r.code, r.description);
  });
}

// Always gives two digits, so 10 becomes "0A"; the buffer holds those and the terminator. The
// fixed width keeps bytes separable once they are joined.
std::string Hex(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

ordered_json StatusJson(const Status& s) {
  ordered_json j;
  if (s.printer_code == KTD_OK) {
    const std::uint8_t* e = s.printer.error_state;
    // Joins the four bytes in array order into one string of eight digits: 40, 00, 00, 01 becomes
    // "40000001".
    j["printer"] = {{"status", s.printer.status}, {"error_state", Hex(e[0]) + Hex(e[1]) + Hex(e[2]) + Hex(e[3])}};
  } else {
    j["printer"] = {{"error", FailureText(s.printer_code)}};
  }
  // The lambdas name their return type because a braced list alone gives the compiler nothing to
  // deduce it from.
  j["storage"] = TableJson(s.storage, [](const KTDStorageInfo& r) -> ordered_json {
    return {{"type", r.type}, {"size", r.size}, {"allocation_units", r.allocation_units}, {"description", r.description}};
  });
  j["devices"] = TableJson(s.devices, [](const KTDDeviceInfo& r) -> ordered_json {
    return {{"type", r.type}, {"status", r.status}, {"description", r.description}};
  });
  j["input_trays"] = TableJson(s.input_trays, [](const KTDInputTrayInfoEx& r) -> ordered_json {
    // Flattens the nested tray and maker_value into one row, so the JSON does not show the nesting
    // of the record.
    return {{"name", r.tray.name},
            {"description", r.tray.description},
            {"type", r.tray.type},
            {"dim_feed_chosen", r.tray.dim_feed_chosen},
            {"dim_xfeed_chosen", r.tray.dim_xfeed_chosen},
            {"current_level", r.tray.current_level},
            {"max_capacity", r.tray.max_capacity},
            {"media_name", r.tray.media_name},
            {"media_type", r.tray.media_type},
            {"media_color", r.tray.media_color},
            {"status", r.tray.status},
            {"maker_value", r.maker_value}};
  });
  j["output_trays"] = TableJson(s.output_trays, [](const KTDOutputTrayInfo& r) -> ordered_json {
    return {{"name", r.name}, {"description", r.description}, {"type", r.type}, {"status", r.status}};
  });
  j["toners"] = TableJson(s.toners, [](const KTDTonerInfo& r) -> ordered_json {
    return {{"description", r.description}, {"level", r.level}, {"max_capacity", r.max_capacity},
            {"supply_unit", r.supply_unit}};
  });
  j["alerts"] = TableJson(s.alerts, [](const KTDAlertInfo& r) -> ordered_json {
    return {{"severity", r.severity_level}, {"group", r.group},   {"group_index", r.group_index},
            {"location", r.location},       {"code", r.code},     {"description", r.description}};
  });
  return j;
}

int Run(const Args& args) {
  const CommandSpec spec = PrinterCommandSpec("status");
  ParsedArgs parsed;
  // Any result other than kRun is already the exit status, so it is passed on as it is.
  if (int status = ParseArgs(spec, args, &parsed); status != kRun) return status;
  PrinterArgs options;
  std::string error;
  if (!ReadPrinterArgs(parsed, &options, &error)) return UsageError(spec, error);
  // An empty list is refused too, so the default address must already be in the list at this
  // point.
  if (options.addresses.size() != 1) return UsageError(spec, "one printer address at most");
  // A copy, so the output shows the address as it stood before the later calls that receive
  // options.
  const std::string given = options.addresses[0];
  if (!ChooseProtocol(given, &options, &error)) return UsageError(spec, error);
  KTDHANDLE c = nullptr;
  // A nonzero result is the exit status. This path leaves without KTDUnInit, which is reached only
  // after a successful attach.
  if (int exit_code = AttachPrinter(options, "status", &c)) return exit_code;
  // A failed refresh is not fatal: the code is kept and reported next to the values that can still
  // be read.
  const int refreshed = KTDRefreshOptions(c);
  const Options printer_options = ReadOptions(c);
  const Status status = ReadStatus(c);
  // Comes after both reads, which need the handle; the output below uses only the two structs.
  KTDUnInit(c);
  if (options.json) {
    ordered_json j;
    j["address"] = given;
    if (refreshed != KTD_OK) j["refresh_error"] = FailureText(refreshed);
    j["options"] = OptionsJson(printer_options);
    // Adds the status members beside "address" and "options" at the top level instead of nesting
    // them.
    j.update(StatusJson(status));
    // Indents by two spaces and leaves non-ASCII characters as they are. The replace handler
    // matters for device text that is not valid UTF-8: the default handler would throw, this one
    // substitutes a replacement character.
    std::printf("%s\n", j.dump(2, ' ', false, ordered_json::error_handler_t::replace).c_str());
    return 0;
  }
  std::printf("Printer %s\n", given.c_str());
  if (refreshed != KTD_OK)
    std::printf("The options were not refreshed: %s; the values read before are shown\n",
                FailureText(refreshed).c_str());
  PrintOptions(printer_options);
  PrintStatus(status);
  return 0;
}

}  // namespace

int StatusCommand(const Args& args) { return Run(args); }

}  // namespace qvhost

// qvhost status: attaches the printer at the address given (default
// 127.0.0.1) through the management library and prints what it reports: its
// options, the printer's status and its storage, device, tray, toner and
// alert tables.
//
//   qvhost status [<address>] [--protocol 1|2|5] [--community <text>]
//                 [--timeout <ms>] [--retries <n>]
//                 [--snmp-version 1|3] [SNMPv3 options, printer_args.h]
#include <cstdio>
#include <string>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_args.h"

namespace qvhost {
namespace {

std::string Text(KTDHANDLE c, const char* key, std::uint16_t index = 0) {
  char text[256] = {};
  return KTDGetOptionValueString(c, key, index, text) == KTD_OK ? text : "?";
}

std::string Number(KTDHANDLE c, const char* key, std::uint16_t index = 0) {
  std::int32_t value = 0;
  return KTDGetOptionValueInteger(c, key, index, &value) == KTD_OK ? std::to_string(value) : "?";
}

void PrintOptions(KTDHANDLE c) {
  std::printf("Options\n");
  std::printf("  system name         %s\n", Text(c, "SysName").c_str());
  std::printf("  controller          %s (%s.%s.%s)\n", Text(c, "PrinterRomVersion").c_str(),
              Number(c, "PrinterRomVersionMajor").c_str(), Number(c, "PrinterRomVersionMinor").c_str(),
              Number(c, "PrinterRomVersionRevision").c_str());
  std::printf("  memory              %s MB (%s KB)\n", Number(c, "MemorySizeInMByte").c_str(),
              Number(c, "MemorySizeInKByte").c_str());
  std::printf("  NetWare unit name   %s\n", Text(c, "NetWareSAPUnitName").c_str());
  std::printf("  finisher type       %s\n", Number(c, "FinisherType").c_str());
  std::printf("  units              ");
  const char* const units[] = {"Scanner",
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
  for (const char* key : units) {
    std::uint16_t value = 0;
    if (KTDGetOptionValueBoolean(c, key, 0, &value) == KTD_OK && value != 0) std::printf(" %s", key);
  }
  std::printf("\n");
  const char* const settings[] = {
      "FAXType",           "FAXMaxSpeedDial",           "PaperSizeGroupSetting",     "PaperSize8KSetting",
      "SpeedModeSetting",  "PrintLimitedColorSetting",  "UserPromptSetting",         "UseEnvelopeAsPaperType",
      "MinPasswordLength", "FinisherBookletImpression", "MonochromeFreemodeSetting", "FAXSIPStatus"};
  for (const char* key : settings) std::printf("  %-26s %s\n", key, Number(c, key).c_str());
  std::int32_t trays = 0;
  KTDGetOptionValueInteger(c, "NumberOfInputTray", 0, &trays);
  for (std::int32_t i = 0; i < trays; ++i) {
    std::uint16_t n = static_cast<std::uint16_t>(i);
    std::printf("  input tray %s: %s, size %s direction %s, %s sheets, %s%%\n", Number(c, "InputTrayIndex", n).c_str(),
                Text(c, "InputTrayName", n).c_str(), Number(c, "InputTrayMediaSize", n).c_str(),
                Number(c, "InputTrayMediaDirection", n).c_str(), Number(c, "InputTrayMaxCapacityInSheets", n).c_str(),
                Number(c, "InputTrayCurrentLevelInPercent", n).c_str());
  }
  KTDGetOptionValueInteger(c, "NumberOfOutputTray", 0, &trays);
  for (std::int32_t i = 0; i < trays; ++i) {
    std::uint16_t n = static_cast<std::uint16_t>(i);
    std::uint16_t offset = 0;
    KTDGetOptionValueBoolean(c, "OutputOffsetStacking", n, &offset);
    std::printf("  output tray %d: %s%s\n", i + 1, Text(c, "OutputTrayName", n).c_str(),
                offset ? ", offset stacking" : "");
  }
}

// A table: its count call, then each record.
template <class Record, class Print>
void PrintTable(KTDHANDLE c, const char* title, int (*count_call)(KTDHANDLE, std::int32_t*),
                int (*record_call)(KTDHANDLE, std::int32_t, Record*), Print print) {
  std::int32_t count = 0;
  int code = count_call(c, &count);
  if (code != KTD_OK) {
    std::printf("%s: not read (%d)\n", title, code);
    return;
  }
  std::printf("%s (%d)\n", title, count);
  for (std::int32_t i = 0; i < count; ++i) {
    Record r{};
    if (record_call(c, i, &r) == KTD_OK) print(i, r);
  }
}

void PrintStatus(KTDHANDLE c) {
  KTDPrinterInfo printer{};
  int code = KTDGetPrinterInfo(c, &printer);
  if (code == KTD_OK)
    std::printf("Printer status %d, error state %02X %02X %02X %02X\n", printer.status, printer.error_state[0],
                printer.error_state[1], printer.error_state[2], printer.error_state[3]);
  else
    std::printf("Printer status: not read (%d)\n", code);
  PrintTable<KTDStorageInfo>(
      c, "Storage", KTDGetNumberOfStorageInfo, KTDGetStorageInfo, [](int i, const KTDStorageInfo& r) {
        std::printf("  %d: type %d, %d x %d bytes, %s\n", i, r.type, r.size, r.allocation_units, r.description);
      });
  PrintTable<KTDDeviceInfo>(c, "Devices", KTDGetNumberOfDeviceInfo, KTDGetDeviceInfo,
                            [](int i, const KTDDeviceInfo& r) {
                              std::printf("  %d: type %d, status %d, %s\n", i, r.type, r.status, r.description);
                            });
  PrintTable<KTDInputTrayInfoEx>(
      c, "Input trays", KTDGetNumberOfInputTrayInfoEx, KTDGetInputTrayInfoEx, [](int i, const KTDInputTrayInfoEx& r) {
        std::printf("  %d: %s (%s), type %d, %d x %d, %d of %d, media %s %s %s, status %d, maker value %d\n", i,
                    r.tray.name, r.tray.description, r.tray.type, r.tray.dim_feed_chosen, r.tray.dim_xfeed_chosen,
                    r.tray.current_level, r.tray.max_capacity, r.tray.media_name, r.tray.media_type, r.tray.media_color,
                    r.tray.status, r.maker_value);
      });
  PrintTable<KTDOutputTrayInfo>(
      c, "Output trays", KTDGetNumberOfOutputTrayInfo, KTDGetOutputTrayInfo, [](int i, const KTDOutputTrayInfo& r) {
        std::printf("  %d: %s (%s), type %d, status %d\n", i, r.name, r.description, r.type, r.status);
      });
  PrintTable<KTDTonerInfo>(c, "Toners", KTDGetNumberOfTonerInfo, KTDGetTonerInfo, [](int i, const KTDTonerInfo& r) {
    std::printf("  %d: %s, %d of %d (unit %d)\n", i, r.description, r.level, r.max_capacity, r.supply_unit);
  });
  PrintTable<KTDAlertInfo>(c, "Alerts", KTDGetNumberOfAlertInfo, KTDGetAlertInfo, [](int i, const KTDAlertInfo& r) {
    std::printf("  %d: severity %d, group %d.%d, location %d, code %d: %s\n", i, r.severity_level, r.group,
                r.group_index, r.location, r.code, r.description);
  });
}

int Run(const Args& args) {
  PrinterArgs options;
  std::string error;
  if (!ParsePrinterArgs(args, {}, &options, &error) || options.addresses.size() != 1) {
    std::fprintf(stderr, "qvhost status: %s\n", error.empty() ? "one printer address at most" : error.c_str());
    return 2;
  }
  const std::string& address = options.addresses[0];
  KTDHANDLE c = nullptr;
  if (int exit_code = AttachPrinter(options, "status", &c)) return exit_code;
  std::printf("Printer %s\n", address.c_str());
  int code = KTDRefreshOptions(c);
  if (code != KTD_OK) std::printf("KTDRefreshOptions failed (%d); the values read before are shown\n", code);
  PrintOptions(c);
  PrintStatus(c);
  KTDUnInit(c);
  return 0;
}

}  // namespace

int StatusCommand(const Args& args) { return Run(args); }

}  // namespace qvhost

// qvhost jobs: attaches the printer at the address given (default 127.0.0.1)
// through the management library and lists its jobs as the library reads
// them from the maker's job tables, with the character set of their texts.
//
//   qvhost jobs [<address>] [--kind 0|1|2] [--protocol 1|2|5]
//               [--community <text>] [--timeout <ms>] [--retries <n>]
//               [--snmp-version 1|3] [SNMPv3 options, printer_args.h]
//
// Kind 0 lists every job, 1 the jobs whose value 9 is not 17, 2 those whose
// value 9 is 17.
#include <cstdio>
#include <string>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_args.h"

namespace qvhost {
namespace {

std::string Date(const KTDDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minutes,
                t.seconds);
  return text;
}

int Run(const Args& args) {
  PrinterArgs options;
  std::string error;
  if (!ParsePrinterArgs(args, {"--kind"}, &options, &error) || options.addresses.size() != 1) {
    std::fprintf(stderr, "qvhost jobs: %s\n", error.empty() ? "one printer address at most" : error.c_str());
    return 2;
  }
  std::string kind_text = Option(options, "--kind", "0");
  if (kind_text != "0" && kind_text != "1" && kind_text != "2") {
    std::fprintf(stderr, "qvhost jobs: --kind is 0, 1 or 2\n");
    return 2;
  }
  const std::string& address = options.addresses[0];
  KTDHANDLE c = nullptr;
  if (int exit_code = AttachPrinter(options, "jobs", &c)) return exit_code;
  std::int32_t charset = 0;
  int code = KTDGetCharSet(c, 1, &charset);
  if (code == KTD_OK)
    std::printf("Printer %s, character set %d\n", address.c_str(), charset);
  else
    std::printf("Printer %s, character set not read (%d)\n", address.c_str(), code);
  std::int32_t count = 0;
  code = KTDGetNumberOfJobInfo(c, std::stoi(kind_text), &count);
  if (code != KTD_OK) {
    std::printf("KTDGetNumberOfJobInfo failed (%d)\n", code);
    KTDUnInit(c);
    return 1;
  }
  std::printf("Jobs (%d)\n", count);
  for (std::int32_t i = 0; i < count; ++i) {
    KTDJobInfo job{};
    if (KTDGetJobInfo(c, i, &job) != KTD_OK) continue;
    std::printf("  %s: %s\n", job.job_id, job.text_6_3);
    std::printf("    type %d, values %d %d %u %u\n", job.type, job.value_9, job.value_10, job.value_16_5,
                job.value_16_6);
    std::printf("    texts \"%s\" \"%s\" \"%s\"\n", job.text_6_5, job.text_6_6, job.text_10_7);
    std::printf("    times %s, %s, %s\n", Date(job.time_10_10).c_str(), Date(job.time_16_4).c_str(),
                Date(job.time_16_7).c_str());
  }
  KTDUnInit(c);
  return 0;
}

}  // namespace

int JobsCommand(const Args& args) { return Run(args); }

}  // namespace qvhost

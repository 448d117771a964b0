// qvhost jobs: attaches the printer at the address given (default 127.0.0.1)
// through the management library and lists its jobs as the library reads
// them from the maker's job tables, with the character set of their texts.
//
//   qvhost jobs [HOST[:PORT]] [--kind 0|1|2] [--json]
//               [printer options, printer_args.h]
//
// Kind 0 lists every job, 1 the jobs whose value 9 is not 17, 2 those whose
// value 9 is 17.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/arguments.h"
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

// The jobs as the library reads them.
struct Jobs {
  int charset_code = KTD_OK;
  std::int32_t charset = 0;
  int count_code = KTD_OK;
  std::int32_t count = 0;
  std::vector<KTDJobInfo> jobs;
};

nlohmann::ordered_json JobsJson(const std::string& given, const Jobs& r) {
  nlohmann::ordered_json j;
  j["address"] = given;
  if (r.charset_code == KTD_OK)
    j["character_set"] = r.charset;
  else
    j["character_set_error"] = FailureText(r.charset_code);
  j["count"] = r.count;
  j["jobs"] = nlohmann::ordered_json::array();
  for (const KTDJobInfo& job : r.jobs)
    j["jobs"].push_back({{"id", job.job_id},
                         {"text_6_3", job.text_6_3},
                         {"type", job.type},
                         {"values", {job.value_9, job.value_10, job.value_16_5, job.value_16_6}},
                         {"texts", {job.text_6_5, job.text_6_6, job.text_10_7}},
                         {"times", {Date(job.time_10_10), Date(job.time_16_4), Date(job.time_16_7)}}});
  return j;
}

int Run(const Args& args) {
  const CommandSpec spec = PrinterCommandSpec("jobs");
  ParsedArgs parsed;
  if (int status = ParseArgs(spec, args, &parsed); status != kRun) return status;
  PrinterArgs options;
  std::string error;
  if (!ReadPrinterArgs(parsed, &options, &error)) return UsageError(spec, error);
  if (options.addresses.size() != 1) return UsageError(spec, "one printer address at most");
  std::string kind_text = parsed.Value("kind", "0");
  if (kind_text != "0" && kind_text != "1" && kind_text != "2")
    return UsageError(spec, "--kind is 0, 1 or 2, not \"" + kind_text + "\"");
  const std::string given = options.addresses[0];
  if (!ChooseProtocol(given, &options, &error)) return UsageError(spec, error);
  KTDHANDLE c = nullptr;
  if (int exit_code = AttachPrinter(options, "jobs", &c)) return exit_code;
  Jobs read;
  read.charset_code = KTDGetCharSet(c, 1, &read.charset);
  read.count_code = KTDGetNumberOfJobInfo(c, std::stoi(kind_text), &read.count);
  for (std::int32_t i = 0; read.count_code == KTD_OK && i < read.count; ++i) {
    KTDJobInfo job{};
    if (KTDGetJobInfo(c, i, &job) == KTD_OK) read.jobs.push_back(job);
  }
  KTDUnInit(c);
  if (read.count_code != KTD_OK) {
    std::fprintf(stderr, "qvhost jobs: %s: the jobs are not read: %s\n", given.c_str(),
                 FailureText(read.count_code).c_str());
    return 1;
  }
  if (options.json) {
    std::printf("%s\n",
                JobsJson(given, read).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return 0;
  }
  if (read.charset_code == KTD_OK)
    std::printf("Printer %s, character set %d\n", given.c_str(), read.charset);
  else
    std::printf("Printer %s, character set not read (%d)\n", given.c_str(), read.charset_code);
  std::printf("Jobs (%d)\n", read.count);
  for (const KTDJobInfo& job : read.jobs) {
    std::printf("  %s: %s\n", job.job_id, job.text_6_3);
    std::printf("    type %d, values %d %d %u %u\n", job.type, job.value_9, job.value_10, job.value_16_5,
                job.value_16_6);
    std::printf("    texts \"%s\" \"%s\" \"%s\"\n", job.text_6_5, job.text_6_6, job.text_10_7);
    std::printf("    times %s, %s, %s\n", Date(job.time_10_10).c_str(), Date(job.time_16_4).c_str(),
                Date(job.time_16_7).c_str());
  }
  return 0;
}

}  // namespace

int JobsCommand(const Args& args) { return Run(args); }

}  // namespace qvhost

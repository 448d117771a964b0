// qvhost ui job: a job's document events on the sample printer through the
// plug-in's IOemUI::DocumentEvent, on a printer context whose escapes a
// scripted rendering side answers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/oemui.h"
#include "tools/qvhost/command.h"

namespace qvhost {

struct JobOptions {
  bool postscript = false;
  int pages = 1;
  std::vector<std::pair<std::string, std::string>> settings;  // --set F=O
  std::string png_folder;                                     // --png DIR
  std::vector<int> answers;                                   // --answer OK|Cancel: the prompts' answers, in order
};

// A document event's name ("STARTDOC"); "?" for an unknown code.
const char* EventName(int event);

// The job's options from its command line (args[0] is "job"): kRun, or the
// exit status after the help or a usage error.
int ParseJobOptions(const Args& args, JobOptions& options);

// Plays the job on a context made with `devmode` (public part and the
// plug-in's section): the filter, each event's result, the escapes of each
// event and the render data decoded.  With a PNG folder the rendering side
// asks for the watermark and the header and footer on every page (its page
// areas the whole page), and each page is written as DIR/page<N>.png with
// the stamps drawn into it.  The message boxes the events show (the job-type
// prompts) answer the --answer list in order and are printed after the
// event that showed them.  0 when every event succeeded.
int RunUiJob(IPrintOemUI2* ui, HANDLE printer, const std::u16string& printer_name, std::vector<BYTE> devmode,
             const JobOptions& options);

}  // namespace qvhost

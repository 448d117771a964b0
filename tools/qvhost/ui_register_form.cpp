// qvhost ui register-form FILE [--answer OK|Cancel]: the form registration
// of the watermark and form tab's button on the sample printer, in the
// host's process over the framework.  The file is copied into the user's
// forms folder on the drive and chosen in the file dialog; the completion
// message answers OK (the default) or Cancel.  Prints the spooled job's
// parts (header, body and trailer sizes and each WritePrinter call), the
// messages and "FormOverlayName".
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/dialogcontrols/form_register.h"

namespace qvhost {
namespace {

// Feeds a stored print job to Qvpf::RegisterForm as if a user had picked it, then reads the result
// back from the spooler's records and the settings. The bytes are read before the printer is
// opened, so an unreadable file ends the run early. Nothing waits for input during the
// registration: the file choice and the answer are queued beforehand, so the copy and both queues
// must come before the call.
constexpr char16_t kFormsFolder[] = u"C:\\Users\\Public\\Documents\\Forms";

}  // namespace

int RunUiRegisterForm(const Args& args) {
  static const CommandSpec kSpec = {
      "ui register-form", "FILE", "registers the form job FILE (\"-\": the standard input) as a form", {
      {"answer", 0, "OK|Cancel", "the answer to the registration's question (default OK)"}}};
  ParsedArgs parsed;
  // Drops args[0], so args must hold at least one entry. Any status but kRun is returned as the
  // exit code.
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::string answer_text = parsed.Value("answer", "OK");
  if (answer_text != "OK" && answer_text != "Cancel")
    return UsageError(kSpec, "--answer takes OK or Cancel, not \"" + answer_text + "\"");
  const int answer = answer_text == "OK" ? IDOK : IDCANCEL;
  const std::vector<std::string> files = parsed.Operands();
  if (files.size() != 1) return UsageError(kSpec, files.empty() ? "a FILE is needed" : "one FILE only");
  const std::string& file = files[0];
  std::string bytes;
  if (IsStandardStream(file)) {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qvhost ui register-form: cannot read %s\n", file.c_str());
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Keeps the part after the last slash: "jobs/a.prn" is copied as "a.prn", and a name without a
  // slash stays whole.
  const std::size_t slash = file.find_last_of('/');
  const std::u16string name = Qvpf::Utf8ToWide(slash == std::string::npos ? file : file.substr(slash + 1));

  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  // Stays 1 unless the run reaches the final job check, so an uninitialised manager or a caught
  // exception reports failure.
  int status = 1;
  try {
    // Scoped to the try block, so it is destroyed before ClosePrinter closes the handle it was
    // built with, also when an exception unwinds.
    SampleDataMgr settings(printer);
    if (!settings.Ready()) {
      std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
    } else {
      Qvpf::CDataMgr& data = settings.Data();
      // The result goes unchecked: a folder that already exists is no obstacle, and one that could
      // not be made shows up as a failed CreateFileW.
      SHCreateDirectoryExW(nullptr, kFormsFolder, nullptr);
      const std::u16string path = std::u16string(kFormsFolder) + u"\\" + name;
      // Replaces an earlier file of the same name. Share mode 0 bars other opens, so the handle
      // has to be closed before the registration reads the file.
      HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      // A short write counts as failure. So does a size beyond DWORD: 4 GiB plus 5 bytes would ask
      // for 5, which differs from bytes.size().
      const bool copied = out != INVALID_HANDLE_VALUE &&
                          WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size();
      if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
      if (!copied) throw std::invalid_argument("the form file cannot be copied to the drive");
      plat::CommonDialogAnswer chosen;
      chosen.ok = true;
      chosen.path = path;
      plat::QueueCommonDialogAnswers({chosen});
      plat::QueueMessageBoxAnswers({answer});
      // Marks where this run's jobs begin: with 2 jobs before and 3 after, only index 2 is
      // printed.
      const std::size_t jobs_before = plat::spooler::Jobs(sample.printer_name).size();
      const bool named = Qvpf::RegisterForm(&data, nullptr, nullptr);
      const std::vector<plat::spooler::Job> jobs = plat::spooler::Jobs(sample.printer_name);
      for (std::size_t j = jobs_before; j < jobs.size(); ++j) {
        const plat::spooler::Job& job = jobs[j];
        std::printf("Job %u \"%s\": %zu bytes%s%s\n", static_cast<unsigned>(job.id),
                    Qvpf::WideToUtf8(job.document).c_str(), job.bytes.size(), job.ended ? ", ended" : "",
                    job.removed ? ", aborted" : "");
        std::printf("  WritePrinter calls:");
        for (DWORD size : job.write_calls) std::printf(" %u", static_cast<unsigned>(size));
        std::printf("\n");
        const std::string spooled(job.bytes.begin(), job.bytes.end());
        // The parts are told apart by call sizes alone: calls of 120, 5000 and 30 bytes give
        // header 120, body 5000 and trailer 30. With two calls the trailer is 0 and the second is
        // all body.
        const std::size_t body_at = job.write_calls.empty() ? 0 : job.write_calls.front();
        std::string start = spooled.substr(0, std::min<std::size_t>(body_at, 40));
        // Where char is signed, bytes from 0x80 up are negative and meet the first test; where it
        // is unsigned, the second catches them.
        for (char& c : start)
          if (c < 0x20 || c > 0x7E) c = '.';
        const std::size_t trailer = job.write_calls.size() > 2 ? job.write_calls.back() : 0;
        std::printf("  header %zu bytes, starts \"%s\"; body %zu bytes; trailer %zu bytes\n", body_at, start.c_str(),
                    spooled.size() - body_at - trailer, trailer);
      }
      if (jobs.size() == jobs_before) std::printf("No job spooled\n");
      for (const plat::MessageBoxRecord& box : plat::MessageBoxes())
        std::printf("Message \"%s\": \"%s\" -> %s\n", Qvpf::WideToUtf8(box.caption).c_str(),
                    Qvpf::WideToUtf8(box.text).c_str(), box.answer == IDOK ? "OK" : "Cancel");
      std::u16string overlay;
      data.GetCurrentOptionW("FormOverlayName", overlay);
      std::printf("FormOverlayName = \"%s\"%s\n", Qvpf::WideToUtf8(overlay).c_str(), named ? "" : " (unchanged)");
      // Success needs a new job whose last entry was not removed; the size test comes first, so
      // back() is never called on an empty list.
      status = jobs.size() > jobs_before && !jobs.back().removed ? 0 : 1;
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost ui register-form: %s\n", e.what());
  }
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost

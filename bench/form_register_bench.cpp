// Form registration: a 10 MB form sent in 512-byte pieces through the form
// printer (header, body, trailer) beside one WritePrinter of the same body on
// a job of its own (the spooler's floor), with the spooler calls counted; and
// the recognition's byte-by-byte line reads over a first line of 2048 bytes
// beside one read of the same bytes and a search for the line feed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_sample_printer.h"
#include "bench/bench_support.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "tests/support/sample_driver.h"
#include "ui/dialogcontrols/form_register.h"
#include "ui/shell/sheet/model_data_context.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\Users\\Public\\Documents\\Forms";
// The hex escape ends at the percent sign, which is no hex digit, so the string is the escape
// character followed by 8 more characters.
const std::string kUel = "\x1b%-12345X";

// The sample printer and the folder for form files, shared by both benchmarks. The context is made
// last because it takes the description and the manager that the setup has filled.
struct FormBench {
  FormBench() {
    const qvbench::SamplePrinterModel model = qvbench::SetUpSamplePrinter("qv-form-register-bench", manager);
    printer = model.printer;
    description = model.description;
    core = model.core;
    context = std::make_unique<Qvpf::CModelDataContext>(description, &manager);
    // Creating a file does not create its folder, so this has to precede the first Write.
    SHCreateDirectoryExW(nullptr, kFolder, nullptr);
  }
  // Puts the bytes into a file of that name and returns its full path. An existing file is
  // replaced, so a repeated benchmark starts from the same content.
  std::u16string Write(const std::u16string& name, const std::string& bytes) {
    const std::u16string path = std::u16string(kFolder) + u"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }

  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  Qvpf::CDeviceModelMgr manager;
  std::unique_ptr<Qvpf::CModelDataContext> context;
};

FormBench& Bench() {
  static FormBench* bench = new FormBench();  // lives as long as the process
  return *bench;
}

void BM_FormUpload10MB(benchmark::State& state) {
  FormBench& bench = Bench();
  // 10,485,760 bytes, which makes 20,480 pieces of 512 bytes for the body alone.
  const std::string body(10 * 1024 * 1024, 'F');
  const std::u16string path = bench.Write(u"Big.qvf", "@PL>PCLXL\n" + body + kUel + "@PJL EOJ\n");
  std::u16string name = qvtest::kSamplePrinterName;
  std::size_t ours_calls = 0;
  std::size_t peer_calls = 0;
  qvbench::SideBySide(
      state, "one_write",
      [&] {
        // A new command for each pass, going through the whole registration from the path on; 1 is
        // the result that counts as sent.
        Qvpf::CUICmd_RegisterForm command(bench.context->data(), nullptr, path);
        if (command.Execute() != 1) state.SkipWithError("the form was not sent");
        // The newest job is the one just sent. It must be read here, before the peer adds a job of
        // its own to the same printer.
        ours_calls = plat::spooler::Jobs(name).back().write_calls.size();
      },
      [&] {
        HANDLE printer = nullptr;
        OpenPrinterW(name.data(), &printer, nullptr);
        // Zeroed so that the output file and the data type stay null and the job goes to the
        // printer in its default type.
        DOC_INFO_1W doc{};
        doc.pDocName = const_cast<LPWSTR>(u"Big");
        StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        DWORD written = 0;
        WritePrinter(printer, const_cast<char*>(body.data()), static_cast<DWORD>(body.size()), &written);
        EndDocPrinter(printer);
        ClosePrinter(printer);
        peer_calls = plat::spooler::Jobs(name).back().write_calls.size();
      },
      body.size(), body.size());
  state.counters["spooler_calls"] = static_cast<double>(ours_calls);
  state.counters["peer_spooler_calls"] = static_cast<double>(peer_calls);
}
// A fixed three passes, since every one of them sends the form of 10 MB and the peer's body as
// well.
BENCHMARK(BM_FormUpload10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyseLongLine(benchmark::State& state) {
  FormBench& bench = Bench();
  const std::string line(2047, 'L');
  // The form's marker stands on the second line, so the analysis has to get through the long line
  // before it can find it.
  const std::string bytes = line + "\n@PL>PCLXL\nbody" + kUel;
  const std::u16string path = bench.Write(u"Line.qvf", bytes);
  qvbench::SideBySide(
      state, "one_read",
      [&] {
        // Opened anew on each pass so that reading starts at the beginning of the file; the peer
        // opens its file too, which keeps the cost of opening on both sides.
        Qvpf::CQvFormFile form;
        form.Open(path, 0, u".qvf");
        if (!form.Analyse()) state.SkipWithError("no form");
      },
      [&] {
        Qvpf::CQvFile file;
        file.Open(path, 0);
        // Room for the whole file, 2071 bytes: the long line of 2048, 10 for the marker line, 4
        // for the body and 9 for the closing sequence.
        std::vector<char> all(bytes.size());
        file.Read(all.data(), static_cast<DWORD>(all.size()));
        benchmark::DoNotOptimize(std::memchr(all.data(), '\n', all.size()));
      },
      bytes.size(), bytes.size());
}
BENCHMARK(BM_AnalyseLongLine)->Unit(benchmark::kMicrosecond);

}  // namespace

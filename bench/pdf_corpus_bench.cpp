// The PDF corpus (tests/support/pdf_corpus.h, the judged pages of every
// document) printed through the plug-in, one `qvhost print FILE.pdf
// --page-range LIST --paper P` per document, beside Ghostscript's own PCL XL
// writer (its pxlcolor device at 600 dpi, one gs per document on the same
// pages and paper) in the same loop.  Both sides start a process per
// document, as a user's print does, and that start counts.  Counters: "pages" of the corpus; "pages_per_s" ours and
// "gs_pages_per_s"; "x_gs" our time over Ghostscript's (below 1: ours is
// faster); "bytes" and "gs_bytes", the jobs' sizes over the corpus, and
// "x_gs_bytes" ours over Ghostscript's.  While `qvhost print` takes no PDF
// (its --help names no --page-range) the row times Ghostscript alone and its
// label says so; it skips when Ghostscript or the corpus is missing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tests/support/pdf_corpus.h"

namespace {

namespace fs = std::filesystem;
using qvtest::pdf::Corpus;
using qvtest::pdf::CorpusDocument;
using qvtest::pdf::PageList;

fs::path CorpusPdf(const CorpusDocument& document) { return fs::path(QV_PDF_CORPUS_DIR) / (document.name + ".pdf"); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The corpus through one side: each document's job written to
// <folder>/job.pxl by the command `command_for` makes; the jobs' bytes added
// to *bytes; false when a run fails.
template <typename CommandFor>
bool PrintCorpus(const fs::path& folder, const CommandFor& command_for, std::size_t* bytes) {
  const fs::path job = folder / "job.pxl";
  for (const CorpusDocument& document : Corpus()) {
    if (!command_for(document, job.string())) return false;
    std::error_code ec;
    const auto size = fs::file_size(job, ec);
    if (ec) return false;
    *bytes += static_cast<std::size_t>(size);
  }
  return true;
}

bool PrintOurs(const fs::path& drive, const CorpusDocument& document, const std::string& job) {
  return qvbench::RunQuietly({QV_QVHOST, "print", CorpusPdf(document).string(), "--page-range",
                              PageList(document.pages), "--paper", document.paper, "--output", job},
                             {"QV_DRIVE_ROOT=" + drive.string()});
}

bool PrintGhostscript(const CorpusDocument& document, const std::string& job) {
  return qvbench::RunQuietly({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pxlcolor", "-r600",
                              "-sPAPERSIZE=" + Lower(document.paper), "-dFIXEDMEDIA", "-dPDFFitPage",
                              "-sPageList=" + PageList(document.pages), "-sOutputFile=" + job,
                              CorpusPdf(document).string()});
}

// Whether `qvhost print` takes a PDF document: its help names --page-range.
bool HostPrintsPdf() {
  FILE* pipe = popen(("'" + std::string(QV_QVHOST) + "' print --help 2>&1").c_str(), "r");
  if (!pipe) return false;
  std::string help;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) help.append(buffer, n);
  pclose(pipe);
  return help.find("--page-range") != std::string::npos;
}

void BM_PdfCorpusBesideGhostscript(benchmark::State& state) {
  int pages = 0;
  for (const CorpusDocument& document : Corpus()) {
    if (!fs::exists(CorpusPdf(document))) {
      state.SkipWithError("the PDF corpus is incomplete (build the target qv_pdf_corpus)");
      return;
    }
    pages += static_cast<int>(document.pages.size());
  }
  if (!qvbench::RunQuietly({"gs", "--version"})) {
    state.SkipWithError("Ghostscript (Debian package ghostscript) is not installed");
    return;
  }
  char pattern[] = "/tmp/qvpdfbench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no folder for the jobs");
    return;
  }
  const fs::path folder = pattern;
  const bool host_prints_pdf = HostPrintsPdf();

  bool ok = true;
  std::size_t bytes = 0, gs_bytes = 0;
  const auto gs_side = [&] {
    return qvbench::SecondsOf([&] { ok &= PrintCorpus(folder, PrintGhostscript, &gs_bytes); });
  };
  qvbench::MeanSeconds mean;
  if (host_prints_pdf) {
    // The sample printer installed in the drive folder once, untimed.
    ok = PrintOurs(folder / "drive", Corpus().front(), (folder / "job.pxl").string());
    mean = qvbench::SideBySideMeasured(
        state, "gs",
        [&] {
          return qvbench::SecondsOf([&] {
            ok &= PrintCorpus(
                folder,
                [&](const CorpusDocument& d, const std::string& job) { return PrintOurs(folder / "drive", d, job); },
                &bytes);
          });
        },
        gs_side);
  } else {
    double seconds = 0;
    for (auto _ : state) {
      const double run = gs_side();
      state.SetIterationTime(run);
      seconds += run;
    }
    mean.peer = seconds / static_cast<double>(state.iterations());
    state.SetLabel("qvhost print takes no PDF yet: Ghostscript alone");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!ok) {
    state.SkipWithError("a print of the corpus failed");
    return;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
  if (mean.peer > 0) state.counters["gs_pages_per_s"] = pages / mean.peer;
  if (runs > 0) state.counters["gs_bytes"] = static_cast<double>(gs_bytes) / runs;
  if (host_prints_pdf && mean.ours > 0 && gs_bytes > 0) {
    state.counters["pages_per_s"] = pages / mean.ours;
    state.counters["bytes"] = static_cast<double>(bytes) / runs;
    state.counters["x_gs_bytes"] = static_cast<double>(bytes) / static_cast<double>(gs_bytes);
  }
}
// Each iteration prints the whole corpus on each side (some seconds).
BENCHMARK(BM_PdfCorpusBesideGhostscript)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

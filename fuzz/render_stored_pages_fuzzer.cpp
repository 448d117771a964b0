// libFuzzer target of the driver's own stored-page files read back: a job
// on a render-core PDEV (a spooler job of a printer of its own, settings by
// function ID, a device-data pair with papers and trays) stores its pages in
// the job's work file, and before the job end replays them the work file's
// bytes are replaced by the input's.  The input's first byte chooses the job
// (driver-collated copies, reverse order, a booklet, a kept poster, covers
// around reversed pages, a form registration), its page count and its
// colour; the second how the rest makes the file: as it is, or laid over the
// file the job wrote (fuzz_util.h's LayOverSound).
//
// Oracle: no sanitizer report.  With the file as the job wrote it the job
// ends well and passes the protocol checker.  With only the data of its
// tagged entries changed (the raw bytes and the entries' headers as
// written), a job that ends well is one the PCL XL reader reads: what the
// replay writes of the entries' values is well-formed.
//
// With QV_FUZZ_STORED_PAGE_SEEDS set to a folder, the target writes there
// the files each job writes (as seeds: the two choice bytes and the file)
// and ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_page_state.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_page_setup.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "support/description_test_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace {

constexpr char16_t kPrinter[] = u"Stored Pages Printer";

enum Kind { kCollated, kReversed, kBooklet, kPoster, kCovers, kFormRegistration, kKinds };

// One job: a PDEV as the page tests make it (tests/render/core/rm_page_setup.h)
// over a spooler job, the pages stored, the end replayed.
class Job {
 public:
  explicit Job(std::uint8_t choice) {
    // A stopped clock: the time stamps of the stored pages repeat.
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 24;
    now.wHour = 18;
    plat::SetFixedClock(now);
    RmCreateLocks();
    plat::spooler::DriverSpec spec;
    spec.name = u"Stored Pages Driver";
    spec.driver_file = u"qvrender.dll";
    plat::spooler::PrinterSpec p;
    p.name = kPrinter;
    p.driver = spec.name;
    p.port = u"IP_10.0.0.5";
    std::u16string name = kPrinter;
    WCHAR document[] = u"doc";
    DOC_INFO_1W doc{document, nullptr, nullptr};
    if (!plat::spooler::InstallDriver(spec) || !plat::spooler::AddPrinter(p) ||
        !OpenPrinterW(name.data(), &printer_, nullptr) ||
        StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc)) == 0)
      std::abort();
    RmSignPdev(&pdev_);
    pdev_.plugin = &plugin_;
    pdev_.color_kind = kRmColorDeviceColor;
    pdev_.printer = printer_;
    plugin_.manager = &settings_;
    if (RmCreateOutputStream(&pdev_) != 0 || RmStreamAttachPrinter(pdev_.stream, printer_) != 0) std::abort();
    settings_.ints = qvtest::PageSettings();
    kind_ = static_cast<Kind>((choice & 7) % kKinds);
    pages_ = 1 + (choice >> 3 & 3);
    if (choice & 0x20) settings_.ints[270] = 0;  // automatic colour
    if (choice & 0x40) plugin_.keywords["*CapSupport_PCL_NEWSECTION_COMMAND:"] = "True";
    switch (kind_) {
      case kCollated:
        settings_.ints[12] = 2;
        settings_.ints[18] = 1;
        settings_.ints[8206] = 0;
        break;
      case kReversed:
        settings_.ints[1312] = 1;
        break;
      case kBooklet:
        settings_.ints[321] = 2;
        settings_.ints[446] = 0;
        settings_.ints[322] = 0;
        pages_ += 2;
        break;
      case kPoster:
        settings_.ints[321] = 1;
        settings_.ints[296] = 514;  // 2 x 2
        settings_.ints[1312] = 1;
        break;
      case kCovers:
        settings_.ints[1312] = choice >> 7;
        settings_.ints[12] = 2;
        settings_.ints[18] = 1;
        settings_.ints[8206] = 0;
        settings_.ints[332] = 2;
        settings_.ints[333] = qvtest::kTrayCover;
        break;
      default:
        UseFormFolder();
        settings_.texts[kRmIdFormRecordName] = u"LETTER";
        settings_.ints[kRmIdFormPrintType] = 1;
        break;
    }
    RmDdmInitCache(&pdev_, false);
    OpenDeviceData();
    if (RmJobInfoCreate(&pdev_) != 0) std::abort();
    pdev_.page.job_state = kRmJobStarted;
    pdev_.tick_base = GetTickCount();
  }
  ~Job() {
    RmFreeJobState(&pdev_);
    RmFreeFormRecords(&pdev_);
    if (open_) {
      RmCloseDeviceDataFile(&b_);
      RmCloseDeviceDataFile(&a_);
    }
    RmFreeOutputStream(&pdev_);
    while (RmGetResourceModule()) RmFreeResourceModule();
    if (printer_) ClosePrinter(printer_);
  }
  Kind kind() const { return kind_; }

  // The pages, stored; false when the job did not store them.
  bool StorePages() {
    for (int i = 0; i < pages_; ++i)
      if (RmBeginPageOutput(&pdev_) != 0 || RmEndLogicalPage(&pdev_) != 0) return false;
    return (pdev_.page.storing & kRmStoreActive) && RmWorkFileIsOpen(&pdev_.stream->work_file) &&
           RmWorkFileFlush(&pdev_.stream->work_file) == 0;
  }
  std::string WorkFilePath() const { return plat::MapPath(std::u16string(pdev_.stream->work_file.name)); }
  // The stored pages' index: where each page's bytes lie and its first entry.
  std::vector<RmStoredPageIndex> Index() const {
    std::vector<RmStoredPageIndex> index;
    RmOutputStream* stream = pdev_.stream;
    for (WORD i = 0; i < stream->stored_page_count; ++i)
      index.push_back(*reinterpret_cast<const RmStoredPageIndex*>(RmGrowTableAt(&stream->page_index, i)));
    return index;
  }
  int End() { return RmEndJob(&pdev_); }
  std::vector<BYTE> Received() {
    if (pdev_.stream) RmStreamFlush(pdev_.stream);
    return plat::spooler::Jobs(kPrinter).back().bytes;
  }

 private:
  void UseFormFolder() {
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
    if (!plat::ResourceFile().SetString(kRmStringFormExtension, u"OVL").WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"))
      std::abort();
    plugin_.resource_path = u"qvrstr.dll";
    RmLoadResourceModule(&pdev_);
    plat::MakeDirectories(plat::MapPath(std::u16string(u"C:\\Forms")));
    settings_.texts[kRmIdFormFolder] = u"C:\\Forms";
  }
  // The page tests' papers and trays, and an A4 page form.
  void OpenDeviceData() {
    qvtest::devdata::Pair pair;
    qvtest::AddPagePapers(pair);
    const auto [ddd, cdd] = pair.Build();
    qvtest::WriteWindowsFile(u"C:\\drv\\pages.ddd", ddd);
    qvtest::WriteWindowsFile(u"C:\\drv\\pages.cdd", cdd);
    if (RmOpenDeviceData(u"C:\\drv\\pages.ddd", 0, &a_, &b_) != 0) std::abort();
    pdev_.data_a = &a_;
    pdev_.data_b = &b_;
    open_ = true;
    if (!qvtest::SetPageForm(&pdev_, &a_, &b_, 2100, 2970, 42, 9)) std::abort();
  }

  qvtest::FakeDdmManager settings_;
  qvtest::JobPlugin plugin_;
  RmPDEV pdev_{};
  HANDLE printer_ = nullptr;
  RmDeviceDataFile a_{}, b_{};
  bool open_ = false;
  Kind kind_ = kCollated;
  int pages_ = 1;
};

std::string ReadAll(const std::string& path) { return qvfuzz::ReadFile(path); }

void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  // In place (the job's handle keeps the same file).
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// Whether the files differ only inside the data of the entries the job
// wrote: same length, same raw bytes, same entry headers.
bool OnlyEntryDataDiffers(const std::string& sound, const std::vector<BYTE>& hostile,
                          const std::vector<RmStoredPageIndex>& index) {
  if (hostile.size() != sound.size()) return false;
  std::vector<bool> data(sound.size(), false);
  auto get = [&sound](std::size_t at, int bytes) {
    DWORD v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<BYTE>(sound[at + static_cast<std::size_t>(i)]);
    return v;
  };
  for (const RmStoredPageIndex& page : index) {
    for (LONG entry = page.first_entry; entry >= 0 && entry + 8 <= page.end;) {
      const DWORD length = get(static_cast<std::size_t>(entry) + 2, 2);
      for (DWORD i = 0; i < length && entry + 8 + static_cast<LONG>(i) < page.end; ++i)
        data[static_cast<std::size_t>(entry) + 8 + i] = true;
      const DWORD distance = get(static_cast<std::size_t>(entry) + 4, 4);
      if (distance == 0) break;
      entry += static_cast<LONG>(distance);
    }
  }
  for (std::size_t i = 0; i < sound.size(); ++i)
    if (!data[i] && hostile[i] != static_cast<BYTE>(sound[i])) return false;
  return true;
}

void WriteSeeds(const char* folder) {
  for (int kind = 0; kind < kKinds; ++kind) {
    qvfuzz::ResetPlatform();
    const std::uint8_t choice = static_cast<std::uint8_t>(kind | 1 << 3);
    Job job(choice);
    if (!job.StorePages()) std::abort();
    std::string seed(1, static_cast<char>(choice));
    seed += '\0';
    seed += ReadAll(job.WorkFilePath());
    std::ofstream(std::string(folder) + "/job-" + std::to_string(kind), std::ios::binary) << seed;
  }
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  if (const char* folder = std::getenv("QV_FUZZ_STORED_PAGE_SEEDS")) WriteSeeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  qvfuzz::ResetPlatform();
  Job job(data[0]);
  if (!job.StorePages()) std::abort();  // the job must store its pages
  const std::string path = job.WorkFilePath();
  const std::string sound = ReadAll(path);
  const std::vector<BYTE> hostile =
      qvfuzz::LayOverSound(std::vector<BYTE>(sound.begin(), sound.end()), data[1], data + 2, size - 2);
  const bool same = hostile.size() == sound.size() && std::memcmp(hostile.data(), sound.data(), sound.size()) == 0;
  const bool values_only = OnlyEntryDataDiffers(sound, hostile, job.Index());
  WriteAll(path, hostile);
  const int ended = job.End();
  if (job.kind() == kFormRegistration) return 0;  // the pages went to the form file
  const std::vector<BYTE> received = job.Received();
  if (same) {
    if (ended != 0) std::abort();
    if (!qvtest::pclxl::CheckJob(received).ok()) std::abort();
  } else if (values_only && ended == 0) {
    if (!qvtest::pclxl::Decode(received).ok) std::abort();
  }
  return 0;
}

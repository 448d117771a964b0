// The render core's page begin on a job with a form overlay: every page
// begin measures the form file again (it is read whole at each begin) and
// executes the macro after the page-begin commands.  Beside it, reading the
// same file whole once through the file layer, the least a page begin that
// reads the form has to do.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_devdata.h"
#include "bench_printer.h"
#include "bench_support.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "tests/support/fake_model.h"

namespace {

// Times a page begin with a form overlay against a bare read of the same form file. Job builds the
// fixture once, outside the timed code: device data, string module, form file, output stream and a
// pdev whose page state looks like a job in progress. Settings come from MapManager, which the
// render core reaches through the Plugin held in the pdev. PageBeginWithOverlay then repeats the
// page header, the end of the page command and a flush, with the file read as the peer.
class MapManager : public Qvpf::test::FakeModel {
 public:
  std::map<WORD, int> ints;
  std::map<WORD, std::u16string> texts;
  HRESULT GetIntegerByID(DEVMODEW*, DWORD, WORD id, int* value) override {
    auto it = ints.find(id);
    if (it == ints.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  // The pointer handed out points into the map's own string, so it holds only until that entry
  // changes or the manager is destroyed.
  HRESULT GetStringByID(DEVMODEW*, DWORD, WORD id, const WCHAR** text) override {
    auto it = texts.find(id);
    if (it == texts.end()) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }
};

class Plugin : public IRmPluginPdev {
 public:
  explicit Plugin(MapManager* manager) : manager_(manager) {}
  bool GetDeviceKeyword(const char*, WORD, char*) override { return false; }
  bool GetFeatureAttribute(const char*, const char*, WORD, char*) override { return false; }
  // Copies a bare file name and its terminating zero. No size is passed, so the caller's buffer
  // must hold at least 11 characters.
  bool GetResourceStringDllPath(WCHAR* out) override {
    const std::u16string path = u"qvrstr.dll";
    std::copy(path.begin(), path.end(), out);
    out[path.size()] = 0;
    return true;
  }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager_; }

 private:
  MapManager* manager_;
};

void WriteFile(const std::u16string& path, const std::string& bytes) {
  std::ofstream out(plat::MapPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A form of `shapes` grey rectangles after its resolution comments.
std::string Form(int shapes) {
  // The size can be counted: 21 bytes of first line, two comments of 19 (2 + 1 + 13 + 3), 8 fixed
  // bytes and 13 for each shape. So 16 shapes give 67 + 208 = 275 bytes, and 5000 give 65,067.
  std::string form = ") HP-PCL XL;2;1;form\n";
  for (const char* text : {"FormResoX=600", "FormResoY=600"})
    form += std::string("\xC8\xC0") + static_cast<char>(std::char_traits<char>::length(text)) + text + "\xF8\x81\x47";
  // The length 8 is passed because the literal holds zero bytes; without it the string would end
  // after two bytes.
  form += std::string("\xD3\x64\x00\xC8\x00\xF8\x2A\x75", 8);
  for (int i = 0; i < shapes; ++i) form += std::string("\xC0\x05\xF8\x09\x63\xE0\x0A\x0A\x14\x14\xF8\x42\xA0", 13);
  return form;
}

// The pdev keeps the addresses of the plugin and of both data files, members of this same object,
// so a Job must stay where it was built.
struct Job {
  MapManager manager;
  Plugin plugin{&manager};
  RmPDEV pdev{};
  RmDeviceDataFile a{}, b{};
  HANDLE printer = nullptr;
  std::string form;

  explicit Job(int shapes) {
    plat::ResetAll();
    RmCreateLocks();
    printer = qvbench::OpenRenderBenchPrinter({}, true);
    // The string module with the form extension.
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
    plat::ResourceFile().SetString(kRmStringFormExtension, u"OVL").WriteToWindowsPath(u"C:\\drv\\qvrstr.dll");
    // A4 and one tray.
    const auto [ddd, cdd] = qvbench::A4TrayDevicePair();
    WriteFile(u"C:\\drv\\bench.ddd", ddd);
    WriteFile(u"C:\\drv\\bench.cdd", cdd);
    RmOpenDeviceData(u"C:\\drv\\bench.ddd", 0, &a, &b);
    form = Form(shapes);
    plat::MakeDirectories(plat::MapPath(u"C:\\Forms"));
    WriteFile(u"C:\\Forms\\LETTER.OVL", form);

    RmSignPdev(&pdev);
    pdev.plugin = &plugin;
    pdev.printer = printer;
    pdev.data_a = &a;
    pdev.data_b = &b;
    manager.ints = {{20, 600}, {21, 600}, {339, 1}};
    // Folder and name here, with the extension OVL from the string module, must spell the path of
    // the form file written above.
    manager.texts = {{kRmIdFormFolder, u"C:\\Forms"}, {kRmIdFormName, u"LETTER"}};
    RmDdmInitCache(&pdev, false);
    RmLoadResourceModule(&pdev);
    RmCreateOutputStream(&pdev);
    RmStreamAttachPrinter(pdev.stream, printer);
    pdev.job_attributes.pdl_version = kRmPdlVersionMax;
    pdev.job_attributes.form_overlay = 1;
    pdev.job_attributes.color_mode = 1;
    // No job start runs here; the flags mark one as done, so that page begins can be timed alone.
    pdev.page.job_state = kRmJobStarted | kRmJobStreamOpen;
    pdev.page.physical_page = 1;  // the macro was defined on page 0
    pdev.page.tray = 1;
    pdev.page.page_size.paper_code = 9;
    pdev.page.page_size.width = 2100;
    pdev.page.page_size.height = 2970;
  }
  // The stream goes before the printer handle it is attached to. The resource module is freed
  // until none is reported, so that nothing of it is left for the next Job.
  ~Job() {
    RmFreeOutputStream(&pdev);
    while (RmGetResourceModule()) RmFreeResourceModule();
    RmCloseDeviceDataFile(&b);
    RmCloseDeviceDataFile(&a);
    ClosePrinter(printer);
  }
};

void PageBeginWithOverlay(benchmark::State& state) {
  Job job(static_cast<int>(state.range(0)));
  std::vector<BYTE> buffer(job.form.size());
  qvbench::SideBySide(
      state, "read_form_file",
      [&] {
        RmWritePageHeader(&job.pdev);
        RmEndPageCommand(&job.pdev);
        RmStreamFlush(job.pdev.stream);
      },
      [&] {
        const HANDLE file = CreateFileW(u"C:\\Forms\\LETTER.OVL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD read = 0;
        ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr);
        CloseHandle(file);
        benchmark::DoNotOptimize(read);
      },
      job.form.size(), job.form.size());
  state.counters["form_bytes"] = static_cast<double>(job.form.size());
}
BENCHMARK(PageBeginWithOverlay)->Arg(16)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// The custom form dialog: one refresh of the whole dialog with 200 stored
// forms (the form list reads both stores again and compares them with the
// forms it holds, every other control re-reads its setting), beside reading
// both stores alone (CForm's EnumForms of shared and personal forms, which
// the refresh must do at least once).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_printer.h"
#include "bench/bench_support.h"
#include "features/form.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/dialogs/custom_form_fakes.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/msg_info.h"

namespace {

constexpr int kForms = 200;

std::string Description() {
  return "*RegSubKey: QV\\FormBench\r\n*MaxLocalForm: 30\r\n*MaxCommonForm: 300\r\n"
         "*Feature: PaperSize\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DataType: DWORD\r\n"
         "  *DefaultOption: A4\r\n  *Option: A4\r\n  {\r\n  }\r\n}\r\n";
}

// The printer, its manager and the 200 shared forms, made once: the
// benchmark's function runs several times.
struct Setup {
  std::unique_ptr<qvbench::BenchPrinter> printer;
  std::unique_ptr<qvbench::BenchDataMgr<>> model;
  HANDLE spooled = nullptr;
};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* s = new Setup;
    plat::UniCoreTable table;
    table.model = "FormBench";
    table.features = {{"PaperSize", {"A4"}, "A4"}};
    s->printer = qvbench::MakeBenchPrinter(u"C:\\bench\\forms.dxd", Description(), table);
    s->spooled = qvbench::InstallBenchPrinter("formbench", u"Form Bench Driver", u"Form Bench", Description());
    s->model = std::make_unique<qvbench::BenchDataMgr<>>(*s->printer);
    s->model->manager.SetPrinterHandle(s->spooled);
    for (int i = 0; i < kForms; ++i) {
      std::u16string name = u"Bench form " + plat::ToUtf16(std::to_string(i));
      const LONG width = 100000 + i * 100;
      FORM_INFO_1W form{FORM_USER, name.data(), {width, 297000}, {0, 0, width, 297000}};
      if (!AddFormW(s->spooled, 1, reinterpret_cast<LPBYTE>(&form))) throw std::runtime_error("cannot add a form");
    }
    return s;
  }();
  return *setup;
}

void BM_CustomFormDialogRefresh(benchmark::State& state) {
  Setup& setup = TheSetup();
  qvbench::BenchDataMgr<>& model = *setup.model;
  auto file = plat::ResourceFile::Parse(qvtest::kCustomFormTemplate);
  if (!file) throw std::runtime_error("no dialog template");
  plat::SetExecutableResources(*file);
  Qvpf::InstallFeatureDialogs();
  // The dialog-specific controls come from the control factory, which is
  // installed when its object is linked: the benchmark asks it by name.
  if (!Qvpf::FindRegisteredClass("CListView_FormList")) throw std::runtime_error("no control factory");
  InitCommonControls();
  qvtest::FormsDataMgr data;
  data.manager = &model.manager;
  qvtest::DescribeCustomFormDialog(data);
  data.globals["*MaxCommonForm:"] = "300";
  Qvpf::CForm* forms = Qvpf::CForm::GetInstance(&model.manager);
  qvtest::FakeOwner owner;
  auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &data, true, "DLG_D052_CustomForm");
  if (!dialog) throw std::runtime_error("no dialog");
  std::size_t listed = 0;
  plat::QueueDialogScript([&](HWND window) {
    HWND list = GetDlgItem(window, 20484);
    qvbench::SideBySideMeasured(
        state, "store_read", [&] { return qvbench::SecondsOf([&] { SendMessageW(window, Qvpf::kMsgRefresh, 0, 0); }); },
        [&] {
          return qvbench::SecondsOf([&] {
            Qvpf::FormInfoList all;
            forms->EnumForms(all, 3, false);
            benchmark::DoNotOptimize(all.size());
          });
        });
    // The rows the refreshed list shows.
    listed = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    plat::Click(GetDlgItem(window, IDCANCEL));
  });
  dialog->Open();
  state.counters["forms_listed"] = static_cast<double>(listed);
  state.counters["forms_stored"] = static_cast<double>(forms->GetCommonFormCount() + forms->GetLocalFormCount());
  dialog.reset();
}
BENCHMARK(BM_CustomFormDialogRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

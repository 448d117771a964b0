// The image-settings preview and the perfect-binding summary.
//
// Preview redraw: one paint of the preview of the sample's 200 x 150 8-bit
// picture (the resource checked, its colour table copied and recoloured, a
// palette and a screen bitmap made through it, drawn), with the settings
// unchanged between paints and with the lightness changed before each,
// beside the paint of a plain picture control that shows the same sample
// loaded as it is.
//
// Summary refresh: one refresh of the summary with 30 lines (each line's
// label and value read and measured, the horizontal extent set), beside the
// plain list's refresh of the same 30 options.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "platform/controls.h"
#include "platform/library.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/dialogcontrols/image_settings_controls.h"
#include "ui/dialogcontrols/pb_summary_list.h"

namespace {

constexpr DWORD kSample = 59100;
constexpr int kPreviewId = 10;
constexpr int kPlainId = 11;
constexpr int kSummaryId = 90;
constexpr int kListId = 91;

// The fakes with the sample's picture library.
class PictureData : public qvtest::FakeDataMgr {
 public:
  HMODULE FindResourceModule(const std::u16string&, UINT id, LPCWSTR type, WORD) override {
    return library && FindResourceW(library, MAKEINTRESOURCEW(id), type) ? library : nullptr;
  }
  HMODULE library = nullptr;
};

struct Bench {
  Bench() {
    qvtest::UseControlTemplates();
    dialog = qvtest::OpenPlainDialog();
    for (int id : {kPreviewId, kPlainId}) MoveWindow(GetDlgItem(dialog, id), 0, 0, 204, 154, FALSE);
    for (int id : {kSummaryId, kListId}) {
      CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 200, 300,
                      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    std::string error;
    auto file = plat::ResourceFile::ReadFrom(QV_SOURCE_DIR "/samples/qv-sample/qvs_bmp.dll", &error);
    if (file && file->WriteToWindowsPath(u"C:\\bench\\qvs_bmp.dll")) {
      data.library = LoadLibraryExW(u"C:\\bench\\qvs_bmp.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    data.layout["BMP_D049_ImageSettingsPreview"] = qvtest::FakeItem(20, "ElementSettingsMode", kPreviewId);
    data.layout["BMP_Plain"] = qvtest::FakeItem(20, "ElementSettingsMode", kPlainId);
    auto& mode = data.features["ElementSettingsMode"];
    mode.options = {{"All", u"The Whole Page"}};
    mode.option_attributes["All"]["*Bitmap:"] = {"qvs_bmp.dll", std::to_string(kSample)};
    data.settings = {{"ElementSettingsMode", "All"},
                     {"LightnessAll", "20"},
                     {"ContrastAll", "10"},
                     {"SaturationAll", "-30"},
                     {"OutputColor", "Auto"}};
    // The summary's 30 lines: 12 lengths and 18 settings of options.
    data.layout["LST_C010_PerfectBindingSettingSummary"] = qvtest::FakeItem(11, "PBSummary", kSummaryId);
    data.layout["LST_Plain"] = qvtest::FakeItem(11, "PBSummary", kListId);
    auto& summary = data.features["PBSummary"];
    const char* lengths[] = {
        "FinishingSizeWidth",         "FinishingSizeLength",         "FinishingSizeShift_HeadTail",
        "FinishingSizeShift_Fore",    "ImagePositionShift_Height",   "ImagePositionShift_Width",
        "TrimAngleShift_Head",        "TrimAngleShift_Tail",         "TrimAngleShift_Fore",
        "TrimPositionShift_HeadTail", "CoverPositionShift_Vertical", "CoverPositionShift_Horizontal"};
    for (const char* setting : lengths) {
      summary.options.push_back({setting, Qvpf::Utf8ToWide(setting)});
      data.settings[setting] = "-125";
    }
    for (int i = 0; i < 18; ++i) {
      const std::string setting = "PBSetting" + std::to_string(i);
      summary.options.push_back({setting, Qvpf::Utf8ToWide("Setting &" + std::to_string(i))});
      summary.option_attributes[setting]["*Rank:"] = {std::to_string(i % 3)};
      data.features[setting].options = {{"On", u"On"}, {"Off", u"Off"}};
      data.settings[setting] = "On";
    }
    data.settings["PBSummary"] = summary.options.front().first;
    data.settings["PerfectBindingUnits"] = "Millimeter";
    data.strings[13093] = u"mm";
  }
  ~Bench() {
    if (data.library) FreeLibrary(data.library);
    DestroyWindow(dialog);
  }
  void Prepare(Qvpf::CCtrlBase& control) {
    control.Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control.OnInitDialog(init);
  }
  void Paint(int id) {
    HWND window = GetDlgItem(dialog, id);
    InvalidateRect(window, nullptr, FALSE);
    SendMessageW(window, WM_PAINT, 0, 0);
  }
  PictureData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
};

void BM_PreviewRedraw(benchmark::State& state) {
  const bool changed = state.range(0) != 0;
  Bench bench;
  Qvpf::CBitmapCtrl_ImageSettingsPreview preview(&bench.owner, &bench.data, bench.dialog,
                                                 "BMP_D049_ImageSettingsPreview");
  bench.Prepare(preview);
  Qvpf::CBitmapCtrl plain(&bench.owner, &bench.data, bench.dialog, "BMP_Plain");
  bench.Prepare(plain);
  int lightness = 0;
  qvbench::SideBySideMeasured(
      state, "plain",
      [&] {
        if (changed) bench.data.settings["LightnessAll"] = std::to_string(lightness++ % 200 - 100);
        return qvbench::SecondsOf([&] { bench.Paint(kPreviewId); });
      },
      [&] { return qvbench::SecondsOf([&] { bench.Paint(kPlainId); }); });
  const plat::gdi::Raster* surface = plat::gdi::WindowSurface(GetDlgItem(bench.dialog, kPreviewId));
  state.counters["pixels"] = surface ? static_cast<double>(surface->width) * surface->height : 0;
}
BENCHMARK(BM_PreviewRedraw)->Arg(0)->Arg(1)->ArgName("changed")->UseManualTime();

void BM_SummaryRefresh(benchmark::State& state) {
  Bench bench;
  Qvpf::CListBox_PB_Summary summary(&bench.owner, &bench.data, bench.dialog, "LST_C010_PerfectBindingSettingSummary");
  bench.Prepare(summary);
  Qvpf::CListBox plain(&bench.owner, &bench.data, bench.dialog, "LST_Plain");
  bench.Prepare(plain);
  const unsigned char flags = Qvpf::kFlagRebound;
  qvbench::SideBySide(
      state, "plain", [&] { summary.Refresh(flags, true); }, [&] { plain.Refresh(flags, true); });
  state.counters["lines"] = static_cast<double>(SendMessageW(GetDlgItem(bench.dialog, kSummaryId), LB_GETCOUNT, 0, 0));
  state.counters["extent"] = static_cast<double>(summary.GetWidestLine());
}
BENCHMARK(BM_SummaryRefresh)->UseManualTime();

}  // namespace

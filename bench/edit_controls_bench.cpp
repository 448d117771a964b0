// The text and list boxes' per-keystroke and per-refresh work.
//
// Truncate: the multi-byte box's cut of a 1023-character text (the most a
// check reads) to the feature's limit on each keystroke, in code page 932
// (a limit in bytes) and under UTF-8 job text (a limit in UTF-16 units), for
// one character over the limit (the keystroke past it) and for a pasted text
// far over it; beside converting the text to the code page once (932) or
// copying it (UTF-8), the least a length check does.
//
// Combo refresh: a combo box of 50 options rebuilt by a refresh with the
// feature rebound (list refilled, texts measured, the current option
// selected), beside filling the same 50 entries with the window calls by
// hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box_text.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;

constexpr int kTextLength = 1023;

// range(0): 0 code page 932, 1 UTF-8; range(1): 0 one over the limit, 1 a
// paste far over it.
void BM_TruncateToLimit(benchmark::State& state) {
  const bool utf8 = state.range(0) == 1;
  const bool paste = state.range(1) == 1;
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  FakeDataMgr data;
  data.settings["pfsst_PJLUTF8"] = utf8 ? "On" : "Off";
  // Double-byte characters: 2 bytes each in code page 932, 1 unit each.
  const std::u16string text(kTextLength, u'\u65E5');
  const int limit = paste ? 64 : (utf8 ? kTextLength - 1 : 2 * (kTextLength - 1));
  data.features["Comment"].attributes["*MaxLength:"] = {std::to_string(limit)};
  data.layout["EDT_Comment"] = FakeItem(12, "Comment", 60);
  Qvpf::CEditBoxMBCS box(nullptr, &data, nullptr, "EDT_Comment");
  box.Initialize(nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, nullptr);
  box.OnInitDialog(init);
  qvbench::SideBySide(
      state, utf8 ? "copy" : "convert_once",
      [&] {
        std::u16string typed = text;
        benchmark::DoNotOptimize(box.TruncateToLimit(typed));
        benchmark::DoNotOptimize(typed.data());
      },
      [&] {
        std::u16string typed = text;
        if (!utf8) {
          benchmark::DoNotOptimize(
              WideCharToMultiByte(932, 0, typed.c_str(), static_cast<int>(typed.size()), nullptr, 0, nullptr, nullptr));
        }
        benchmark::DoNotOptimize(typed.data());
      });
  state.SetLabel(std::string(utf8 ? "UTF-8" : "CP932") + (paste ? ", paste to 64" : ", one over"));
}
BENCHMARK(BM_TruncateToLimit)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

constexpr int kComboOptions = 50;

void BM_ComboRefresh(benchmark::State& state) {
  FakeDataMgr data;
  qvtest::FakeFeature& feature = data.features["MediaType"];
  feature.display = u"&Media Type";
  for (int i = 0; i < kComboOptions; ++i) {
    feature.options.push_back({"M" + std::to_string(i), u"Media type " + std::u16string(1, u'A' + i % 26)});
  }
  data.settings["MediaType"] = "M25";
  data.layout["CMB_MediaType"] = FakeItem(9, "MediaType", 80);
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10, 10,
                               120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
  qvtest::FakeOwner owner;
  Qvpf::CComboBox box(&owner, &data, dialog, "CMB_MediaType");
  box.Initialize(nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  qvbench::SideBySide(
      state, "by_hand", [&] { box.Refresh(Qvpf::kFlagRebound, true); },
      [&] {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const auto& [keyword, name] : feature.options) {
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        SendMessageW(combo, CB_SETCURSEL, 25, 0);
      });
  state.counters["entries"] = static_cast<double>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  DestroyWindow(dialog);
}
BENCHMARK(BM_ComboRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

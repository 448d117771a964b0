// The paper texts at every refresh of the Paper/Output tab, with 200 paper
// sizes and 10 trays (plus Auto and Bypass), the bidirectional link on.
//
// Summary update: the paper summary's Update (the doubled size names over
// the 200 sizes, every line, each tray's paper), beside the plainer path it
// builds on: reading each size's display name once and each setting the
// text names once.
//
// Combo refresh: the input-bin combo box's refresh with the feature rebound
// (the list refilled, the 10 trays' column texts and the widths), beside
// filling the same 12 entries by hand and reading each tray's four settings
// once.
//
// Paper-in-device build: the menu entry of the papers the 10 trays hold
// (each tray's three settings and their texts, equal papers merged), beside
// reading the 30 settings and adding 10 lines by hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "tests/ui/controls/paper_fakes.h"
#include "ui/controls/input_bin_combo.h"
#include "ui/controls/paper_menus.h"
#include "ui/dialogcontrols/paper_summary.h"

namespace {

constexpr int kPaperSizes = 200;
constexpr int kTrays = 10;

// 200 paper sizes (every fourth short name shared by two of them), 10 trays
// each holding one of them, and the settings the summary reads.
void FillPrinter(qvtest::PaperDataMgr& data) {
  data.BidiOn();
  auto& sizes = data.features["PaperSize"];
  sizes.display = u"Paper Size";
  for (int i = 0; i < kPaperSizes; ++i) {
    const std::string keyword = "Size" + std::to_string(i);
    const int name = i % 4 == 0 ? i + 1 : i;
    const std::u16string display = u"Paper " + Qvpf::Utf8ToWide(std::to_string(name)) + u" (" +
                                   Qvpf::Utf8ToWide(std::to_string(100 + i)) + u" x 200 mm)";
    sizes.options.push_back({keyword, display});
    data.wide_attributes["PaperSize/" + keyword + "/DisplayNameBase"] = display;
  }
  data.features["PaperType"].options = {{"Plain", u"Plain (64-105 g/m2)"}, {"Thick", u"Heavy (106-163 gsm)"}};
  data.features["PaperColor"].options = {{"White", u"White"}, {"Blue", u"Blue"}};
  auto& bins = data.features["InputBin"];
  bins.options.push_back({"Auto", u"Auto Select"});
  std::vector<std::string> sequence;
  for (int t = 1; t <= kTrays; ++t) {
    const std::string n = std::to_string(t);
    bins.options.push_back({"Tray" + n, u"Tray " + Qvpf::Utf8ToWide(n)});
    sequence.push_back("Tray" + n);
    data.settings["PaperSize_Tray" + n] = "Size" + std::to_string(t * 17 % kPaperSizes);
    data.settings["PaperType_Tray" + n] = t % 2 ? "Plain" : "Thick";
    data.settings["PaperColor_Tray" + n] = t % 3 ? "White" : "Blue";
    data.settings["PaperDirection_Tray" + n] = t % 2 ? "LEF" : "SEF";
  }
  bins.options.push_back({"Bypass", u"Bypass Tray"});
  sequence.push_back("Bypass");
  data.paper_handler.macros["@CM_InputBin_ADCSequence/InputBin"] = sequence;
  data.features["Parentheses_Left"].display = u" (";
  data.features["Parentheses_Right"].display = u")";
  data.features["Units"].attributes["DefaultOption"] = {"Millimeters"};
  for (UINT id = 3038; id <= 3044; ++id) data.strings[id] = u"Label";
  data.settings["PaperSize"] = "Size40";
  data.settings["PaperType"] = "Plain";
  data.settings["PaperColor"] = "White";
  data.settings["InputBin"] = "Tray5";
  data.settings["pfsst_DeviceType"] = "Printer";
  data.settings["PDLKind"] = "PCL";
  data.settings["AddFrontCover"] = "On";
  data.settings["FrontCoverTray"] = "Tray2";
  data.settings["AddBackCover"] = "On";
  data.settings["BackCoverTray"] = "Tray7";
  data.settings["SeparatorOptions"] = "Blank";
  data.settings["OHPPaperTray"] = "Tray9";
  for (const char* tray : {"FrontCoverTray", "BackCoverTray", "OHPPaperTray"}) {
    data.features[tray].options = bins.options;
  }
}

// Reads a setting as the plain path would.
std::size_t Read(qvtest::PaperDataMgr& data, const std::string& name) {
  std::string value;
  data.GetCurrentOption(name, value);
  return value.size();
}

void BM_PaperSummaryUpdate(benchmark::State& state) {
  qvtest::PaperDataMgr data;
  FillPrinter(data);
  data.layout["EDT_T003_PaperSummary"] = qvtest::FakeItem(12, "", 0);
  qvtest::FakeOwner owner;
  Qvpf::CEditBox_PaperSummary box(&owner, &data, nullptr, "EDT_T003_PaperSummary");
  box.Initialize(nullptr);
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  const std::vector<std::string> named = {"PaperSize",        "JobType",      "InputBin",           "pfsst_DeviceType",
                                          "PaperColor",       "PaperType",    "EnableMixSizePrint", "AddFrontCover",
                                          "FrontCoverTray",   "AddBackCover", "BackCoverTray",      "InsertSeparators",
                                          "SeparatorOptions", "OHPPaperTray", "PaperSize_Tray5",    "PaperColor_Tray5",
                                          "PaperType_Tray5"};
  qvbench::SideBySide(
      state, "reads", [&] { benchmark::DoNotOptimize(box.Update(refresh)); },
      [&] {
        std::size_t total = 0;
        for (const auto& [keyword, display] : data.features["PaperSize"].options) {
          std::u16string name;
          data.GetOptionDisplayNameW("PaperSize", keyword, name);
          total += name.size();
        }
        for (const std::string& setting : named) total += Read(data, setting);
        benchmark::DoNotOptimize(total);
      });
  state.counters["lines"] =
      static_cast<double>(std::count(box.GetSummaryText().begin(), box.GetSummaryText().end(), u'\n') + 1);
}
BENCHMARK(BM_PaperSummaryUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_InputBinComboRefresh(benchmark::State& state) {
  qvtest::PaperDataMgr data;
  FillPrinter(data);
  data.layout["CMB_T016_InputBin"] = qvtest::FakeItem(9, "InputBin", 80);
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10, 10,
                               120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
  qvtest::FakeOwner owner;
  Qvpf::CComboBox_InputBinAndPaperInfo box(&owner, &data, dialog, "CMB_T016_InputBin", true);
  box.Initialize(nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  const auto& bins = data.features["InputBin"].options;
  qvbench::SideBySide(
      state, "by_hand", [&] { box.Refresh(Qvpf::kFlagRebound, true); },
      [&] {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const auto& [keyword, name] : bins) {
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        std::size_t total = 0;
        for (int t = 1; t <= kTrays; ++t) {
          const std::string n = std::to_string(t);
          for (const char* prefix : {"PaperSize_Tray", "PaperType_Tray", "PaperColor_Tray", "PaperDirection_Tray"}) {
            total += Read(data, prefix + n);
          }
        }
        SendMessageW(combo, CB_SETCURSEL, 5, 0);
        benchmark::DoNotOptimize(total);
      });
  state.counters["entries"] = static_cast<double>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  DestroyWindow(dialog);
}
BENCHMARK(BM_InputBinComboRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PaperInDeviceBuild(benchmark::State& state) {
  qvtest::PaperDataMgr data;
  FillPrinter(data);
  data.layout["MI_PaperInDevice"] = qvtest::FakeItem(27, "");
  qvtest::FakeOwner owner;
  std::size_t lines = 0;
  qvbench::SideBySide(
      state, "by_hand",
      [&] {
        Qvpf::CMenuItems_PaperInDevice entry(&owner, &data, nullptr, "MI_PaperInDevice", 1);
        entry.Build();
        lines = entry.Items().size();
      },
      [&] {
        std::vector<MENUITEMINFOW> items;
        std::vector<std::u16string> texts;
        for (int t = 1; t <= kTrays; ++t) {
          const std::string n = std::to_string(t);
          std::string size, type, color;
          data.GetCurrentOption("PaperSize_Tray" + n, size);
          data.GetCurrentOption("PaperType_Tray" + n, type);
          data.GetCurrentOption("PaperColor_Tray" + n, color);
          texts.push_back(Qvpf::Utf8ToWide(size + ", " + color + ", " + type));
        }
        for (std::u16string& text : texts) {
          MENUITEMINFOW info{};
          info.cbSize = sizeof info;
          info.dwTypeData = text.data();
          items.push_back(info);
        }
        benchmark::DoNotOptimize(items.data());
      });
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PaperInDeviceBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

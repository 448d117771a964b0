// The constraint engine on a generated description: 300 features of 8
// options, 150 rule arrays of 2000 rules in all (conditions, rules on whole
// features, option lists, logic expressions and macros) and 20 macros, plus
// a chain of CHANGE rules that branches at every link and reaches the depth
// limit of the solution search.
//
// Measured: one change check, the refresh of the feature states, the option
// states of every feature, and the solution search along the chain; beside
// them, for scale, reading every feature's current option once through the
// device-model manager (what a rule evaluation cannot do without).  The data
// manager's change through the rules runs beside the bare search of the same
// change (the chain, applied) and beside the bare check (a refusal, whose
// message box the sink answers).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/user.h"
#include "settings/data_mgr.h"

namespace {

constexpr int kFeatures = 300;
constexpr int kOptions = 8;
constexpr int kArrays = 150;
constexpr int kRules = 2000;
constexpr int kMacros = 20;
constexpr int kChainLinks = 19;  // the last link is at depth 19

std::string F(int feature) { return "Feature" + std::to_string(feature % kFeatures); }
std::string O(int option) { return "Option" + std::to_string(option % kOptions); }

std::string Feature(const std::string& name, int options) {
  std::string text = "*Feature: " + name + "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n";
  text += "  *DefaultOption: " + std::string(options == 2 ? "Off" : "Option0") + "\r\n";
  for (int o = 0; o < options; ++o) {
    text += "  *Option: " + (options == 2 ? std::string(o == 0 ? "Off" : "On") : O(o)) + "\r\n  {\r\n  }\r\n";
  }
  return text + "}\r\n";
}

// Rule `k` of array `a`.  The rules of an array act together (each fires
// only while the triggers of the others hold), so every trigger here holds
// with the default options (all "Option0"): every rule can fire.
std::string Rule(int a, int k) {
  const std::string feature = F(a * 7 + k * 13);
  const std::string macro = "@CM_" + std::to_string((a + k) % kMacros);
  switch (k) {
    case 0:
      return "LIST(" + feature + ".Option0,NORMAL,NONE)";
    case 1:
      return "LIST(" + feature + ".!Option7,NORMAL,NONE)";
    case 2:
      return a % 3 == 0 ? "LIST(" + feature + ",DIMOUT,NONE)"
                        : "LIST(" + feature + "." + macro + ",MARKED,NONE,Mark" + std::to_string(a) + ")";
    default:
      break;
  }
  switch (k % 4) {
    case 0:
      return "LIST(" + feature + ".LIST(Option0," + O(k) + "),NOTALLOW,NONE,Refuse" + std::to_string(a) + ")";
    case 1:
      return "LIST(" + feature + ".Option0+" + O(k) + "-" + O(k + 2) + ",CHANGE," + F(a * 7 + k * 13 + 1) + "." + O(k) +
             ")";
    case 2:
      return "LIST(" + feature + "." + macro + ",SELECTIONCHANGE,LIST(" + F(a + 2) + ".Option1," + F(a + 3) +
             ".CURRENT))";
    default:
      return "LIST(" + feature + ".!(" + O(k % 7 + 1) + "+" + O(k % 7 + 2) + "),DIMOUT,NONE)";
  }
}

// A change that rule 5 of the first array asks about.
const std::string kCheckedFeature = F(5 * 13);
const std::string kCheckedOption = O(5);

std::string GenerateDescription() {
  std::string text = "*RegSubKey: QV\\Constraint Bench\r\n";
  for (int f = 0; f < kFeatures; ++f) text += Feature(F(f), kOptions);
  for (int m = 0; m < kMacros; ++m) {
    text += "*ConstraintMacro: CM_" + std::to_string(m) + "\r\n{\r\n  *Switch: " + F(m * 11) + "\r\n  {\r\n";
    text += "    *Case: Option0\r\n    {\r\n      *Return: LIST(Option0,Option1,Option2)\r\n    }\r\n";
    text += "    *Case: !Option0\r\n    {\r\n      *Return: Option3\r\n    }\r\n  }\r\n";
    text += "  *Return: Option4\r\n}\r\n";
  }
  int written = 0;
  for (int a = 0; a < kArrays; ++a) {
    const int rules = (kRules - written) / (kArrays - a);
    text += "*ConstraintsArray: Bench" + std::to_string(a) + "\r\n{\r\n";
    for (int k = 0; k < rules; ++k) text += "  *Constraint: " + Rule(a, k) + "\r\n";
    text += "}\r\n";
    written += rules;
  }
  // The chain: each link asks for the next link and for a side change.
  for (int i = 0; i <= kChainLinks; ++i) text += Feature("Chain" + std::to_string(i), 2);
  for (int i = 1; i <= kChainLinks; ++i) text += Feature("Side" + std::to_string(i), 2);
  for (int i = 0; i < kChainLinks; ++i) {
    const std::string next = std::to_string(i + 1);
    text += "*ConstraintsArray: Chain" + std::to_string(i) + "\r\n{\r\n  *Constraint: LIST(Chain" + std::to_string(i) +
            ".On,CHANGE,LIST(Chain" + next + ".On,Side" + next + ".On))\r\n}\r\n";
  }
  // A change the rules refuse, with its message.
  text += Feature("Refused", 2) +
          "*ConstraintsArray: Refuse\r\n{\r\n  *Constraint: LIST(Refused.On,NOTALLOW,NONE)\r\n}\r\n";
  return text;
}

// The description, a core and a manager over them, made once.
struct Printer {
  Printer() {
    const std::u16string path = u"C:\\bench\\constraints.dxd";
    const std::string posix = plat::MapPath(path);
    plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
    std::ofstream(posix, std::ios::binary) << GenerateDescription();
    Qvpf::CDxdTree tree(path);
    description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description->SetSourceFolder(path);
    plat::UniCoreTable table;
    table.model = "Constraint Bench";
    table.features = {{"PaperSize", {"A4"}, "A4"}};
    std::string error;
    core = plat::CreateUniCoreHelper(table, &error);
    if (!core) throw std::runtime_error(error);
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(core);
    if (manager.Initialize(true) != S_OK) throw std::runtime_error("Initialize failed");
    handler = Qvpf::CCstHandler::Create(description.get(), &manager);
    if (!handler) throw std::runtime_error("no handler");
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  ~Printer() {
    handler.reset();
    if (core) core->Release();
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* core = nullptr;
  Qvpf::CDeviceModelMgr manager;
  std::unique_ptr<Qvpf::CCstHandler> handler;
};

Printer& ThePrinter() {
  static Printer printer;
  return printer;
}

void Count(benchmark::State& state) {
  state.counters["features"] = kFeatures;
  state.counters["arrays"] = kArrays;
  state.counters["rules"] = kRules;
}

void BM_ReadEveryOption(benchmark::State& state) {
  Printer& printer = ThePrinter();
  std::string option;
  for (auto _ : state) {
    for (int f = 0; f < kFeatures; ++f) benchmark::DoNotOptimize(printer.manager.GetOptionString(F(f), option));
  }
  Count(state);
}
BENCHMARK(BM_ReadEveryOption)->Unit(benchmark::kMicrosecond);

void BM_CheckChange(benchmark::State& state) {
  Printer& printer = ThePrinter();
  Qvpf::CWhyCstInfo why;
  for (auto _ : state) {
    why.Clear();
    printer.handler->CheckChangeAndClear(nullptr, 0, kCheckedFeature, kCheckedOption, why);
    benchmark::DoNotOptimize(why.GetKind());
  }
  state.counters["kind"] = why.GetKind();
  state.counters["conflicts"] = static_cast<double>(why.GetConflicts().size());
  Count(state);
}
BENCHMARK(BM_CheckChange)->Unit(benchmark::kMicrosecond);

void BM_RefreshFeaturesInfo(benchmark::State& state) {
  Printer& printer = ThePrinter();
  for (auto _ : state) printer.handler->RefreshFeaturesInfo();
  Qvpf::CCstFeaturesInfo states;
  printer.handler->GetFeaturesInfo(nullptr, 0, states);
  state.counters["states"] = static_cast<double>(states.GetList().size());
  Count(state);
}
BENCHMARK(BM_RefreshFeaturesInfo)->Unit(benchmark::kMicrosecond);

void BM_GetOptionsInfoOfEveryFeature(benchmark::State& state) {
  Printer& printer = ThePrinter();
  std::size_t records = 0;
  for (auto _ : state) {
    records = 0;
    for (int f = 0; f < kFeatures; ++f) {
      Qvpf::CCstOptionsInfo info;
      printer.handler->GetOptionsInfo(nullptr, 0, F(f), info);
      records += info.GetList().size();
    }
    benchmark::DoNotOptimize(records);
  }
  state.counters["states"] = static_cast<double>(records);
  Count(state);
}
BENCHMARK(BM_GetOptionsInfoOfEveryFeature)->Unit(benchmark::kMillisecond);

void BM_SolveBranchingChainAtTheDepthLimit(benchmark::State& state) {
  Printer& printer = ThePrinter();
  std::size_t found = 0;
  for (auto _ : state) {
    Qvpf::CFinalSolutionsInfo solutions;
    if (!printer.handler->FindSolutions(nullptr, 0, "Chain0", "On", solutions)) {
      state.SkipWithError("the chain did not solve");
      break;
    }
    found = solutions.Size();
  }
  state.counters["solutions"] = static_cast<double>(found);
  Count(state);
}
BENCHMARK(BM_SolveBranchingChainAtTheDepthLimit)->Unit(benchmark::kMillisecond);

// The chain's features back at "Off" (outside the timed part).
void ResetChain(Qvpf::CDeviceModelMgr& manager) {
  for (int i = 0; i <= kChainLinks; ++i) manager.SetOptionString("Chain" + std::to_string(i), "Off");
  for (int i = 1; i <= kChainLinks; ++i) manager.SetOptionString("Side" + std::to_string(i), "Off");
}

void BM_ChangeOptionWithConstraints(benchmark::State& state) {
  Printer& printer = ThePrinter();
  Qvpf::CDataMgr data(&printer.manager, printer.handler.get(), nullptr);
  Qvpf::CCstMessageCreator creator(&data, u"", nullptr);
  bool changed = false;
  qvbench::SideBySideMeasured(
      state, "search",
      [&] {
        ResetChain(printer.manager);
        return qvbench::SecondsOf(
            [&] { changed = data.ChangeOptionWithConstraints("Chain0", "On", printer.handler.get(), &creator); });
      },
      [&] {
        Qvpf::CFinalSolutionsInfo solutions;
        return qvbench::SecondsOf([&] { printer.handler->FindSolutions(nullptr, 0, "Chain0", "On", solutions); });
      });
  if (!changed) state.SkipWithError("the chain was not changed");
  ResetChain(printer.manager);
  Count(state);
}
BENCHMARK(BM_ChangeOptionWithConstraints)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChangeOptionRefusedWithItsMessage(benchmark::State& state) {
  Printer& printer = ThePrinter();
  Qvpf::CDataMgr data(&printer.manager, printer.handler.get(), nullptr);
  Qvpf::CCstMessageCreator creator(&data, u"", nullptr);
  std::size_t boxes = 0;
  plat::SetMessageBoxHandler([&](const plat::MessageBoxRecord&) {
    ++boxes;
    return IDOK;
  });
  qvbench::SideBySideMeasured(
      state, "check",
      [&] {
        plat::ClearMessageBoxes();
        return qvbench::SecondsOf(
            [&] { data.ChangeOptionWithConstraints("Refused", "On", printer.handler.get(), &creator); });
      },
      [&] {
        Qvpf::CWhyCstInfo why;
        return qvbench::SecondsOf([&] { printer.handler->CheckChangeAndClear(nullptr, 0, "Refused", "On", why); });
      });
  plat::SetMessageBoxHandler(nullptr);
  plat::ClearMessageBoxes();
  if (state.iterations() > 0 && boxes < static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("the refusal showed no message");
  }
  state.counters["boxes"] = static_cast<double>(boxes);
  Count(state);
}
BENCHMARK(BM_ChangeOptionRefusedWithItsMessage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

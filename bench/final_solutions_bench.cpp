// The final solution search on a customised driver, walking every paper
// size: 90 sizes, a third of which need the locked duplex changed (blocked:
// the current size being one that the duplex refuses, the search finds a
// replacement size), a third ask for a free staple
// change, the rest nothing; 40 more features with rules of their own.  Beside
// it the handler's plain solution search over the same sizes (what the
// customisation pass adds to).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "constraints/cst_handler.h"
#include "constraints/final_solutions.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"
#include "platform/printcore.h"

namespace {

// A multiple of 3, so the three kinds of size come out equal at 30 each.
constexpr int kPaperSizes = 90;
constexpr int kFillers = 40;

std::string Size(int n) { return "P" + std::to_string(n); }

// The text of one feature block. The first option becomes the default, so the list must not be
// empty; extra lines go between the default and the options.
std::string Feature(const std::string& name, const std::vector<std::string>& options,
                    const std::vector<std::string>& extra = {}) {
  std::string text =
      "*Feature: " + name + "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DefaultOption: " + options[0] + "\r\n";
  for (const std::string& line : extra) text += "  " + line + "\r\n";
  for (const std::string& option : options) text += "  *Option: " + option + "\r\n  {\r\n  }\r\n";
  return text + "}\r\n";
}

std::string Array(const std::string& name, const std::vector<std::string>& rules) {
  std::string text = "*ConstraintsArray: " + name + "\r\n{\r\n";
  for (const std::string& rule : rules) text += "  *Constraint: " + rule + "\r\n";
  return text + "}\r\n";
}

std::string GenerateDescription() {
  std::string text = "*RegSubKey: QV\\Final Solutions Bench\r\n*CustomizedDriver: True\r\n";
  // The description's own default is None but the customised one is LongEdge, and the feature is
  // marked as not to be changed: this is the lock that the sizes asking for Duplex.None run into.
  text += Feature("Duplex", {"None", "LongEdge"}, {"*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"});
  text += Feature("Staple", {"Off", "On"}) + Feature("InstallableOptionList", {"Finisher", "Duplex"});
  // Grows into a nested list of sizes. The opening text is 5 characters long, so a greater length
  // means that a size is already there and a comma is due.
  std::string refused = "LIST(";
  for (int n = 0; n < kPaperSizes; ++n) {
    if (n % 3 == 0) text += Array("Simplex" + Size(n), {"LIST(PaperSize." + Size(n) + ",CHANGE,Duplex.None)"});
    if (n % 3 == 1) text += Array("Staple" + Size(n), {"LIST(PaperSize." + Size(n) + ",CHANGE,Staple.On)"});
    // Takes 2, 11, 20 and so on up to 83, ten sizes in all. Each leaves 2 when divided by 3, so
    // none of them also has a rule that changes the duplex or the staple.
    if (n % 9 == 2) refused += (refused.size() > 5 ? "," : "") + Size(n);
  }
  text +=
      Array("NoSizesInDuplex", {"LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(PaperSize." + refused + "),NOTALLOW,NONE)"});
  for (int f = 0; f < kFillers; ++f) {
    const std::string name = "Filler" + std::to_string(f);
    text += Feature(name, {"A", "B", "C"});
    // The fillers form a ring: Filler0.B changes Filler1 to C, and the modulo leads Filler39.B
    // back to Filler0.C. Every filler array also names Staple.On, which ties the staple sizes to
    // all 40 of them.
    text += Array(name, {"LIST(" + name + ".B,CHANGE,Filler" + std::to_string((f + 1) % kFillers) + ".C)",
                         "LIST(Staple.On,NORMAL,NONE)"});
  }
  return text;
}

// The core's paper size answers no attributes; its default is named here.
class Manager : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    // The null test must come first, as a string cannot be built from a null pointer. The default
    // given here is the same P1 that the core's table names.
    if (feature && std::string(feature) == "PaperSize" && attribute == "DefaultOption") {
      values.push_back(Size(1));
      return S_OK;
    }
    return CDeviceModelMgr::GetFeatureAttributeValues(feature, attribute, values);
  }
};

// The customised printer with everything the searches need. The constructor's order matters: file,
// description, core, manager, current options, and last the handler. It throws at a failed step,
// so no benchmark measures a half-built printer.
struct Printer {
  Printer() {
    const std::u16string path = u"C:\\bench\\final_solutions.dxd";
    const std::string posix = plat::MapPath(path);
    plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tree reads it. Binary mode keeps the line ends as generated.
    std::ofstream(posix, std::ios::binary) << GenerateDescription();
    Qvpf::CDxdTree tree(path);
    description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description->SetSourceFolder(path);
    plat::UniCoreTable table;
    table.model = "Final Solutions Bench";
    std::vector<std::string> sizes;
    for (int n = 0; n < kPaperSizes; ++n) sizes.push_back(Size(n));
    // Paper sizes come from the core's table; the generated description has rules about them but
    // no such feature of its own.
    table.features = {{"PaperSize", sizes, Size(1)}};
    std::string error;
    core = plat::CreateUniCoreHelper(table, &error);
    if (!core) throw std::runtime_error(error);
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(core);
    if (manager.Initialize(true) != S_OK) throw std::runtime_error("Initialize failed");
    if (!manager.IsCustomizedDriver()) throw std::runtime_error("not a customised driver");
    manager.SetOptionString("Duplex", "LongEdge");
    // Read back, because the blocked cases depend on the duplex really being at LongEdge.
    std::string duplex;
    if (manager.GetOptionString("Duplex", duplex) != S_OK || duplex != "LongEdge")
      throw std::runtime_error("Duplex not at its locked option: " + duplex);
    // The current size is one that the locked duplex refuses: blocked
    // requests look for a replacement.
    if (manager.SetOptionString("PaperSize", Size(2)) != S_OK) throw std::runtime_error("PaperSize not set");
    if (manager.GetOptionNames("PaperSize", paper_sizes, 0) != S_OK || paper_sizes.size() != kPaperSizes)
      throw std::runtime_error("paper sizes not listed");
    handler = Qvpf::CCstHandler::Create(description.get(), &manager);
    if (!handler) throw std::runtime_error("no handler");
  }
  // A copy would release the core a second time and hold a manager that points into the first
  // object's description.
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  ~Printer() {
    // The handler was given the description and the manager, so it goes while both still exist.
    handler.reset();
    if (core) core->Release();
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* core = nullptr;
  // Declared after the description that it points to, and therefore destroyed before it.
  Manager manager;
  std::unique_ptr<Qvpf::CCstHandler> handler;
  std::vector<std::string> paper_sizes;
};

Printer& ThePrinter() {
  static Printer printer;
  return printer;
}

void BM_FindFinalSolutionsOverEveryPaperSize(benchmark::State& state) {
  Printer& printer = ThePrinter();
  int blocked = 0;
  int replaced = 0;
  qvbench::SideBySide(
      state, "plain_search",
      [&] {
        // Cleared on each pass, so the counters describe one walk over the sizes however many
        // passes are timed.
        blocked = replaced = 0;
        for (const std::string& size : printer.paper_sizes) {
          Qvpf::CFinalSolutionsInfo final;
          // Only a search that answers false is looked at for a blocked or partly applied result.
          // The info object is new for each size, so nothing carries over.
          if (!Qvpf::FindFinalSolutions(printer.handler.get(), nullptr, 0, "PaperSize", size, final)) {
            blocked += final.IsNoSolution();
            replaced += final.apply_partial;
          }
        }
      },
      [&] {
        for (const std::string& size : printer.paper_sizes) {
          Qvpf::CFinalSolutionsInfo final;
          benchmark::DoNotOptimize(printer.handler->FindSolutions(nullptr, 0, "PaperSize", size, final));
        }
      });
  state.counters["sizes"] = kPaperSizes;
  state.counters["blocked"] = blocked;
  state.counters["replaced"] = replaced;
}
BENCHMARK(BM_FindFinalSolutionsOverEveryPaperSize)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// libFuzzer target of the constraint rule language.
//
// An input is up to five lines: a rule text, an expression, the expression's
// feature, an option and a text.  The rule is parsed and asked everything a
// rule array asks of it; the expression is made a target and evaluated every
// way (options, texts, set operators, macro switches, macros); the text
// helpers run over both.  The what-if model and the description are fixed:
// paper sizes with edges, features, globals, and macros that switch, nest
// and name themselves.
//
// The entry point is also linked into the constraint tests, which run every
// seed of fuzz/corpus/constraint_rule through it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "constraints/constraint.h"
#include "constraints/constraint_macro.h"
#include "constraints/cst_dmm.h"
#include "constraints/cst_target.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"
#include "platform/printcore.h"

namespace {

constexpr char kDescription[] =
    "*FinisherKind: Booklet\n*DimoutNotAllowPolicy: NOTALLOW\n"
    "*Feature: PaperSize\n{\n  *OEMDataType: OEMDM_MUST\n  *DefaultOption: A4\n"
    "  *Option: A4\n  {\n  }\n  *Option: A3\n  {\n  }\n  *Option: Letter\n  {\n  }\n}\n"
    "*Feature: Duplex\n{\n  *OEMDataType: OEMDM_MUST\n  *DefaultOption: None\n"
    "  *Option: None\n  {\n  }\n  *Option: LongEdge\n  {\n  }\n}\n"
    "*Feature: Tray\n{\n  *OEMDataType: OEMDM_MUST\n  *DefaultOption: Tray1\n"
    "  *Option: Tray1\n  {\n  }\n  *Option: Tray2\n  {\n  }\n}\n"
    "*Feature: IsOpenNaviDialog\n{\n  *OEMDataType: OEMDM_MUST\n  *DefaultOption: True\n"
    "  *Option: True\n  {\n  }\n  *Option: False\n  {\n  }\n}\n"
    "*ConstraintMacro: CM_Name\n{\n  *Switch: Duplex\n  {\n    *Case: !None\n    {\n"
    "      *Switch: $FinisherKind\n      {\n        *Case: Booklet\n        {\n          *Return: A3+Letter\n"
    "        }\n      }\n    }\n    *Case: E_FAIL\n    {\n      *Return: Tray2\n    }\n  }\n"
    "  *Switch: Ghost\n  {\n    *Case: LIST(E_FAIL)\n    {\n      *Return: @CM_Bins\n    }\n  }\n"
    "  *Return: !A4\n}\n"
    "*ConstraintMacro: CM_Bins\n{\n  *Return: LIST(Tray1,Tray2)\n}\n"
    "*Macro: CM_Loop\n{\n  *Return: -@CM_Loop\n}\n";

// Edges of the paper sizes (and one output size), the rest the manager's.
class EdgeManager : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    static const std::map<std::string, std::pair<const char*, const char*>> kEdges = {
        {"PaperSize/A4", {"2100", "2970"}},
        {"PaperSize/A3", {"2970", "4200"}},
        {"PaperSize/Letter", {"2159", "0"}},
        {"OutputPaperSize/A4", {"-5", "99999999999"}}};
    if (attribute != "PaperDimension" || !feature || !option) {
      return CDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
    }
    auto it = kEdges.find(std::string(feature) + "/" + option);
    if (it == kEdges.end()) return E_FAIL;
    values.emplace_back(it->second.first);
    values.emplace_back(it->second.second);
    return S_OK;
  }
};

struct Fixture {
  Fixture() {
    const std::u16string path = u"C:\\fuzz\\constraints.dxdt";
    const std::string posix = plat::MapPath(path);
    plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
    std::ofstream(posix, std::ios::binary) << kDescription;
    Qvpf::CDxdTree tree(path);
    description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description->SetSourceFolder(path);
    access = std::make_unique<Qvpf::CDXDAccess>(description.get());
    plat::UniCoreTable table;
    table.model = "Fuzz";
    table.features = {{"InputBin", {"AUTO", "TRAY1"}, "AUTO"}};
    std::string error;
    core = plat::CreateUniCoreHelper(table, &error);
    if (!core) __builtin_trap();
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(core);
    if (manager.Initialize(true) != S_OK) __builtin_trap();
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* core = nullptr;  // kept for the process
  EdgeManager manager;
  std::unique_ptr<Qvpf::CDXDAccess> access;
  Qvpf::CCstDMM model{&manager};
};

// Made once and kept for the process.
Fixture& TheFixture() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// The five lines of the input (the last one takes the rest).
std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (lines.size() < 4) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(start <= text.size() ? text.substr(start) : std::string());
  lines.resize(5);
  return lines;
}

// FindTopLevel answers a position inside the text, or its "not found".
void CheckTopLevel(const std::string& text, std::size_t start, const char* separators) {
  const std::size_t last = text.empty() ? 0 : text.size() - 1;
  const std::size_t found = Qvpf::FindTopLevel(text, start, separators);
  if (found > std::max(start, last)) __builtin_trap();
  if (Qvpf::IsFoundAtTopLevel(text, found) && std::strchr(separators, text[found]) == nullptr) __builtin_trap();
}

void ExerciseRule(Fixture& f, const std::string& text, const std::string& option, const std::u16string& wide) {
  Qvpf::RuleFields fields;
  const bool splits = Qvpf::SplitRuleFields(text, fields);
  Qvpf::CConstraint rule(&f.model, f.access.get());
  if (Qvpf::ParseRuleText(rule, text) != splits) __builtin_trap();
  if (!splits) return;
  const std::string& feature = rule.GetFeature();
  rule.Matches(feature, option);
  rule.MatchesText(feature, wide);
  Qvpf::CCstOptionsInfo options;
  rule.CollectTriggerOptions(options);
  Qvpf::CWhyCstInfo why;
  rule.AddTriggerAsConflict(why);
  Qvpf::CMacroSwitchMap log;
  f.model.SetMacroSwitchMap(&log);
  rule.Matches(feature, option);
  rule.ApplyResults(why);
  rule.AddMacroSwitches(why);
  f.model.SetMacroSwitchMap(nullptr);
  if (rule.GetActionKind() < 0 || rule.GetActionKind() > 10) __builtin_trap();
}

void ExerciseTarget(Fixture& f, const std::string& expression, const std::string& feature, const std::string& option,
                    const std::u16string& wide) {
  std::unique_ptr<Qvpf::CTarget> target = Qvpf::CreateTarget(feature, expression, f.access.get(), &f.model);
  if (!target) __builtin_trap();
  target->Matches(option);
  target->MatchesText(wide);
  Qvpf::OptionList list = {option, "A4"};
  target->ApplyToList(list);
  target->GetOptions(list);
  Qvpf::OptionList matching;
  target->GetMatchingOptions(matching);
  std::string switch_feature;
  std::string switch_value;
  target->GetFirstSwitch(switch_feature, switch_value);
  std::vector<std::string> yielded = {option};
  Qvpf::EvaluateMacroInto(f.access.get(), &f.model, expression, feature, yielded);
  if (yielded.empty()) __builtin_trap();  // the caller's list is never emptied
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = TheFixture();
  const std::vector<std::string> lines = Lines(data, size);
  const std::string& rule = lines[0];
  const std::string& expression = lines[1];
  const std::string feature = lines[2].empty() ? "PaperSize" : lines[2];
  const std::string& option = lines[3];
  const std::u16string wide(lines[4].begin(), lines[4].end());

  f.model.ClearOptions();
  f.model.SetOption("PaperSize", option.empty() ? "A4" : option);
  for (const std::string* text : {&rule, &expression}) {
    for (std::size_t start : {std::size_t{0}, std::size_t{1}, text->size() / 2, text->size() + 3}) {
      CheckTopLevel(*text, start, ",");
      CheckTopLevel(*text, start, "+-");
    }
    std::string stripped = *text;
    Qvpf::StripOuterParentheses(stripped);
    if (stripped.size() > text->size()) __builtin_trap();
    Qvpf::IsLogicExpression(*text);
    Qvpf::ListItems(*text);
  }
  ExerciseRule(f, rule, option, wide);
  ExerciseTarget(f, expression, feature, option, wide);
  f.model.ClearOptions();
  return 0;
}

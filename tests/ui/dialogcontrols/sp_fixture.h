// The special-pages fakes of the control and dialog tests: the paper fakes
// with the special-page features (each option with its "*Value:" code and a
// display name), the settings the Add dialogs work on, and raw values
// ("SpecialPagesSummary") kept as bytes.  The key-0 list model is the
// process-wide one (reset between tests).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/controls/paper_fakes.h"
#include "ui/controls/menus.h"
#include "ui/specialpages/sp_display_info.h"

namespace qvtest {

class SPDataMgr : public PaperDataMgr {
 public:
  SPDataMgr() {
    Feature("CoverOptions", {{"None", 0}, {"FrontOnly", 1}, {"BackOnly", 2}, {"Both", 3}, {"BothDifferent", 4}});
    for (std::string suffix : {"", "2nd"}) {
      Feature("SPPaperSize" + suffix, {{"A4", 9}, {"Letter", 1}, {"A3", 8}, {"SpecifySize", 256}});
      Feature("SPPaperColor" + suffix, {{"White", 1}, {"Blue", 2}});
      Feature("SPPaperType" + suffix, {{"Plain", 1}, {"Thick", 2}, {"Tab1", 20}, {"Tab2", 22}});
      Feature("SPTray8Inserter" + suffix, {{"Off", 0}, {"On", 1}});
    }
    Feature("CoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}});
    Feature("BackCoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}});
    Feature("InsertOptions", {{"Before", 0}, {"After", 1}});
    Feature("ExceptionDuplex", {{"None", 0}, {"Simplex", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}});
    Feature("Units", {{"Millimeter", 0}, {"Inches", 1}});
    features["SPPaperSize"].display = u"Paper &Size";
    features["SPPaperColor"].display = u"Paper Colour";
    features["SPPaperType"].display = u"Paper Type";
    features["SPPaperSize2nd"].display = u"Back Size";
    features["SPPaperColor2nd"].display = u"Back Colour";
    features["SPPaperType2nd"].display = u"Back Type";
    features["SPTray8Inserter"].display = u"&Inserter";
    features["SPTray8Inserter2nd"].display = u"Back Inserter";
    features["InsertPages"].attributes["*MaxValue:"] = {"9999"};
    features["ExceptionPages"].attributes["*MaxValue:"] = {"9999"};
    for (UINT id : {54435u, 54436u, 54437u, 54438u, 54439u, 54440u, 54444u, 54445u}) {
      strings[id] = u"#" + Qvpf::Utf8ToWide(std::to_string(id));
    }
    settings = {{"CoverOptions", "None"},
                {"CoverPrintingOptions", "Blank"},
                {"BackCoverPrintingOptions", "Blank"},
                {"SPPaperSize", "A4"},
                {"SPPaperColor", "White"},
                {"SPPaperType", "Plain"},
                {"SPTray8Inserter", "Off"},
                {"SPPaperSize2nd", "A4"},
                {"SPPaperColor2nd", "White"},
                {"SPPaperType2nd", "Plain"},
                {"SPTray8Inserter2nd", "Off"},
                {"SPPaperSizeNoChange", "Off"},
                {"SPPaperColorNoChange", "Off"},
                {"SPPaperTypeNoChange", "Off"},
                {"Units", "Millimeter"},
                {"SPCustomPageWidth", "2100"},
                {"SPCustomPageLength", "2970"},
                {"SPCustomPageWidth2nd", "2100"},
                {"SPCustomPageLength2nd", "2970"},
                {"InsertQuantity", "1"},
                {"InsertOptions", "After"},
                {"InsertPages", ""},
                {"ExceptionPages", ""},
                {"ExceptionDuplex", "None"},
                {"NumberInSequence", "1"},
                {"IsOpenAddExceptionsDialog", "False"},
                {"DecimalComma", "."}};
  }
  void Feature(const std::string& name, const std::vector<std::pair<std::string, int>>& options) {
    FakeFeature& f = features[name];
    f.options.clear();
    for (const auto& [option, code] : options) {
      f.options.emplace_back(option, Qvpf::Utf8ToWide(option + "-name"));
      f.option_attributes[option]["*Value:"] = {std::to_string(code)};
    }
  }
  int GetConstraintKind(const char* feature) override { return GetConstraintHandler()->GetConstraintKind(feature); }
  HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    auto it = values.find(feature);
    if (it == values.end() || !size || it->second.size() > *size) return E_FAIL;
    std::copy(it->second.begin(), it->second.end(), buffer);
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT SetCurrentValue(const std::string& feature, const BYTE* data, DWORD size) override {
    values[feature].assign(data, data + size);
    ++value_writes;
    return S_OK;
  }

  std::map<std::string, std::vector<BYTE>> values;
  int value_writes = 0;
};

// The key-0 list model, with the codes of `data` loaded.
inline Qvpf::CSP_ListViewDisplayInfo& SPModel0(Qvpf::IDataMgr& data) {
  Qvpf::CSP_ListViewDisplayInfo* info = Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0);
  info->LoadOptionCodes(data);
  return *info;
}

// Adds the covers of the current "CoverOptions", then inserts after the pages
// of `inserts` and exception ranges of `exceptions` (page lists, "" none),
// through the model as the Add dialogs do; the stored block is written.
inline void AddSpecialPages(SPDataMgr& data, const std::string& covers, const std::string& inserts,
                            const std::string& exceptions) {
  Qvpf::CSP_ListViewDisplayInfo& info = SPModel0(data);
  if (!covers.empty()) {
    data.settings["CoverOptions"] = covers;
    info.ApplyCovers(data);
  }
  if (!inserts.empty()) {
    data.settings["InsertPages"] = inserts;
    info.AddInserts(data);
  }
  if (!exceptions.empty()) {
    data.settings["ExceptionPages"] = exceptions;
    info.AddExceptions(data);
  }
  uint32_t size = 0;
  const BYTE* block = info.BuildSummaryBlock(size);
  data.SetCurrentValue("SpecialPagesSummary", block, size);
}

}  // namespace qvtest

namespace qvtest {

// One line of a menu entry as the menu shows it.
struct SPMenuLine {
  UINT id;
  UINT type;
  UINT state;
  std::u16string text;
  bool operator==(const SPMenuLine& o) const = default;
};
inline void PrintTo(const SPMenuLine& l, std::ostream* os) {
  *os << "{" << l.id << "," << l.type << "," << l.state << "," << Qvpf::WideToUtf8(l.text) << "}";
}
inline std::vector<SPMenuLine> SPMenuLines(const Qvpf::CMenuEntry& entry) {
  std::vector<SPMenuLine> out;
  for (const MENUITEMINFOW& info : entry.Items()) {
    out.push_back({info.wID, info.fType, info.fState, info.dwTypeData ? std::u16string(info.dwTypeData) : u""});
  }
  return out;
}

// Inserts after pages 3 and 5 in the key-0 list, both selected and edited
// together (edit mode 4).
inline void EditTwoInsertsTogether(SPDataMgr& data) {
  AddSpecialPages(data, "", "3, 5", "");
  Qvpf::CSP_ListViewDisplayInfo& info = SPModel0(data);
  for (auto& element : info.Elements()) element->SetSelectionState(Qvpf::kSPSelected);
  info.SetEditMode(4);
}

}  // namespace qvtest

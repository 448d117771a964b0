// libFuzzer target of the special-pages summary block as the rendering side
// reads it: the input is the raw "SpecialPagesSummary" value, turned into the
// VPIF job ticket over a description with every map filled.  A ticket that
// comes out is a whole document.
#include <cstdint>
#include <string>
#include <vector>

#include "records/sp_summary.h"
#include "render/core/vpif/vpif_ticket.h"
#include "support/special_pages_model.h"

namespace {

qvtest::SpecialPagesModel& Model() {
  static qvtest::SpecialPagesModel* model = [] {
    auto* m = new qvtest::SpecialPagesModel();
    m->Set("pfsst_VPIF_SpecialPages", "ON");
    m->Option("CoverPrintingOptions", "Front", "1", "keyword", "printed-1");
    m->Option("CoverPrintingOptions", "Blank", "0", "keyword", "no-cover");
    m->Option("PaperType", "Plain", "0", "keyword", "stationery & <co>");
    m->Option("SPPaperType", "Plain", "0");
    m->Option("PaperColor", "White", "0", "keyword", "white");
    m->Option("SPPaperColor", "White", "0");
    m->Option("SPPaperSize", "A4", "9", "integer", "(21000,29700)");
    m->Option("SPPaperSize", "Broken", "10", "integer", "(21000");
    m->Option("SPPaperSize", "SpecifySize", "0");
    m->Option("SPTray8Inserter", "On", "1");
    m->Option("InsertOptions", "Before", "0");
    m->Option("Duplex", "Simplex", "0", "keyword", "one-sided");
    return m;
  }();
  return *model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 4) {
    Qvpf::SPSummaryEntryList list;
    const std::uint32_t count = Qvpf::ParseSPSummaryBlock(list, data, static_cast<std::uint32_t>(size));
    if (count != 0 && list.entries.size() != count + 1) __builtin_trap();
  }

  qvtest::SpecialPagesModel& model = Model();
  model.summary.assign(data, data + size);
  for (const char* finishing : {"None", "Fold"}) {
    model.Set("BookletFinishing", finishing);
    std::string header;
    Qvpf::CVPIFMaker maker(&model, nullptr);
    if (!maker.IsSpecialPagesOn() || !maker.MakeHeader(header)) __builtin_trap();
    if (!header.empty() &&
        (header.rfind("<?xml ", 0) != 0 || header.size() < 7 || header.compare(header.size() - 7, 7, "</vpif>") != 0))
      __builtin_trap();
  }
  return 0;
}

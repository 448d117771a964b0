// libFuzzer target of the special pages' outside input: summary blocks (from
// the settings escape and from favourites) through the parser and the list
// model's reader, and page lists through their parser and the insert and
// exception editing; and the custom-size range texts of the description's
// macros through the checker's parser.
//
// The input's first byte picks: even, the rest is a block; 3 modulo 4, the
// rest is a size-range text; else a page list.  A block the model took in is written again, and the written
// block must parse to the model's elements.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_summary_block.h"
#include "ui/specialpages/sp_test_util.h"

namespace {

void Block(const uint8_t* data, size_t size) {
  Qvpf::SPSummaryEntryList list;
  uint32_t count = Qvpf::ParseSPSummaryBlock(list, data, static_cast<uint32_t>(size));
  if (count == 0 && !list.entries.empty() && list.entries.size() != 1) __builtin_trap();
  if (count != 0 && list.entries.size() != count + 1) __builtin_trap();

  Qvpf::test::SPData d;
  Qvpf::CSP_ListViewDisplayInfo model;
  std::vector<BYTE> block(data, data + size);
  model.SetSummaryBlock(d.data, block, static_cast<uint32_t>(size));
  uint32_t written = 0;
  const BYTE* out = model.BuildSummaryBlock(written);
  Qvpf::SPSummaryEntryList again;
  if (Qvpf::ParseSPSummaryBlock(again, out, written) != model.Elements().size()) __builtin_trap();
  for (const auto& e : model.Elements()) {
    e->GetPaperText(d.data);
    e->GetPositionText(d.data);
  }
}

void Pages(const std::string& text) {
  std::vector<Qvpf::SPPageRange> ranges;
  Qvpf::ParsePageList(text, ranges);
  Qvpf::test::SPData d;
  d.model.Set("InsertOptions", "After");
  d.model.Set("InsertPages", text);
  d.model.Set("ExceptionPages", text);
  d.model.SetInt("InsertQuantity", 1);
  d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"9999"});
  d.model.SetFeatureAttr("ExceptionPages", "*MaxValue:", {"9999"});
  Qvpf::CSP_ListViewDisplayInfo model;
  model.AddInserts(d.data);
  model.AddExceptions(d.data);
  d.model.Set("SPPaperType", "Thick");
  model.AddExceptions(d.data);
  if (model.Elements().size() > 500) __builtin_trap();
  uint32_t written = 0;
  const BYTE* out = model.BuildSummaryBlock(written);
  Qvpf::SPSummaryEntryList again;
  if (Qvpf::ParseSPSummaryBlock(again, out, written) != model.Elements().size()) __builtin_trap();
}

void SizeRange(const std::string& text) {
  Qvpf::CustomSizeRange range;
  Qvpf::CSPConstraintChecker::ParseSizeRangeText(text, range);
  if (!range.width_operator.empty() && range.width_operator[0] != '<' && range.width_operator[0] != '>')
    __builtin_trap();
  Qvpf::CompareWithOperator(range.width_operator, range.width_limit, range.max_width);
  Qvpf::CompareWithOperator(range.length_operator, range.length_limit, range.max_length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    Block(data + 1, size - 1);
  } else if (data[0] % 4 == 3) {
    SizeRange(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  } else if (size < 4096) {
    Pages(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}

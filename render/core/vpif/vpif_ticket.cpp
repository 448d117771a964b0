/*
 * Builds the XML ticket for the special pages and appends it to a job header. The maker fetches
 * the summary block from the device model and hands it to a builder, whose ticket parses it into a
 * list, loads the lookup maps and then writes the elements. The writers share the list and its
 * cursor: each entry writer consumes one entry, and the group loop looks at the next one to decide
 * whether to close the open group.
 */
#include "render/core/vpif/vpif_ticket.h"

#include <cstdlib>
#include <vector>

namespace Qvpf {
namespace {

constexpr char kTab = '\t';
const std::string kRootIndent = "\r\n";

// Takes only the first of the attribute's values; out keeps its old content on failure, and an
// empty value list is a failure.
bool FirstValue(IDeviceModelMgr* manager, const char* feature, const std::string& option, const char* attribute,
                std::string& out) {
  std::vector<std::string> values;
  if (!manager || manager->GetOptionAttributeValues(feature, option.c_str(), attribute, values) != S_OK ||
      values.empty())
    return false;
  out = values[0];
  return true;
}

bool KeyOf(IDeviceModelMgr* manager, const char* feature, const std::string& option, std::uint16_t& key) {
  std::string text;
  if (!FirstValue(manager, feature, option, "*Value:", text)) return false;
  // atoi gives 0 for text without a leading number, and the cast keeps the low 16 bits, so 65537
  // becomes key 1.
  key = static_cast<std::uint16_t>(std::atoi(text.c_str()));
  return true;
}

std::string Deeper(const std::string& indent) { return indent + kTab; }

}  // namespace

// One pass over the input, so the ampersands it adds are not escaped again. The apostrophe stays
// as it is, which suits the double-quoted attributes written here.
std::string VPIFEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The element text goes out unescaped because it may carry attributes as well as a name; a caller
// must escape variable parts first, as VPIFOpenElementWithSyntax does.
bool VPIFOpenElement(std::string& out, const std::string& element, const std::string& indent) {
  out += indent + "<" + element + ">";
  return true;
}

bool VPIFOpenElementWithSyntax(std::string& out, const std::string& name, const std::string& syntax,
                               const std::string& indent) {
  return VPIFOpenElement(out, name + " syntax=\"" + VPIFEscape(syntax) + "\"", indent);
}

bool VPIFCloseElement(std::string& out, const std::string& name, const std::string& indent) {
  out += indent + "</" + name + ">";
  return true;
}

bool VPIFWriteElement(std::string& out, const std::string& name, const std::string& syntax, const std::string& value,
                      const std::string& indent) {
  VPIFOpenElementWithSyntax(out, name, syntax, indent);
  out += VPIFEscape(value);
  // The empty indent keeps the closing tag on the value's line, so no line break becomes part of
  // the value.
  return VPIFCloseElement(out, name, "");
}

CVPIFSpecialPages::CVPIFSpecialPages(IDeviceModelMgr* manager) : manager_(manager) {
  for (VPIFValueMap* map : {&paper_type_, &paper_color_, &sides_, &cover_printing_}) map->manager = manager;
  for (VPIFNameMap* map : {&paper_size_, &inserter_, &insert_position_}) map->manager = manager;
}

// Must run before WriteEntries: with empty maps a cover fails and the other lookups drop their
// elements.
void CVPIFSpecialPages::BuildMaps() {
  LoadValueMap(paper_type_, "PaperType", "SPPaperType");
  LoadValueMap(paper_color_, "PaperColor", "SPPaperColor");
  LoadValueMap(sides_, "Duplex", "Duplex");
  LoadValueMap(cover_printing_, "CoverPrintingOptions", "CoverPrintingOptions");
  LoadNameMap(paper_size_, "SPPaperSize");
  LoadNameMap(inserter_, "SPTray8Inserter");
  LoadNameMap(insert_position_, "InsertOptions");
}

// Joins two features by option name: the names and the texts come from list_feature, the number
// from key_feature. An option lacking any of the three is left out of the map.
std::uint32_t CVPIFSpecialPages::LoadValueMap(VPIFValueMap& map, const char* list_feature, const char* key_feature) {
  if (!map.manager) return 0;
  map.entries.clear();
  std::vector<std::string> options;
  if (map.manager->GetOptionNames(list_feature, options, 0) != S_OK) return 0;
  std::uint32_t count = 0;
  for (const auto& option : options) {
    std::uint16_t key = 0;
    VPIFValue value;
    if (!KeyOf(map.manager, key_feature, option, key) ||
        !FirstValue(map.manager, list_feature, option, "*VPIFSyntax:", value.syntax) ||
        !FirstValue(map.manager, list_feature, option, "*VPIFValue:", value.value))
      continue;
    // Two options with the same number share one slot: the later one wins, yet both are counted.
    map.entries[key] = value;
    ++count;
  }
  return count;
}

std::uint32_t CVPIFSpecialPages::LoadNameMap(VPIFNameMap& map, const char* feature) {
  if (!map.manager) return 0;
  map.entries.clear();
  std::vector<std::string> options;
  if (map.manager->GetOptionNames(feature, options, 0) != S_OK) return 0;
  std::uint32_t count = 0;
  for (const auto& option : options) {
    std::uint16_t key = 0;
    if (!KeyOf(map.manager, feature, option, key)) continue;
    map.entries[key] = option;
    ++count;
  }
  return count;
}

// A missing number leaves out untouched; callers then skip the element, except for the cover type,
// where the whole ticket fails.
bool CVPIFSpecialPages::FindValue(const VPIFValueMap& map, std::uint16_t number, VPIFValue& out) {
  const auto it = map.entries.find(number);
  if (it == map.entries.end()) return false;
  out = it->second;
  return true;
}

bool CVPIFSpecialPages::FindName(const VPIFNameMap& map, std::uint16_t number, std::string& out) {
  const auto it = map.entries.find(number);
  if (it == map.entries.end()) return false;
  out = it->second;
  return true;
}

std::string CVPIFSpecialPages::FormatInteger(std::uint32_t number) { return std::to_string(number); }

bool CVPIFSpecialPages::AtEnd() const { return list_.cursor >= list_.entries.size(); }

// is_set tells the loop whether following entries of the same kind may join the open group. Covers
// are single collections, so each gets its own element.
bool CVPIFSpecialPages::OpenGroup(std::string& out, std::uint8_t kind, const std::string& indent, bool* is_set) {
  switch (kind) {
    case kSPRecordFrontCover:
      *is_set = false;
      return VPIFOpenElementWithSyntax(out, "cover-front", "collection", indent);
    case kSPRecordBackCover:
      *is_set = false;
      return VPIFOpenElementWithSyntax(out, "cover-back", "collection", indent);
    case kSPRecordInsert:
      *is_set = true;
      return VPIFOpenElementWithSyntax(out, "insert-sheet", "1setOf", indent);
    case kSPRecordException:
      *is_set = true;
      return VPIFOpenElementWithSyntax(out, "page-overrides", "1setOf", indent);
    default:
      return false;
  }
}

bool CVPIFSpecialPages::CloseGroup(std::string& out, std::uint8_t kind, const std::string& indent) {
  switch (kind) {
    case kSPRecordFrontCover:
      return VPIFCloseElement(out, "cover-front", indent);
    case kSPRecordBackCover:
      return VPIFCloseElement(out, "cover-back", indent);
    case kSPRecordInsert:
      return VPIFCloseElement(out, "insert-sheet", indent);
    case kSPRecordException:
      return VPIFCloseElement(out, "page-overrides", indent);
    default:
      return false;
  }
}

// Groups only neighbours of one kind: insert, insert, exception gives one insert-sheet with two
// values, then one page-overrides, while insert, exception, insert gives two separate insert-sheet
// groups. A failure leaves partial text in out.
bool CVPIFSpecialPages::WriteEntries(std::string& out, const std::string& indent) {
  if (AtEnd() || list_.entries[list_.cursor].type == kSPRecordEnd) return false;
  std::uint8_t previous = 0;
  bool group_open = false;
  bool open_is_set = false;
  std::uint32_t handled = 0;
  bool ok = true;
  while (true) {
    const std::uint8_t kind = list_.entries[list_.cursor].type;
    if (group_open && !(open_is_set && kind == previous)) {
      CloseGroup(out, previous, indent);
      group_open = false;
    }
    if (!group_open) {
      ok = OpenGroup(out, kind, indent, &open_is_set);
      group_open = ok;
    }
    if (ok) {
      const std::string inner = Deeper(indent);
      switch (kind) {
        case kSPRecordFrontCover:
        case kSPRecordBackCover:
          ok = WriteCover(out, inner);
          break;
        case kSPRecordInsert:
          ok = WriteInsert(out, inner);
          break;
        case kSPRecordException:
          ok = WritePageOverride(out, inner);
          break;
        default:
          ok = false;
      }
    }
    ++handled;
    previous = kind;
    // In booklet mode a back cover right after a written entry is passed over without output. It
    // still counts as handled, or the comparison with entry_count_ at the end would fail.
    if (ok && !AtEnd() && booklet_ && list_.entries[list_.cursor].type == kSPRecordBackCover) {
      ++list_.cursor;
      ++handled;
    }
    if (!ok) return false;
    if (AtEnd() || list_.entries[list_.cursor].type == kSPRecordEnd) break;
  }
  // The last group is still open here. The count check fails the ticket when the walk ended before
  // all parsed entries were handled.
  return CloseGroup(out, previous, indent) && handled == entry_count_;
}

bool CVPIFSpecialPages::WriteCover(std::string& out, const std::string& indent) {
  if (AtEnd()) return false;
  // The cursor moves on with the read, so a failure further down has consumed the entry as well.
  const SPSummaryEntry entry = list_.entries[list_.cursor++];
  VPIFValue type;
  if (!FindValue(cover_printing_, entry.printing_option, type)) return false;
  VPIFWriteElement(out, "cover-type", type.syntax, type.value, indent);
  return WriteMediaCol(out, entry.paper, indent);
}

bool CVPIFSpecialPages::WriteInsert(std::string& out, const std::string& indent) {
  if (AtEnd()) return false;
  const SPSummaryEntry entry = list_.entries[list_.cursor++];
  const std::string inner = Deeper(indent);
  VPIFOpenElementWithSyntax(out, "value", "collection", indent);
  std::uint16_t page = entry.page;
  std::string position;
  // The position is stated as the page the sheet follows, so Before becomes page 0 whatever page
  // the entry holds. Any other option, or an unknown number, keeps the entry's page.
  if (FindName(insert_position_, entry.insert_option, position) && position == "Before") page = 0;
  VPIFWriteElement(out, "insert-after-page-number", "integer", FormatInteger(page), inner);
  VPIFWriteElement(out, "insert-count", "integer", FormatInteger(entry.sheets), inner);
  if (!WriteMediaCol(out, entry.paper, inner)) return false;
  return VPIFCloseElement(out, "value", indent);
}

bool CVPIFSpecialPages::WritePageOverride(std::string& out, const std::string& indent) {
  if (AtEnd()) return false;
  const SPSummaryEntry entry = list_.entries[list_.cursor++];
  const std::string l1 = Deeper(indent), l2 = Deeper(l1), l3 = Deeper(l2);
  VPIFOpenElementWithSyntax(out, "value", "collection", indent);
  // Writes a set with a single range, the bounds taken as given: pages 3 to 7 give lower-bound 3
  // and upper-bound 7.
  auto range = [&](const char* name, std::uint32_t lower, std::uint32_t upper) {
    VPIFOpenElementWithSyntax(out, name, "1setOf", l1);
    VPIFOpenElementWithSyntax(out, "value", "rangeOfInteger", l2);
    VPIFWriteElement(out, "lower-bound", "integer", FormatInteger(lower), l3);
    VPIFWriteElement(out, "upper-bound", "integer", FormatInteger(upper), l3);
    VPIFCloseElement(out, "value", l2);
    VPIFCloseElement(out, name, l1);
  };
  range("input-documents", 1, 1);
  range("pages", entry.first_page, entry.last_page);
  VPIFValue sides;
  if (FindValue(sides_, entry.duplex, sides)) VPIFWriteElement(out, "sides", sides.syntax, sides.value, l1);
  if (!WriteMediaCol(out, entry.paper, l1)) return false;
  return VPIFCloseElement(out, "value", indent);
}

bool CVPIFSpecialPages::WriteMediaCol(std::string& out, const SPSummaryPaper& paper, const std::string& indent) {
  const std::string inner = Deeper(indent);
  VPIFOpenElementWithSyntax(out, "media-col", "collection", indent);
  std::string inserter;
  // Numbers from 256 up are not looked up. A sheet from the inserter gets only the media type
  // interposer; colour and size are not written.
  if (paper.inserter < 256 && FindName(inserter_, paper.inserter, inserter) && inserter == "On") {
    VPIFWriteElement(out, "media-type", "name", "interposer", inner);
  } else {
    VPIFValue value;
    if (FindValue(paper_type_, paper.paper_type, value))
      VPIFWriteElement(out, "media-type", value.syntax, value.value, inner);
    if (FindValue(paper_color_, paper.paper_color, value))
      VPIFWriteElement(out, "media-color", value.syntax, value.value, inner);
    if (!WriteMediaSize(out, paper, inner)) return false;
  }
  return VPIFCloseElement(out, "media-col", indent);
}

// Returns true even when nothing is written: an unknown size or a description text of another
// shape leaves media-size out instead of failing the ticket.
bool CVPIFSpecialPages::WriteMediaSize(std::string& out, const SPSummaryPaper& paper, const std::string& indent) {
  std::string name;
  if (!FindName(paper_size_, static_cast<std::uint16_t>(paper.paper_size), name)) return true;
  std::string syntax, x, y;
  if (name == "SpecifySize") {
    syntax = "integer";
    // Scaled by ten: a custom width of 2100 is written as 21000.
    x = FormatInteger(static_cast<std::uint32_t>(paper.custom_width) * 10);
    y = FormatInteger(static_cast<std::uint32_t>(paper.custom_length) * 10);
  } else {
    std::string value;
    if (!FirstValue(manager_, "SPPaperSize", name, "*VPIFSyntax:", syntax) ||
        !FirstValue(manager_, "SPPaperSize", name, "*VPIFValue:", value))
      return true;
    // For (21000,29700) the matches are at 0, 6 and 12, which gives x 21000 and y 29700. A missing
    // character carries npos through to the test below.
    const auto open = value.find('(');
    const auto comma = open == std::string::npos ? std::string::npos : value.find(',', open + 1);
    const auto close = comma == std::string::npos ? std::string::npos : value.find(')', comma + 1);
    if (close == std::string::npos) return true;
    x = value.substr(open + 1, comma - open - 1);
    y = value.substr(comma + 1, close - comma - 1);
  }
  const std::string inner = Deeper(indent);
  VPIFOpenElementWithSyntax(out, "media-size", "collection", indent);
  VPIFWriteElement(out, "x-dimension", syntax, x, inner);
  VPIFWriteElement(out, "y-dimension", syntax, y, inner);
  return VPIFCloseElement(out, "media-size", indent);
}

// False for a block that is present but gives no entries, including one of 1 to 4 bytes. Size 0 is
// accepted and gives a new ticket an empty text.
bool CVPIFTicket::Load(const BYTE* bytes, std::uint32_t size, const VPIFBookletRecord& booklet) {
  pages_.set_booklet(false);
  if (size >= 5 && bytes) {
    pages_.set_entry_count(ParseSPSummaryBlock(pages_.list(), bytes, size));
  } else {
    pages_.list().entries.clear();
  }
  pages_.list().cursor = 0;
  if (booklet.kind == 1) pages_.set_booklet(booklet.booklet != 0);
  return (size >= 5 && pages_.entry_count() != 0) || size == 0;
}

bool CVPIFTicket::GetText(std::string& out) {
  if (pages_.entry_count() == 0) {
    out.clear();
    return true;
  }
  // Written to a local string first, so out changes only when the whole document succeeded.
  std::string text;
  if (!WriteDocument(text)) return false;
  out = text;
  return true;
}

bool CVPIFTicket::WriteDocument(std::string& out) {
  out += "<?xml ";
  out += "version=\"1.0\" encoding=\"UTF-8\"";
  out += "?>";
  VPIFOpenElement(out, "vpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\"", kRootIndent);
  if (!WriteJobTemplateAttributes(out, Deeper(kRootIndent))) return false;
  return VPIFCloseElement(out, "vpif", kRootIndent);
}

bool CVPIFTicket::WriteJobTemplateAttributes(std::string& out, const std::string& indent) {
  VPIFOpenElement(out, "job-template-attributes", indent);
  if (pages_.entry_count() == 0) return false;
  pages_.BuildMaps();
  if (!pages_.WriteEntries(out, Deeper(indent))) return false;
  return VPIFCloseElement(out, "job-template-attributes", indent);
}

// A new ticket replaces the previous one, so the entries, their count and the built flag start
// fresh. out is assigned only on success.
bool CVPIFTicketBuilder::Build(std::string& out, std::uint32_t size, const BYTE* bytes) {
  ticket_ = std::make_unique<CVPIFTicket>(manager_);
  VPIFBookletRecord booklet{1, 0};
  std::string layout, finishing;
  if (manager_) {
    manager_->GetOptionString("BookletLayout", layout);
    manager_->GetOptionString("BookletFinishing", finishing);
  }
  // One of these settings is enough to make the job a booklet, where WriteEntries passes over a
  // back cover.
  if (layout == "On" || finishing == "FoldAndStaple" || finishing == "Fold") booklet.booklet = 1;
  if (!ticket_->Load(bytes, size, booklet)) return false;
  if (!ticket_->built() && ticket_->GetText(ticket_->text())) ticket_->set_built(true);
  if (!ticket_->built()) return false;
  out = ticket_->text();
  return true;
}

bool CVPIFMaker::IsSpecialPagesOn() {
  std::string value;
  return manager_ && manager_->GetOptionString("pfsst_VPIF_SpecialPages", value) == S_OK && value == "ON";
}

bool CVPIFMaker::MakeHeader(std::string& out) {
  (void)job_owner_;  // the ticket does not use the job owner
  if (!manager_) return true;
  DWORD size = 0;
  // The first call, without a buffer, asks for the size only; zero means no ticket.
  manager_->GetOptionBuffer("SpecialPagesSummary", nullptr, &size);
  if (size == 0) return true;
  std::vector<BYTE> bytes(size);
  DWORD read = size;
  if (manager_->GetOptionBuffer("SpecialPagesSummary", bytes.data(), &read) != S_OK) return true;
  // The second call may report fewer bytes than the first; the unused zero bytes are cut off so
  // the parser does not take them for records.
  if (read < size) bytes.resize(read);
  CVPIFTicketBuilder builder(manager_);
  std::string ticket;
  // The result is not needed: on failure ticket stays empty and the header text is unchanged.
  builder.Build(ticket, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  out += ticket;
  return true;
}

}  // namespace Qvpf

/*
 * Finds the catalogue rows for an item name and reads their construction text. Groups cuts the row
 * table into runs, and Index files these once, on the first lookup, by control name or by menu
 * name and type. The lookups hand out spans into the static table, so the rows themselves are not
 * copied. ParseConstruction stands apart from the lookups and turns one row's text into a
 * Construction.
 */
#include "ui/dialogcontrols/catalogue.h"

#include <charconv>
#include <map>
#include <unordered_map>

namespace Qvpf {
namespace {

// Consecutive rows of one step that share a name.
std::vector<std::pair<std::string_view, StepRows>> Groups(bool menus) {
  // Only neighbouring rows are joined. If another item stood between two rows of a name, they
  // would form two groups of the same step, so the table must keep them together.
  std::vector<std::pair<std::string_view, StepRows>> groups;
  const std::span<const CatalogueRow> rows = CatalogueRows();
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    while (j < rows.size() && rows[j].step == rows[i].step && rows[j].menuType == rows[i].menuType &&
           std::string_view(rows[j].item) == rows[i].item) {
      ++j;
    }
    if ((rows[i].menuType != 0) == menus) groups.emplace_back(rows[i].item, rows.subspan(i, j - i));
    i = j;
  }
  return groups;
}

struct Index {
  // The keys view the rows' own strings, which must outlive the index.
  std::unordered_map<std::string_view, std::vector<StepRows>> controls;
  std::map<std::pair<std::string_view, int>, StepRows> menus;
  Index() {
    // The rows come in step order, so each name's list is in step order.
    for (const auto& [item, rows] : Groups(false)) controls[item].push_back(rows);
    // emplace keeps the first run of a name and type; a later run with the same key is ignored.
    for (const auto& [item, rows] : Groups(true)) menus.emplace(std::make_pair(item, rows.front().menuType), rows);
  }
};

const Index& TheIndex() {
  static const Index index;
  return index;
}

int ToInt(std::string_view text) {
  // The 0 stays for text that starts with no number or holds one too large for an int; "12x" gives
  // 12.
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // An empty part in the middle is kept, one at the end is dropped: "4,,6" gives three parts,
  // "4,6," gives two and an empty text none.
  while (!text.empty()) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

bool OnOff(std::string_view text) { return text == "on" || text == "true"; }

}  // namespace

std::span<const CatalogueRow> CatalogueRows() { return {kCatalogueRows, kCatalogueRowsCount}; }

const std::vector<StepRows>& FindControlSteps(std::string_view item) {
  // Static, because a reference to it is returned for an unknown name.
  static const std::vector<StepRows> none;
  const auto& controls = TheIndex().controls;
  const auto it = controls.find(item);
  return it == controls.end() ? none : it->second;
}

std::vector<StepRows> WalkControlSteps(std::string_view item) {
  std::vector<StepRows> found;
  for (const auto& [name, rows] : Groups(false)) {
    if (name == item) found.push_back(rows);
  }
  return found;
}

StepRows FindMenuRows(std::string_view item, int type) {
  const auto& menus = TheIndex().menus;
  const auto it = menus.find(std::make_pair(item, type));
  return it == menus.end() ? StepRows{} : it->second;
}

Construction ParseConstruction(std::string_view text) {
  Construction c;
  for (std::string_view part : Split(text, '+')) {
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    const std::string_view key = part.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
    const std::vector<std::string_view> values = Split(value, ',');
    if (key == "caption") {
      c.caption = ToInt(value);
    } else if (key == "scale") {
      c.scale = ToInt(value);
    } else if (key == "decimal" && values.size() == 3) {
      // "decimal=2,10,on" gives 2 decimals, scale 10 and a convertible value. With another count
      // of values the part falls through to unknown.
      c.decimal = true;
      c.decimals = ToInt(values[0]);
      c.scale = ToInt(values[1]);
      c.convertible = OnOff(values[2]);
    } else if (key == "decimals") {
      c.summaryDecimals = ToInt(value);
    } else if (key == "summary" && values.size() == 2) {
      c.summaryLayout = values[0];
      c.summaryItem = values[1];
    } else if (key == "icon" && values.size() == 2) {
      c.iconX = ToInt(values[0]);
      c.iconY = ToInt(values[1]);
    } else if (key == "iconlist" && values.size() == 5) {
      for (std::string_view v : values) c.iconList.push_back(ToInt(v));
    } else if (key == "autoinfo") {
      c.autoInfo = OnOff(value);
    } else if (key == "direction") {
      c.direction = OnOff(value);
    } else if (key == "frequency") {
      c.frequency = ToInt(value);
    } else if (key == "orientation") {
      c.orientation = value;
    } else if (key == "picture") {
      c.picture = value;
    } else if (key == "when" && value.find(':') != std::string_view::npos) {
      // Cut at the first colon, so the option may hold one itself: "A:B:C" gives A and B:C.
      c.whenFeature = value.substr(0, value.find(':'));
      c.whenOption = value.substr(value.find(':') + 1);
    } else if (key == "dspinfo") {
      c.dspInfoFeature = value;
    } else if (key == "layout") {
      c.layout = true;
    } else if (key == "context") {
      c.context = true;
    } else if (key == "favorites") {
      c.favorites = true;
    } else if (key == "watermarks") {
      c.watermarks = true;
    } else if (key == "form") {
      c.form = true;
    } else if (key == "subclass") {
      c.subclass = true;
    } else if (key != "own" && key != "producttext" && key != "gdiinfo" && key != "hvb" && key != "duplicatesizes") {
      // Reached by a key that is not known and by a known key with the wrong number of values; the
      // keys named in the test above are accepted without setting a field.
      c.unknown.emplace_back(part);
    }
  }
  return c;
}

}  // namespace Qvpf

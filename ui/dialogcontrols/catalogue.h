// The dialog item catalogue: which dialog-specific class the control factory
// builds for an item name, in which step, and with which construction values.
// The rows are made at build time from ui/data/dialog_controls.txt (edit that
// file, not generated code).  The factory tries its steps in order and the
// first step that lists a name builds it; a step may decline (the favourite
// dialogs' step without its context), and the name then goes on to the later
// steps that list it.  Lookups go through a map built once from the rows.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvpf {

struct CatalogueRow {
  int step;      // 1 to 58; 0 for a menu row
  int menuType;  // 26 or 27 for a menu row, else 0
  const char* item;
  const char* className;
  const char* baseName;
  const char* construction;  // "+"-separated values, see the data file
};

extern const CatalogueRow kCatalogueRows[];
extern const std::size_t kCatalogueRowsCount;

std::span<const CatalogueRow> CatalogueRows();

// The rows of one step for one name, in file order (alternatives tried in
// that order).
using StepRows = std::span<const CatalogueRow>;

// The control steps that list the name, first step first (empty for a name
// no step knows).  Names are compared exactly.
const std::vector<StepRows>& FindControlSteps(std::string_view item);
// The same answer by walking every row in order, without the map.
std::vector<StepRows> WalkControlSteps(std::string_view item);
// The menu rows of a name for a layout type code (26 or 27); empty when none.
StepRows FindMenuRows(std::string_view item, int type);

// The construction values of a row, read from its text.
struct Construction {
  std::optional<int> caption;
  std::optional<int> scale;
  bool decimal = false;  // decimals, scale and conversion below are set
  int decimals = 0;
  bool convertible = false;
  std::optional<int> summaryDecimals;
  std::string summaryLayout;  // "*": the layout of the asking display
  std::string summaryItem;
  std::optional<int> iconX, iconY;
  std::vector<int> iconList;  // resource, size, item height, text left, icon left
  std::optional<bool> autoInfo;
  std::optional<bool> direction;
  std::optional<int> frequency;
  std::string orientation;
  std::string picture;
  std::string whenFeature, whenOption;
  std::string dspInfoFeature;
  bool layout = false;
  bool context = false;
  bool favorites = false;
  bool watermarks = false;
  bool form = false;
  bool subclass = false;
  // Values this reader does not know (kept for the tests that check there
  // are none).
  std::vector<std::string> unknown;
};
Construction ParseConstruction(std::string_view text);

}  // namespace Qvpf

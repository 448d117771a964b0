#include "devmodel/layout_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qvpf {
namespace {

constexpr std::array<LayoutElementType, kLayoutElementTypeCount> kTypes{{
    {0, 0, "Root"},
    {1, 1, "*Tab:"},
    {2, 1, "*Dialog:"},
    {3, 1, "*PropSheet:"},
    {4, 1, "*PropPage:"},
    {26, 1, "*Menu:"},
    {29, 1, "*Tree:"},
    {26, 2, "*Menu:"},
    {27, 2, "*MenuItem:"},
    {28, 2, "*MenuSeparator:"},
    {29, 2, "*Tree:"},
    {30, 2, "*Node:"},
    {15, 2, "*RadioButtons:"},
    {16, 2, "*RadioButtonsWithGroup:"},
    {6, 2, "*StaticTextWithGroup:"},
    {5, 3, "*StaticText:"},
    {7, 3, "*StaticTextTitle:"},
    {8, 3, "*StaticTextDescription:"},
    {9, 3, "*ComboBox:"},
    {10, 3, "*IconicComboBox:"},
    {11, 3, "*ListBox:"},
    {12, 3, "*EditBox:"},
    {13, 3, "*EditComboBox:"},
    {14, 3, "*PushButton:"},
    {17, 3, "*RadioButton:"},
    {18, 3, "*CheckBox:"},
    {19, 3, "*SpinEditBox:"},
    {20, 3, "*Bitmap:"},
    {21, 3, "*ClickBitmap:"},
    {22, 3, "*Icon:"},
    {23, 3, "*ClickIcon:"},
    {24, 3, "*DateTime:"},
    {25, 3, "*Slider:"},
    {31, 3, "*SubNode:"},
    {32, 3, "*StaticControl:"},
}};

// The keywords of the rows of the level (and above, with `deeper`), in table
// order.  A keyword with rows at two of the levels asked for ("*Menu:" and
// "*Tree:" from level 1 with `deeper`) is taken once, at its first row, so
// that no child is listed twice.
std::vector<const char*> KeywordsOfLevel(DWORD level, bool deeper) {
  std::vector<const char*> keywords;
  for (const auto& row : kTypes) {
    if (row.level != level && !(deeper && row.level > level)) continue;
    const bool seen =
        std::any_of(keywords.begin(), keywords.end(), [&](const char* k) { return std::strcmp(k, row.keyword) == 0; });
    if (!seen) keywords.push_back(row.keyword);
  }
  return keywords;
}

constexpr DWORD kDeepestLevel = [] {
  DWORD deepest = 0;
  for (const auto& row : kTypes) deepest = std::max(deepest, row.level);
  return deepest;
}();

// KeywordsOfLevel's answers, worked out once for every level of the table
// (a deeper level has no rows): the layout walks ask for them at each node.
const std::vector<const char*>& KnownKeywordsOfLevel(DWORD level, bool deeper) {
  static const auto table = [] {
    std::array<std::vector<const char*>, 2 * (kDeepestLevel + 1)> answers;
    for (DWORD l = 0; l <= kDeepestLevel; ++l) {
      answers[2 * l] = KeywordsOfLevel(l, false);
      answers[2 * l + 1] = KeywordsOfLevel(l, true);
    }
    return answers;
  }();
  static const std::vector<const char*> none;
  return level > kDeepestLevel ? none : table[2 * level + (deeper ? 1 : 0)];
}

}  // namespace

const std::array<LayoutElementType, kLayoutElementTypeCount>& LayoutElementTypes() { return kTypes; }

const LayoutElementType* FindLayoutElementType(const std::string& keyword, DWORD level) {
  for (const auto& row : kTypes) {
    if (row.level == level && keyword == row.keyword) return &row;
  }
  return nullptr;
}

DWORD CDXDLayoutAccess::EnumChildrenOfLevel(const NodeHandle* node, DWORD level, std::list<NodeHandle>& out,
                                            bool deeper) {
  DWORD count = 0;
  for (const char* keyword : KnownKeywordsOfLevel(level, deeper)) count += GetChildNodeList(node, keyword, out);
  return count;
}

bool CDXDLayoutAccess::EnumChildNamesOfLevel(const NodeHandle* node, DWORD level, std::list<std::string>& out,
                                             bool deeper, bool description_order) {
  CDeviceDescription_PlugIn* description = Description();
  if (!description) return false;
  const auto& keywords = KnownKeywordsOfLevel(level, deeper);
  if (!description_order) {
    for (const char* keyword : keywords) GetValueList(node, keyword, out);
    return true;
  }
  // The child entries themselves, ordered by their place in the description:
  // a value that another key of the node happens to share with an element
  // (a "*DefaultFocus:" naming a control) neither lists the element twice
  // nor moves it.
  std::vector<NodeHandle> found;
  for (const char* keyword : keywords) description->FindChild(node, keyword, found);
  std::sort(found.begin(), found.end(), [](const NodeHandle& a, const NodeHandle& b) { return a.node < b.node; });
  for (const NodeHandle& child : found) {
    std::string name;
    if (GetValueString(&child, name)) out.push_back(std::move(name));
  }
  return true;
}

}  // namespace Qvpf

/*
 * Translates form type numbers to their setting names and back through one shared table, so that
 * both directions stay in step, and compares two form records field by field.
 */
#include "features/form_info.h"

#include <iterator>

namespace Qvpf {

namespace {

// The index is the FormTypeKind value, so the entries must keep the enum's order: "Local" at index
// 2 answers for kFormTypeLocal.
constexpr std::string_view kFormTypeNames[] = {"Fixed", "Common", "Local", "Custom"};

}  // namespace

std::string_view FormTypeName(std::int32_t form_type) {
  if (form_type < 0 || form_type >= static_cast<std::int32_t>(std::size(kFormTypeNames))) return {};
  return kFormTypeNames[form_type];
}

std::int32_t FormTypeFromName(std::string_view name) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kFormTypeNames)); ++i) {
    if (kFormTypeNames[i] == name) return i;
  }
  return -1;
}

bool FormInfo::operator==(const FormInfo& other) const {
  // Numbers first, then the texts, then the remaining numbers.
  return FormID == other.FormID && Width == other.Width && Length == other.Length &&
         ImageableArea == other.ImageableArea && FormType == other.FormType && Keyword == other.Keyword &&
         FormName == other.FormName && FormFlags == other.FormFlags && FormPaperType == other.FormPaperType;
}

}  // namespace Qvpf

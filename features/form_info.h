// FormInfo: the record of one paper size wherever sizes are listed (device
// sizes, spooler forms, per-user forms and the custom size).  A plain value
// type kept by value in FormInfoList.  Lengths are thousandths of a
// millimetre.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

// Where a size comes from (FormInfo::FormType); the names are the values of
// the setting "SelectedFormType".
enum FormTypeKind : std::int32_t {
  kFormTypeFixed = 0,   // a size of the device description
  kFormTypeCommon = 1,  // a spooler form
  kFormTypeLocal = 2,   // a per-user form
  kFormTypeCustom = 3,  // the custom size
};

// "Fixed", "Common", "Local" or "Custom" for 0 to 3; "" for other values.
std::string_view FormTypeName(std::int32_t form_type);
// The form type of one of those names (exact, case-sensitive); -1 otherwise.
std::int32_t FormTypeFromName(std::string_view name);

// Paper numbers that FormInfo::FormID carries besides the spooler positions.
inline constexpr std::int32_t kFormIdUserDefined = 256;  // local forms, Unidrv custom size
inline constexpr std::int32_t kFormIdPostScriptCustom = 32767;

// Printable rectangle of a paper, fields in the record's order: left,
// bottom, right, top.  A spooler rectangle (left, top, right, bottom from
// the paper's top-left corner) maps side to side by name.
struct FormArea {
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;

  static FormArea FromRectl(const RECTL& r) { return FormArea{r.left, r.bottom, r.right, r.top}; }
  RECTL ToRectl() const {
    RECTL r{};
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
  }

  bool operator==(const FormArea&) const = default;
};

struct FormInfo {
  std::int32_t FormID = 0;         // paper number (spooler position + 1, 256, 32767)
  std::int32_t Width = 0;          // paper width
  std::int32_t Length = 0;         // paper length
  FormArea ImageableArea;          // printable rectangle
  std::int32_t FormType = 0;       // FormTypeKind
  std::string Keyword;             // option keyword ("A4", "SpecifySize", ...)
  std::u16string FormName;         // display name
  std::int32_t FormFlags = 0;      // spooler flags: 0 user, 1 built-in, 2 printer
  std::u16string DisplayNameBase;  // second display text (name and size)
  std::int32_t FormPaperType = 0;  // 0 none, 1 end-opening, 2 side-opening envelope
  std::int32_t LanguageId = 0;     // language in which FormName was taken

  // Equal when every field but DisplayNameBase and LanguageId is equal
  // (texts exactly, without case folding): the same size listed in two
  // languages is one size.
  bool operator==(const FormInfo& other) const;
};

using FormInfoList = std::vector<FormInfo>;

}  // namespace Qvpf

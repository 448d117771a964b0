/*
 * Supplies the parts of the paper-size feature that depend on the kind of printer description. The
 * PostScript variant puts its questions to the core model under mapped feature and option names
 * and derives printable areas from hardware margins. The Unidrv variant reads attribute texts in
 * master units, converts them to lengths, and derives areas from a printable origin and a largest
 * printable size, which the margin settings may then replace. In both variants, an area built from
 * a brace list has the larger vertical value second and the smaller one fourth.
 */
#include "features/paper_size_variants.h"

#include <cstring>

#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_text.h"

namespace Qvpf {

// Converts by 25400 thousandths of a millimetre to the inch, dropping the fraction. At 1200 units
// to the inch, 10200 gives 10200 * 254 / 12 = 215900, and 9921 gives 209994.
LONG MasterUnitsToLength(LONG value, LONG master_units) {
  // Besides supplying a default, this keeps the divisions below from dividing by zero.
  if (master_units <= 0) master_units = 1200;
  const auto units = static_cast<std::uint32_t>(master_units);
  const auto raw = static_cast<std::uint32_t>(value);
  // Dividing both factors by 100 lets the product stay in 32 bits, which holds for values up to
  // 16909320.
  if (units % 100 == 0) return static_cast<LONG>(raw * 254u / (units / 100u));
  // Units that are not a multiple of 100, such as 360, need the full factor 25400 and therefore a
  // 64-bit product.
  return static_cast<LONG>(static_cast<std::uint64_t>(raw) * 25400u / units);
}

LONG ReadMasterUnits(IDeviceModelMgr* manager) {
  std::string text;
  LONG x = 0;
  LONG y = 0;
  // Any failure, or a first number that is not positive, ends in 1200, so the result is always
  // above 0. GetMasterUnits relies on that.
  if (!manager || FAILED(manager->GetGlobalAttributeString("*MasterUnits:", text)) || !ParsePair(text, x, y) ||
      x <= 0) {
    return 1200;
  }
  // Only the first number of the pair is used, and it serves both axes.
  return x;
}

// Starts from the origin as an equal margin on opposite sides. Where the remaining span exceeds
// the largest printable one, the margin is widened so that the largest span sits in the middle.
FormArea CustomPrintableArea(LONG width, LONG length, LONG origin_x, LONG origin_y, LONG max_width, LONG max_height) {
  const auto w = static_cast<std::uint32_t>(width);
  const auto l = static_cast<std::uint32_t>(length);
  auto x = static_cast<std::uint32_t>(origin_x);
  auto y = static_cast<std::uint32_t>(origin_y);
  // With a width of 330000, an origin of 5000 and a maximum of 300000, the span of 320000 is too
  // wide, so x becomes 30000 / 2 = 15000 and the area runs from 15000 to 315000.
  if (w - 2 * x > static_cast<std::uint32_t>(max_width)) x = (w - static_cast<std::uint32_t>(max_width)) >> 1;
  if (l - 2 * y > static_cast<std::uint32_t>(max_height)) y = (l - static_cast<std::uint32_t>(max_height)) >> 1;
  FormArea area;
  area.left = static_cast<std::int32_t>(x);
  area.bottom = static_cast<std::int32_t>(l - y);
  area.right = static_cast<std::int32_t>(w - x);
  area.top = static_cast<std::int32_t>(y);
  return area;
}

// ---------------------------------------------------------------------------
// PostScript
// ---------------------------------------------------------------------------

std::string CFeature_PaperSize_PS::CustomPageSizeText(LONG width, LONG length) {
  // The text holds points, not the unit the callers pass, with the width before the length.
  return std::to_string(ToPoints(width, 1000, true)) + " " + std::to_string(ToPoints(length, 1000, true)) +
         " 0 0 ShortEdge";
}

std::string CFeature_PaperSize_PS::PpdFeature() {
  // Without a core keyword the standard PPD name "PageSize" is used, so the questions to the core
  // model always name a feature.
  std::string keyword = GetCoreKeyword();
  return keyword.empty() ? std::string("PageSize") : keyword;
}

std::string CFeature_PaperSize_PS::PpdOption(const char* option) {
  std::string core_option;
  MapOptionToCore(option, core_option);
  return core_option;
}

HRESULT CFeature_PaperSize_PS::SetCustomPaperSize(DEVMODEW* devmode, DWORD size, LONG width, LONG length,
                                                  DWORD* result) {
  CDeviceModel* ppd = CoreModel();
  // The custom size pairs exist only for a PPD, so a GPD container is refused before anything is
  // written.
  if (!ppd || !Container() || Container()->IsGpd()) return E_FAIL;
  const std::string text = CustomPageSizeText(width, length);
  // Both pairs go in one call: the first selects the custom size and the second gives its
  // dimensions. The second borrows the storage of text, which must live until SetOptions returns.
  const PRINT_FEATURE_OPTION pairs[] = {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", text.c_str()}};
  DWORD written = 0;
  DWORD set_result = 0;
  // The caller may leave result null; a local then takes the value.
  return ppd->SetOptions(devmode, size, TRUE, pairs, 2, &written, result ? result : &set_result);
}

HRESULT CFeature_PaperSize_PS::GetPaperDimension(const char* option, LONG& width, LONG& length) {
  CDeviceModel* ppd = CoreModel();
  if (!ppd || !option) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Held in locals because the call below borrows their character pointers.
  const std::string feature = PpdFeature();
  const std::string core_option = PpdOption(option);
  if (ppd->GetOptionAttribute(feature.c_str(), core_option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
      !ReadSizeAnswer(data, size, width, length)) {
    return E_FAIL;
  }
  return S_OK;
}

// The language argument is ignored, so the name is whatever the core model answers by default.
bool CFeature_PaperSize_PS::GetLocalizedDisplayName(const char* option, std::u16string& name, WORD) {
  CDeviceModel* ppd = CoreModel();
  if (!ppd || !option) return false;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const std::string feature = PpdFeature();
  const std::string core_option = PpdOption(option);
  if (ppd->GetOptionAttribute(feature.c_str(), core_option.c_str(), "DisplayName", &type, &data, &size) != S_OK ||
      !data) {
    return false;
  }
  name = AnswerWideOf(type, data, size);
  return true;
}

// Returns count when nothing matches, which is never a valid index, so callers must compare
// against it before using the result.
DWORD CFeature_PaperSize_PS::FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  std::u16string name;
  if (!forms || count == 0 || !GetLocalizedDisplayName(option, name, 0)) return count;
  for (DWORD i = 0; i < count; ++i) {
    // The name must match exactly, upper and lower case included. Null names are tested first
    // because a string view cannot be built from a null pointer.
    if (forms[i].pName && std::u16string_view(forms[i].pName) == name) return i;
  }
  return count;
}

// Tries the custom size option first and the global attribute second, and accepts either four
// binary 32-bit numbers or a text holding four decimals. On false, some of the margins may already
// be set, so callers must discard them.
bool CFeature_PaperSize_PS::ReadHWMargins(LONG margins[4]) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (GetOptionAttribute(kSpecifySize, "HWMargins", &type, &data, &size, 0) != S_OK || !data) {
    // The PPD keeps the custom sizes' margins as a global "*HWMargins:";
    // without it a custom size would have no size at all.
    CDeviceModel* ppd = CoreModel();
    if (!ppd || ppd->GetGlobalAttribute("HWMargins", &type, &data, &size) != S_OK || !data) return false;
  }
  if (type == kADT_RECT || type == kADT_BINARY) {
    if (size < 4 * sizeof(std::int32_t)) return false;
    std::int32_t values[4];
    // Copied byte by byte because the answer is a plain byte pointer with no promise of alignment.
    std::memcpy(values, data, sizeof values);
    for (int i = 0; i < 4; ++i) margins[i] = values[i];
    return true;
  }
  // A description key: four numbers in a text.
  const std::string text = AnswerTextOf(type, data, size);
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    while (*p && !(*p == '-' || (*p >= '0' && *p <= '9'))) ++p;
    // The text ended before four numbers were found.
    if (!*p) return false;
    margins[i] = ReadDecimal(p);
    // Steps over the number just read, sign first and then the digits; otherwise the next round
    // would read it again. A text of "10,20,-5,7" yields 10, 20, -5 and 7.
    if (*p == '-') ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return true;
}

bool CFeature_PaperSize_PS::ComputeCustomImageableArea() {
  LONG m[4] = {};
  if (!ReadHWMargins(m)) return false;
  // The first margin is used on both sides and the last at both ends; the middle two are not used.
  // Margins of 5000 and 4000 on a sheet of 210000 by 297000 give 5000, 293000, 205000 and 4000.
  custom_area_ = FormArea{m[0], custom_length_ - m[3], custom_width_ - m[0], m[3]};
  return true;
}

bool CFeature_PaperSize_PS::ComputeFormImageableArea(FormInfo& form) {
  LONG m[4] = {};
  // On failure the form keeps the area it had.
  if (!ReadHWMargins(m)) return false;
  form.ImageableArea = FormArea{m[0], form.Length - m[3], form.Width - m[0], m[3]};
  return true;
}

bool CFeature_PaperSize_PS::ReadImageableArea(FormInfo& form) {
  CDeviceModel* ppd = CoreModel();
  if (!ppd) return false;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const std::string feature = PpdFeature();
  const std::string core_option = PpdOption(form.Keyword.c_str());
  // Four 32-bit numbers are required, as the copy below reads 16 bytes. They are taken over in the
  // order the core model gives them.
  if (ppd->GetOptionAttribute(feature.c_str(), core_option.c_str(), "ImageableArea", &type, &data, &size) != S_OK ||
      !data || size < 4 * sizeof(std::int32_t)) {
    return false;
  }
  std::int32_t values[4];
  std::memcpy(values, data, sizeof values);
  form.ImageableArea = FormArea{values[0], values[1], values[2], values[3]};
  return true;
}

// ---------------------------------------------------------------------------
// Unidrv
// ---------------------------------------------------------------------------

LONG CFeature_PaperSize_Uni::GetMasterUnits() {
  // 0 stands for not read yet. ReadMasterUnits never returns 0, so the description is asked only
  // once.
  if (master_units_ == 0) master_units_ = ReadMasterUnits(Manager());
  return master_units_;
}

bool CFeature_PaperSize_Uni::OptionText(const char* option, const char* attribute, std::string& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The text is written only on success, so a caller's earlier value survives a failed read.
  if (!option || !Manager() ||
      FAILED(Manager()->GetOptionAttribute(GetKeyword(), option, attribute, &type, &data, &size, 0)) || !data) {
    return false;
  }
  text = AnswerTextOf(type, data, size);
  return true;
}

HRESULT CFeature_PaperSize_Uni::SetCustomPaperSize(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD*) {
  // The result argument is not used on this path, so a caller's variable keeps its value.
  return SetUserPaperSizeInDevmode(devmode, size, width, length);
}

HRESULT CFeature_PaperSize_Uni::GetPaperDimension(const char* option, LONG& width, LONG& length) {
  std::string text;
  LONG x = 0;
  LONG y = 0;
  // Both numbers are in master units and are converted below; on failure the caller's width and
  // length stay untouched.
  if (!OptionText(option, "*PageDimensions:", text) || !ParsePair(text, x, y)) return E_FAIL;
  width = ToLength(x);
  length = ToLength(y);
  return S_OK;
}

bool CFeature_PaperSize_Uni::GetLocalizedDisplayName(const char* option, std::u16string& name, WORD language) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Here the language is passed on to the manager, unlike in the PostScript variant.
  if (!option || !Manager() ||
      FAILED(
          Manager()->GetOptionAttribute(GetKeyword(), option, "*rcRegisterNameID:", &type, &data, &size, language)) ||
      !data) {
    return false;
  }
  name = AnswerWideOf(type, data, size);
  return true;
}

HRESULT CFeature_PaperSize_Uni::ReadPlainOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PaperSize::ReadPlainOptionFromDevmode(devmode, size, option);
  if (FAILED(hr)) return hr;
  // A devmode that carries the user-defined form id reads as the custom size, whatever keyword the
  // base class found.
  if (option && GetDevmodePaperSize(devmode, size) == kFormIdUserDefined) *option = KeepKeyword(kSpecifySize);
  return hr;
}

void CFeature_PaperSize_Uni::FixedSizeWritten(DEVMODEW* devmode, DWORD size, const FormInfo& form) {
  // Acts only when the devmode still carries the user paper number after a fixed size was written.
  // Left alone, that number would go on naming the user size, so the form's own id replaces it.
  if (GetDevmodePaperSize(devmode, size) != GetUserPaperNumber()) return;
  CDeviceModel* model = ModelOfKind(kModelPublic);
  if (!model) return;
  const std::string number = std::to_string(form.FormID);
  const PRINT_FEATURE_OPTION pair{"dmPaperSize", number.c_str()};
  DWORD result = 0;
  model->SetOptionInDevmode(devmode, size, &pair, &result);
}

bool CFeature_PaperSize_Uni::ReadCustomSizeAttribute(const char* attribute, LONG& value) {
  std::string text;
  // False tells the caller that the attribute is missing, which GetCustomSizeAttribute reduces to
  // 0.
  if (!OptionText(kSpecifySize, attribute, text)) return false;
  value = ToLength(ReadDecimal(text));
  return true;
}

int CFeature_PaperSize_Uni::GetCustomSizeAttribute(const char* attribute) {
  LONG value = 0;
  return ReadCustomSizeAttribute(attribute, value) ? value : 0;
}

int CFeature_PaperSize_Uni::GetCustPrintableOriginX() { return GetCustomSizeAttribute("*CustPrintableOriginX:"); }
int CFeature_PaperSize_Uni::GetCustPrintableOriginY() { return GetCustomSizeAttribute("*CustPrintableOriginY:"); }
int CFeature_PaperSize_Uni::GetMaxPrintableWidth() { return GetCustomSizeAttribute("*MaxPrintableWidth:"); }
int CFeature_PaperSize_Uni::GetMaxPrintableHeight() { return GetCustomSizeAttribute("*MaxPrintableHeight:"); }

bool CFeature_PaperSize_Uni::ComputeCustomImageableArea() {
  LONG x = 0;
  LONG y = 0;
  LONG max_width = 0;
  LONG max_height = 0;
  // All four attributes are required. If one is missing, custom_area_ keeps its previous value.
  if (!ReadCustomSizeAttribute("*CustPrintableOriginX:", x) || !ReadCustomSizeAttribute("*CustPrintableOriginY:", y) ||
      !ReadCustomSizeAttribute("*MaxPrintableWidth:", max_width) ||
      !ReadCustomSizeAttribute("*MaxPrintableHeight:", max_height)) {
    return false;
  }
  custom_area_ = CustomPrintableArea(custom_width_, custom_length_, x, y, max_width, max_height);
  return true;
}

bool CFeature_PaperSize_Uni::ComputeFormImageableArea(FormInfo& form) {
  // Uses the plain getters, so an attribute that cannot be read enters as 0 and the method still
  // succeeds.
  form.ImageableArea = CustomPrintableArea(form.Width, form.Length, GetCustPrintableOriginX(),
                                           GetCustPrintableOriginY(), GetMaxPrintableWidth(), GetMaxPrintableHeight());
  return true;
}

bool CFeature_PaperSize_Uni::ReadImageableArea(FormInfo& form) {
  std::string origin;
  std::string area;
  LONG x = 0;
  LONG y = 0;
  LONG w = 0;
  LONG h = 0;
  if (!OptionText(form.Keyword.c_str(), "*PrintableOrigin:", origin) || !ParsePair(origin, x, y) ||
      !OptionText(form.Keyword.c_str(), "*PrintableArea:", area) || !ParsePair(area, w, h)) {
    return false;
  }
  x = ToLength(x);
  y = ToLength(y);
  w = ToLength(w);
  h = ToLength(h);
  // The description gives an origin and an extent, while the area needs edges. An origin of 5000,
  // 4000 with an extent of 200000 by 289000 gives 5000, 293000, 205000 and 4000.
  form.ImageableArea = FormArea{x, y + h, x + w, y};
  return true;
}

bool CFeature_PaperSize_Uni::ApplyNoMargins(FormInfo& form) {
  std::string margins;
  // False means only that the setting could not be read. A value other than "None" leaves the area
  // as it is and still returns true.
  if (FAILED(Manager()->GetOptionString("Margins", margins))) return false;
  if (margins == "None") form.ImageableArea = FormArea{0, form.Length, form.Width, 0};
  return true;
}

std::string CFeature_PaperSize_Uni::GetMarginsEntryName(const FormInfo& form) {
  std::string by_paper;
  if (SUCCEEDED(Manager()->GetOptionString("SpecifyMarginsPaperSize", by_paper)) && by_paper == "On") {
    // The search ends at the first entry that cannot be read, so the entries must be numbered
    // without gaps; 99 is only an upper stop.
    for (int n = 1; n <= 99; ++n) {
      const std::string entry = "MarginsEntry" + std::to_string(n);
      std::string paper;
      if (FAILED(Manager()->GetOptionString(entry + "_PaperSize", paper))) break;
      // The first entry with this paper wins. If the third one holds the form's keyword, the
      // result is "MarginsEntry3" and its left margin is read from "MarginsEntry3_Left".
      if (paper == form.Keyword) return entry;
    }
  }
  // The general margins apply when the per-paper switch is off or no entry names this paper, which
  // leads to settings such as "Margins_Left".
  return "Margins";
}

bool CFeature_PaperSize_Uni::ApplySpecifiedMargins(FormInfo& form) {
  std::string specify;
  if (FAILED(Manager()->GetOptionString("SpecifyMargins", specify))) return false;
  // Not specifying margins is a normal case: the area stays as it was and the call succeeds.
  if (specify != "On") return true;
  const std::string entry = GetMarginsEntryName(form);
  const auto read = [&](const char* side) {
    int value = 0;
    // A side that cannot be read counts as no margin, and the other sides still apply.
    if (FAILED(Manager()->GetOptionInt((entry + side).c_str(), value))) value = 0;
    return ScaleTenths(value);
  };
  const LONG left = read("_Left");
  const LONG right = read("_Right");
  const LONG top = read("_Top");
  const LONG bottom = read("_Bottom");
  // Right and top margins are measured inward from the far edges. On a width of 210000, a right
  // margin of 50 tenths is 5000, which puts the edge at 205000.
  form.ImageableArea = FormArea{left, form.Length - top, form.Width - right, bottom};
  return true;
}

}  // namespace Qvpf

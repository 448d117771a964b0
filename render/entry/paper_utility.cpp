/*
 * Answers paper and margin questions by asking the device-model manager for option and attribute
 * text and turning that text into ids, lengths and records. The class methods share only the
 * manager pointer and cache nothing, so they can be called in any order and see the settings
 * current at that moment. The free functions at the end get the manager from the PDEV object,
 * build a short-lived utility object where they need one, and copy the answer into the caller's
 * buffers. Failures come back as false, an empty name, or a special or fallback id.
 */
#include "render/entry/paper_utility.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

namespace {

// The order left, right, top, bottom in both tables must match slots 2 to 5 of MarginRecord,
// because FillMarginRecord uses one index for both.
constexpr const char* kDefaultMarginRow[4] = {"Margins_Left", "Margins_Right", "Margins_Top", "Margins_Bottom"};
constexpr const char* kMarginEndings[4] = {"_Left", "_Right", "_Top", "_Bottom"};

// A null manager reads as a missing option, so methods that reach the manager only through here
// need no check of their own.
bool ReadOption(IDeviceModelMgr* manager, const char* feature, std::string& value) {
  return manager && manager->GetOptionString(feature, value) == S_OK;
}

// A decimal number of an attribute value (a leading sign allowed).
bool ParseDecimal(const std::string& text, LONG* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "2100" parses, "2100mm" does not, and on failure the caller's
  // value stays unchanged.
  if (end == text.c_str() || *end != '\0') return false;
  *value = static_cast<LONG>(parsed);
  return true;
}

bool CopyText(const std::string& text, char* out, std::size_t size) {
  // The size counts the terminator, so 31 characters fit into 32. Longer text is refused, not cut,
  // and the buffer stays untouched.
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool CCWPaperUtility::IsSpecifyMarginsOn() {
  std::string value;
  return ReadOption(manager_, "SpecifyMargins", value) && value == "On";
}

// Uses the manager unchecked: both callers get here only after an option was read successfully,
// which proves it is not null.
WORD CCWPaperUtility::IdOfPaperOption(const std::string& option) {
  std::vector<std::string> values;
  if (manager_->GetOptionAttributeValues("PaperSize", option.c_str(), "*DdmMap:", values) != S_OK || values.empty())
    return kPaperIdCustom;
  DWORD id = 0;
  if (!ParseUnsigned(values[0].c_str(), &id)) return 0;
  return static_cast<WORD>(id);
}

WORD CCWPaperUtility::GetPaperSizeId() {
  std::string option;
  if (!ReadOption(manager_, "PaperSize", option)) return 0;
  if (option == "SpecifySize") return kPaperIdCustom;
  return IdOfPaperOption(option);
}

// The booklet paper counts only when all the conditions hold. A fitted booklet with "A3" yields
// "A3"; with "SameAsPaperSize" the last read replaces that text with the general output paper.
bool CCWPaperUtility::ReadOutputPaperOption(std::string& option) {
  std::string layout;
  std::string fit;
  if (ReadOption(manager_, "PageLayout", layout) && layout == "Booklet" &&
      ReadOption(manager_, "BookletFitToNewPage", fit) && fit == "On" &&
      ReadOption(manager_, "BookletOutputPaperSize", option) && option != "SameAsPaperSize") {
    return true;
  }
  return ReadOption(manager_, "OutputPaperSize", option);
}

WORD CCWPaperUtility::GetOutputPaperSizeId() {
  std::string option;
  if (!ReadOutputPaperOption(option)) return 0;
  if (option == "INITIAL") return kPaperIdSameAsPage;
  if (option == "SpecifySize") return kPaperIdCustom;
  // Output papers are looked up under "PaperSize" too, so both features share one set of ids.
  return IdOfPaperOption(option);
}

WORD CCWPaperUtility::FindPaperSizeIdByDimension(LONG width, LONG height) {
  if (!manager_) return 0;
  const char* const* options = nullptr;
  DWORD count = 0;
  if (FAILED(manager_->EnumOptions("PaperSize", &options, &count, 0)) || !options) return 0;
  // The first match in the manager's order wins, not the nearest one, and width and height are not
  // swapped to try the other orientation.
  for (DWORD i = 0; i < count; ++i) {
    LONG w = 0, h = 0;
    if (!ReadDimension("PaperSize", options[i], &w, &h)) continue;
    // Each side must differ by less than 1000, that is 1 mm: for a width of 210000, 210999 matches
    // and 211000 does not.
    if (std::labs(static_cast<long>(w) - width) >= 1000 || std::labs(static_cast<long>(h) - height) >= 1000) continue;
    std::vector<std::string> values;
    if (manager_->GetOptionAttributeValues("PaperSize", options[i], "*DdmMap:", values) != S_OK || values.empty())
      continue;
    DWORD id = 0;
    // An entry whose id is 0 or the custom id does not end the search; a later paper of the same
    // size may have a real one.
    if (ParseUnsigned(values[0].c_str(), &id) && id != 0 && id != kPaperIdCustom) return static_cast<WORD>(id);
  }
  return 0;
}

bool CCWPaperUtility::GetDefaultPaperSizeId(WORD* id, std::string* keyword) {
  if (!manager_) return false;
  std::vector<std::string> defaults;
  if (manager_->GetFeatureAttributeValues("PaperSize", "*DefaultOption:", defaults) != S_OK || defaults.empty())
    return false;
  std::vector<std::string> values;
  if (manager_->GetOptionAttributeValues("PaperSize", defaults[0].c_str(), "*DdmMap:", values) != S_OK ||
      values.empty())
    return false;
  DWORD parsed = 0;
  if (!ParseUnsignedDecimal(values[0].c_str(), &parsed)) return false;
  // Both outputs are optional and are written only once everything has succeeded;
  // OemGetDefaultPaperSizeId relies on this to keep its presets.
  if (id) *id = static_cast<WORD>(parsed);
  if (keyword) *keyword = defaults[0];
  return true;
}

std::u16string CCWPaperUtility::GetFormName(const std::string& keyword) {
  if (!manager_) return {};
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  if (FAILED(manager_->GetOptionAttribute("PaperSize", keyword.c_str(), "FormType", &type, &data, &size, 0)) || !data ||
      size < 4)
    return {};
  DWORD form_type = 0;
  // Copied bytewise because the attribute arrives as a plain byte pointer with no promise of
  // alignment.
  std::memcpy(&form_type, data, 4);
  if (form_type > 1) return {};
  if (FAILED(manager_->GetOptionAttribute("PaperSize", keyword.c_str(), "FormName", &type, &data, &size, 0)) || !data)
    return {};
  std::u16string name;
  // The name is read as little-endian 16-bit units up to a zero or the end of the data: 41 00 34
  // 00 gives "A4". An odd last byte is ignored.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

bool CCWPaperUtility::FillMarginRecord(SHORT paper_size, WORD id, int row, MarginRecord* record) {
  if (!record || !manager_) return false;
  record->values[0] = paper_size;
  record->values[1] = static_cast<SHORT>(id);
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    // Row 0 selects the default names; row 2 gives "MarginsEntry2_Left" and so on.
    const std::string name = row == 0 ? kDefaultMarginRow[i] : "MarginsEntry" + std::to_string(row) + kMarginEndings[i];
    int value = 0;
    if (manager_->GetOptionInt(name.c_str(), value) != S_OK) {
      ok = false;
      continue;
    }
    record->values[2 + i] = static_cast<SHORT>(value);
  }
  // One unreadable margin clears the whole record, paper size and id included, so no half-filled
  // record gets out.
  if (!ok) std::memset(record->values, 0, sizeof(record->values));
  return ok;
}

bool CCWPaperUtility::GetMarginsForPaper(SHORT paper_size, WORD id, const std::string& keyword, MarginRecord* record) {
  std::string value;
  if (ReadOption(manager_, "SpecifyMarginsPaperSize", value) && value == "On") {
    for (int row = 1; row <= 6; ++row) {
      std::string paper;
      if (!ReadOption(manager_, ("MarginsEntry" + std::to_string(row) + "_PaperSize").c_str(), paper)) continue;
      // The first row naming this paper decides: if its margins cannot be read the call fails and
      // does not fall back to the defaults.
      if (paper != "NotDefined" && paper == keyword) return FillMarginRecord(paper_size, id, row, record);
    }
  }
  // Default margins carry the custom id in place of the paper's own.
  return FillMarginRecord(paper_size, kPaperIdCustom, 0, record);
}

bool CCWPaperUtility::GetSpecifiedMargins(MarginRecord* record) {
  if (!manager_) return false;
  int paper_size = 0;
  // A missing dmPaperSize is tolerated as 0, while a missing "PaperSize" fails the call.
  if (manager_->GetOptionInt("dmPaperSize", paper_size) != S_OK) paper_size = 0;
  const WORD id = GetPaperSizeId();
  std::string keyword;
  if (!ReadOption(manager_, "PaperSize", keyword)) return false;
  return GetMarginsForPaper(static_cast<SHORT>(paper_size), id, keyword, record);
}

bool CCWPaperUtility::ReadDimension(const char* feature, const std::string& keyword, LONG* width, LONG* height) {
  std::vector<std::string> values;
  if (!manager_ || manager_->GetOptionAttributeValues(feature, keyword.c_str(), "PaperDimension", values) != S_OK ||
      values.size() < 2)
    return false;
  LONG w = 0, h = 0;
  // Both numbers are parsed before either output is written, so the caller never gets a new width
  // with an old height.
  if (!ParseDecimal(values[0], &w) || !ParseDecimal(values[1], &h)) return false;
  *width = w;
  *height = h;
  return true;
}

bool CCWPaperUtility::GetPaperDimension(const std::string& keyword, LONG* width, LONG* height) {
  if (!width || !height) return false;
  return ReadDimension("PaperSize", keyword, width, height);
}

bool CCWPaperUtility::GetImageableArea(const std::string& keyword, LONG* out1, LONG* out2, LONG* out3, LONG* out4) {
  std::vector<std::string> values;
  if (!manager_ || !out1 || !out2 || !out3 || !out4 ||
      manager_->GetOptionAttributeValues("PaperSize", keyword.c_str(), "ImageableArea", values) != S_OK ||
      values.size() < 4)
    return false;
  LONG v[4];
  // The outputs take the values in a different order: 10, 20, 30, 40 gives out1 = 40, out2 = 10,
  // out3 = 30, out4 = 20.
  for (int i = 0; i < 4; ++i)
    if (!ParseDecimal(values[static_cast<std::size_t>(i)], &v[i])) return false;
  *out2 = v[0];
  *out4 = v[1];
  *out3 = v[2];
  *out1 = v[3];
  return true;
}

bool CCWPaperUtility::GetOutputPaperDimension(const std::string& keyword, LONG* width, LONG* height) {
  if (!width || !height) return false;
  // A keyword without a usable dimension under the output feature is looked up as a page paper
  // instead.
  if (ReadDimension("OutputPaperSize", keyword, width, height)) return true;
  return GetPaperDimension(keyword, width, height);
}

// --- Bridges -------------------------------------------------------------------

namespace {
IDeviceModelMgr* ManagerOf(COemPDEVUni* pdev) { return pdev ? pdev->GetDeviceModelMgr() : nullptr; }
}  // namespace

bool OemGetPaperSizeName(COemPDEVUni* pdev, char* out) {
  std::string value;
  if (!out || !ReadOption(ManagerOf(pdev), "PaperSize", value)) return false;
  // The caller's buffer must hold 32 characters.
  return CopyText(value, out, 32);
}

WORD OemGetDefaultPaperSizeId(COemPDEVUni* pdev, char* keyword, DWORD size) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager) {
    // "A4" needs three bytes with its terminator, hence a size above 2.
    if (keyword && size > 2) std::memcpy(keyword, "A4", 3);
    return kPaperIdA4;
  }
  WORD id = kPaperIdA4;
  std::string name = "A4";
  const bool found = CCWPaperUtility(manager).GetDefaultPaperSizeId(&id, &name);
  // A name that does not fit leaves the buffer unchanged, yet the id is still returned.
  if (keyword && name.size() < size) std::memcpy(keyword, name.c_str(), name.size() + 1);
  return found ? id : kPaperIdA4;
}

bool OemGetSpecifiedMargins(COemPDEVUni* pdev, MarginRecord* record) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !record) return false;
  CCWPaperUtility utility(manager);
  // With the switch off the record is not touched.
  return utility.IsSpecifyMarginsOn() && utility.GetSpecifiedMargins(record);
}

bool OemGetOutputPaperSizeName(COemPDEVUni* pdev, char* out) {
  std::string value;
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!out || !manager || !CCWPaperUtility(manager).ReadOutputPaperOption(value)) return false;
  // "INITIAL" means the output paper follows the page, so the page paper's name is returned.
  if (value == "INITIAL") return OemGetPaperSizeName(pdev, out);
  return CopyText(value, out, 32);
}

bool OemGetFormName(COemPDEVUni* pdev, const char* keyword, WCHAR* out) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !keyword || !out) return false;
  const std::u16string name = CCWPaperUtility(manager).GetFormName(keyword);
  // At most 31 characters plus the terminator are copied, so the buffer must hold 32 WCHARs.
  if (name.empty() || name.size() > 31) return false;
  std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return true;
}

bool OemGetPaperDimension(COemPDEVUni* pdev, const char* keyword, LONG* width, LONG* height) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !keyword || !width || !height) return false;
  return CCWPaperUtility(manager).GetPaperDimension(keyword, width, height);
}

bool OemGetImageableArea(COemPDEVUni* pdev, const char* keyword, LONG* out1, LONG* out2, LONG* out3, LONG* out4) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !keyword) return false;
  // The four output pointers are checked inside GetImageableArea.
  return CCWPaperUtility(manager).GetImageableArea(keyword, out1, out2, out3, out4);
}

bool OemGetOutputPaperDimension(COemPDEVUni* pdev, const char* keyword, LONG* width, LONG* height) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !keyword || !width || !height) return false;
  return CCWPaperUtility(manager).GetOutputPaperDimension(keyword, width, height);
}

}  // namespace Qvpf

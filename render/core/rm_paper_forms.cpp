/*
 * Resolves a job's paper by trying several sources in a fixed order of preference and storing the
 * first usable one in the PDEV as a form. RmSetupForms drives this: it releases the old records,
 * fills the page form, derives the output form from the still upright page form, and only then
 * turns the page form for landscape. RmComputePrintableArea reads the page form and its paper
 * record, so it has to run after that setup. A record returned by RmFindPaperRecord belongs to the
 * caller until a form stores it; the form then owns it until RmFreeFormRecords, and paths that do
 * not store it free it.
 */
#include "render/core/rm_paper_forms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/spooler.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_forms.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_settings.h"

namespace {

constexpr WORD kIdFields = 6;
constexpr WORD kIdOutputPaper = 262;
constexpr WORD kIdMarginMode = 383;
constexpr WORD kIdSpecifiedMargins = 387;
constexpr WORD kIdEdgeToEdge = 473;
// The dmFields bits for a paper length and width given directly in the DEVMODE, equal to
// DM_PAPERLENGTH and DM_PAPERWIDTH.
constexpr DWORD kDmPaperLength = 0x4;
constexpr DWORD kDmPaperWidth = 0x8;

// Null without a plug-in or a model manager; callers then go on without DEVMODE data, and
// orientation counts as portrait.
const DEVMODEW* PublicDevmodeOf(RmPDEV* pdev) {
  Qvpf::IDeviceModelMgr* manager = pdev->plugin ? pdev->plugin->GetDeviceModelMgr() : nullptr;
  return manager ? manager->GetPublicDevmode() : nullptr;
}

bool NoMargins(RmPDEV* pdev) { return RmGetSettingShort(pdev, kIdMarginMode) == 1; }

// Clearing the pointer makes a repeated call harmless, which RmFreeFormRecords relies on when it
// runs twice on the same PDEV.
void FreeRecord(RmDataRecord** record) {
  if (*record) RmFreeDataRecord(record, -1);
  *record = nullptr;
}

// Sets the edges to the whole sheet as well, so it must come before SetEdges, never after it.
// Where no margins follow, the full paper stays printable.
void SetSize(RmForm* form, LONG width, LONG height) {
  form->width = width;
  form->height = height;
  form->left = form->top = 0;
  form->right = width;
  form->bottom = height;
}

// Edges from margins in 0.1 mm on a form of `width` x `height` (0.1 mm).
void SetEdges(RmForm* form, LONG width, LONG height, LONG left, LONG top, LONG right, LONG bottom) {
  form->left = RmTenthsToForm(left);
  form->top = RmTenthsToForm(top);
  // Margins count inwards from the right and bottom, while a form's edges count from the left and
  // top: a width of 2100 with a right margin of 42 gives an edge at 2058 before conversion.
  form->right = RmTenthsToForm(width - right);
  form->bottom = RmTenthsToForm(height - bottom);
}

// A record's margins, centred on a form larger than margins and printable
// maximum (not in margin mode 1, where the margins are 0); 0.1 mm.
void CenterMargins(const RmPaperValues& v, LONG width, LONG height, bool no_margins, LONG m[4]) {
  if (no_margins) {
    m[0] = m[1] = m[2] = m[3] = 0;
    return;
  }
  m[0] = v.left;
  m[1] = v.top;
  m[2] = v.right;
  m[3] = v.bottom;
  // Centring starts only when the paper is wider than both margins plus the largest printable
  // width. With margins of 50, a maximum of 2000 and a width of 3001, 2100 is less than 3001, so
  // the left margin becomes 1002 / 2 = 501 and the right one 500; the odd tenth goes to the left.
  if (m[0] + v.max_print_width + m[2] < width) {
    m[0] = (width - v.max_print_width + 1) / 2;
    m[2] = width - v.max_print_width - m[0];
  }
  if (m[1] + v.max_print_height + m[3] < height) {
    m[1] = (height - v.max_print_height + 1) / 2;
    m[3] = height - v.max_print_height - m[1];
  }
}

// The form's edges from the record's margins centred on a paper of
// `width` x `height` (0.1 mm); false when nothing printable is left.
bool CenterFormMargins(RmForm* form, const RmDataRecord* record, LONG width, LONG height, bool no_margins) {
  RmPaperValues v{};
  if (!RmReadPaperValues(record, &v)) return false;
  LONG m[4];
  CenterMargins(v, width, height, no_margins, m);
  // Also catches a record without a printable maximum: the maximum then reads as 0, the centred
  // margins add up to the full width or height, and nothing is left between them. The form's edges
  // stay as they were.
  if (m[0] < 0 || m[1] < 0 || m[0] + m[2] >= width || m[1] + m[3] >= height) return false;
  SetEdges(form, width, height, m[0], m[1], m[2], m[3]);
  return true;
}

void CopyName(WCHAR* out, const WCHAR* name) {
  // Zero-filling the 32 characters and copying at most 31 keeps the name terminated; a longer name
  // is cut and a null name gives an empty one.
  std::memset(out, 0, 32 * sizeof(WCHAR));
  for (int i = 0; name && i < 31 && name[i]; ++i) out[i] = name[i];
}

// The form of a paper record: its name, first size and margins; the form
// keeps the record.
void FormFromPaperRecord(RmDataRecord* record, RmForm* form, bool no_margins) {
  // Ownership of the record passes to the form here, so the caller must not free it afterwards. In
  // margin mode 1 the edges stay at the full sheet set by SetSize.
  RmPaperValues v{};
  RmReadPaperValues(record, &v);
  CopyName(form->form_name, static_cast<RmPaperRecord*>(record)->name.text);
  SetSize(form, RmTenthsToForm(v.width), RmTenthsToForm(v.height));
  if (!no_margins) SetEdges(form, v.width, v.height, v.left, v.top, v.right, v.bottom);
  form->paper_record = record;
  form->landscape = 0;
}

// The built-in spooler form at the index of the form's paper id names it.
void SpoolerFormName(RmPDEV* pdev, RmForm* form) {
  if (!form->paper_record) return;
  RmSpoolerForm spooler{};
  // The paper id serves as the form index. A form at that index without the built-in flag does not
  // rename the paper, and the record's own name stays.
  if (RmGetSpoolerForm(pdev->printer, nullptr, form->paper_record->id, &spooler) == kRmFormFound &&
      (spooler.flags & FORM_BUILTIN))
    CopyName(form->form_name, spooler.name);
}

// The default paper of the description with its record's margins; the form
// keeps no record.
bool DefaultPaperForm(RmPDEV* pdev, RmForm* form) {
  char keyword[32] = {};
  const WORD id = pdev->plugin->GetDefaultPaperSizeId(keyword, sizeof(keyword));
  RmDataRecord* record = nullptr;
  if (id == 0 || RmFindPaperRecord(pdev->data_a, pdev->data_b, id, &record) != kRmDataOk) return false;
  RmPaperValues v{};
  RmReadPaperValues(record, &v);
  // The values have been copied out, so the record can go. The form's paper_record stays null,
  // which SetupOutputForm later treats like a custom size.
  FreeRecord(&record);
  SetSize(form, RmTenthsToForm(v.width), RmTenthsToForm(v.height));
  if (!NoMargins(pdev)) SetEdges(form, v.width, v.height, v.left, v.top, v.right, v.bottom);
  if (keyword[0]) std::memcpy(form->paper_keyword, keyword, sizeof(keyword));
  form->created = 1;
  return true;
}

bool SameName(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  // Equal only when both strings end together; without this test "A4" would match "A4 Small".
  return *a == *b;
}

// A spooler form of the form's name, found in the spooler's list.
bool FormFromSpoolerList(RmPDEV* pdev, const WCHAR* name, RmSpoolerForm* out) {
  if (!name || !name[0]) return false;
  DWORD needed = 0, count = 0;
  // The first call passes no buffer and only asks for the byte count; the second fills a buffer of
  // that size. A count of 0 means there is nothing to search.
  EnumFormsW(pdev->printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(pdev->printer, 1, buffer.data(), needed, &needed, &count)) return false;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!forms[i].pName || !SameName(forms[i].pName, name)) continue;
    // The lookup by index counts from 1, hence i + 1 for the array position i. The first matching
    // name decides, even if its lookup then fails.
    return RmGetSpoolerForm(pdev->printer, nullptr, i + 1, out) == kRmFormFound;
  }
  return false;
}

// Margins of a custom size from the custom-size record, with the user paper
// unit's rest added to the right and bottom margins.
bool CustomFormMargins(RmPDEV* pdev, RmForm* form, LONG width, LONG height) {
  char unit_text[32] = {};
  if (!pdev->plugin->GetDeviceKeyword("*RMUserPaperUnit:", sizeof(unit_text), unit_text)) return false;
  RmDataRecord* record = nullptr;
  if (RmFindPaperRecord(pdev->data_a, pdev->data_b, kRmPaperIdCustomRecord, &record) != kRmDataOk) return false;
  RmPaperValues v{};
  RmReadPaperValues(record, &v);
  FreeRecord(&record);
  LONG m[4];
  CenterMargins(v, width, height, NoMargins(pdev), m);
  // With a unit of 10, a width of 2105 leaves a rest of 5, which widens the right margin by 5.
  // Text that is not a number gives 0, and the test below then also avoids a division by zero. The
  // rest is added in margin mode 1 too, where the margins start at 0.
  const LONG unit = std::atol(unit_text);
  if (unit > 1) {
    m[2] += width % unit;
    m[3] += height % unit;
  }
  SetSize(form, RmTenthsToForm(width), RmTenthsToForm(height));
  SetEdges(form, width, height, m[0], m[1], m[2], m[3]);
  return true;
}

// A form of a custom size (0.1 mm): the spooler's form of the form's name
// when there is one, else the size with the custom-size margins.
bool CustomPaperForm(RmPDEV* pdev, RmForm* form, LONG width, LONG height) {
  RmSpoolerForm spooler{};
  // A spooler form of this name wins over the width and height passed in, which are not even
  // checked in that case.
  if (FormFromSpoolerList(pdev, form->form_name, &spooler)) {
    SetSize(form, RmTenthsToForm(spooler.width), RmTenthsToForm(spooler.height));
    // The spooler gives right and bottom as edges, but SetEdges expects margins, so they are
    // converted first: width 2100 and right edge 2058 give a margin of 42.
    SetEdges(form, spooler.width, spooler.height, spooler.left, spooler.top, spooler.width - spooler.right,
             spooler.height - spooler.bottom);
    return true;
  }
  if (width <= 0 || height <= 0) return false;
  return CustomFormMargins(pdev, form, width, height);
}

// Tries, in order: the fixed-size record of the paper id, the description's dimensions for the
// keyword, the DEVMODE's width and length, its form name, its paper size, and finally the default
// paper. On success the form owns its record, except for the default paper, which has none.
bool SetupPageForm(RmPDEV* pdev, RmForm* form) {
  IRmPluginPdev* plugin = pdev->plugin;
  const DEVMODEW* dm = PublicDevmodeOf(pdev);
  const DWORD fields = dm ? dm->dmFields : RmGetSettingLong(pdev, kIdFields);
  const bool no_margins = NoMargins(pdev);
  const WORD paper_id = plugin->GetPaperSizeId();
  char keyword[32] = {};
  const bool has_keyword = plugin->GetPaperSizeName(keyword);
  if (has_keyword) {
    std::memcpy(form->paper_keyword, keyword, sizeof(keyword));
    plugin->GetFormName(keyword, form->form_name);
  }
  // The DEVMODE's form name only fills in when the description supplied none.
  if (!form->form_name[0] && dm && (fields & DM_FORMNAME)) CopyName(form->form_name, dm->dmFormName);

  // The paper record of the paper's id, when it fits.
  RmDataRecord* record = nullptr;
  // The custom id skips this lookup, because its size has to come from the later steps.
  if (paper_id && paper_id != kRmPaperIdCustom &&
      RmFindPaperRecord(pdev->data_a, pdev->data_b, paper_id, &record) == kRmDataOk) {
    RmPaperValues v{};
    RmReadPaperValues(record, &v);
    LONG width = v.width, height = v.height;
    RmSpoolerForm spooler{};
    LONG w = 0, h = 0;
    if (form->form_name[0] && RmGetSpoolerForm(pdev->printer, form->form_name, 0, &spooler) == kRmFormFound) {
      width = spooler.width;
      height = spooler.height;
      // The description's size in 1/1000 mm is finer than the spooler's 0.1 mm, so it sets the
      // form size when present. The margins below are still centred on the spooler's size.
      if (has_keyword && plugin->GetPaperDimension(keyword, &w, &h) && w && h) {
        SetSize(form, RmMicronsToForm(w), RmMicronsToForm(h));
      } else {
        SetSize(form, RmTenthsToForm(width), RmTenthsToForm(height));
      }
    } else {
      SetSize(form, RmTenthsToForm(width), RmTenthsToForm(height));
    }
    // Equal first and largest sizes mark a paper of one size. A record with a size range falls
    // through to the steps below, which find the actual size.
    const bool fixed = v.width == v.max_width && v.height == v.max_height;
    if (fixed && CenterFormMargins(form, record, width, height, no_margins)) {
      form->paper_record = record;
      return true;
    }
    // The same variable is used for later lookups, and RmFindPaperRecord overwrites it without
    // freeing, so a rejected record must be released here.
    FreeRecord(&record);
  }

  bool custom = false;
  LONG w = 0, h = 0;
  if (has_keyword && plugin->GetPaperDimension(keyword, &w, &h) && w && h) {
    SetSize(form, RmMicronsToForm(w), RmMicronsToForm(h));
    LONG a = 0, b = 0, c = 0, d = 0;
    // A zero in one of the four values discards the whole area and leaves the full sheet set by
    // SetSize.
    if (plugin->GetImageableArea(keyword, &a, &b, &c, &d) && a && b && c && d) {
      // In the order the description's values are spread: left, bottom, right, top.
      form->left = RmMicronsToForm(a);
      form->bottom = RmMicronsToForm(b);
      form->right = RmMicronsToForm(c);
      form->top = RmMicronsToForm(d);
    }
    // Keywords starting with "QVC" are not matched to a record by size; they go straight on to the
    // custom-size record, as does a size for which no record is found.
    if (std::strncmp(keyword, "QVC", 3) != 0) {
      const WORD id = plugin->FindPaperSizeIdByDimension(w, h);
      if (id && RmFindPaperRecord(pdev->data_a, pdev->data_b, id, &record) == kRmDataOk) {
        form->paper_record = record;
        return true;
      }
    }
    custom = true;
  }
  // One of the two field bits is enough, but both dimensions must be nonzero. This step is skipped
  // when the keyword already gave a size.
  if (!custom && dm && (fields & (kDmPaperLength | kDmPaperWidth)) && dm->dmPaperWidth && dm->dmPaperLength)
    custom = CustomPaperForm(pdev, form, dm->dmPaperWidth, dm->dmPaperLength);
  if (!custom) {
    RmSpoolerForm spooler{};
    if (dm && (fields & DM_FORMNAME) && dm->dmFormName[0] &&
        RmGetSpoolerForm(pdev->printer, dm->dmFormName, 0, &spooler) == kRmFormFound)
      custom = CustomPaperForm(pdev, form, spooler.width, spooler.height);
    if (!custom) {
      // The paper size doubles as a spooler form index. dmPaperSize is signed, so a value of 0 or
      // less is turned away before the cast could make it a huge index.
      if (!dm || !(fields & DM_PAPERSIZE) || dm->dmPaperSize <= 0) return DefaultPaperForm(pdev, form);
      if (RmGetSpoolerForm(pdev->printer, nullptr, static_cast<DWORD>(dm->dmPaperSize), &spooler) != kRmFormFound ||
          !CustomPaperForm(pdev, form, spooler.width, spooler.height))
        return DefaultPaperForm(pdev, form);
    }
  }
  // A custom size keeps the custom-size record.
  if (RmFindPaperRecord(pdev->data_a, pdev->data_b, kRmPaperIdCustomRecord, &record) != kRmDataOk)
    return DefaultPaperForm(pdev, form);
  form->paper_record = record;
  form->created = 1;
  return true;
}

// Whether the record's size range holds the form's paper.
bool PaperSizeFits(const RmPaperValues& v, const RmForm& form) {
  // Compared in 0.1 mm because converting to form units cuts off fractions; the rounding on the
  // way back restores the record's value, so a paper exactly at a limit still counts as inside.
  const LONG w = RmFormToTenths(form.width), h = RmFormToTenths(form.height);
  return w >= v.width && w <= v.max_width && h >= v.height && h <= v.max_height;
}

// A copy of the page form with a record of its own.
void CopyPageForm(const RmForm& page, RmForm* out, RmDataRecord* record, DWORD created) {
  *out = page;
  // Replaces the pointer copied from the page form. Without this both forms would own one record
  // and RmFreeFormRecords would free it twice.
  out->paper_record = record;
  out->created = created;
}

// Expects the page form before its landscape turn, since sizes are compared with upright records.
// Success leaves a record owned by the output form; failure leaves none.
bool SetupOutputForm(RmPDEV* pdev, const RmForm& page, RmForm* out) {
  IRmPluginPdev* plugin = pdev->plugin;
  const bool no_margins = NoMargins(pdev);
  RmDataRecord* record = nullptr;
  if (RmGetSettingWord(pdev, kIdOutputPaper) != kRmOutputPaperSameAsPage) {
    WORD id = plugin->GetOutputPaperSizeId();
    // The device data files the custom size under its own record id, so the setting's value is
    // translated before the lookup.
    if (id == kRmPaperIdCustom) id = kRmPaperIdCustomRecord;
    char keyword[32] = {};
    LONG w = 0, h = 0;
    if (id && RmFindPaperRecord(pdev->data_a, pdev->data_b, id, &record) == kRmDataOk) {
      if (plugin->GetOutputPaperSizeName(keyword) && plugin->GetOutputPaperDimension(keyword, &w, &h) && w && h) {
        *out = RmForm{};
        std::memcpy(out->paper_keyword, keyword, sizeof(keyword));
        SetSize(out, RmMicronsToForm(w), RmMicronsToForm(h));
        // Adding 50 before dividing rounds 1/1000 mm to the nearest 0.1 mm: 148167 becomes 1482.
        // The result is ignored on purpose of the fallback: if nothing printable remains, the
        // edges stay at the full sheet.
        CenterFormMargins(out, record, (w + 50) / 100, (h + 50) / 100, no_margins);
        plugin->GetFormName(keyword, out->form_name);
        out->paper_record = record;
        return true;
      }
      FreeRecord(&record);
    }
  }

  // A page form without a record, as DefaultPaperForm leaves it, is looked up as a custom size.
  const WORD page_id = page.paper_record ? page.paper_record->id : kRmPaperIdCustomRecord;
  const WORD code = RmFindPaperRecord(pdev->data_a, pdev->data_b, page_id, &record);
  if (code == kRmDataOk) {
    RmPaperValues v{};
    RmReadPaperValues(record, &v);
    if (v.custom) {
      FreeRecord(&record);
      char keyword[32] = {};
      const WORD default_id = plugin->GetDefaultPaperSizeId(keyword, sizeof(keyword));
      if (RmFindPaperRecord(pdev->data_a, pdev->data_b, default_id, &record) != kRmDataOk) return false;
      RmPaperValues d{};
      RmReadPaperValues(record, &d);
      // A custom-size page goes onto the default paper. If that paper is at least as large in both
      // directions, the output form keeps the page's size and takes the default record; otherwise
      // it becomes the default paper itself. The page is not tried turned by 90 degrees.
      if (RmTenthsToForm(d.width) >= page.width && RmTenthsToForm(d.height) >= page.height) {
        CopyPageForm(page, out, record, 1);
      } else {
        *out = RmForm{};
        FormFromPaperRecord(record, out, no_margins);
        SpoolerFormName(pdev, out);
      }
      return true;
    }
    const bool fixed = v.width == v.max_width && v.height == v.max_height;
    // A single-size record is taken without comparing sizes; one with a range must hold the page,
    // or the search goes on below.
    if (fixed || PaperSizeFits(v, page)) {
      CopyPageForm(page, out, record, 0);
      return true;
    }
    FreeRecord(&record);
  } else if (code != kRmDataNotFound) {
    // Only a missing record leads on to the fallbacks; another error from the device data ends the
    // setup.
    return false;
  }

  // No record of the page's paper: the custom-size record when its range
  // holds the page, else the default paper.
  if (RmFindPaperRecord(pdev->data_a, pdev->data_b, kRmPaperIdCustomRecord, &record) == kRmDataOk) {
    RmPaperValues v{};
    RmReadPaperValues(record, &v);
    if (PaperSizeFits(v, page)) {
      CopyPageForm(page, out, record, 0);
      return true;
    }
    FreeRecord(&record);
  }
  char keyword[32] = {};
  const WORD default_id = plugin->GetDefaultPaperSizeId(keyword, sizeof(keyword));
  if (RmFindPaperRecord(pdev->data_a, pdev->data_b, default_id, &record) != kRmDataOk) return false;
  *out = RmForm{};
  std::memcpy(out->paper_keyword, keyword, sizeof(keyword));
  FormFromPaperRecord(record, out, no_margins);
  // Runs after FormFromPaperRecord so that the description's form name can replace the name taken
  // from the record.
  plugin->GetFormName(keyword, out->form_name);
  out->created = 1;
  return true;
}

}  // namespace

// The product needs 64 bits: 210000 * 18432 is 3870720000, beyond a 32-bit LONG. The division cuts
// off the fraction and gives 152390.
LONG RmMicronsToForm(LONG value) { return static_cast<LONG>(static_cast<long long>(value) * 18432 / 25400); }
LONG RmTenthsToForm(LONG value) { return static_cast<LONG>(static_cast<double>(value) * 100.0 * 18432.0 / 25400.0); }
LONG RmFormToTenths(LONG value) {
  // Rounds to the nearest 0.1 mm to undo the truncation of the other conversions: 152390 gives
  // 209999 in 1/1000 mm, and adding 50 before the division by 100 yields 2100 instead of 2099.
  return static_cast<LONG>((static_cast<long long>(value) * 25400 / 18432 + 50) / 100);
}

// On false the output is left untouched, which is why callers that ignore the result pass a zeroed
// structure.
bool RmReadPaperValues(const RmDataRecord* record, RmPaperValues* values) {
  if (!record || record->kind != 10 || !values) return false;
  const auto* paper = static_cast<const RmPaperRecord*>(record);
  RmPaperValues& v = *values;
  v.width = paper->sizes[0][0];
  v.height = paper->sizes[0][1];
  v.max_width = paper->sizes[1][0];
  v.max_height = paper->sizes[1][1];
  v.left = paper->margins[0][0];
  v.top = paper->margins[0][1];
  v.right = paper->margins[1][0];
  v.bottom = paper->margins[1][1];
  const WORD* minimum = nullptr;
  const WORD* maximum = nullptr;
  RmGetPaperRecordSizes(record, &minimum, &maximum);
  // A record without printable limits reads as 0. A zero maximum then makes CenterMargins leave no
  // printable space.
  v.min_print_width = minimum ? minimum[0] : 0;
  v.min_print_height = minimum ? minimum[1] : 0;
  v.max_print_width = maximum ? maximum[0] : 0;
  v.max_print_height = maximum ? maximum[1] : 0;
  v.custom = paper->custom_marker == 0xFFFF;
  return true;
}

WORD RmFindPaperRecord(RmDeviceDataFile* a, RmDeviceDataFile* b, WORD id, RmDataRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  // Walks the kind 10 records by position from 1 until the id matches or the lookup reports a code
  // other than success, so the first of several records with one id wins. The bound stops the WORD
  // counter before it could wrap to 0 and loop forever.
  for (WORD position = 1; position < 0xFFFF; ++position) {
    RmDataRecord* found = nullptr;
    const WORD code = RmFindDataRecord(false, a, b, 10, position, &found);
    if (code != kRmDataOk) return code;
    if (found && found->kind == 10 && found->id == id) {
      *record = found;
      return kRmDataOk;
    }
    if (found) RmFreeDataRecord(&found, -1);
  }
  return kRmDataNotFound;
}

void RmFreeFormRecords(RmPDEV* pdev) {
  if (!pdev) return;
  FreeRecord(&pdev->form.paper_record);
  FreeRecord(&pdev->output_form.paper_record);
}

int RmSetupForms(RmPDEV* pdev) {
  if (!pdev || !pdev->plugin) return 0;
  // Must come before the forms are cleared, since clearing overwrites the only pointers to the
  // records of an earlier setup.
  RmFreeFormRecords(pdev);
  pdev->form = RmForm{};
  pdev->output_form = RmForm{};
  if (!SetupPageForm(pdev, &pdev->form)) return 0;
  // If this fails, the page form keeps its record; the next setup or RmFreeFormRecords releases
  // it.
  if (!SetupOutputForm(pdev, pdev->form, &pdev->output_form)) return 0;
  const DEVMODEW* dm = PublicDevmodeOf(pdev);
  if (dm && dm->dmOrientation == DMORIENT_LANDSCAPE) {
    RmForm& form = pdev->form;
    // The turn reads old edges after new ones are written, so it works from a copy. A 100 x 200
    // form with left 10, top 20, right 95 and bottom 180 becomes 200 x 100 with left 20, top 5,
    // right 180 and bottom 90; the printable 85 x 160 turns into 160 x 85.
    const RmForm old = form;
    form.left = old.top;
    form.top = old.width - old.right;
    form.right = old.bottom;
    form.bottom = old.width - old.left;
    form.width = old.height;
    form.height = old.width;
    form.landscape = 1;
  }
  return 1;
}

// Takes the area from the spooler form and paper record when the description names a form,
// otherwise from the page form's edges. Edge-to-edge printing and then specified margins override
// that result. The caller's structure is written only on success.
int RmComputePrintableArea(RmPDEV* pdev, bool for_surface, RmPrintableArea* area) {
  if (!pdev || !area || !pdev->plugin) return 0;
  const RmForm& form = pdev->form;
  RmPrintableArea a{};
  WCHAR form_name[32] = {};
  if (form.paper_keyword[0] && pdev->plugin->GetFormName(form.paper_keyword, form_name) && form_name[0]) {
    RmSpoolerForm spooler{};
    RmPaperValues v{};
    // A missing record or spooler form fails the call; there is no fallback to the form's edges.
    if (!RmReadPaperValues(form.paper_record, &v) ||
        RmGetSpoolerForm(pdev->printer, form_name, 0, &spooler) != kRmFormFound)
      return 0;
    const LONG W = spooler.width, H = spooler.height;
    LONG l = v.left, t = v.top;
    LONG width, height;
    if (for_surface) {
      // The paper less its margins, capped by the largest printable width and raised to the
      // smallest. With 2159 wide, margins of 40 and a maximum of 2000, 2079 is cut to 2000. The
      // record stays unchanged in this mode.
      width = std::max(std::min(v.max_print_width, W - l - v.right), v.min_print_width);
      height = std::max(std::min(v.max_print_height, H - t - v.bottom), v.min_print_height);
    } else {
      auto* paper = static_cast<RmPaperRecord*>(form.paper_record);
      LONG A = W - v.right - l;
      if (A > v.max_print_width) {
        l = (W - v.max_print_width) / 2;
        // The centred margin is written back into the form's record, so later reads see it. With
        // width 2159, maximum 2000 and margins of 40 it becomes 79; a repeated call finds 2040,
        // still above 2000, and arrives at 79 again.
        paper->margins[0][0] = static_cast<WORD>(l);
        A = v.max_print_width;
      }
      LONG D = H - t - v.bottom;
      if (D > v.max_print_height) {
        t = (H - v.max_print_height) / 2;
        paper->margins[0][1] = static_cast<WORD>(t);
        D = v.max_print_height;
      }
      width = std::max(A, v.min_print_width);
      height = std::max(D, v.min_print_height);
    }
    if (!form.landscape) {
      a.left = l;
      a.top = v.bottom;
      a.paper_width = W;
      a.paper_height = H;
      a.width = width;
      a.height = height;
    } else {
      // The spooler form and the record describe the upright sheet, so a landscape page swaps the
      // two directions here.
      a.left = t;
      a.top = l;
      a.paper_width = H;
      a.paper_height = W;
      a.width = height;
      a.height = width;
    }
  } else {
    if (form.width <= 0 || form.height <= 0) return 0;
    // RmSetupForms has already turned these values for landscape, so no swap is needed.
    a.paper_width = RmFormToTenths(form.width);
    a.paper_height = RmFormToTenths(form.height);
    a.width = RmFormToTenths(form.right - form.left);
    a.height = RmFormToTenths(form.bottom - form.top);
    // The area is centred from its size alone: a width of 2000 on a paper of 2100 gives 50,
    // whatever the form's own left edge is.
    a.left = (a.paper_width - a.width) / 2;
    a.top = (a.paper_height - a.height) / 2;
  }
  if (NoMargins(pdev) || RmGetSettingById(pdev, nullptr, kIdEdgeToEdge, kRmTypeByte)) {
    a.width = a.paper_width;
    a.height = a.paper_height;
    a.left = a.top = 0;
  }
  // Comes last, so specified margins win even over margin mode 1 and edge-to-edge printing. Both
  // the setting and the PDEV's flag must be set.
  if (RmGetSettingShort(pdev, kIdSpecifiedMargins) == 1 && pdev->margins_specified) {
    const RmMargins& m = pdev->margins;
    const DEVMODEW* dm = PublicDevmodeOf(pdev);
    if (!dm || dm->dmOrientation == DMORIENT_PORTRAIT) {
      a.left = m.left;
      a.top = m.top;
      a.width = a.paper_width - m.right - m.left;
      a.height = a.paper_height - m.bottom - m.top;
    } else {
      a.left = m.bottom;
      a.top = m.left;
      // The paper size is already turned, so the top and bottom margins come off its width: 2970
      // less 30 and 50 leaves 2890.
      a.width = a.paper_width - m.top - m.bottom;
      a.height = a.paper_height - m.right - m.left;
    }
  }
  *area = a;
  return 1;
}

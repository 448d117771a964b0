/*
 * Turns the job's forms and paper records into paper layouts in 0.1 mm, and settles tray, cover
 * and blank back face questions. Layouts made from a form share one path: sizes are converted, the
 * printable area is centred, and the margins are derived from the result, so centring has to come
 * before the margins. The tray choice relies on state kept between calls: the first side fixes
 * first_tray, and interposer_mode is switched off once the cover has been dealt with.
 * RmTrayAllowsPaperType serves both the tray choice and the blank-face decision.
 */
#include "render/core/page/rm_paper_geometry.h"

#include "render/core/graphics/rm_nup_frames.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdOrientation = 7;
constexpr WORD kIdDefaultSource = 13;
constexpr WORD kIdOutputPaper = 262;
constexpr WORD kIdPaperType = 266;
constexpr WORD kIdTrayByForm = 265;
constexpr WORD kIdTrayMode = 457;
constexpr WORD kNoOutputPaper = 267;
constexpr WORD kTrayRecords = 0x8002;
constexpr WORD kPaperCustom = 256;
constexpr WORD kTrayAutoByForm = 15;
constexpr WORD kTrayNone = 258;
constexpr BYTE kMediaCustom = 'Q';
constexpr BYTE kMediaNone = 0xFF;

// The printable area centred on the paper, margins from it.
void Centre(RmPaperLayout* l) {
  // The added 1 gives an odd tenth to the left and top: paper 2100 wide with 2017 printable gives
  // (83 + 1) / 2 = 42 on the left, which leaves 41 on the right.
  l->left = (l->width - l->printable_width + 1) / 2;
  l->top = (l->height - l->printable_height + 1) / 2;
  l->reserved[0] = l->reserved[1] = 0;
}

void WholePaper(RmPaperLayout* l) {
  l->printable_width = l->width;
  l->printable_height = l->height;
  l->left = l->top = 0;
}

// The PDEV's paper: size and imageable area in 0.1 mm.
void FromForm(const RmForm& form, RmPaperLayout* l) {
  l->width = RmUnitsToTenthMm(form.width);
  l->height = RmUnitsToTenthMm(form.height);
  l->printable_width = RmUnitsToTenthMm(form.right - form.left);
  l->printable_height = RmUnitsToTenthMm(form.bottom - form.top);
}

// The cast holds only for a record of kind 10, so a form with another kind of record counts as
// having none; callers must cope with null.
const RmPaperRecord* PaperOf(const RmForm& form) {
  return form.paper_record && form.paper_record->kind == 10 ? static_cast<const RmPaperRecord*>(form.paper_record)
                                                            : nullptr;
}

DWORD DeviceDataFormat() {
  RmLockHold hold(0);
  return RmGetDeviceDataFormat();
}

// The long-edge feed capability of a paper record (format 512 on); the
// current value when the device data are older.
DWORD LongEdgeFeed(const RmPaperRecord* paper, const RmPaperLayout& l, DWORD current) {
  if (!paper || DeviceDataFormat() < 512) return current;
  switch (paper->long_edge_feed) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2: {
      // Link 4: the width range, then the height range.
      const WORD* width = paper->feed_range[0];
      const WORD* height = paper->feed_range[1];
      // Both ends of each range count as inside, and width and height must both fit.
      return l.width >= width[0] && l.width <= width[1] && l.height >= height[0] && l.height <= height[1] ? 1 : 0;
    }
    default:
      return 1;
  }
}

// The paper the sheets are printed on: the output form when the job has an
// output size of its own (setting 262 other than 267), else the page form.
const RmForm& SheetForm(RmPDEV* pdev) {
  // The output form is taken only when it also has a paper record; otherwise the sheet falls back
  // to the page form even though setting 262 names a size.
  const bool own_output = RmGetSettingWord(pdev, kIdOutputPaper) != kNoOutputPaper;
  return own_output && PaperOf(pdev->output_form) ? pdev->output_form : pdev->form;
}

// Mode 2 asks setting 265 first and falls back to setting 13 on 258; the other modes ask setting
// 13 first and go to 265 on 15. As a side effect, interposer_mode 1 is cleared whenever the tray
// finally comes from setting 13, so calling this can end the cover handling.
WORD TrayOf(RmPDEV* pdev) {
  JobAttributes& a = pdev->job_attributes;
  WORD tray = 0;
  if (static_cast<BYTE>(RmGetSettingById(pdev, nullptr, kIdTrayMode, kRmTypeByte)) != 2) {
    tray = RmGetSettingWord(pdev, kIdDefaultSource);
    if (tray == kTrayAutoByForm)
      tray = RmGetSettingWord(pdev, kIdTrayByForm);
    else if (a.interposer_mode == 1)
      a.interposer_mode = 0;
  } else {
    tray = RmGetSettingWord(pdev, kIdTrayByForm);
    if (tray == kTrayNone) {
      tray = RmGetSettingWord(pdev, kIdDefaultSource);
      if (a.interposer_mode == 1) a.interposer_mode = 0;
    }
  }
  return tray;
}

}  // namespace

// There are 18432 units and 254 tenths of a millimetre to the inch, and 9216 is the half that
// rounds. Half an inch, 9216 units, gives 127.5, cut to 127. The arithmetic is done in double so
// that the product cannot overflow a LONG.
LONG RmUnitsToTenthMm(LONG value) { return static_cast<LONG>((static_cast<double>(value) * 254.0 + 9216.0) / 18432.0); }

namespace {

// The layout of a form as it is fed (a landscape form turned back).
int FormGeometry(RmPDEV* pdev, const RmForm& form, RmPaperLayout* l, DWORD* landscape, DWORD* flag) {
  const RmPaperRecord* paper = PaperOf(form);
  *l = RmPaperLayout{};
  l->paper_code = paper ? paper->id : 0;
  FromForm(form, l);
  // Turned before centring, so that the offsets belong to the paper as fed: a 2970 x 2100
  // landscape form becomes 2100 x 2970.
  if (form.landscape) {
    std::swap(l->width, l->height);
    std::swap(l->printable_width, l->printable_height);
  }
  Centre(l);
  l->long_edge_feed = 1;
  int result = 0;
  switch (RmGetSettingShort(pdev, kIdOrientation)) {
    case 1:
      *landscape = 0;
      break;
    case 2:
      *landscape = 1;
      break;
    default:
      // The failure is only remembered: the layout is still filled in to the end, while *landscape
      // keeps the caller's value.
      result = -1;
      break;
  }
  *flag = paper && paper->media_size == kMediaNone ? 1 : 0;
  // Custom paper (256) keeps its own printable area here. The margins below are computed
  // afterwards and so become 0 when the whole paper is taken.
  if (l->paper_code != kPaperCustom && pdev->job_attributes.setting_383) WholePaper(l);
  l->margin_left = l->left;
  l->margin_top = l->top;
  l->margin_right = l->width - l->left - l->printable_width;
  l->margin_bottom = l->height - l->top - l->printable_height;
  const RmPageState& page = pdev->page;
  if (pdev->job_attributes.setting_387 && page.has_paper_offset) {
    const LONG* o = page.paper_offset;
    // An escape's offsets are used only if they leave some paper in both directions; otherwise the
    // margins from the printable area stand. The printable size and its offset are not changed by
    // them.
    if (o[0] + o[1] < l->width && o[2] + o[3] < l->height) {
      l->margin_left = o[0];
      l->margin_right = o[1];
      l->margin_top = o[2];
      l->margin_bottom = o[3];
    }
  }
  return result;
}

}  // namespace

int RmGetPhysicalPageGeometry(RmPDEV* pdev, const DEVMODEW*, RmPaperLayout* l, DWORD* landscape, DWORD* flag) {
  if (!RmIsValidPdev(pdev) || !l || !landscape || !flag) return -1;
  return FormGeometry(pdev, SheetForm(pdev), l, landscape, flag);
}

int RmGetLogicalPageGeometry(RmPDEV* pdev, RmPaperLayout* l) {
  if (!RmIsValidPdev(pdev) || !l) return -1;
  DWORD landscape = 0, flag = 0;
  return FormGeometry(pdev, pdev->form, l, &landscape, &flag);
}

int RmGetPaperGeometry(RmPDEV* pdev, const DEVMODEW*, RmPaperLayout* l) {
  if (!RmIsValidPdev(pdev) || !l) return -1;
  const RmForm& form = pdev->form;
  l->paper_code = RmGetSettingWord(pdev, kIdOutputPaper);
  // 267: the job has no output size of its own; the page's paper is printed.
  if (l->paper_code == kNoOutputPaper && PaperOf(form)) l->paper_code = PaperOf(form)->id;
  FromForm(form, l);
  Centre(l);
  // The caller's own long_edge_feed is an input here: it stays when there is no paper record or
  // the device data format is below 512. The layout is not cleared in this function, so that field
  // must be set beforehand.
  l->long_edge_feed = LongEdgeFeed(PaperOf(form), *l, l->long_edge_feed);
  if (pdev->job_attributes.setting_383) WholePaper(l);
  l->margin_left = l->margin_right = l->left;
  l->margin_top = l->margin_bottom = l->top;
  return 0;
}

int RmGetCoverPaperGeometry(RmPDEV* pdev, RmPaperLayout* l, BYTE* media, LONG* size) {
  if (!RmIsValidPdev(pdev) || !l) return -1;
  RmDataRecord* record = nullptr;
  if (RmFindPaperRecord(pdev->data_a, pdev->data_b, 9, &record) != kRmDataOk || !record) return -1;
  RmPaperValues v{};
  RmReadPaperValues(record, &v);
  *l = RmPaperLayout{};
  l->paper_code = 9;
  l->width = v.width;
  l->height = v.height;
  l->printable_width = v.max_print_width;
  l->printable_height = v.max_print_height;
  Centre(l);
  // The margin pairs: left and top from the first, right and bottom from
  // the second.
  l->margin_left = v.left;
  l->margin_right = v.right;
  l->margin_top = v.top;
  l->margin_bottom = v.bottom;
  l->long_edge_feed = 1;
  if (media) *media = static_cast<const RmPaperRecord*>(record)->media_size;
  if (size) size[0] = size[1] = 0;
  // The record belongs to this function once found, and media_size has to be read from it before
  // it is freed.
  RmFreeDataRecord(&record, -1);
  return 0;
}

int RmGetPaperCode(const RmPaperLayout* l, const RmDataRecord* record, BYTE* code, LONG* width, LONG* height) {
  if (!l || !record || record->kind != 10 || !code || !width || !height) return -1;
  const auto* paper = static_cast<const RmPaperRecord*>(record);
  const BYTE media = paper->media_size;
  // The record holds two size pairs; if they differ, it describes a range of sizes and not one
  // paper.
  const bool range = paper->sizes[0][0] != paper->sizes[1][0] || paper->sizes[0][1] != paper->sizes[1][1];
  if (range && media != kMediaCustom) return -1;
  // A "Q" paper is announced with its real size, except that a range used at exactly 2100 x 2970
  // is announced as A4, with 0 x 0 as the size. A "Q" record with one fixed size stays custom even
  // at those measures.
  if (media == kMediaCustom && !(range && l->width == 2100 && l->height == 2970)) {
    *code = kMediaCustom;
    *width = l->width;
    *height = l->height;
    return 0;
  }
  *code = range ? rmxl::media::kA4 : media;
  *width = *height = 0;
  return 0;
}

RmDataRecord* RmGetTrayRecord(RmPDEV* pdev, WORD tray) {
  if (!RmIsValidPdev(pdev) || !pdev->data_a || !pdev->data_b) return nullptr;
  void* handle = nullptr;
  int kind = 0;
  if (RmGetDataValue(false, pdev->data_a, pdev->data_b, kTrayRecords, &tray, &kind, &handle) != kRmDataOk)
    return nullptr;
  return static_cast<RmDataRecord*>(handle);
}

bool RmTrayAllowsPaperType(RmPDEV* pdev, WORD tray) {
  RmDataRecord* record = RmGetTrayRecord(pdev, tray);
  const std::uintptr_t type = RmQuerySetting(pdev, kIdPaperType, kRmTypeNumber, 4);
  // A setting that is not there counts as paper type 0, and the check is made even when the tray
  // has no record.
  const bool allowed = RmPaperTypeAllowed(pdev, record, type == kRmNoSetting ? 0 : static_cast<DWORD>(type)) != 0;
  if (record) RmFreeDataRecord(&record, -1);
  return allowed;
}

int RmSelectInputTray(RmPDEV* pdev, const DEVMODEW*, WORD* out) {
  if (!RmIsValidPdev(pdev) || !out) return -1;
  JobAttributes& a = pdev->job_attributes;
  RmPageState& page = pdev->page;
  WORD tray = TrayOf(pdev);
  // The sheet side being begun: the tray is chosen before the side is
  // counted into the sheets, so the sheet counter still names the sheet
  // before it.  The cover is the first side, and in duplex the second (the
  // cover's back) too.
  const SHORT side = page.physical_page;
  // Side 0 settles values that later sides reuse: the tray that booklets and N-up sheets keep, and
  // whether the cover tray refuses the paper type (cover_tray_flag 1).
  if (side == 0) {
    page.first_tray = tray;
    if (a.interposer_mode == 1) a.cover_tray_flag = RmTrayAllowsPaperType(pdev, a.cover_tray) ? 0 : 1;
  }
  if (a.booklet) {
    *out = page.first_tray;
    return 0;
  }
  if (a.pages_per_sheet > 1) tray = page.first_tray;
  // With duplex other than 2 the cover tray feeds side 0 and the next call turns the mode off.
  // With duplex 2 it feeds side 0, and side 1 too if cover_tray_flag is 0; a later side turns the
  // mode off. Calls must therefore follow the order of the sides.
  if (a.interposer_mode == 1) {
    if (a.duplex != 2) {
      if (side == 0)
        tray = a.cover_tray;
      else
        a.interposer_mode = 0;
    } else if (side == 0) {
      *out = a.cover_tray;
      return 0;
    } else if (side == 1 && !a.cover_tray_flag) {
      tray = a.cover_tray;
    } else {
      a.interposer_mode = 0;
    }
  }
  *out = tray;
  return 0;
}

int RmIsFeatureAvailable(RmPDEV* pdev, DWORD bit, DWORD* answer) {
  if (!answer) return -1;
  *answer = bit == 16 ? 1 : RmHasCapability(pdev, bit) ? 1 : 0;
  return 0;
}

bool RmNeedsBlankBackFace(RmPDEV* pdev, int kind) {
  if (!RmIsValidPdev(pdev)) return false;
  const JobAttributes& a = pdev->job_attributes;
  if (a.duplex != 2) return false;
  if (kind == kRmBlankForCover) return RmTrayAllowsPaperType(pdev, a.cover_tray);
  // Apart from the cover kind, a blank face is due only while side_index is 1, outside booklets,
  // and on a tray that allows the paper type. Reverse order then needs it at sheet changes and at
  // job end alike; otherwise only the job end with driver collation does.
  if (pdev->page.side_index != 1 || a.booklet || !RmTrayAllowsPaperType(pdev, pdev->page.tray)) return false;
  if (a.reverse_order) return true;
  return kind == kRmBlankAtJobEnd && a.driver_collation;
}

int RmWriteSeparatorOrBlank(RmPDEV* pdev, WORD tray, int kind) {
  if (!RmIsValidPdev(pdev)) return -1;
  // The comment command replaces the blank page, so a device with new_section_command gets no
  // extra face here.
  if (pdev->job_attributes.new_section_command) return RmXlComment(pdev, "QVSN=00");
  if (RmNeedsBlankBackFace(pdev, kind)) return RmWriteBlankPage(pdev, tray);
  return 0;
}

int RmWriteNupBorders(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  // RmPackLayoutEntry copies this flag into its entry, so it must be set before the layout record
  // is written. The steps below stop at the first failure, but the flag is cleared on that path
  // too.
  page.drawing_borders = 1;
  RmMatrix sheet{};
  int result = RmSheetMatrix(pdev, &sheet, &page.layout);
  if (result == 0) result = RmWriteLayoutRecord(pdev, &sheet);
  if (result == 0) result = RmDrawNupPageBorders(pdev, page.layout.pages_per_sheet);
  page.drawing_borders = 0;
  return result;
}

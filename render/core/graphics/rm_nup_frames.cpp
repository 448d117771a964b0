/*
 * Draws the frame lines around the pages of an n-up sheet, composes an image matrix, and decides
 * whether a paper type passes. The borders switch the page transform off, set the pen, draw four
 * lines per cell and then restore the transform. RmPaperTypeAllowed combines the tray record, the
 * device data read through RmPaperTypeFlag, a plug-in setting and the job's own setting, and the
 * first refusal ends it.
 */
#include "render/core/graphics/rm_nup_frames.h"

#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_layout.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

using namespace rmxl;

constexpr WORD kIdPaperType = 266;
constexpr WORD kTrayRecords = 0x8002;
constexpr WORD kPaperTypeRecords = 0x8003;

// The pen is a quarter of a point wide, with 600 dpi taken for a zero resolution. At 600 dpi dx
// and dy are 2.08: the pen is (2 + 2 + 1) / 2 = 2 dots, and each half is (2.08 + 1.999) / 2 =
// 2.04, cut to 2.
int NupBorderPen(RmPDEV* pdev, LONG* half_x, LONG* half_y) {
  RmLayoutSettings& layout = pdev->page.layout;
  const double x = layout.resolution_x ? layout.resolution_x : 600;
  const double y = layout.resolution_y ? layout.resolution_y : 600;
  const double dx = x * 0.25 / 72.0, dy = y * 0.25 / 72.0;
  *half_x = static_cast<LONG>((dx + 1.999) * 0.5);
  *half_y = static_cast<LONG>((dy + 1.999) * 0.5);
  int result = RmXlSetClipToPage(pdev);
  result |= RmXlSetPenWidth(pdev, static_cast<WORD>((static_cast<LONG>(dy) + static_cast<LONG>(dx) + 1) / 2));
  result |= RmXlSetLineJoin(pdev, 1);
  result |= RmXlSetLineCap(pdev, 1);
  result |= RmXlSetSolidLine(pdev);
  result |= RmXlSetColorSpace(pdev, 2);
  result |= RmXlSetNullBrush(pdev);
  result |= RmXlSetROP(pdev, 0xF0);
  result |= RmXlSetPenRgb(pdev, 0, 0, 0);
  return result;
}

// The tray record's paper-type permission (its paper-type flag).
bool TrayPermits(const RmDataRecord* tray) {
  // The flag is read only for kinds 5 and 6, so the kind is tested before the cast; other kinds
  // and a null tray permit.
  return !tray || (tray->kind != 5 && tray->kind != 6) ||
         static_cast<const RmSizeKindRecord*>(tray)->paper_type_flag != 0;
}

}  // namespace

int RmXlDrawLine(RmPDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (RmXlNewPath(pdev) != 0 || RmXlSetCursor(pdev, RmPointL{x1, y1}) != 0 || RmXlLineTo(pdev, RmPointL{x2, y2}) != 0 ||
      RmXlPaintPath(pdev) != 0)
    return -1;
  return 0;
}

int RmDrawNupPageBorders(RmPDEV* pdev, int count) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageTransform& transform = pdev->page.transform;
  const DWORD active = transform.active;
  // Off while the pen and lines are written. The saved value goes back just before
  // RmResetPageTransform, so that call runs with the caller's setting.
  transform.active = 0;
  LONG hx = 0, hy = 0;
  int result = NupBorderPen(pdev, &hx, &hy);
  const RmLayoutSettings& layout = pdev->page.layout;
  // Cells are measured upwards from the sheet's bottom-left corner; under the
  // sheet's transform the page stream's dots count downwards from its
  // top-left corner.
  const float height = RmTenthMmToDotsF(&layout, layout.paper.height, 0);
  for (int n = 0; n < count; ++n) {
    RmRectF cell{};
    if (RmCellRectF(&cell, pdev, &layout, n, pdev->page.side_index) != 0) {
      // Goes on instead of returning, so the transform is still restored below.
      result = -1;
      continue;
    }
    // Lines move inwards by the half pen to keep the stroke inside the cell. With height 7000,
    // cell top 6900, bottom 3600 and hy 2, they lie at 102 and 3398.
    const LONG left = static_cast<LONG>(cell.left) + hx;
    const LONG right = static_cast<LONG>(cell.right) - hx;
    const LONG top = static_cast<LONG>(height - cell.top) + hy;
    const LONG bottom = static_cast<LONG>(height - cell.bottom) - hy;
    result |= RmXlDrawLine(pdev, left, top, left, bottom);
    result |= RmXlDrawLine(pdev, left, bottom, right, bottom);
    result |= RmXlDrawLine(pdev, right, bottom, right, top);
    result |= RmXlDrawLine(pdev, right, top, left, top);
  }
  result |= RmSetPageTransform(pdev, &kRmIdentityMatrix);
  transform.active = active;
  result |= RmResetPageTransform(pdev);
  return result ? -1 : 0;
}

int RmBuildImageMatrix(const RmMatrix* in, RmMatrix* out, float p, float q, float r, float s) {
  if (!in || !out) return -1;
  const RmMatrix flip_s{1.0f, 0.0f, 0.0f, -1.0f, 0.0f, s};
  const RmMatrix flip_p{1.0f, 0.0f, 0.0f, -1.0f, 0.0f, p};
  const RmMatrix move{1.0f, 0.0f, 0.0f, 1.0f, q, r};
  // Built in locals, so out keeps its old value on failure and may be the same matrix as in. In
  // argument order the product is move, flip_p, in, flip_s.
  RmMatrix inner{}, middle{}, result{};
  if (RmConcatMatrix(&inner, in, &flip_s) != 0 || RmConcatMatrix(&middle, &flip_p, &inner) != 0 ||
      RmConcatMatrix(&result, &move, &middle) != 0)
    return -1;
  *out = result;
  return 0;
}

int RmPaperTypeFlag(RmPDEV* pdev, WORD value, WORD record_id) {
  // Missing device data answers 1, as does a failed lookup below; only a record that was found can
  // forbid the type.
  if (!RmIsValidPdev(pdev) || !pdev->data_a || !pdev->data_b) return 1;
  void* handle = nullptr;
  int kind = 0;
  if (RmGetDataValue(false, pdev->data_a, pdev->data_b, record_id, &value, &kind, &handle) != kRmDataOk || !handle)
    return 1;
  auto* record = static_cast<RmDataRecord*>(handle);
  DWORD format = 0;
  {
    RmLockHold hold(0);
    format = RmGetDeviceDataFormat();
  }
  int answer = 1;
  // Formats below 512 and other record kinds keep the answer 1. The flag must be read before the
  // record is freed.
  if (format >= 512 && (record->kind == 5 || record->kind == 6))
    answer = static_cast<RmSizeKindRecord*>(record)->paper_type_flag != 0 ? 1 : 0;
  RmFreeDataRecord(&record, -1);
  return answer;
}

int RmPaperTypeAllowed(RmPDEV* pdev, const RmDataRecord* tray, DWORD paper_type) {
  if (!RmIsValidPdev(pdev)) return 0;
  // 7 asks the tray alone, 0 goes straight to the setting, and other values need the device data's
  // consent; 4 also needs the tray's and the plug-in's.
  if (paper_type == 7) {
    if (tray && !TrayPermits(tray)) return 0;
  } else if (paper_type != 0) {
    if (RmPaperTypeFlag(pdev, static_cast<WORD>(paper_type), kTrayRecords) == 0) return 0;
    if (paper_type == 4) {
      if (tray && !TrayPermits(tray)) return 0;
      char option[64] = {};
      if (pdev->plugin && pdev->plugin->GetSettingValue("BypassPaperType", sizeof(option), option) &&
          !pdev->plugin->PaperTypeAllowsDuplex(option))
        return 0;
    }
  }
  // A type that passed can still be refused by the job's own setting; 0 there allows without a
  // lookup.
  const std::uintptr_t setting = RmQuerySetting(pdev, kIdPaperType, kRmTypeNumber, 4);
  if (setting == 0) return 1;
  return RmPaperTypeFlag(pdev, static_cast<WORD>(setting), kPaperTypeRecords);
}

/*
 * Builds, hands over and releases the PDEV, a record that lives on a heap of its own. RmEnablePDEV
 * and RmGetSurfaceSize share the creation step and the loading of settings and forms; the first
 * then answers the engine, the second only measures and releases the record again. Settings must
 * be loaded before the device answers, which read the logical resolution stored with them.
 * RmResetPDEV moves a running job from one record to the next and clears owning pointers in the
 * old one, so that releasing it does not free what the job still uses.
 */
#include "render/core/rm_lifecycle.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "platform/memory.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/job/rm_escape.h"
#include "render/core/job/rm_job_attributes.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_profile.h"
#include "render/core/rm_settings.h"
#include "render/core/rm_trace.h"

namespace {

// These ids select the setting in the RmGetSetting and RmQuerySetting calls below; the type passed
// with an id has to suit that setting.
constexpr WORD kIdFields = 6;
constexpr WORD kIdScale = 11;
constexpr WORD kIdCopies = 12;
constexpr WORD kIdColor = 15;
constexpr WORD kIdPrintQuality = 20;
constexpr WORD kIdColorDepth = 464;
constexpr WORD kIdHalftoneFormat = 270;
constexpr WORD kIdJournal = 1333;
constexpr WORD kIdPdlVersion = 8205;
constexpr WORD kIdPrivateEscapes = 1332;
constexpr WORD kId4103 = 4103;
constexpr WORD kIdNoDeviceFonts = 292;
constexpr WORD kIdNoDeviceFonts2 = 1343;

constexpr DWORD kDmScale = 0x10;

// Rounds by the first decimal of the remainder: 1260000 / 254 is 4960 with 160 left, 160 * 10 /
// 254 gives 6, so the result is 4961. A zero divisor gives 0 instead of a fault.
LONG DivideHalfUp(long long value, long long divisor) {
  if (divisor == 0) return 0;
  long long quotient = value / divisor;
  if ((value % divisor) * 10 / divisor >= 5) ++quotient;
  return static_cast<LONG>(quotient);
}

LONG PrintQuality(RmPDEV* pdev) { return RmGetSettingShort(pdev, kIdPrintQuality); }

// The record is allocated from the heap whose handle it stores, so destroying that heap frees the
// record too. The maximum size of 0 lets the heap grow. On failure no heap is left and *out is not
// written.
bool MakeHeap(RmPDEV** out) {
  HANDLE heap = HeapCreate(0, 8192, 0);
  if (!heap) return false;
  auto* pdev = static_cast<RmPDEV*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(RmPDEV)));
  if (!pdev) {
    HeapDestroy(heap);
    return false;
  }
  std::memset(pdev, 0, sizeof(RmPDEV));
  pdev->heap = heap;
  *out = pdev;
  return true;
}

// The steps that RmEnablePDEV and RmGetSurfaceSize share: the record, the
// specified margins and the profile.  Null on failure, with nothing left.
RmPDEV* CreatePdev(HANDLE engine, HANDLE printer, IRmPluginPdev* plugin) {
  RmPDEV* pdev = nullptr;
  if (!MakeHeap(&pdev)) return nullptr;
  pdev->engine = engine;
  pdev->printer = printer;
  pdev->plugin = plugin;
  RmLoadResourceModule(pdev);
  // Entries 2 to 5 of the plugin's record become the margins; the first two are not used. Without
  // an answer margins_specified stays 0 from the zeroed record.
  SHORT record[6] = {};
  if (plugin && plugin->GetSpecifiedMargins(record)) {
    pdev->margins = RmMargins{record[2], record[3], record[4], record[5]};
    pdev->margins_specified = 1;
  }
  pdev->output_color_preconfigured = plugin && plugin->IsOutputColorPreConfigured(printer) ? 1 : 0;
  // Held until the function returns, so opening the profile and the cleanup after a failed open
  // both run under lock 0.
  RmLockHold hold(0);
  pdev->profile = RmOpenProfile(printer);
  if (!pdev->profile) {
    RmDisablePDEV(pdev);
    RmFreeResourceModule();
    return nullptr;
  }
  // Both pointers lead into the profile and are valid only while it is open; RmDisablePDEV clears
  // them when it closes it.
  pdev->data_a = &pdev->profile->a;
  pdev->data_b = &pdev->profile->b;
  return pdev;
}

void FillColorInfo(COLORINFO* info) {
  *info = COLORINFO{};
  // COLORINFO takes decimals as integers scaled by 10000, so 3127 means 0.3127 and a gamma of
  // 12500 means 1.25.
  info->Red = {6380, 3350, 0};
  info->Green = {2345, 6075, 0};
  info->Blue = {1410, 932, 0};
  info->Cyan = {2000, 2450, 0};
  info->Magenta = {5210, 2100, 0};
  info->Yellow = {4750, 5100, 0};
  info->AlignmentWhite = {3127, 3290, 0};
  info->RedGamma = info->GreenGamma = info->BlueGamma = 12500;
  info->MagentaInCyanDye = 585;
  info->YellowInCyanDye = 120;
  info->CyanInMagentaDye = 0;
  info->YellowInMagentaDye = 0;
  info->CyanInYellowDye = 0;
  info->MagentaInYellowDye = 10000;
}

void SetFace(LOGFONTW* font, const char16_t* face, BYTE pitch_and_family) {
  // Clears the whole face first, so that no tail of a longer earlier name remains. The copy has no
  // bound of its own: face must be shorter than lfFaceName, as the two literals passed below are.
  // Height, weight and the other fields keep the values of the default font.
  std::memset(font->lfFaceName, 0, sizeof(font->lfFaceName));
  for (int i = 0; face[i]; ++i) font->lfFaceName[i] = face[i];
  font->lfPitchAndFamily = pitch_and_family;
  font->lfCharSet = ANSI_CHARSET;
}

// The upper bounds are exclusive: 600 dpi falls below 900 and gives 7, while exactly 1200 dpi
// gives 11.
ULONG HalftonePatternSize(LONG r) {
  if (r < 180) return 3;
  if (r < 400) return 5;
  if (r < 900) return 7;
  if (r < 1200) return 9;
  if (r < 1800) return 11;
  if (r < 2400) return 13;
  return 15;
}

}  // namespace

LONG RmTenthsMmToDots(LONG value, LONG dpi) { return DivideHalfUp(static_cast<long long>(value) * dpi, 254); }

// Never returns zero or a negative number, so callers can divide by the result.
LONG RmGetScalePercent(RmPDEV* pdev) {
  const DWORD fields = RmGetSettingLong(pdev, kIdFields);
  if (!(fields & kDmScale)) return 100;
  const LONG scale = RmGetSettingShort(pdev, kIdScale);
  return scale > 0 ? scale : 100;
}

// Multiplies before dividing and drops the fraction: 600 dpi at 50 percent gives 300, at 33
// percent 198.
LONG RmComputeLogicalResolution(RmPDEV* pdev) { return PrintQuality(pdev) * RmGetScalePercent(pdev) / 100; }

// Binary search in integers, without floating point. Sides 3 and 4 give 5; sides 1 and 1 give 2,
// because 1 * 1 is less than 2. The sum is at most 2^63, and mid stays below 2^32, so neither it
// nor mid * mid overflows 64 bits.
std::uint32_t RmIntHypot(std::int32_t a, std::int32_t b) {
  const std::uint64_t target = static_cast<std::uint64_t>(static_cast<std::int64_t>(a) * a) +
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(b) * b);
  std::uint64_t low = 0, high = 1ull << 32;
  while (low < high) {  // the smallest n with n * n >= target
    const std::uint64_t mid = low + (high - low) / 2;
    if (mid * mid >= target)
      high = mid;
    else
      low = mid + 1;
  }
  return static_cast<std::uint32_t>(low);
}

// --- Settings, GDIINFO, DEVINFO ---------------------------------------------------

int RmInitPdevSettings(RmPDEV* pdev) {
  // Fills a record that already has its heap and profile. A return of -1 frees nothing here:
  // whatever was made so far stays in the record for the caller to release with RmDisablePDEV.
  pdev->flags = 0;
  RmSignPdev(pdev);
  BYTE kind = 0;
  if (RmGetColorDeviceKind(pdev, &kind) == 0) pdev->color_kind = kind;
  RmDdmInitCache(pdev, true);
  pdev->work_buffer = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, kRmWorkBufferSize));
  if (!pdev->work_buffer || !pdev->profile) return -1;
  if (!RmSetupForms(pdev)) return -1;
  pdev->copies = static_cast<DWORD>(static_cast<LONG>(RmGetSettingShort(pdev, kIdCopies)));
  // The stored table, else the default one from the PDEV's own profile: a
  // second profile would read the device-data pair once more.
  pdev->font_subst = RmReadStoredFontSubstTable(pdev->printer);
  if (!pdev->font_subst) pdev->font_subst = RmBuildDefaultFontSubst(pdev->profile);
  if (!pdev->font_subst) return -1;
  // RmFillGdiInfo reports this stored value as the logical pixels per inch, so it has to be set
  // before that call.
  pdev->logical_resolution = RmComputeLogicalResolution(pdev);
  BYTE mode = 0;
  pdev->fax_device = 0;
  // Only the success of the query counts; the mode value is not looked at. The device is a fax
  // only if the plugin also answers the keyword with exactly "DIRECTFAX"; without a plugin it
  // stays 0.
  if (RmGetDeviceMode(pdev, &mode) == 0) {
    char text[32] = {};
    pdev->fax_device = pdev->plugin && pdev->plugin->GetDeviceKeyword("*RMDeviceMode:", sizeof(text), text) &&
                               std::strcmp(text, "DIRECTFAX") == 0
                           ? 1
                           : 0;
  }
  pdev->job_info_carried = 0;
  return 0;
}

int RmInitPrivateEscapeState(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // The device's page-language version, kept while setting 1332 allows it.
  const std::uintptr_t read = RmQuerySetting(pdev, kIdPdlVersion, kRmTypeFlags, 4);
  DWORD version = kRmPdlVersionMin;
  // An absent setting leaves the minimum, and a value outside the range is moved to the nearer
  // limit. A zero in setting 1332 then overrides both and puts the version back to the minimum.
  if (read != kRmNoSetting) version = std::clamp(static_cast<DWORD>(read), kRmPdlVersionMin, kRmPdlVersionMax);
  if (RmGetSettingById(pdev, nullptr, kIdPrivateEscapes, kRmTypeWord) == 0) version = kRmPdlVersionMin;
  const DWORD value_4103 = static_cast<DWORD>(RmGetSettingById(pdev, nullptr, kId4103, kRmTypeNumber));
  BYTE kind = 0;
  if (RmGetColorDeviceKind(pdev, &kind) != 0) return -1;
  RmPrivateEscapeState& state = pdev->private_escapes;
  // Written only after the colour kind is known, so the -1 above leaves the earlier state intact.
  // hvb_block and hvb_size are not reset here.
  state.enabled = 0;
  state.version = version;
  state.setting_4103 = value_4103;
  state.color = kind == kRmColorDeviceColor ? 1 : 0;
  // The slots start at -1, unlike the other members, which start at 0.
  for (SHORT& slot : state.slots) slot = -1;
  state.word = 0;
  state.trailing = 0;
  state.page_color_mode = 0;
  state.applied = 0;
  state.blt_current = state.blt_counter = 0;
  state.blt_total = state.blt_received = 0;
  state.blt_open = state.blt_written = 0;
  state.blt_rotation = 0;
  return 0;
}

int RmFillGdiInfo(RmPDEV* pdev, const RmMargins*, ULONG size, GDIINFO* out) {
  RmPrintableArea area{};
  if (!RmComputePrintableArea(pdev, false, &area)) return -1;
  const LONG r = PrintQuality(pdev);
  const LONG s = RmGetScalePercent(pdev);
  GDIINFO info{};
  info.ulVersion = 0x400;
  info.ulTechnology = DT_RASPRINTER;
  // Tenths of a millimetre times 10, divided by the percentage, gives millimetres on the unscaled
  // page: a width of 2100 is 210 mm at 100 percent and 420 mm at 50 percent. The dot counts below
  // use the unscaled print quality, so scaling changes the reported size and logical resolution
  // but not the number of dots.
  info.ulHorzSize = static_cast<ULONG>(DivideHalfUp(static_cast<long long>(area.width) * 10, s));
  info.ulVertSize = static_cast<ULONG>(DivideHalfUp(static_cast<long long>(area.height) * 10, s));
  info.ulHorzRes = static_cast<ULONG>(RmTenthsMmToDots(area.width, r));
  info.ulVertRes = static_cast<ULONG>(RmTenthsMmToDots(area.height, r));
  const bool colour = RmGetSettingShort(pdev, kIdColor) == DMCOLOR_COLOR;
  info.cBitsPixel = colour ? 24 : 1;
  info.cPlanes = 1;
  if (colour) {
    // The surface has 24 bits per pixel in colour whatever this setting says; it changes only the
    // reported number of colours.
    const std::uintptr_t depth = RmQuerySetting(pdev, kIdColorDepth, kRmTypeByte, 1);
    info.ulNumColors = depth == 1 ? 0xFFFFFF : 16;
  } else {
    info.ulNumColors = 2;
  }
  info.ulLogPixelsX = info.ulLogPixelsY = static_cast<ULONG>(pdev->logical_resolution);
  info.flTextCaps = 0x19F7;
  info.ulAspectX = info.ulAspectY = static_cast<ULONG>(r);
  // The diagonal of a square pixel in fixed point: the factor divided by 2^37 is about 1.414, so
  // 600 gives 848. The 64-bit product keeps the multiplication from overflowing.
  info.ulAspectXY = static_cast<ULONG>((static_cast<unsigned long long>(r) * 194338680249ull) >> 37);
  info.xStyleStep = info.yStyleStep = 1;
  info.denStyleStep = r / 25;
  info.ptlPhysOffset = {RmTenthsMmToDots(area.left, r), RmTenthsMmToDots(area.top, r)};
  info.szlPhysSize = {RmTenthsMmToDots(area.paper_width, r), RmTenthsMmToDots(area.paper_height, r)};
  FillColorInfo(&info.ciDevice);
  info.ulHTPatternSize = HalftonePatternSize(r);
  info.ulHTOutputFormat = colour ? (RmGetSettingWord(pdev, kIdHalftoneFormat) == 1 ? 0 : 2) : 0;
  info.flHTFlags = 2;
  RmInitPrivateEscapeState(pdev);
  // Copies no more than the caller's size, so a shorter structure receives the leading members
  // only. Building the answer in a local first leaves the output untouched when the printable area
  // cannot be computed.
  std::memcpy(out, &info, size < sizeof(GDIINFO) ? size : sizeof(GDIINFO));
  return 0;
}

int RmFillDevInfo(RmPDEV* pdev, ULONG size, DEVINFO* out) {
  DEVINFO info{};
  // A nonzero setting 1333 takes bit 0x2000 out of the capabilities; the other bits are the same
  // in both cases.
  info.flGraphicsCaps = RmGetSettingLong(pdev, kIdJournal) != 0 ? 0x11F : 0x211F;
  if (pdev->resident_fonts) {
    if (!RmGetDefaultDeviceFont(pdev, &info)) return -1;
    // Both fonts start as copies of the default device font, and only face, pitch, family and
    // character set are then replaced. With no resident fonts all three stay zeroed.
    info.lfAnsiVarFont = info.lfDefaultFont;
    info.lfAnsiFixFont = info.lfDefaultFont;
    SetFace(&info.lfAnsiVarFont, u"Helvetica", VARIABLE_PITCH | FF_SWISS);
    SetFace(&info.lfAnsiFixFont, u"Courier", FIXED_PITCH | FF_MODERN);
  }
  ULONG fonts = pdev->resident_fonts;
  // Either setting with the value 1 hides the device fonts from the engine by reporting a count of
  // 0; pdev->resident_fonts itself is not changed.
  if (RmGetSettingShort(pdev, kIdNoDeviceFonts) == 1 || RmQuerySetting(pdev, kIdNoDeviceFonts2, kRmTypeNumber, 4) == 1)
    fonts = 0;
  info.cFonts = fonts;
  info.iDitherFormat = BMF_24BPP;
  // A second call on the same PDEV replaces the palette instead of leaking it. Clearing the handle
  // before creating the new one keeps a failure from leaving a deleted handle in the record.
  if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
  pdev->palette = nullptr;
  HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!palette) return -1;
  pdev->palette = palette;
  info.hpalDefault = palette;
  std::memcpy(out, &info, size < sizeof(DEVINFO) ? size : sizeof(DEVINFO));
  return 0;
}

// --- Lifecycle ----------------------------------------------------------------------

RmPDEV* RmEnablePDEV(const DEVMODEW*, ULONG pattern_count, HSURF* patterns, ULONG gdi_info_size, GDIINFO* gdi_info,
                     ULONG dev_info_size, DEVINFO* dev_info, HANDLE engine, HANDLE printer, IRmPluginPdev* plugin) {
  if (!gdi_info || !dev_info || !engine || !printer) return nullptr;
  RmPDEV* pdev = CreatePdev(engine, printer, plugin);
  if (!pdev) return nullptr;
  RmInitDeviceFonts(pdev);
  if (RmInitPdevSettings(pdev) != 0 ||
      RmFillGdiInfo(pdev, pdev->margins_specified ? &pdev->margins : nullptr, gdi_info_size, gdi_info) != 0 ||
      RmFillDevInfo(pdev, dev_info_size, dev_info) != 0) {
    // RmDisablePDEV does not delete a palette, so this has to happen while the record holding its
    // handle still exists.
    if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    RmDisablePDEV(pdev);
    RmFreeResourceModule();
    return nullptr;
  }
  if (patterns)
    for (ULONG i = 0; i < pattern_count; ++i) patterns[i] = nullptr;
  RmInstallPageServices(pdev);
  RmTraceSettings(kRmTraceAtEnablePdev, "<OUTPUT DEVMODE>", pdev);
  return pdev;
}

// With no document open and nothing carried, the new PDEV stays as it was enabled. Otherwise the
// job moves before the last check, so a 0 for an aborted job or an open logical page leaves the
// job in the new PDEV and the old one marked as handed over; the last error is set only for an
// invalid PDEV.
int RmResetPDEV(RmPDEV* old_pdev, RmPDEV* new_pdev) {
  if (!RmIsValidPdev(old_pdev) || !RmIsValidPdev(new_pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // job_info_carried is itself passed on below, so a further reset carries the job again even if
  // the open flag is not set.
  if ((old_pdev->flags & kRmPdevDocumentOpen) || old_pdev->job_info_carried) {
    new_pdev->job_id = old_pdev->job_id;
    // The running job's records go with it; what the job owns moves (the
    // old PDEV, handed over, no longer writes).
    new_pdev->job_attributes = old_pdev->job_attributes;
    new_pdev->progress = old_pdev->progress;
    new_pdev->tick_base = old_pdev->tick_base;
    new_pdev->booklet_sheet_count = old_pdev->booklet_sheet_count;
    std::memcpy(new_pdev->document_name, old_pdev->document_name, sizeof(new_pdev->document_name));
    new_pdev->private_escapes = old_pdev->private_escapes;
    // The structure copy above duplicated this pointer; clearing it leaves the new PDEV as its
    // only holder.
    old_pdev->private_escapes.hvb_block = nullptr;
    old_pdev->private_escapes.hvb_size = 0;
    new_pdev->fax_device = old_pdev->fax_device;
    // Frees the new PDEV's own list before its pointer is overwritten, which would otherwise lose
    // it.
    RmFreeFaxDestinations(new_pdev);
    new_pdev->fax_destinations = old_pdev->fax_destinations;
    new_pdev->fax_destinations_size = old_pdev->fax_destinations_size;
    old_pdev->fax_destinations = nullptr;
    old_pdev->fax_destinations_size = 0;
    new_pdev->stream = old_pdev->stream;
    old_pdev->stream = nullptr;
    // The fonts in the printer go with the stream.
    new_pdev->text = old_pdev->text;
    new_pdev->fonts = old_pdev->fonts;
    // RmDisablePDEV runs RmForgetDownloadedFonts on the old PDEV, so its list has to be empty by
    // then.
    old_pdev->fonts = RmDownloadedFontList{};
    new_pdev->job_info = old_pdev->job_info;
    old_pdev->job_info = nullptr;
    // The colour matching and the image context with its pending images
    // move too; the flush of pending images follows the images.
    RmColorMatchDestroy(&new_pdev->color_match);
    new_pdev->color_match = old_pdev->color_match;
    old_pdev->color_match = nullptr;
    RmFreeImageWorkFile(new_pdev);
    new_pdev->image = old_pdev->image;
    old_pdev->image = nullptr;
    new_pdev->no_image_compression = old_pdev->no_image_compression;
    new_pdev->draw.services.flush_pending_images = old_pdev->draw.services.flush_pending_images;
    old_pdev->draw.services.flush_pending_images = nullptr;
    // The page frame's state (layout, job and page state, stamp modes) and
    // the header and footer of the job.
    new_pdev->page = old_pdev->page;
    new_pdev->draw.stamp = old_pdev->draw.stamp;
    new_pdev->draw.colour.job_color_flags = old_pdev->draw.colour.job_color_flags;
    new_pdev->header_footer = old_pdev->header_footer;
    // A job whose stream is open and whose output paper is not taken from
    // each page keeps the output form it began with.
    const DWORD open = kRmJobStarted | kRmJobStreamOpen;
    // The old job state can still be read here because the page structure was copied, not cleared.
    // All three conditions must hold; otherwise the new PDEV keeps the output form made from its
    // own settings.
    if ((old_pdev->page.job_state & open) == open && !old_pdev->job_attributes.single_page_layout &&
        old_pdev->job_attributes.output_size_267) {
      if (new_pdev->output_form.paper_record) RmFreeDataRecord(&new_pdev->output_form.paper_record, -1);
      new_pdev->output_form = old_pdev->output_form;
      // The record now belongs to the new PDEV; a pointer left here would let RmFreeFormRecords
      // free it when the old one is disabled.
      old_pdev->output_form.paper_record = nullptr;
    }
    // Adds only the masked bits of the old flags to those the new PDEV already has.
    new_pdev->flags |= kRmPdevCarried | (old_pdev->flags & 0x1094104);
    old_pdev->flags |= kRmPdevHandedOver;
    new_pdev->job_info_carried = old_pdev->job_info_carried;
    new_pdev->color_kind = old_pdev->color_kind;
    // An aborted job, or one with a logical page open, cannot go on here;
    // otherwise the layout is computed again at the next page.
    if (new_pdev->page.job_state & (kRmJobAborted | kRmJobLogicalPageOpen)) return 0;
    new_pdev->page.job_state |= kRmJobLayoutRefresh;
  }
  RmTraceSettings(kRmTraceAtResetPdev, "<OLD DEVMODE>", old_pdev);
  RmTraceSettings(kRmTraceAtResetPdev, "<NEW DEVMODE>", new_pdev);
  return 1;
}

// Needs no palette cleanup, because the temporary PDEV never goes through RmFillDevInfo. If given,
// paper must have room for two values, width then height.
int RmGetSurfaceSize(HANDLE engine, HANDLE printer, IRmPluginPdev* plugin, DWORD* width, DWORD* height, DWORD* paper) {
  if (!engine || !printer || !plugin) return 0;
  RmPDEV* pdev = CreatePdev(engine, printer, plugin);
  if (!pdev) return 0;
  RmPrintableArea area{};
  const bool ok = RmInitPdevSettings(pdev) == 0 && RmComputePrintableArea(pdev, true, &area);
  // Read before the release, since the settings go away with the PDEV. The area is a local and
  // outlives it.
  const LONG r = ok ? PrintQuality(pdev) : 0;
  RmDisablePDEV(pdev);
  RmFreeResourceModule();
  if (!ok) return 0;
  if (width) *width = static_cast<DWORD>(RmTenthsMmToDots(area.width, r));
  if (height) *height = static_cast<DWORD>(RmTenthsMmToDots(area.height, r));
  if (paper) {
    paper[0] = static_cast<DWORD>(RmTenthsMmToDots(area.paper_width, r));
    paper[1] = static_cast<DWORD>(RmTenthsMmToDots(area.paper_height, r));
  }
  return 1;
}

// Accepts null and a partly built record, as CreatePdev passes when the profile does not open. It
// leaves the resource module loaded; the callers here release that themselves. Afterwards the
// pointer is invalid.
void RmDisablePDEV(RmPDEV* pdev) {
  if (!pdev) return;
  RmForgetDownloadedFonts(pdev);
  if (pdev->font_subst) RmFree(pdev->font_subst);
  pdev->font_subst = nullptr;
  RmFreeEscapeData(pdev);
  RmColorMatchDestroy(&pdev->color_match);
  RmFreeImageWorkFile(pdev);
  RmFreeFaxDestinations(pdev);
  RmFreeFormRecords(pdev);
  if (pdev->profile) RmCloseProfile(pdev->profile);
  pdev->profile = nullptr;
  pdev->data_a = pdev->data_b = nullptr;
  // Destroying the heap comes last, as it frees the record itself and with it the work buffer. The
  // handle is copied out first.
  HANDLE heap = pdev->heap;
  if (heap) HeapDestroy(heap);
}

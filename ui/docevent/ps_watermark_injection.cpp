/*
 * Appends the PostScript that draws a watermark for one page, working from the context it is
 * handed and keeping nothing between calls. The background goes through BuildPageSetupWatermark
 * and the foreground through BuildShowPageWatermark; both first decide whether the page gets a
 * mark, then choose a placement: scaled for a different output paper, general, or, for the
 * foreground, single. A placement saves the graphics state, sets matrix and clip, adds the mark
 * and restores. Some text marks are drawn by calling a procedure, so what BuildWatermarkProcedure
 * writes for page 0 has to precede those calls in the job.
 */
#include "ui/docevent/ps_watermark_injection.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "features/paper_info.h"
#include "settings/finishing_rules.h"
#include "settings/rule_helpers.h"
#include "ui/docevent/stamp_layout.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/xdriver.h"

namespace Qvpf {

namespace {

constexpr char kEol[] = "\r\n";

// One line of PostScript, built in a 260-character area.
__attribute__((format(printf, 1, 2))) std::string Line(const char* format, ...) {
  char area[260];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(area, sizeof area, format, args);
  va_end(args);
  // vsnprintf cuts longer text to 259 characters plus the closing zero. The line end is added
  // afterwards, so even a cut line stays apart from the next one.
  std::string text = n < 0 ? std::string() : std::string(area);
  return text + kEol;
}

// --- Units -------------------------------------------------------------------
std::int32_t MicrometresToDevice(std::int32_t value, std::int32_t resolution) {
  // The unsigned product wraps only above 2^32, at 600 dpi a length of about 7.1 m. For 210000
  // micrometres at 600 dpi the result is 4960.63, which the added half rounds to 4961.
  const std::uint32_t product = static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(resolution);
  return static_cast<std::int32_t>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f);
}
// Rounds to whole points, 72 to the inch: 2970, the length of A4, is 841.89 points and gives 842.
std::int32_t TenthsToPoints(std::int32_t value) {
  return static_cast<std::int32_t>(value / 10.0 / static_cast<double>(25.4f) * 72 + 0.5);
}
std::int32_t MicrometresToPoints(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<float>(value) * 72.0f / 25.4f / 1000.0f + 0.5f);
}
// Points per device dot, 0.12 at 600 dpi. ReadRecord turns away a resolution of zero before a
// placement gets here.
float DeviceScale(const PostScriptWatermarkContext& context) { return 72.0f / static_cast<float>(context.resolution); }

// --- Settings ------------------------------------------------------------------
struct Flags {
  bool none;        // "MultipleUp" "None"
  bool background;  // "WatermarkOptions" "Background"
  bool repeat_on;   // "wmRepeatOnWholePage" "On"
  bool repeat_off;  // ... "Off"
  bool mix;         // "EnableMixSizePrint" "True"
};

// repeat_on and repeat_off test one setting against two keywords, so both are false when it holds
// something else or cannot be read. The conditions below treat that as a third case.
Flags ReadFlags(const PostScriptWatermarkContext& c) {
  return {IsOptionSet(c, "MultipleUp", "None"), IsOptionSet(c, "WatermarkOptions", "Background"),
          IsOptionSet(c, "wmRepeatOnWholePage", "On"), IsOptionSet(c, "wmRepeatOnWholePage", "Off"),
          IsOptionSet(c, "EnableMixSizePrint", "True")};
}

bool IsTwoOrSix(const PostScriptWatermarkContext& c) {
  return IsOptionSet(c, "MultipleUp", "2Up") || IsOptionSet(c, "MultipleUp", "6Up");
}
bool IsFourNineSixteen(const PostScriptWatermarkContext& c) {
  return IsOptionSet(c, "MultipleUp", "4Up") || IsOptionSet(c, "MultipleUp", "9Up") ||
         IsOptionSet(c, "MultipleUp", "16Up");
}

bool ReadDevmodePaper(const PostScriptWatermarkContext& c, const char* feature, std::string& paper) {
  return ReadDevmodeOption(c.deviceModel, c.devmode, feature, paper) && !paper.empty();
}

// The output paper comes from the device model but the document paper from the DEVMODE, and
// GetSignaturePaperSize turns the two into the paper name. An empty name counts as failure.
bool GetBookletOutputPaper(const PostScriptWatermarkContext& c, std::string& paper) {
  if (c.nupCount != 1 || !c.deviceModel) return false;
  std::string output;
  std::string document;
  if (c.deviceModel->GetOptionString("BookletOutputPaperSize", output) != S_OK) return false;
  if (!ReadDevmodePaper(c, "PaperSize", document)) return false;
  return GetSignaturePaperSize(c.deviceModel, document, output, paper) && !paper.empty();
}

// The document paper and the paper printed on; false when either cannot be
// read.
bool ReadPaperPair(const PostScriptWatermarkContext& c, std::string& document, std::string& target) {
  // Booklet layout is tested first and wins over fitting. With neither set, the target is read
  // from the same feature as the document paper, so the pair comes out equal.
  if (!ReadDevmodePaper(c, "PaperSize", document)) return false;
  if (IsOptionSet(c, "BookletLayout", "On")) return GetBookletOutputPaper(c, target);
  return ReadDevmodePaper(c, IsOptionSet(c, "FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize", target);
}

// The scaled placement serves when the paper differs and the fit can be
// measured; a fit of 0 places the mark as on the document's paper.
bool UseScaledPlacement(const PostScriptWatermarkContext& c) {
  // PlaceWatermarkScaled divides by the percentage, so this test has to stand before each call of
  // it.
  return IsOutputPaperDifferent(c) && GetFitScalePercent(c) != 0;
}

// --- Geometry --------------------------------------------------------------------
bool IsTurned(const PostScriptWatermarkContext& c) {
  // For 2-up and 6-up with the mark repeated on the whole page, the box is turned against the
  // pages: portrait pages get a landscape box and the other way round.
  if (IsOptionSet(c, "wmRepeatOnWholePage", "On") && IsTwoOrSix(c)) return !c.landscape;
  return c.landscape;
}

struct Box {
  std::int32_t size[2];  // width, length
  std::int32_t area[4];  // left, top, right, bottom
};

Box PageBox(const PostScriptWatermarkContext& c) {
  // Tenths of a millimetre times 100 are micrometres, the unit of the imageable area: 2100 becomes
  // 210000.
  Box box{{std::int32_t{c.paperWidth} * 100, std::int32_t{c.paperLength} * 100},
          {c.imageableArea[0], c.imageableArea[1], c.imageableArea[2], c.imageableArea[3]}};
  if (IsTurned(c)) {
    std::swap(box.size[0], box.size[1]);
    std::swap(box.area[0], box.area[1]);
    std::swap(box.area[2], box.area[3]);
  }
  return box;
}

Box InDevicePixels(const PostScriptWatermarkContext& c, const Box& box) {
  Box device{};
  for (int i = 0; i < 2; ++i) device.size[i] = MicrometresToDevice(box.size[i], c.resolution);
  for (int i = 0; i < 4; ++i) device.area[i] = MicrometresToDevice(box.area[i], c.resolution);
  return device;
}

bool ReadValues(IDeviceModelMgr* manager, const char* feature, const std::string& paper, const char* attribute,
                std::size_t count, std::int32_t* out) {
  std::vector<std::string> values;
  // Extra values are ignored, but too few, or one that does not start with a number, fail the
  // read. By then some of out may be written, which is why OutputBox reads into arrays of its own
  // and copies them on success.
  if (manager->GetOptionAttributeValues(feature, paper.c_str(), attribute, values) != S_OK || values.size() < count)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = static_cast<std::int32_t>(std::strtol(values[i].c_str(), &end, 10));
    if (end == values[i].c_str()) return false;
  }
  return true;
}

// The paper printed on, as a box; the page's box when it is the same paper
// or its geometry cannot be read.
Box OutputBox(const PostScriptWatermarkContext& c) {
  const Box page = PageBox(c);
  if (!IsOutputPaperDifferent(c)) return page;
  std::string paper;
  if (IsOptionSet(c, "BookletLayout", "On")) {
    if (!GetBookletOutputPaper(c, paper)) return page;
  } else if (c.deviceModel->GetOptionString("OutputPaperSize", paper) != S_OK) {
    return page;
  }
  // Size and printable area are replaced independently; whichever cannot be read keeps the page's
  // values.
  Box box = page;
  std::int32_t dimension[2];
  if (ReadValues(c.deviceModel, "OutputPaperSize", paper, "PaperDimension", 2, dimension)) {
    box.size[0] = dimension[0];
    box.size[1] = dimension[1];
    if (c.landscape) std::swap(box.size[0], box.size[1]);
  }
  std::int32_t area[4];
  if (ReadValues(c.deviceModel, "PaperSize", paper, "ImageableArea", 4, area)) {
    box.area[0] = area[3];
    box.area[1] = area[1];
    box.area[2] = area[2];
    box.area[3] = area[0];
    if (c.landscape) {
      std::swap(box.area[0], box.area[1]);
      std::swap(box.area[2], box.area[3]);
    }
  }
  return box;
}

// --- Pieces ------------------------------------------------------------------------
bool ReadRecord(const PostScriptWatermarkContext& c, WatermarkRecord& record) {
  if (!c.deviceModel || c.resolution <= 0 || !IsWatermarkSelected(c.deviceModel)) return false;
  return CWatermarkInfo(c.deviceModel).GetRecord(record);
}

std::string Generated(const PostScriptWatermarkContext& c, const Box& box) {
  if (!c.generator) return {};
  return c.generator->Generate(c.deviceModel, box.size, box.area, c.printer, c.devmode);
}

bool IsTextType(const WatermarkRecord& record) {
  return record.type == kWatermarkText || record.type == kWatermarkTimeStamp;
}

// The mark after its transform.
std::string Mark(const PostScriptWatermarkContext& c, const Flags& f, const WatermarkRecord& record) {
  if (IsTextType(record)) {
    // The bare name calls the procedure that BuildWatermarkProcedure defines under these same
    // conditions. Change both together, or pages will call a name that was not defined.
    if (!f.mix && f.repeat_off) return std::string(kPsDrawWatermark) + kEol;
    // Here the name is only a PostScript comment, since a percent sign hides the rest of the line,
    // and the drawing follows in full.
    return std::string("%%") + kPsDrawWatermark + kEol + Generated(c, PageBox(c)) + kEol;
  }
  if (record.type == kWatermarkBitmap) return Generated(c, PageBox(c)) + kEol;
  return {};
}

// Lines 8 and 9 of the transform: the turn by 180 degrees and the mirror.
std::string BuildImageOrientation(const PostScriptWatermarkContext& c, const Flags& f) {
  std::string text;
  const Box size = InDevicePixels(c, PageBox(c));
  // Any ImageRotation other than Off turns the mark, unless it names the orientation the page does
  // not have. A background is turned only with several pages a sheet and repetition on.
  const bool rotate = !f.mix && !IsOptionSet(c, "ImageRotation", "Off") &&
                      !(f.background && (c.nupCount == 1 || !f.repeat_on)) &&
                      !(c.landscape && IsOptionSet(c, "ImageRotation", "Portrait")) &&
                      !(!c.landscape && IsOptionSet(c, "ImageRotation", "Landscape"));
  // A half turn about the origin would throw the mark off the page, so the origin first moves to
  // the far corner: a point x, y lands on width - x, height - y.
  if (rotate) text += Line("%d %d %s", size.size[0], size.size[1], kPsTranslate) + Line("180 %s", kPsRotate);
  // Mirroring needs a shift for the same reason. Landscape flips top to bottom, y becoming height
  // - y; portrait flips left to right, x becoming width - x.
  if (!f.mix && !IsOptionSet(c, "MirroringImage", "False") && !f.background) {
    if (c.landscape)
      text += Line("0 %d %s", size.size[1], kPsTranslate) + Line("1 -1 %s", kPsScale);
    else
      text += Line("%d 0 %s", size.size[0], kPsTranslate) + Line("-1 1 %s", kPsScale);
  }
  return text;
}

std::string RectClip(const Box& device) {
  // The rectclip operator takes a corner with a width and a height, not two corners, hence the
  // differences.
  return Line("%d %d %d %d rectclip", device.area[0], device.area[1], device.area[2] - device.area[0],
              device.area[3] - device.area[1]);
}

std::string BuildPlacementTransform(const PostScriptWatermarkContext& c, const Flags& f) {
  std::string text;
  const Box device = InDevicePixels(c, PageBox(c));
  const bool grouped = !f.none && (!f.background || f.repeat_on);
  // Moves the origin by the left and top of the printable area. The minus signs are part of the
  // format, so the two numbers must not be negative themselves.
  if (f.none || (f.repeat_off && f.background) || (!f.none && !f.repeat_off && f.mix))
    text += Line("-%d -%d %s", device.area[0], device.area[1], kPsTranslate);
  // Repetition covers the whole sheet, so the clip and matrix set up for the single page are
  // dropped before new ones are built.
  if (!f.none && f.repeat_on) text += Line("%s", kPsInitClip) + Line("%s", kPsInitMatrix);
  if (grouped) {
    // PostScript counts up from the lower left corner, while the mark is laid out downwards from
    // the top. A shift by the sheet's height followed by the negative y scale below brings the
    // origin to the top. After a quarter turn that same scale already leaves both axes running
    // into the sheet, so no shift is needed.
    enum { kNothing, kShiftLength, kShiftWidth, kTurn } step = kNothing;
    if (IsFourNineSixteen(c))
      step = c.landscape ? kTurn : kShiftLength;
    else if (IsTwoOrSix(c))
      step = !c.landscape ? (f.repeat_on ? kTurn : kShiftLength)
                          : (f.repeat_on ? (f.mix ? kNothing : kShiftLength) : kTurn);
    else
      step = !c.landscape ? kShiftLength : (f.mix ? kNothing : kShiftWidth);
    // The shift is in points because it comes before the scale to device dots; for A4 length it is
    // 842.
    if (step == kShiftLength || step == kShiftWidth)
      text += Line("0 %d %s ", TenthsToPoints(step == kShiftLength ? c.paperLength : c.paperWidth), kPsTranslate);
    else if (step == kTurn)
      text += Line("90 %s ", kPsRotate);
    const float s = DeviceScale(c);
    text += Line("%.2f -%.2f %s", s, s, kPsScale);
  }
  // The clip is given in device dots, so it has to follow the scale written above.
  if (f.repeat_on || f.none) text += RectClip(device);
  return text + BuildImageOrientation(c, f);
}

void PlaceWatermark(const PostScriptWatermarkContext& c, std::string& text) {
  WatermarkRecord record{};
  if (!ReadRecord(c, record)) return;
  const Flags f = ReadFlags(c);
  // The record was read before anything is appended, so a failed read leaves no unmatched save of
  // the graphics state in the text.
  text += Line("%s", kPsGsave) + BuildPlacementTransform(c, f) + Mark(c, f, record) + Line("%s", kPsGrestore);
}

void PlaceWatermarkSingle(const PostScriptWatermarkContext& c, std::string& text) {
  WatermarkRecord record{};
  if (!ReadRecord(c, record)) return;
  const Flags f = ReadFlags(c);
  // Only a foreground with MultipleUp at None is drawn here; other single-page cases add nothing.
  if (!f.none || f.background) return;
  const Box page = PageBox(c);
  // Starts again from the default matrix in points, so the steps that follow do not depend on what
  // the page has done to it.
  text += Line("%s", kPsGsave) + Line("%s", kPsInitClip) + Line("%s", kPsInitMatrix);
  if (c.landscape)
    text += Line("90 %s", kPsRotate);
  else
    text += Line("0 %d %s", MicrometresToPoints(page.size[1]), kPsTranslate);
  const float s = DeviceScale(c);
  text += Line("%.2f -%.2f %s", s, s, kPsScale) + RectClip(InDevicePixels(c, page));
  text += BuildImageOrientation(c, f) + Mark(c, f, record) + Line("%s", kPsGrestore);
}

void PlaceWatermarkScaled(const PostScriptWatermarkContext& c, std::string& text) {
  WatermarkRecord record{};
  if (!ReadRecord(c, record)) return;
  const Flags f = ReadFlags(c);
  text += Line("%s", kPsGsave);
  // A percentage of 50 gives 0.5. Dividing a length on the output paper by this factor expresses
  // it in units of the unscaled document page.
  const double a = GetFitScalePercent(c) / 100.0;
  const Box output = OutputBox(c);
  const Box out = InDevicePixels(c, output);
  const Box page = InDevicePixels(c, PageBox(c));
  const double L = out.area[0], T = out.area[1];
  const double W = out.area[2] - L, H = out.area[3] - T;
  const double pw = page.area[2] - page.area[0], ph = page.area[3] - page.area[1];
  // Centres the output area over the page's printable area. With a = 0.5, W = 4000 and pw = 7000
  // this is 4000 - 3500, so x0 is -500 and the clip, 8000 wide, reaches from -500 to 7500.
  const auto x0 = static_cast<std::int32_t>(-std::abs(std::trunc(W / 2 / a - pw / 2 + 0.5)));
  const auto y0 = static_cast<std::int32_t>(-std::abs(std::trunc(H / 2 / a - ph / 2 + 0.5)));
  text += Line("%d %d %d %d rectclip", x0, y0, static_cast<std::int32_t>(W / a + 0.5),
               static_cast<std::int32_t>(H / a + 0.5));
  if (f.repeat_on) {
    // Cancels the fit so that the mark is laid out in dots of the output paper, with its printable
    // corner on the corner of the clip. With L = 100 in the example above, the shift is -700 and
    // the scale 2, and 100 lands on -500.
    text += Line("%.0f %.0f %s", x0 - L / a, y0 - T / a, kPsTranslate) + Line("%.2f %.2f %s", 1 / a, 1 / a, kPsScale);
    text += Generated(c, output);
  } else {
    text += Line("%d %d %s", -out.area[0], -out.area[1], kPsTranslate);
    text += IsTextType(record) ? Mark(c, f, record) : Generated(c, PageBox(c));
  }
  // The line end keeps the restoring operator from running into the last word of the generated
  // text.
  text += kEol + Line("%s", kPsGrestore);
}

}  // namespace

// The DEVMODE is asked only when the model cannot answer. A setting that neither can supply equals
// no keyword, so a negated test on it holds.
bool IsOptionSet(const PostScriptWatermarkContext& c, const char* feature, const char* keyword) {
  if (!c.deviceModel) return false;
  std::string option;
  if (c.deviceModel->GetOptionString(feature, option) != S_OK) {
    if (!ReadDevmodeOption(c.deviceModel, c.devmode, feature, option) || option.empty()) return false;
  }
  return option == keyword;
}

std::uint16_t GetNupCount(const PostScriptWatermarkContext& c) {
  std::string option;
  // Unlike IsOptionSet this does not fall back to the DEVMODE, and the result is at least 1.
  if (!c.deviceModel || c.deviceModel->GetOptionString("MultipleUp", option) != S_OK) return 1;
  static const std::pair<const char*, std::uint16_t> kCounts[] = {
      {"2Up", 2}, {"4Up", 4}, {"6Up", 6}, {"9Up", 9}, {"16Up", 16}};
  for (const auto& [name, count] : kCounts)
    if (option == name) return count;
  return 1;
}

bool IsOutputPaperDifferent(const PostScriptWatermarkContext& c) {
  if (c.nupCount != 1) return false;
  std::string document;
  std::string target;
  // Papers are compared by name, not by size, and a pair that cannot be read counts as the same
  // paper.
  return ReadPaperPair(c, document, target) && document != target;
}

unsigned GetFitScalePercent(const PostScriptWatermarkContext& c) {
  std::string document;
  std::string target;
  if (!ReadPaperPair(c, document, target)) return 0;
  return ComputeFitScalePercent(c.deviceModel, document, target);
}

void BuildPageSetupWatermark(const PostScriptWatermarkContext& c, std::string& text) {
  if (!c.deviceModel || c.resolution <= 0 || !IsWatermarkSelected(c.deviceModel)) return;
  if (!IsOptionSet(c, "WatermarkOptions", "Background")) return;
  if (IsOptionSet(c, "WatermarkFirstPageOnly", "On") && c.pageIndex != 0) return;
  // With repetition one mark serves the whole sheet, so only its first page writes it: at 4-up the
  // indexes 0, 4, 8. The test for zero protects the remainder.
  if (IsOptionSet(c, "wmRepeatOnWholePage", "On") && c.nupCount != 0 && c.pageIndex % c.nupCount != 0) return;
  if (UseScaledPlacement(c))
    PlaceWatermarkScaled(c, text);
  else
    PlaceWatermark(c, text);
}

void BuildShowPageWatermark(const PostScriptWatermarkContext& c, std::string& text) {
  if (!c.deviceModel || c.resolution <= 0 || !IsWatermarkSelected(c.deviceModel)) return;
  const Flags f = ReadFlags(c);
  if (f.background) return;
  if (IsOptionSet(c, "WatermarkFirstPageOnly", "On") && c.pageIndex != 0) {
    // With first page only, N-up and repetition on, the remaining pages of the first sheet pass
    // too: at 4-up indexes 1 to 3 go on and 4 stops. With repetition off only index 0 gets the
    // mark.
    const bool first_sheet = c.nupCount > 1 && !f.repeat_off && (!f.repeat_on || c.pageIndex < c.nupCount);
    if (!first_sheet) return;
  }
  if (UseScaledPlacement(c))
    PlaceWatermarkScaled(c, text);
  else if (c.nupCount > 1 || f.mix)
    PlaceWatermark(c, text);
  else
    PlaceWatermarkSingle(c, text);
}

void BuildWatermarkProcedure(const PostScriptWatermarkContext& c, std::string& text) {
  WatermarkRecord record{};
  if (c.pageIndex != 0 || !ReadRecord(c, record)) return;
  const Flags f = ReadFlags(c);
  if (f.mix || !IsTextType(record) || !f.repeat_off) return;
  text += kEol;
  // The definition goes to global memory, which the restore at the end of a page does not undo, so
  // later pages can still call it. The old allocation mode stays on the stack under the definition
  // until the last setglobal takes it back.
  text += std::string("currentglobal true setglobal globaldict /") + kPsDrawWatermark + " {" + kEol;
  text += Line("%s", kPsGsave) + Generated(c, PageBox(c)) + "grestore} put setglobal" + kEol;
}

}  // namespace Qvpf

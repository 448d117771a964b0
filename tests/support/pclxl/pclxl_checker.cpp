/*
 * Decodes a printer job and replays its operators in order, gathering broken protocol rules and a
 * description of the pages. An operator passes three stages: its attributes are held against the
 * protocol tables, then rules that span attributes are tested, then its effect is applied to a
 * simulated graphics state. The rules therefore see the state as it was before the operator.
 * Errors are collected as text in the report, so one run can show several faults. The command-line
 * entry can also wrap bare pages or a page body in a session of its own, and it compares the
 * result with what the caller asked for.
 */
#include "support/pclxl/pclxl_checker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "support/pclxl/pclxl_protocol.h"

namespace qvtest::pclxl {
namespace {

using protocol::AttributeType;
using protocol::OperatorAttributes;

// ExecStream runs recursively, so a stream that executes itself would otherwise not end. An
// ExecStream met at depth 32 is still checked and applied, but its body is not entered, and no
// error is raised for that.
constexpr int kMaxStreamNesting = 32;

// A session around pages that come without one: UnitsPerMeasure 600 x 600,
// Measure eInch, BeginSession; SourceType eDefault, DataOrg
// eBinaryLowByteFirst, OpenDataSource.  And its end: CloseDataSource,
// EndSession.
constexpr std::uint8_t kSessionStart[] = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                                          0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};
constexpr std::uint8_t kSessionEnd[] = {0x49, 0x42};
// Operators a job may run through its streams before the checker stops.
constexpr std::size_t kMaxOperators = 1u << 20;

// The enumeration values the rules test: ColorSpace eGray, eRGB, eSRGB;
// ColorMapping eIndexedPixel; CompressMode eJPEGCompression.
constexpr long long kGray = 1;
constexpr long long kRgb = 2;
constexpr long long kSRgb = 6;
constexpr long long kIndexedPixel = 1;
constexpr long long kJpeg = 2;

// The parts of the printer's state that BeginPage leaves unknown.
enum Item {
  // The values index State::set, reported_, last_set_page_ and the two name tables below, so a new
  // item needs an entry at the same position in both tables. kItems must stay last because it
  // gives the arrays their size.
  kColourSpace,
  kBrush,
  kPen,
  kPenWidth,
  kRop,
  kPageOrigin,
  kPageRotation,
  kPageScale,
  kClip,
  kCursor,
  kItems
};
constexpr std::array<const char*, kItems> kItemNames = {
    "colour space", "brush", "pen", "pen width", "ROP", "page origin", "page rotation", "page scale", "clip", "cursor"};
// The text completes the advice in an error message, "... first)", so an entry names what a job
// has to send to make the item known.
constexpr std::array<const char*, kItems> kItemSetters = {
    "SetColorSpace", "SetBrushSource",  "SetPenSource", "SetPenWidth",     "SetROP",
    "SetPageOrigin", "SetPageRotation", "SetPageScale", "a clip operator", "SetCursor"};

// A page transform: the user's point (x, y) goes to (a x + c y + tx,
// b x + d y + ty) in the side's default coordinates.
struct Ctm {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The transform that applies `first`, then `second`.
Ctm Then(const Ctm& f, const Ctm& s) {
  // The order matters. Scaling by 2 and then moving by (10, 0) takes (1, 0) to (12, 0), since tx
  // is 0 * 1 + 0 * 0 + 10. Moving first and scaling second gives tx = 10 * 2 = 20 and takes the
  // same point to (22, 0).
  return Ctm{f.a * s.a + f.b * s.c, f.a * s.b + f.b * s.d,          f.c * s.a + f.d * s.c,
             f.c * s.b + f.d * s.d, f.tx * s.a + f.ty * s.c + s.tx, f.tx * s.b + f.ty * s.d + s.ty};
}

bool Same(const Ctm& x, const Ctm& y) {
  // The tolerance is absolute near zero and relative for large values: about 0.000001 around 0,
  // but about 0.012 between two offsets near 6000. Rounding from chained transforms therefore does
  // not make two equal placements look different.
  auto near = [](double p, double q) { return std::fabs(p - q) <= 1e-6 * (1 + std::fabs(p) + std::fabs(q)); };
  return near(x.a, y.a) && near(x.b, y.b) && near(x.c, y.c) && near(x.d, y.d) && near(x.tx, y.tx) && near(x.ty, y.ty);
}

// SetPageRotation's turn: the user's x axis turns counter-clockwise on the
// side (y downwards), so a point (x, y) of the turned space is (x cos + y
// sin, -x sin + y cos) of the space before it.  Right angles are exact.
Ctm Rotation(long long degrees) {
  // The remainder of a negative number is negative in C++, hence the second step: -90 becomes 270.
  // That picks entry 3 of the tables below, cosine 0 and sine -1.
  const long long quarter = ((degrees % 360) + 360) % 360;
  double cosine = 0, sine = 0;
  if (quarter % 90 == 0) {
    // Whole numbers from a table keep right angles exact. std::cos of a quarter turn leaves a tiny
    // remainder instead of 0, which would then be carried through later products.
    const double cosines[4] = {1, 0, -1, 0}, sines[4] = {0, 1, 0, -1};
    cosine = cosines[quarter / 90];
    sine = sines[quarter / 90];
  } else {
    const double radians = static_cast<double>(degrees) * std::acos(-1.0) / 180.0;
    cosine = std::cos(radians);
    sine = std::sin(radians);
  }
  return Ctm{cosine, -sine, sine, cosine, 0, 0};
}

// Units of a Measure enumeration value per inch: eInch, eMillimeter,
// eTenthsOfAMillimeter; 0 for another.
double PerInch(long long measure) { return measure == 0 ? 1.0 : measure == 1 ? 25.4 : measure == 2 ? 254.0 : 0.0; }

// The graphics state as far as the checks need it.
struct State {
  // The flags are part of the state that PushGS copies. Something set between PushGS and PopGS is
  // therefore unset again after PopGS, just like the value itself.
  std::array<bool, kItems> set{};  // set on this page
  // -1 stands for no known colour space, which is also what a SetColorSpace without its ColorSpace
  // attribute leaves behind.
  long long colour_space = -1;
  std::size_t palette_bytes = 0;
  // Kept apart from the byte count so that a palette that is present but empty is told from a
  // missing one. CheckPalette reports the two differently.
  bool palette = false;
  bool null_pen = false;
  long long angle = 0;  // the page rotation: SetPageRotation's angles since SetPageDefaultCTM
  Ctm ctm;              // the page transform
};

// The operators that draw: a new placement starts at the first of them
// after the transform changed.
bool IsDrawing(std::uint8_t code) {
  // Path building, clipping and cursor moves are left out, so they do not start a placement. An
  // image counts once, at BeginImage, and not at its data blocks.
  return code == op::kPaintPath || code == op::kRectangle || code == op::kEllipse || code == op::kPie ||
         code == op::kChord || code == op::kRoundRectangle || code == op::kText || code == op::kBeginImage;
}

// The operators that set a page up before its drawing starts.
bool IsPageSetUp(std::uint8_t code) {
  // The first operator outside this list fixes the page's printed orientation, even if it draws
  // nothing, such as SetColorSpace. A rotation after that point no longer changes the orientation,
  // though it still shows in the placements.
  return code == op::kBeginPage || code == op::kComment || code == op::kPushGS || code == op::kPopGS ||
         code == op::kSetPageDefaultCTM || code == op::kSetPageOrigin || code == op::kSetPageScale ||
         code == op::kSetPageRotation;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Turns the two bit masks of an attribute type into words for an error. Scalar and xy forms with
// ubyte and uint16 elements give "scalar or xy of ubyte/uint16".
std::string FormText(const AttributeType& type) {
  std::string text;
  const std::pair<std::uint8_t, const char*> forms[] = {
      {protocol::kScalar, "scalar"}, {protocol::kXy, "xy"}, {protocol::kBox, "box"}, {protocol::kArray, "array"}};
  const std::pair<std::uint8_t, const char*> elements[] = {
      {protocol::kUByte, "ubyte"},   {protocol::kUInt16, "uint16"}, {protocol::kUInt32, "uint32"},
      {protocol::kSInt16, "sint16"}, {protocol::kSInt32, "sint32"}, {protocol::kReal32, "real32"}};
  for (const auto& [bit, name] : forms)
    if (type.forms & bit) text += (text.empty() ? "" : " or ") + std::string(name);
  text += " of ";
  bool first = true;
  for (const auto& [bit, name] : elements)
    if (type.elements & bit) {
      text += (first ? "" : "/") + std::string(name);
      first = false;
    }
  return text;
}

// Holds the replay state for one job and writes into the caller's report, which must outlive it.
// page_ points into the report's page vector, so adding a page can invalidate it; BeginPage sets
// it again directly after the addition.
class Checker {
 public:
  Checker(CheckReport* report, bool page_state) : report_(report), page_state_(page_state) {}

  void Run() {
    // Font definitions from the job and its streams are gathered before the replay starts. SetFont
    // needs them to tell a font that is defined too late from one the job does not define.
    CollectFontDefinitions(report_->decoded.operations);
    for (const auto& [name, body] : report_->decoded.streams) CollectFontDefinitions(body);
    for (const Operation& op : report_->decoded.operations) {
      if (!Visit(op, 0)) break;
      // Counts operators at the job's top level, not those run from within a stream. BeginPage has
      // already set page_ here, and EndPage clears it on the next line, so both are counted: a
      // page with one rectangle between them has 3.
      if (page_) ++page_->operators;
      if (op.code == op::kEndPage) page_ = nullptr;
    }
  }

 private:
  void Error(const Operation& op, const std::string& rule) {
    report_->errors.push_back(op.Name() + " at byte " + std::to_string(op.offset) + ": " + rule);
  }

  void CollectFontDefinitions(const std::vector<Operation>& ops) {
    for (const Operation& op : ops)
      if (op.code == op::kBeginFontHeader)
        if (const Value* name = op.Find(attr::kFontName)) font_definitions_.insert({name->Text(), op.offset});
  }

  // One operator, and the body of a stream it executes.  False stops the
  // check (a stream runs too long).
  bool Visit(const Operation& op, int nesting) {
    // Raw blocks are not operators of the protocol table, so they skip the checks and do not use
    // up the operator limit.
    if (op.code == kRawBlock) return true;
    // Counts visits, not distinct operators, so a stream executed twice counts twice. The nesting
    // limit alone would not be enough: a stream that executes two others at each level doubles the
    // work per level. The visit after 1048576 stops the job.
    if (++visited_ > kMaxOperators) {
      Error(op, "the job runs more than " + std::to_string(kMaxOperators) + " operators through its streams");
      return false;
    }
    const OperatorAttributes* spec = protocol::FindOperatorByCode(op.code);
    if (!spec) {
      // Without a table entry there are no attribute lists to test, so the operator is reported
      // and has no effect on the state. The replay goes on with the next one.
      Error(op, "the protocol's operator table has no operator " + std::to_string(op.code));
      return true;
    }
    CheckAttributes(*spec, op);
    CheckRules(op);
    Apply(op);
    // The body runs on the same state stack without a push, so what a stream sets stays set for
    // the operators after it. A name without a decoded body is passed over here without an error.
    if (op.code == op::kExecStream && nesting < kMaxStreamNesting) {
      const Value* name = op.Find(attr::kStreamName);
      const auto body = name ? report_->decoded.streams.find(name->Text()) : report_->decoded.streams.end();
      // A false result from an inner operator is handed up through each nesting level, which ends
      // the whole run and not just this stream.
      if (body != report_->decoded.streams.end())
        for (const Operation& inner : body->second)
          if (!Visit(inner, nesting + 1)) return false;
    }
    return true;
  }

  // The attributes against the operator's lists and their types.
  void CheckAttributes(const OperatorAttributes& spec, const Operation& op) {
    auto listed = [](const std::vector<std::uint16_t>& ids, std::uint16_t id) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const Attribute& a : op.attributes) {
      const std::string name = AttributeName(a.id).empty() ? "attribute " + std::to_string(a.id) : AttributeName(a.id);
      // An attribute the operator does not take gets this one error. Its value is not looked at,
      // so a single mistake does not produce a chain of messages.
      if (!listed(spec.required, a.id) && !listed(spec.optional, a.id)) {
        Error(op, "takes no " + name + " (IllegalAttribute)");
        continue;
      }
      CheckValue(op, name, a);
    }
    for (std::uint16_t id : spec.required)
      if (!op.Has(id)) Error(op, "needs " + AttributeName(id) + " (MissingAttribute)");
  }

  void CheckValue(const Operation& op, const std::string& name, const Attribute& a) {
    const AttributeType* type = protocol::FindAttributeType(a.id);
    if (!type) return;  // the tables give it no type
    const Value& v = a.value;
    // Both the form and the element type must be among the permitted bits. The early return
    // matters because the tests below read the value as a number or a text, which makes sense only
    // once its type is right.
    if (!(type->forms & protocol::FormBit(v.shape)) || !(type->elements & protocol::ElementBit(v.base))) {
      Error(op,
            name + " is " + v.ToString() + ", the protocol takes " + FormText(*type) + " (IllegalAttributeDataType)");
      return;
    }
    if (type->zero_only && v.Int() != 0) Error(op, name + " is " + v.ToString() + ", the protocol takes only 0");
    // The limit is exclusive: with a limit of 4, values 0 to 3 pass. A negative limit marks a type
    // that is no enumeration.
    if (type->enum_limit >= 0 && (v.Int() < 0 || v.Int() >= type->enum_limit))
      Error(op, name + " is " + v.ToString() + ", outside the enumeration " + type->enumeration + " (values below " +
                    std::to_string(type->enum_limit) + ") (IllegalAttributeValue)");
    if (*type->check)
      if (const protocol::RangeCheck* check = protocol::FindRangeCheck(type->check); check && !check->holds(v))
        Error(op,
              name + " is " + v.ToString() + ", the protocol's range is " + check->rule + " (IllegalAttributeValue)");
    // The media size comes either as a number or as a name, so it is looked up in the protocol's
    // list by whichever form the value has.
    if (a.id == attr::kMediaSize) {
      if (v.shape == Shape::kScalar && !protocol::FindMediaSize(v.Int()))
        Error(op, "MediaSize " + v.ToString() + " is no value of the MediaSize enumeration (IllegalMediaSize)");
      if (v.shape == Shape::kArray && !protocol::FindMediaSizeName(v.Text()))
        Error(op, "MediaSize " + Quoted(v.Text()) + " is no media size name of the protocol (IllegalMediaSize)");
    }
  }

  // The result is the number of bytes per palette entry. 0 means the space is not known here, and
  // CheckPalette then draws no conclusion.
  static long long Components(long long colour_space) {
    if (colour_space == kGray) return 1;
    if (colour_space == kRgb || colour_space == kSRgb) return 3;
    return 0;
  }

  // Turns the ColorDepth enumeration value into bits per pixel: 0 gives 1, 1 gives 4 and 2 gives
  // 8. Another value gives 0, which makes the palette check stop.
  static long long DepthBits(long long colour_depth) {
    return colour_depth == 0 ? 1 : colour_depth == 1 ? 4 : colour_depth == 2 ? 8 : 0;
  }

  static std::string SpaceName(long long colour_space) {
    const char* name = protocol::EnumValueName("ColorSpace", colour_space);
    return name ? name : "ColorSpace " + std::to_string(colour_space);
  }

  // The rules across attributes, by operator.
  void CheckRules(const Operation& op) {
    auto count = [&](std::initializer_list<std::uint16_t> ids) {
      return std::count_if(ids.begin(), ids.end(), [&](std::uint16_t id) { return op.Has(id); });
    };
    switch (op.code) {
      case op::kBeginPage:
        if (op.Has(attr::kMediaSize) && op.Has(attr::kCustomMediaSize))
          Error(op, "MediaSize and CustomMediaSize together [media] (IllegalAttributeCombination)");
        // Comparing the two presence flags with != demands both or neither, whichever of the pair
        // is the missing one. The duplex test below works the same way.
        if (op.Has(attr::kCustomMediaSize) != op.Has(attr::kCustomMediaSizeUnits))
          Error(op, "CustomMediaSize needs CustomMediaSizeUnits with it [media] (IllegalAttributeCombination)");
        if (op.Has(attr::kSimplexPageMode) && (op.Has(attr::kDuplexPageMode) || op.Has(attr::kDuplexPageSide)))
          Error(op, "SimplexPageMode and a duplex mode together [media] (IllegalAttributeCombination)");
        if (op.Has(attr::kDuplexPageMode) != op.Has(attr::kDuplexPageSide))
          Error(op, "DuplexPageMode needs DuplexPageSide with it [media] (IllegalAttributeCombination)");
        break;
      case op::kSetBrushSource:
      case op::kSetPenSource:
        CheckColourSource(op);
        break;
      case op::kSetLineDash:
        // Exactly one is required, so an operator with neither and one with both fail alike.
        if (count({attr::kLineDashStyle, attr::kSolidLine}) != 1)
          Error(op, "needs LineDashStyle or SolidLine, one of them [line dash] (IllegalAttributeCombination)");
        if (op.Has(attr::kDashOffset) && !op.Has(attr::kLineDashStyle))
          Error(op, "DashOffset without LineDashStyle [line dash] (IllegalAttributeCombination)");
        if (const Value* dash = op.Find(attr::kLineDashStyle);
            dash && (dash->numbers.empty() || dash->numbers.size() > 20))
          Error(op, "LineDashStyle has " + std::to_string(dash->numbers.size()) +
                        " elements, the protocol takes 1 to 20 [line dash] (IllegalArraySize)");
        break;
      case op::kBeginImage:
      case op::kBeginRastPattern:
        BeginRaster(op);
        break;
      case op::kReadImage:
      case op::kReadRastPattern:
        // The first data block settles the matter for the whole raster, and clearing the pointer
        // keeps later blocks from repeating the error. A first block in JPEG drops the palette
        // check. A block without CompressMode is treated as not JPEG.
        if (pending_palette_) {
          const Value* mode = op.Find(attr::kCompressMode);
          if (!mode || mode->Int() != kJpeg) CheckPalette(*pending_palette_);
          pending_palette_ = nullptr;
        }
        break;
      default:
        break;
    }
  }

  // Serves brush and pen alike, which differ only in their null attribute. The source count is
  // tested first, then the pattern reference, then whether the colour fits the current colour
  // space.
  void CheckColourSource(const Operation& op) {
    const bool brush = op.code == op::kSetBrushSource;
    const std::uint16_t null_id = brush ? attr::kNullBrush : attr::kNullPen;
    const std::array<std::uint16_t, 4> source_ids = {attr::kRGBColor, attr::kGrayLevel, null_id,
                                                     attr::kPatternSelectID};
    const auto sources =
        std::count_if(source_ids.begin(), source_ids.end(), [&](std::uint16_t id) { return op.Has(id); });
    if (sources != 1)
      Error(op, std::string("needs one of RGBColor, GrayLevel, ") + (brush ? "NullBrush" : "NullPen") +
                    ", PatternSelectID; it has " + std::to_string(sources) +
                    " [colour source] (IllegalAttributeCombination)");
    if ((op.Has(attr::kPatternOrigin) || op.Has(attr::kNewDestinationSize)) && !op.Has(attr::kPatternSelectID))
      Error(op, "PatternOrigin or NewDestinationSize without PatternSelectID [colour source]");
    // Patterns are entered at EndRastPattern and dropped at EndPage according to their
    // persistence, so the lookup reflects what exists at this point of the job.
    if (const Value* id = op.Find(attr::kPatternSelectID); id && !patterns_.count(id->Int()))
      Error(op, "PatternSelectID " + std::to_string(id->Int()) +
                    " names no pattern defined before [colour source] (RasterPatternUndefined)");
    const bool rgb = op.Has(attr::kRGBColor);
    const bool gray = op.Has(attr::kGrayLevel);
    // A null or pattern source names no colour, so it does not require a colour space.
    if (!rgb && !gray) return;
    // When the space is unknown there is nothing to compare with. Need has already reported that
    // where page state is checked, and a second mismatch error would only mislead.
    if (!Need(op, kColourSpace)) return;
    const long long space = state().colour_space;
    if (rgb && space != kRgb && space != kSRgb)
      Error(op, "RGBColor in the colour space " + SpaceName(space) +
                    "; it needs eRGB or eSRGB [colour source] (ColorSpaceMismatch)");
    if (gray && space != kGray)
      Error(op, "GrayLevel in the colour space " + SpaceName(space) +
                    "; it needs eGray [colour source] (ColorSpaceMismatch)");
  }

  void BeginRaster(const Operation& op) {
    // Drops a check left over from an earlier raster that had no data block, so it cannot be
    // charged to this one.
    pending_palette_ = nullptr;
    if (!page_) return;  // a pattern of the session has no page state to check
    if (!Need(op, kColourSpace)) return;
    const Value* mapping = op.Find(attr::kColorMapping);
    if (mapping && mapping->Int() == kIndexedPixel) {
      // A JPEG image carries its own colours: the palette is checked at the
      // first block that is not JPEG.
      palette_image_ = op;
      // The pointer doubles as the flag that a check is due. It refers to the member copy, so the
      // later error names the operator that began the raster and not the data block that triggered
      // the check.
      pending_palette_ = &palette_image_;
    }
  }

  // Compares the palette's byte count with the one the pixel depth implies. Eight-bit pixels in
  // eRGB need 256 x 3 = 768 bytes, and one-bit pixels in eGray need 2 x 1 = 2.
  void CheckPalette(const Operation& image) {
    const State& s = state();
    if (!s.palette) {
      Error(image, "indexed pixels in the colour space " + SpaceName(s.colour_space) +
                       ", which carries no palette [palette] (MissingPalette)");
      return;
    }
    const Value* depth = image.Find(attr::kColorDepth);
    const long long bits = depth ? DepthBits(depth->Int()) : 0;
    const long long components = Components(s.colour_space);
    if (bits == 0 || components == 0) return;
    const std::size_t expected = static_cast<std::size_t>((1LL << bits) * components);
    if (s.palette_bytes != expected)
      Error(image, "a palette of " + std::to_string(s.palette_bytes) + " bytes for " + std::to_string(bits) +
                       "-bit indexed pixels in " + SpaceName(s.colour_space) + ", which need " +
                       std::to_string(1LL << bits) + " x " + std::to_string(components) + " = " +
                       std::to_string(expected) + " [palette] (ImagePaletteMismatch)");
  }

  // The stack holds at least one state: it starts with one, page boundaries reset it to one, and
  // PopGS leaves the last in place. back() relies on that.
  State& state() { return gs_.back(); }

  // An operator that uses a part of the state with no default: it must be
  // set on this page.
  bool Need(const Operation& op, Item item) {
    // Outside a page there is no page state to miss, so the item counts as present.
    if (!page_ || state().set[item]) return true;
    // A page body checked on its own may depend on state set up elsewhere. The answer is still
    // false, so callers skip the tests that need the value, but no error is raised.
    if (!page_state_) return false;
    // One report per item and page is enough; without the flag a page lacking a brush would repeat
    // the error at each shape.
    if (!reported_[item]) {
      reported_[item] = true;
      Error(op, "uses the " + std::string(kItemNames[item]) + ", which is not set on page " +
                    std::to_string(report_->pages.size()) + " (each page starts with it unknown; " +
                    kItemSetters[item] + " first)");
    }
    return false;
  }

  // An operator that uses a part of the state with a default: wrong when an
  // earlier page set it and this one does not.
  void Rely(const Operation& op, Item item) {
    if (!page_state_ || !page_ || state().set[item] || reported_[item]) return;
    const int earlier = last_set_page_[item];
    // A negative value means no page has set the item, so the job uses the default and nothing is
    // wrong. A value equal to the current page means it was set here and then undone by PopGS. If
    // page 1 sets a clip and page 2 draws without one, earlier is 1 against 2 and the error
    // follows.
    if (earlier < 0 || earlier >= static_cast<int>(report_->pages.size())) return;
    reported_[item] = true;
    Error(op, "relies on the " + std::string(kItemNames[item]) + " set on page " + std::to_string(earlier) +
                  ", not on page " + std::to_string(report_->pages.size()) + " (each page starts with it unknown; " +
                  kItemSetters[item] + " first)");
  }

  void Set(Item item) {
    state().set[item] = true;
    // Remembers the page by its number counted from 1, which is the number of pages begun so far.
    // What is set outside a page is not recorded, because BeginPage wipes it.
    if (page_) last_set_page_[item] = static_cast<int>(report_->pages.size());
  }

  void RelyOnTransform(const Operation& op) {
    for (Item item : {kPageOrigin, kPageRotation, kPageScale}) Rely(op, item);
  }

  void Paint(const Operation& op, bool pen) {
    Need(op, kBrush);
    // The pen width matters only if there is a pen that draws. The test order keeps a missing pen
    // from causing a second error about its width, and a null pen from causing one at all.
    if (pen && Need(op, kPen) && !state().null_pen) Rely(op, kPenWidth);
    Rely(op, kRop);
    RelyOnTransform(op);
    Rely(op, kClip);
  }

  void BeginPage(const Operation& op) {
    report_->pages.emplace_back();
    page_ = &report_->pages.back();
    page_->offset = op.offset;
    // The state starts afresh, while last_set_page_, patterns_ and the font sets are left alone.
    // Rely needs the memory of earlier pages to notice state that was carried over.
    gs_.assign(1, State{});
    reported_ = {};
    turn_read_ = false;
    transform_changed_ = false;
    if (const Value* size = op.Find(attr::kMediaSize)) {
      const protocol::MediaSize* media = size->shape == Shape::kArray ? protocol::FindMediaSizeName(size->Text())
                                                                      : protocol::FindMediaSize(size->Int());
      // An unlisted size keeps -1 as its value. Its name is then the text the job gave, or empty
      // if the job gave a number.
      page_->media_size = media ? media->value : -1;
      page_->media_name = media ? media->name : size->shape == Shape::kArray ? size->Text() : "";
    } else if (const Value* custom = op.Find(attr::kCustomMediaSize)) {
      page_->media_name = "custom";
      page_->custom_width = custom->Number(0);
      page_->custom_height = custom->Number(1);
      if (const Value* units = op.Find(attr::kCustomMediaSizeUnits))
        page_->custom_units = static_cast<int>(units->Int());
    }
    if (const Value* orientation = op.Find(attr::kOrientation)) {
      page_->orientation = static_cast<int>(orientation->Int());
      const char* name = protocol::EnumValueName("Orientation", orientation->Int());
      page_->orientation_name = name ? name : "";
    }
  }

  // The page's printed orientation, read where its drawing starts.
  void ReadTurn() {
    turn_read_ = true;
    // Brings the summed angle into 0 to 359, so a total of -90 is stored as 270.
    page_->turn = static_cast<int>(((state().angle % 360) + 360) % 360);
    if (page_->orientation < 0 || page_->orientation > 3 || page_->turn % 90 != 0) return;
    // A quarter turn advances the orientation by one, wrapping after the fourth: orientation 3
    // turned by 90 gives (3 + 1) % 4 = 0. An unknown orientation or a turn that is no right angle
    // leaves the printed name unset.
    const char* name = protocol::EnumValueName("Orientation", (page_->orientation + page_->turn / 90) % 4);
    page_->printed_orientation_name = name ? name : "";
  }

  // What an operator does to the state, and what it uses of it.
  void Apply(const Operation& op) {
    // Runs before the operator takes effect, so the orientation comes from the set-up that
    // precedes it. EndPage is no set-up operator, so a page without drawing still gets its
    // orientation read there.
    if (page_ && !turn_read_ && !IsPageSetUp(op.code)) ReadTurn();
    if (page_ && IsDrawing(op.code)) Place(op);
    switch (op.code) {
      case op::kBeginPage:
        BeginPage(op);
        break;
      case op::kEndPage:
        // erase returns the next valid iterator, so the loop advances through exactly one of the
        // two branches. Patterns with a persistence of 2 or more stay selectable on later pages.
        for (auto it = patterns_.begin(); it != patterns_.end();)
          it = it->second < 2 ? patterns_.erase(it) : std::next(it);  // temporary and page patterns end here
        gs_.assign(1, State{});
        break;
      case op::kPushGS:
        // The argument refers to an element of the same vector. push_back is required to copy it
        // correctly even when the vector has to grow.
        gs_.push_back(state());
        break;
      case op::kPopGS:
        if (gs_.size() > 1) gs_.pop_back();
        // The restored transform may well equal the last placement's. The flag only asks Place to
        // compare, so a balanced push and pop does not create a placement by itself.
        transform_changed_ = true;
        break;
      case op::kSetColorSpace: {
        State& s = state();
        Set(kColourSpace);
        const Value* space = op.Find(attr::kColorSpace);
        s.colour_space = space ? space->Int() : -1;
        const Value* palette = op.Find(attr::kPaletteData);
        // A colour space without PaletteData removes the palette of the one before it, so indexed
        // pixels need a palette in the latest SetColorSpace.
        s.palette = palette != nullptr;
        s.palette_bytes = palette ? palette->numbers.size() : 0;
        // Selecting a colour space with red, green and blue is enough to make the page a colour
        // page, whether or not something coloured is drawn. Later grey spaces do not take it back.
        if (page_ && (s.colour_space == kRgb || s.colour_space == kSRgb)) page_->colour = true;
        break;
      }
      case op::kSetBrushSource:
        Set(kBrush);
        break;
      case op::kSetPenSource:
        Set(kPen);
        state().null_pen = op.Has(attr::kNullPen);
        break;
      case op::kSetPenWidth:
        Set(kPenWidth);
        break;
      case op::kSetROP:
        Set(kRop);
        break;
      case op::kSetPageOrigin:
        Set(kPageOrigin);
        if (const Value* origin = op.Find(attr::kPageOrigin))
          Transform(Ctm{1, 0, 0, 1, origin->Number(0), origin->Number(1)});
        break;
      case op::kSetPageRotation:
        Set(kPageRotation);
        if (const Value* angle = op.Find(attr::kPageAngle)) {
          // Rotations add up: two of 90 make 180. The sum is kept beside the matrix because
          // ReadTurn needs the plain angle, without the influence of scales or mirroring.
          state().angle += angle->Int();
          Transform(Rotation(angle->Int()));
        }
        break;
      case op::kSetPageScale:
        Set(kPageScale);
        Scale(op);
        break;
      case op::kSetPageDefaultCTM:
        // Returning to the default transform settles origin, rotation and scale together, so a
        // page that starts with it relies on none of an earlier page's values.
        for (Item item : {kPageOrigin, kPageRotation, kPageScale}) Set(item);
        state().angle = 0;
        state().ctm = Ctm{};
        transform_changed_ = true;
        break;
      case op::kBeginSession:
        if (const Value* units = op.Find(attr::kUnitsPerMeasure)) session_units_ = units->Number(0);
        if (const Value* measure = op.Find(attr::kMeasure)) session_measure_ = measure->Int();
        break;
      case op::kSetClipReplace:
      case op::kSetClipIntersect:
      case op::kSetClipRectangle:
      case op::kSetClipToPage:
      case op::kSetPathToClip:
        Set(kClip);
        break;
      case op::kSetCursor:
        RelyOnTransform(op);
        Set(kCursor);
        break;
      case op::kSetCursorRel:
        // A relative move starts from the old cursor, so the reliance has to be tested before Set
        // marks the cursor as known. The path and text operators below keep the same order.
        Rely(op, kCursor);
        Set(kCursor);
        break;
      case op::kPaintPath:
        Paint(op, true);
        break;
      case op::kRectangle:
      case op::kEllipse:
      case op::kPie:
      case op::kChord:
      case op::kRoundRectangle:
        RelyOnTransform(op);
        Paint(op, true);
        break;
      case op::kRectanglePath:
      case op::kEllipsePath:
      case op::kPiePath:
      case op::kChordPath:
      case op::kRoundRectanglePath:
        RelyOnTransform(op);
        break;
      case op::kArcPath:
      case op::kLinePath:
      case op::kLineRelPath:
      case op::kBezierPath:
      case op::kBezierRelPath:
        RelyOnTransform(op);
        // Of these path operators the arc is the one not tested for an earlier cursor. It still
        // leaves a cursor behind, as the others do.
        if (op.code != op::kArcPath) Rely(op, kCursor);
        Set(kCursor);
        break;
      case op::kText:
        Paint(op, false);
        Rely(op, kCursor);
        Set(kCursor);
        break;
      case op::kTextPath:
        RelyOnTransform(op);
        Rely(op, kCursor);
        Set(kCursor);
        break;
      case op::kBeginImage:
        // Unlike Paint, this asks for neither brush nor pen. The cursor is tested because the
        // image is placed by it.
        Rely(op, kRop);
        RelyOnTransform(op);
        Rely(op, kClip);
        Rely(op, kCursor);
        break;
      case op::kBeginRastPattern:
        if (const Value* id = op.Find(attr::kPatternDefineID)) {
          const Value* persistence = op.Find(attr::kPatternPersistence);
          // The id and persistence wait here until EndRastPattern enters them, so a pattern cannot
          // be selected while it is still being defined. A missing persistence counts as 0, which
          // ends the pattern with the page.
          pattern_ = {id->Int(), persistence ? persistence->Int() : 0};
        }
        break;
      case op::kEndRastPattern:
        patterns_[pattern_.first] = pattern_.second;
        break;
      case op::kBeginFontHeader:
        if (const Value* name = op.Find(attr::kFontName)) {
          fonts_.insert(name->Text());
          // Defining a font again after RemoveFont makes it selectable again.
          removed_fonts_.erase(name->Text());
        }
        break;
      case op::kRemoveFont:
        if (const Value* name = op.Find(attr::kFontName)) {
          fonts_.erase(name->Text());
          removed_fonts_.insert(name->Text());
        }
        break;
      case op::kSetFont:
        if (const Value* name = op.Find(attr::kFontName)) {
          const std::string font = name->Text();
          if (removed_fonts_.count(font))
            Error(op, "selects the font " + Quoted(font) + " after RemoveFont (UndefinedFontName)");
          else if (!fonts_.count(font))
            for (const auto& [defined, at] : font_definitions_)
              if (defined == font && at > op.offset) {
                Error(op, "selects the font " + Quoted(font) + " before the job defines it at byte " +
                              std::to_string(at) + " (UndefinedFontName)");
                break;
              }
        }
        break;
      default:
        break;
    }
  }

  // A transform of the user's space, applied before the current one.
  void Transform(const Ctm& before) {
    // The new step applies to the user's point first and the existing transform after it. After an
    // origin of (100, 200), a scale of 2 takes the point (1, 1) to (2, 2) and then to (102, 202).
    state().ctm = Then(before, state().ctm);
    transform_changed_ = true;
  }

  // SetPageScale by its factors, or by units per measure against the
  // session's.
  void Scale(const Operation& op) {
    double sx = 1, sy = 1;
    if (const Value* scale = op.Find(attr::kPageScale)) {
      sx = scale->Number(0);
      sy = scale->Number(1);
    } else if (const Value* units = op.Find(attr::kUnitsPerMeasure)) {
      const Value* measure = op.Find(attr::kMeasure);
      const double given = measure ? PerInch(measure->Int()) : 0, session = PerInch(session_measure_);
      // An unknown measure or a unit count of zero or less gives no usable factor. The transform
      // stays as it was, which also avoids a division by zero.
      if (given <= 0 || session <= 0 || units->Number(0) <= 0 || units->Number(1) <= 0) return;
      // A new unit is the session's units per inch over the new units per
      // inch, in session units.
      sx = session_units_ * session / (units->Number(0) * given);
      sy = session_units_ * session / (units->Number(1) * given);
    } else {
      return;
    }
    Transform(Ctm{sx, 0, 0, sy, 0, 0});
  }

  // A drawing on the page: under a transform other than the last
  // placement's, it starts a new placement.
  void Place(const Operation& op) {
    const Ctm& m = state().ctm;
    std::vector<PagePlacement>& placements = page_->placements;
    const bool same =
        !placements.empty() && Same(m, Ctm{placements.back().a, placements.back().b, placements.back().c,
                                           placements.back().d, placements.back().tx, placements.back().ty});
    // A page's first drawing opens a placement in any case. After that the comparison is with the
    // last placement alone, so drawing under transforms A, B and A again yields three placements.
    if (placements.empty() || (transform_changed_ && !same)) {
      PagePlacement p;
      p.a = m.a, p.b = m.b, p.c = m.c, p.d = m.d, p.tx = m.tx, p.ty = m.ty;
      // Reads the turn back from where the x axis points. Rotation(90) gives a = 0 and b = -1, so
      // atan2(1, 0) is 90 degrees. The sign of b is flipped because y runs downwards.
      const double degrees = std::atan2(-m.b, m.a) * 180.0 / std::acos(-1.0);
      p.turn = static_cast<int>(((std::lround(degrees) % 360) + 360) % 360);
      // The lengths of the transformed axes give the scales without the turn: a scale of 2 under a
      // quarter turn has a = 0 and b = -2, and hypot gives 2. The result has no sign, so mirroring
      // is recorded separately below.
      p.scale_x = std::hypot(m.a, m.b);
      p.scale_y = std::hypot(m.c, m.d);
      // A negative determinant means that one axis is flipped: factors -1 and 1 give -1. Flipping
      // both gives 1, which is the same as a half turn and not a mirror image.
      p.mirrored = m.a * m.d - m.b * m.c < 0;
      p.offset = op.offset;
      placements.push_back(p);
    }
    transform_changed_ = false;
    if (op.code == op::kText)
      if (const Value* text = op.Find(attr::kTextData)) placements.back().texts.push_back(text->Text());
  }

  CheckReport* report_;
  const bool page_state_;
  bool transform_changed_ = false;  // since the last placement
  double session_units_ = 600;      // BeginSession's UnitsPerMeasure
  long long session_measure_ = 0;   // and its Measure
  CheckedPage* page_ = nullptr;
  bool turn_read_ = false;  // the page's printed orientation is read
  std::vector<State> gs_{State{}};
  std::array<bool, kItems> reported_{};
  // Filled with -1 for "not set on a page so far", which Rely treats as using the default.
  std::array<int, kItems> last_set_page_ = [] {
    std::array<int, kItems> pages{};
    pages.fill(-1);
    return pages;
  }();
  std::map<long long, long long> patterns_;  // defined patterns and their persistence
  std::pair<long long, long long> pattern_{0, 0};
  Operation palette_image_;
  const Operation* pending_palette_ = nullptr;
  std::set<std::string> fonts_;
  std::set<std::string> removed_fonts_;
  // A multimap, because a job may define the same font name several times, and SetFont looks for a
  // definition that lies behind its own position.
  std::multimap<std::string, std::size_t> font_definitions_;
  std::size_t visited_ = 0;
};

// A failed decode is recorded as the first error, and the operators that were decoded are still
// replayed, so the report can hold errors of both kinds.
CheckReport Check(std::span<const std::uint8_t> stream, const DecodeOptions& options, bool page_state) {
  CheckReport report;
  report.decoded = Decode(stream.data(), stream.size(), options);
  if (!report.decoded.ok) report.errors.push_back("read: " + report.decoded.error);
  Checker checker(&report, page_state);
  checker.Run();
  return report;
}

}  // namespace

std::string CheckReport::Text() const {
  std::string text;
  for (const std::string& error : errors) text += error + "\n";
  return text;
}

CheckReport CheckJob(std::span<const std::uint8_t> stream, const DecodeOptions& options) {
  return Check(stream, options, true);
}

// For operators taken out of their page: missing page state raises no error, but attribute checks
// and rules between values that are known still apply.
CheckReport CheckOperators(std::span<const std::uint8_t> stream, const DecodeOptions& options) {
  return Check(stream, options, false);
}

// Returns one line per difference, empty if the job matches. A negative page count or colour and
// an empty name mean that the point was not asked about. The same expectation is applied to each
// page, so a job with mixed media differs on some of them.
std::vector<std::string> CompareWith(const CheckReport& report, const JobExpectation& expected) {
  std::vector<std::string> differences;
  if (expected.pages >= 0 && report.pages.size() != static_cast<std::size_t>(expected.pages))
    differences.push_back(std::to_string(report.pages.size()) + " pages, asked " + std::to_string(expected.pages));
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    const CheckedPage& page = report.pages[i];
    const std::string which = "page " + std::to_string(i + 1) + ": ";
    if (!expected.media_name.empty() && page.media_name != expected.media_name)
      differences.push_back(which + "media " + Quoted(page.media_name) + ", asked " + Quoted(expected.media_name));
    if (!expected.orientation_name.empty() && page.printed_orientation_name != expected.orientation_name)
      differences.push_back(which + "orientation " + Quoted(page.printed_orientation_name) + ", asked " +
                            Quoted(expected.orientation_name));
    if (expected.colour >= 0 && page.colour != (expected.colour == 1))
      differences.push_back(which + (page.colour ? "colour, asked grey" : "grey, asked colour"));
  }
  return differences;
}

// Returns 0 if the job is clean and as asked, 1 if there are errors or differences, and 2 for
// wrong usage or a file that cannot be opened. The text goes to out, replacing what was there.
int CheckCommand(const std::vector<std::string>& args, std::string* out) {
  const std::string usage =
      "usage: pclxl_check FILE [--form job|pages|body] [--pages N] [--media NAME] [--orientation NAME] "
      "[--colour 0|1]\n";
  if (args.empty()) {
    *out = usage;
    return 2;
  }
  JobExpectation expected;
  std::string form = "job";
  // Options come in pairs of name and value, so the index moves by two, and a last name without a
  // value gives the usage text.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      *out = usage;
      return 2;
    }
    const std::string& value = args[i + 1];
    // Digits alone count as a number, so an empty value or "-1" is turned away before std::stoi
    // sees it.
    const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (args[i] == "--form" && (value == "job" || value == "pages" || value == "body")) {
      form = value;
    } else if (args[i] == "--pages" && number) {
      expected.pages = std::stoi(value);
    } else if (args[i] == "--media") {
      expected.media_name = value;
    } else if (args[i] == "--orientation") {
      expected.orientation_name = value;
    } else if (args[i] == "--colour" && (value == "0" || value == "1")) {
      expected.colour = value == "1" ? 1 : 0;
    } else {
      *out = usage;
      return 2;
    }
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    *out = "cannot read " + args[0] + "\n";
    return 2;
  }
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Pages without their session, or a page body, are read inside a session
  // and a page of the command's own.
  std::vector<std::uint8_t> bytes;
  if (form != "job") {
    const std::string_view header = ") HP-PCL XL;2;1;pclxl_check\n";
    bytes.assign(header.begin(), header.end());
    bytes.insert(bytes.end(), std::begin(kSessionStart), std::end(kSessionStart));
    if (form == "body") bytes.push_back(op::kBeginPage);
  }
  // Taken before the file is appended, so it is the shift between reported positions and the
  // file's own. For pages it is 28 header bytes and 21 of session start, 49 in all, so an error at
  // byte 60 lies at offset 11 of the file. A body adds one more for BeginPage.
  const std::size_t ahead = bytes.size();
  bytes.insert(bytes.end(), file.begin(), file.end());
  // The closing bytes mirror the opening ones from the inside out: the page ends before the data
  // source and session do.
  if (form == "body") bytes.push_back(op::kEndPage);
  if (form != "job") bytes.insert(bytes.end(), std::begin(kSessionEnd), std::end(kSessionEnd));
  const CheckReport report = form == "body" ? CheckOperators(bytes) : CheckJob(bytes);
  *out = ahead ? "byte positions count " + std::to_string(ahead) + " bytes of session ahead of the file\n" : "";
  *out += std::to_string(report.pages.size()) + " pages\n";
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    const CheckedPage& page = report.pages[i];
    *out += "page " + std::to_string(i + 1) + ": media " + page.media_name + ", orientation " +
            page.printed_orientation_name + ", " + std::to_string(page.operators) + " operators, " +
            (page.colour ? "colour" : "grey") + "\n";
    for (const PagePlacement& placed : page.placements) {
      char line[160];
      // snprintf cuts a line that would exceed the buffer. The texts are of unknown length, so
      // they are appended to the string directly and not formatted through it.
      std::snprintf(line, sizeof line, "  placed at (%.0f, %.0f), turned %d, scale %.4f x %.4f%s:", placed.tx,
                    placed.ty, placed.turn, placed.scale_x, placed.scale_y, placed.mirrored ? ", mirrored" : "");
      *out += line;
      for (const std::string& text : placed.texts) *out += " " + Quoted(text);
      *out += "\n";
    }
  }
  *out += report.Text();
  const std::vector<std::string> differences = CompareWith(report, expected);
  for (const std::string& difference : differences) *out += difference + "\n";
  return report.ok() && differences.empty() ? 0 : 1;
}

}  // namespace qvtest::pclxl

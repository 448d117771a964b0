/*
 * Decodes a PCL XL byte stream into a list of operations and checks its structure on the way,
 * giving up at the first fault. Decode hands the input to a Reader, which steps over an optional
 * ticket and PJL block, takes byte order and version from the header line, then loops over tagged
 * values, attribute identifiers, operators and embedded data. An operator must pass the place,
 * attribute and form checks before Apply moves the Context on, for example from session to page. A
 * finished stream definition goes through the same loop with a fresh Context, while fonts,
 * patterns and defined streams stay shared in the Reader.
 */
#include "support/pclxl/pclxl_decoder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "support/pclxl/pclxl_tables.h"

namespace qvtest::pclxl {
namespace {

using tables::AttributeSpec;
using tables::OperatorSpec;

// The universal exit sequence. It may open a PJL block and must open whatever follows EndSession.
// The hex escape ends at the percent sign, which is no hex digit.
constexpr std::string_view kUel = "\x1B%-12345X";
// Bounds two recursions: stream definitions inside stream bodies, and chains of ExecStream from
// one stream to the next.
constexpr int kMaxStreamNesting = 32;
// Counted without the line feed. ReadHeader searches the whole remaining input for a line feed, so
// this limit is what turns down one found far away.
constexpr std::size_t kMaxHeaderLine = 256;

// Writes the lowest digits nibbles, highest first, so leading zeros are kept and higher bits are
// dropped: Hex(5) gives 0x05.
std::string Hex(unsigned value, int digits = 2) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

// Bytes per element. The default case covers the 32-bit integers and the real type. The result is
// at least 1, which ReadValue needs because it divides by it.
int BaseSize(Base base) {
  switch (base) {
    case Base::kUByte:
      return 1;
    case Base::kUInt16:
    case Base::kSInt16:
      return 2;
    default:
      return 4;
  }
}

// The enumerator's value is the bit position, so the masks in the attribute table depend on the
// order of the enumerators. CheckAttributes tests these bits against bases and shapes.
std::uint8_t BaseBit(Base base) { return static_cast<std::uint8_t>(1u << static_cast<int>(base)); }
std::uint8_t ShapeBit(Shape shape) { return static_cast<std::uint8_t>(1u << static_cast<int>(shape)); }

// Splits a tag into its element type (low three bits) and its shape (the rest): 0xC9 has low bits
// 1 and upper part 0xC8, so it is an array of base number 1. The cast of the low bits needs the
// Base enumerators to run from 0 to 5 in tag order. On false neither output is written.
bool TagShape(std::uint8_t tag, Base* base, Shape* shape) {
  const int low = tag & 0x07;
  if (low > 5) return false;
  switch (tag & 0xF8) {
    case 0xC0:
      *shape = Shape::kScalar;
      break;
    case 0xC8:
      *shape = Shape::kArray;
      break;
    case 0xD0:
      *shape = Shape::kXy;
      break;
    case 0xE0:
      *shape = Shape::kBox;
      break;
    default:
      return false;
  }
  *base = static_cast<Base>(low);
  return true;
}

// Tells ReadOperations whether a byte starts a value; the bytes it refuses are attribute markers,
// data lengths or operator codes.
bool IsValueTag(std::uint8_t byte) {
  Base base;
  Shape shape;
  return TagShape(byte, &base, &shape);
}

// Graphics state the reader follows for its checks.
struct Graphics {
  // A count of 0 makes BeginRaster set the bits per pixel to 0, which turns off the data size
  // checks in ReadRaster.
  int color_components = 1;  // gray until SetColorSpace says otherwise; 0: unknown
  bool font = false;         // a font is selected (SetFont in this page)
};

// Progress through the open image or raster pattern. BeginRaster resets it, ReadRaster adds to
// lines, and the end operator demands that lines equals height.
struct ImageState {
  long long width = 0;
  long long height = 0;
  long long bits = 0;  // per pixel
  long long lines = 0;
};

// State of one run of ReadOperations: the main stream has one and a stream body gets its own. What
// must outlast a body, such as defined fonts, lives in Reader instead.
struct Context {
  // The current place, tested by AND with an operator's mask from the tables. EndSession sets it
  // to 0, which matches no mask and ends the operator loop.
  std::uint16_t where = tables::kOutside;
  // A single slot and not a stack, so it remembers one level of definition at a time.
  std::uint16_t outer = 0;  // where a font, stream or image definition returns to
  // Holds at least one entry throughout, because PopGS refuses to remove the last one. The calls
  // to back() rely on that.
  std::vector<Graphics> gs{Graphics{}};
  ImageState image;
  std::string font;  // the font of an open header or character
  bool font_header_read = false;
  std::string stream_name;
  // ReadStream appends its pieces here and nothing is parsed before EndStream, so an operator may
  // be split between two pieces.
  std::vector<std::uint8_t> stream_body;
  bool data_source_open = false;
};

// Serves one input: the byte order, version and definitions it gathers are not reset. It owns
// neither the options nor the result, so both must outlive it.
class Reader {
 public:
  Reader(const DecodeOptions& options, Decoded* out) : options_(options), out_(out) {}

  // Success is set in the last step, after the checks have passed. Operators are appended as they
  // are read, so a failed result still holds those that came before the fault.
  void Run(const std::uint8_t* data, std::size_t size) {
    std::size_t start = 0;
    if (!ReadPjl(data, size, &start)) return;
    std::size_t pos = start;
    if (!ReadHeader(data, size, &pos, &out_->header, true)) return;
    Context context;
    // The input is then a fragment from within a session, so it starts as if BeginSession and
    // OpenDataSource had already run.
    if (options_.session_implied) {
      context.where = tables::kSession;
      context.data_source_open = true;
    }
    std::size_t end = 0;
    if (!ReadOperations(data, size, pos, 0, &context, &out_->operations, &end, 0)) return;
    // A fragment that stops between pages is accepted even when an EndSession is required. If it
    // does contain EndSession, the place is 0 and the trailer check below applies.
    if (options_.session_implied && context.where == tables::kSession) {
      // The session goes on elsewhere.
    } else if (context.where != 0) {
      // Without this option a stream may stop inside a page or an image, provided that its last
      // operator is complete.
      if (options_.require_end_session) {
        Fail(size, context.where == tables::kOutside ? "the stream has no BeginSession"
                                                     : "the stream ends inside " + Where(context));
        return;
      }
    } else if (end < size) {
      // The loop stops before the end of the input just for EndSession, so these bytes lie behind
      // it. They must start with the universal exit and are kept unparsed as the trailer.
      std::string_view rest(reinterpret_cast<const char*>(data) + end, size - end);
      if (rest.substr(0, kUel.size()) != kUel) {
        Fail(end, "bytes after EndSession that are no universal exit");
        return;
      }
      out_->trailer = std::string(rest);
    }
    // Counting EndPage rather than BeginPage leaves out a page that the input breaks off.
    for (const Operation& op : out_->operations)
      if (op.code == op::kEndPage) ++out_->pages;
    out_->ok = true;
  }

 private:
  // Keeps the first message and its offset, so a later call while unwinding cannot hide the
  // original fault. It returns false so that callers can report and leave in one statement.
  bool Fail(std::size_t at, const std::string& message) {
    if (out_->error.empty()) {
      out_->error = message + " (at byte " + std::to_string(at) + ")";
      out_->error_offset = at;
    }
    return false;
  }

  // The default case serves both the start of the input and the place 0 after EndSession.
  static std::string Where(const Context& c) {
    switch (c.where) {
      case tables::kSession:
        return "the session";
      case tables::kPage:
        return "a page";
      case tables::kImage:
        return "an image";
      case tables::kPattern:
        return "a raster pattern";
      case tables::kScan:
        return "a scan-line block";
      case tables::kFontHeader:
        return "a font header";
      case tables::kChar:
        return "a character definition";
      case tables::kStreamDef:
        return "a stream definition";
      default:
        return "no session";
    }
  }

  // A special-pages ticket ahead of the PJL block: the XML document up to
  // its closing "</vpif>", which the universal exit follows.
  bool ReadTicket(std::string_view text, std::size_t* start) {
    constexpr std::string_view kOpen = "<?xml", kClose = "</vpif>";
    // No ticket is a normal case: start keeps the 0 that the caller put there.
    if (text.substr(0, kOpen.size()) != kOpen) return true;
    const std::size_t close = text.find(kClose);
    if (close == std::string_view::npos) return Fail(0, "a job ticket without its closing </vpif>");
    *start = close + kClose.size();
    // The universal exit is only looked at here, not consumed, because ReadPjl expects to find it
    // at the start of the text that remains.
    if (text.substr(*start, kUel.size()) != kUel) return Fail(*start, "a job ticket that no universal exit follows");
    out_->ticket = std::string(text.substr(0, *start));
    return true;
  }

  // Sets start to the first byte of the stream header. Without a universal exit that is the very
  // beginning, since a ticket is accepted only when the exit follows it.
  bool ReadPjl(const std::uint8_t* data, std::size_t whole, std::size_t* start) {
    std::string_view all(reinterpret_cast<const char*>(data), whole);
    std::size_t ticket = 0;
    // With PJL not allowed a ticket is not looked for either; its opening "<" then fails in
    // ReadHeader, where it is no binding.
    if (options_.allow_pjl && !ReadTicket(all, &ticket)) return false;
    // Offsets below are those of the whole input.
    data += ticket;
    const std::size_t size = whole - ticket;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    *start = ticket;
    if (text.substr(0, kUel.size()) != kUel) return true;
    if (!options_.allow_pjl) return Fail(0, "a PJL block where the stream should start");
    // The first line begins right behind the universal exit, so the ENTER LANGUAGE command may
    // stand on the same line as the exit.
    std::size_t line = kUel.size();
    while (line < size) {
      std::size_t lf = text.find('\n', line);
      // A last line without a line feed cannot end the block, because the stream header has to
      // start on the byte after a line feed.
      if (lf == std::string_view::npos) break;
      std::string upper(text.substr(line, lf - line));
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF, and a plain char may be negative.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Searching backwards from position 0 tests for a prefix only. The language named on the
      // line is not compared; ReadHeader judges the stream itself.
      if (upper.rfind("@PJL ENTER LANGUAGE", 0) == 0) {
        // Here lf counts from the end of the ticket, so the saved text excludes the ticket, while
        // start has the ticket length added back.
        out_->pjl = std::string(text.substr(0, lf + 1));
        *start = ticket + lf + 1;
        return true;
      }
      line = lf + 1;
    }
    return Fail(0, "a PJL block without \"@PJL ENTER LANGUAGE\"");
  }

  // The header line; the first one of the input sets the binding.
  bool ReadHeader(const std::uint8_t* data, std::size_t size, std::size_t* pos, std::string* header, bool first) {
    const std::size_t at = *pos;
    if (at >= size) return Fail(at, "no stream header");
    // The binding byte gives the byte order: 0x29, a closing parenthesis, means low byte first and
    // 0x28, an opening one, high byte first.
    const std::uint8_t binding = data[at];
    if (binding == 0x27) return Fail(at, "the ASCII binding is not read");
    if (binding != 0x29 && binding != 0x28) return Fail(at, "the stream header does not start with a binding");
    const std::uint8_t* lf = static_cast<const std::uint8_t*>(std::memchr(data + at, '\n', size - at));
    if (!lf) return Fail(at, "the stream header has no line feed");
    const std::size_t length = static_cast<std::size_t>(lf - (data + at));
    if (length > kMaxHeaderLine) return Fail(at, "the stream header is too long");
    std::string line(reinterpret_cast<const char*>(data + at), length);
    const std::string_view prefix = " HP-PCL XL;";
    // The binding byte is known not to be a line feed, so the line has at least one character and
    // compare at position 1 cannot throw. A line that is too short simply compares unequal.
    if (line.compare(1, prefix.size(), prefix) != 0) return Fail(at, "the stream header names no PCL XL stream");
    std::size_t i = 1 + prefix.size();
    // Reads up to four digits at i and moves i past them, which keeps the value far from overflow.
    // With a fifth digit the check for a semicolon fails.
    auto number = [&](int* value) {
      std::size_t digits = 0;
      *value = 0;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && digits < 4) {
        *value = *value * 10 + (line[i] - '0');
        ++i;
        ++digits;
      }
      return digits > 0;
    };
    int protocol_class = 0, revision = 0;
    if (!number(&protocol_class) || i >= line.size() || line[i] != ';')
      return Fail(at, "the stream header has no protocol class");
    ++i;
    // The line may end right after the revision; otherwise a semicolon must follow, and the text
    // behind it is not examined.
    if (!number(&revision) || (i < line.size() && line[i] != ';')) return Fail(at, "the stream header has no revision");
    // Class and revision fold into one number: "2;1" gives 2 * 10 + 1 = 21, and "3;0" gives 30,
    // the value from which two-byte attribute identifiers are accepted.
    const int version = protocol_class * 10 + revision;
    if (version != 11 && version != 20 && version != 21 && version != 30)
      return Fail(
          at, "protocol class " + std::to_string(protocol_class) + "." + std::to_string(revision) + " is not known");
    // Only the input's own header sets byte order and version. A header inside a stream body must
    // agree on the byte order, and its version changes nothing in the reader.
    if (first) {
      low_byte_first_ = binding == 0x29;
      out_->low_byte_first = low_byte_first_;
      out_->protocol_class = protocol_class;
      out_->protocol_revision = revision;
      class_version_ = version;
    } else if ((binding == 0x29) != low_byte_first_) {
      return Fail(at, "a stream body in another binding");
    }
    *header = line;
    *pos = at + length + 1;
    return true;
  }

  // Joins up to four bytes in the order of the binding: the bytes 34 12 give 0x1234 with low byte
  // first and 0x3412 otherwise. It checks no bounds, so callers must have made sure that size
  // bytes are there.
  std::uint32_t Unsigned(const std::uint8_t* p, int size) const {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const int shift = low_byte_first_ ? 8 * i : 8 * (size - 1 - i);
      v |= static_cast<std::uint32_t>(p[i]) << shift;
    }
    return v;
  }

  // A double holds the 32-bit integers and the real type exactly, so one number type serves for
  // all elements.
  double Element(const std::uint8_t* p, Base base) const {
    switch (base) {
      case Base::kUByte:
        return p[0];
      case Base::kUInt16:
        return Unsigned(p, 2);
      case Base::kUInt32:
        return Unsigned(p, 4);
      case Base::kSInt16:
        // The narrowing cast brings back the sign: FF FF is read as 65535 and becomes -1.
        return static_cast<std::int16_t>(Unsigned(p, 2));
      case Base::kSInt32:
        return static_cast<std::int32_t>(Unsigned(p, 4));
      case Base::kReal32: {
        const std::uint32_t bits = Unsigned(p, 4);
        float f;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules,
        // as a pointer cast would.
        std::memcpy(&f, &bits, 4);
        return f;
      }
    }
    return 0;
  }

  // A value at pos (its tag first).
  bool ReadValue(const std::uint8_t* data, std::size_t size, std::size_t base_offset, std::size_t* pos, Value* value) {
    // The caller has checked that a byte exists here. pos is written back only on success, so
    // after a failure it still points at the tag.
    const std::size_t at = *pos;
    const std::uint8_t tag = data[at];
    Base base;
    Shape shape;
    // The lookup in the tables comes on top of TagShape because later messages build strings from
    // TagText, which must not be null by then.
    if (!TagShape(tag, &base, &shape) || !tables::TagText(tag))
      return Fail(base_offset + at, "unknown data type " + Hex(tag));
    value->tag = static_cast<Tag>(tag);
    value->base = base;
    value->shape = shape;
    value->numbers.clear();
    std::size_t p = at + 1;
    std::size_t count = 1;
    if (shape == Shape::kXy) count = 2;
    if (shape == Shape::kBox) count = 4;
    if (shape == Shape::kArray) {
      if (p >= size) return Fail(base_offset + at, "an array without its length");
      // The length is itself a tagged scalar. For C8 C0 03 41 42 43 the count tag is C0, the count
      // 3 and p moves to 3; three one-byte elements follow and pos ends at 6.
      const std::uint8_t count_tag = data[p];
      if (count_tag == 0xC0) {
        if (p + 2 > size) return Fail(base_offset + at, "an array length runs past the end");
        count = data[p + 1];
        p += 2;
      } else if (count_tag == 0xC1) {
        if (p + 3 > size) return Fail(base_offset + at, "an array length runs past the end");
        count = Unsigned(data + p + 1, 2);
        p += 3;
      } else {
        return Fail(base_offset + p, "an array length of type " + Hex(count_tag) + " (ubyte or uint16 only)");
      }
    }
    const std::size_t element = static_cast<std::size_t>(BaseSize(base));
    // Dividing the bytes left, instead of multiplying the count, avoids overflow. The check stands
    // before reserve, so a false count cannot cause a large allocation.
    if (count > (size - p) / element)
      return Fail(base_offset + at, std::string(tables::TagText(tag)) + " runs past the end");
    value->numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) value->numbers.push_back(Element(data + p + i * element, base));
    *pos = p + count * element;
    return true;
  }

  // Checks an operator's attributes against its table entry. Later code leans on the result:
  // CheckForms and Apply use Find on required attributes without testing for null.
  bool CheckAttributes(const OperatorSpec& spec, const Operation& op, std::size_t at) {
    std::set<std::uint16_t> seen;
    for (const Attribute& a : op.attributes) {
      const AttributeSpec* attribute = tables::FindAttribute(a.id);
      const std::string name = attribute ? attribute->name : "attribute " + std::to_string(a.id);
      const bool known = std::find(spec.required.begin(), spec.required.end(), a.id) != spec.required.end() ||
                         std::find(spec.optional.begin(), spec.optional.end(), a.id) != spec.optional.end();
      if (!attribute || !known) return Fail(at, std::string(spec.name) + " takes no " + name);
      // Find returns the first match, so a second attribute with the same identifier would
      // otherwise go unnoticed.
      if (!seen.insert(a.id).second) return Fail(at, std::string(spec.name) + " has " + name + " twice");
      if (!(attribute->shapes & ShapeBit(a.value.shape)) || !(attribute->bases & BaseBit(a.value.base)))
        return Fail(
            at, name + " of " + spec.name + " cannot be " + tables::TagText(static_cast<std::uint8_t>(a.value.tag)));
    }
    // Naming the missing attribute assumes that required identifiers are themselves present in the
    // attribute table.
    for (std::uint16_t id : spec.required)
      if (!seen.count(id)) return Fail(at, std::string(spec.name) + " without " + tables::FindAttribute(id)->name);
    return true;
  }

  // Checks of the attribute forms that the tables cannot say.
  bool CheckForms(const Operation& op, std::size_t at) {
    // Counts how many of the listed attributes are present; the callers compare the count with 0,
    // 1 or 3 to express "none", "exactly one" or "all".
    auto one_of = [&](std::initializer_list<std::uint16_t> ids) {
      int n = 0;
      for (std::uint16_t id : ids) n += op.Has(id) ? 1 : 0;
      return n;
    };
    const std::string name = op.Name();
    switch (op.code) {
      case op::kSetBrushSource:
      case op::kSetPenSource: {
        const std::uint16_t null_attr = op.code == op::kSetBrushSource ? attr::kNullBrush : attr::kNullPen;
        if (one_of({attr::kRGBColor, attr::kGrayLevel, null_attr, attr::kPatternSelectID, attr::kPrimaryArray}) != 1)
          return Fail(at, name + " needs exactly one colour source");
        if (const Value* rgb = op.Find(attr::kRGBColor); rgb && rgb->numbers.size() != 3)
          return Fail(at, "RGBColor of " + name + " has " + std::to_string(rgb->numbers.size()) + " components");
        // A pattern counts as defined once its EndRastPattern has been read, and stays so for
        // later pages and stream bodies.
        if (const Value* id = op.Find(attr::kPatternSelectID); id && !patterns_.count(id->Int()))
          return Fail(at, name + " selects pattern " + std::to_string(id->Int()) + ", which is not defined");
        break;
      }
      case op::kSetColorSpace:
        if (op.Has(attr::kPaletteDepth) != op.Has(attr::kPaletteData))
          return Fail(at, "SetColorSpace needs PaletteDepth and PaletteData together");
        break;
      case op::kSetFont:
        // The two forms exclude each other: with PCLSelectFont none of the three may appear,
        // without it all three must.
        if (op.Has(attr::kPCLSelectFont) ? one_of({attr::kFontName, attr::kCharSize, attr::kSymbolSet}) != 0
                                         : one_of({attr::kFontName, attr::kCharSize, attr::kSymbolSet}) != 3)
          return Fail(at, "SetFont needs FontName, CharSize and SymbolSet, or PCLSelectFont alone");
        break;
      case op::kSetLineDash:
        if (one_of({attr::kLineDashStyle, attr::kSolidLine}) != 1)
          return Fail(at, "SetLineDash needs LineDashStyle or SolidLine");
        break;
      case op::kSetPageScale:
        if (op.Has(attr::kPageScale) ? (op.Has(attr::kMeasure) || op.Has(attr::kUnitsPerMeasure))
                                     : !(op.Has(attr::kMeasure) && op.Has(attr::kUnitsPerMeasure)))
          return Fail(at, "SetPageScale needs PageScale, or Measure with UnitsPerMeasure");
        break;
      case op::kBeginImage:
        if (one_of({attr::kDestinationSize, attr::kDestinationBox}) != 1)
          return Fail(at, "BeginImage needs DestinationSize or DestinationBox");
        break;
      case op::kText:
      case op::kTextPath: {
        // Spacing is given per character, so a text of 5 characters needs 5 values in a spacing
        // array. A missing array is fine.
        const std::size_t n = op.Find(attr::kTextData)->numbers.size();
        for (std::uint16_t id : {attr::kXSpacingData, attr::kYSpacingData})
          if (const Value* spacing = op.Find(id); spacing && spacing->numbers.size() != n)
            return Fail(at, AttributeName(id) + " of " + name + " has " + std::to_string(spacing->numbers.size()) +
                                " values for " + std::to_string(n) + " characters");
        break;
      }
      default:
        break;
    }
    return true;
  }

  // The embedded-data length that the attributes of a point list give.
  bool PointDataLength(const Operation& op, std::size_t at, bool* has_data, std::size_t* length) {
    const bool bezier = op.code == op::kBezierPath || op.code == op::kBezierRelPath;
    // The form with single points carries its coordinates in attributes, so has_data becomes false
    // and ReadOperations then refuses embedded data.
    if (!op.Has(attr::kNumberOfPoints)) {
      *has_data = false;
      if (op.Has(attr::kPointType)) return Fail(at, op.Name() + " has PointType without NumberOfPoints");
      const bool single = bezier
                              ? op.Has(attr::kControlPoint1) && op.Has(attr::kControlPoint2) && op.Has(attr::kEndPoint)
                              : op.Has(attr::kEndPoint);
      if (!single) return Fail(at, op.Name() + " without its points");
      return true;
    }
    if (op.Has(attr::kEndPoint) || op.Has(attr::kControlPoint1) || op.Has(attr::kControlPoint2))
      return Fail(at, op.Name() + " mixes a point list with single points");
    if (!op.Has(attr::kPointType)) return Fail(at, op.Name() + " with NumberOfPoints but without PointType");
    const long long n = op.Find(attr::kNumberOfPoints)->Int();
    const long long type = op.Find(attr::kPointType)->Int();
    // A Bezier segment takes two control points and an end point, so 6 points are two segments and
    // 7 are an error.
    if (bezier && n % 3 != 0)
      return Fail(at, op.Name() + " with " + std::to_string(n) + " points (not a multiple of 3)");
    // Bytes per coordinate; 0 marks an unknown type. A point has two coordinates, so 4 points of
    // type 2 need 4 * 2 * 2 = 16 bytes.
    long long element = 0;
    if (type == 0 || type == 1) element = 1;  // ubyte, sbyte
    if (type == 2 || type == 3) element = 2;  // uint16, sint16
    if (element == 0) return Fail(at, "PointType " + std::to_string(type) + " is not known");
    *has_data = true;
    *length = static_cast<std::size_t>(n * 2 * element);
    return true;
  }

  // Turns the ColorDepth code into bits per component. 0 stands for an unknown code, which
  // BeginRaster reports.
  static long long DepthBits(long long color_depth) {
    switch (color_depth) {
      case 0:
        return 1;
      case 1:
        return 4;
      case 2:
        return 8;
      default:
        return 0;
    }
  }

  // Shared by images and raster patterns. It checks the size and colour attributes and starts the
  // line count that ReadRaster and the end operators use.
  bool BeginRaster(const Operation& op, std::size_t at, Context* c) {
    const long long bits = DepthBits(op.Find(attr::kColorDepth)->Int());
    if (bits == 0) return Fail(at, op.Name() + " with ColorDepth " + std::to_string(op.Find(attr::kColorDepth)->Int()));
    const long long mapping = op.Find(attr::kColorMapping)->Int();
    if (mapping != 0 && mapping != 1) return Fail(at, op.Name() + " with ColorMapping " + std::to_string(mapping));
    c->image = ImageState{};
    c->image.width = op.Find(attr::kSourceWidth)->Int();
    c->image.height = op.Find(attr::kSourceHeight)->Int();
    if (c->image.width <= 0 || c->image.height <= 0) return Fail(at, op.Name() + " of no size");
    // With mapping 1 a pixel is a single component whatever the colour space is; otherwise the
    // current colour space decides. Depth code 2 with three components gives 8 * 3 = 24 bits per
    // pixel.
    const int components = mapping == 1 ? 1 : c->gs.back().color_components;
    c->image.bits = components == 0 ? 0 : bits * components;
    return true;
  }

  bool ReadRaster(const Operation& op, std::size_t at, Context* c) {
    const long long start = op.Find(attr::kStartLine)->Int();
    const long long block = op.Find(attr::kBlockHeight)->Int();
    // Blocks must follow one another without gap or overlap, so a block starts at the number of
    // lines read so far.
    if (start != c->image.lines)
      return Fail(at, op.Name() + " starts at line " + std::to_string(start) + " after " +
                          std::to_string(c->image.lines) + " lines");
    if (block <= 0 || start + block > c->image.height)
      return Fail(at, op.Name() + " of " + std::to_string(block) + " lines from line " + std::to_string(start) +
                          " of " + std::to_string(c->image.height));
    if (const Value* length = op.Find(attr::kBlockByteLength);
        length && static_cast<std::size_t>(length->Int()) != op.data.size())
      return Fail(at, op.Name() + " says " + std::to_string(length->Int()) + " bytes and carries " +
                          std::to_string(op.data.size()));
    const long long mode = op.Find(attr::kCompressMode)->Int();
    if (mode < 0 || mode > 3) return Fail(at, op.Name() + " with CompressMode " + std::to_string(mode));
    // Without a known pixel size the row length cannot be worked out, so the data is taken as it
    // is. Mode 2 data is not measured in either case.
    if (c->image.bits > 0) {
      const long long pad = op.Has(attr::kPadBytesMultiple) ? op.Find(attr::kPadBytesMultiple)->Int() : 4;
      if (pad < 1) return Fail(at, op.Name() + " with PadBytesMultiple 0");
      // Rows round up to whole bytes, then to the padding. With 10 pixels of 24 bits a row is 30
      // bytes, a padding of 4 makes it (30 + 3) / 4 * 4 = 32, and a block of 5 lines needs 160.
      const long long row = (c->image.width * c->image.bits + 7) / 8;
      const long long padded = (row + pad - 1) / pad * pad;
      const long long expected = padded * block;
      if (mode == 0 && static_cast<long long>(op.data.size()) != expected)
        return Fail(at, op.Name() + " carries " + std::to_string(op.data.size()) + " bytes for " +
                            std::to_string(block) + " lines of " + std::to_string(padded) + " bytes");
      if (mode == 1) {
        const long long decoded = PackBitsLength(op.data);
        if (decoded < 0) return Fail(at, op.Name() + " has run-length data that runs past its end");
        if (decoded != expected)
          return Fail(at, op.Name() + " has run-length data of " + std::to_string(decoded) + " bytes for " +
                              std::to_string(block) + " lines of " + std::to_string(padded) + " bytes");
      }
      if (mode == 3) {
        // Delta rows are held against the unpadded row length, unlike the other two modes.
        const std::string fault = DeltaRowFault(op.data, block, row);
        if (!fault.empty()) return Fail(at, op.Name() + " has delta-row data " + fault);
      }
    }
    c->image.lines += block;
    return true;
  }

  // The bytes PackBits data decodes to; -1 when a run goes past the data.
  static long long PackBitsLength(const std::vector<std::uint8_t>& data) {
    long long total = 0;
    std::size_t i = 0;
    while (i < data.size()) {
      // The control byte is signed. For 02 41 42 43 FE 00 the first one is 2, a literal of 3
      // bytes, and the next is -2, which repeats 00 three times, so the total is 6. The byte 0x80,
      // or -128, adds nothing and takes no further byte.
      const int count = static_cast<std::int8_t>(data[i++]);
      if (count >= 0) {  // a literal of count + 1 bytes
        // Comparing with the bytes left keeps i within the data, so the subtraction cannot wrap
        // round.
        if (data.size() - i < static_cast<std::size_t>(count) + 1) return -1;
        i += static_cast<std::size_t>(count) + 1;
        total += count + 1;
      } else if (count != -128) {  // a run of 1 - count copies of the next byte
        if (i >= data.size()) return -1;
        ++i;
        total += 1 - count;
      }
    }
    return total;
  }

  // Delta-row data: per row its byte count, then commands that replace
  // bytes within the row.  Empty when the rows fit exactly.
  std::string DeltaRowFault(const std::vector<std::uint8_t>& data, long long rows, long long row_bytes) const {
    // The text returned continues the caller's sentence "has delta-row data". Throughout, i stays
    // within the data and, inside a row, at or before end, so the unsigned subtractions do not
    // wrap.
    std::size_t i = 0;
    for (long long r = 0; r < rows; ++r) {
      if (data.size() - i < 2) return "without the length of row " + std::to_string(r);
      // A length of 0 is valid: the row has no commands and the loop below is skipped.
      const std::size_t length = Unsigned(data.data() + i, 2);
      i += 2;
      if (data.size() - i < length) return "whose row " + std::to_string(r) + " runs past the block";
      const std::size_t end = i + length;
      long long position = 0;
      while (i < end) {
        const std::uint8_t command = data[i++];
        // The top three bits hold the count less one and the low five the offset. Command 0x43
        // gives count 3 and offset 3: position goes from 0 to 3, then to 6 after the three
        // replacement bytes.
        const long long count = (command >> 5) + 1;
        long long offset = command & 0x1F;
        // An offset of 31 goes on in further bytes, which are added up until one is below 255: 31,
        // 255 and 10 make 296.
        if (offset == 31) {
          std::uint8_t more = 255;
          while (more == 255) {
            if (i >= end) return "with an offset past row " + std::to_string(r);
            more = data[i++];
            offset += more;
          }
        }
        // Offsets are relative to the byte after the previous replacement, so position only grows
        // within a row.
        position += offset;
        if (end - i < static_cast<std::size_t>(count)) return "with a replacement past row " + std::to_string(r);
        i += static_cast<std::size_t>(count);
        position += count;
        if (position > row_bytes)
          return "that writes past the " + std::to_string(row_bytes) + " bytes of row " + std::to_string(r);
      }
    }
    // The rows must use up the block exactly; bytes left over mean that the lengths and the row
    // count disagree.
    if (i != data.size())
      return "with " + std::to_string(data.size() - i) + " bytes after its " + std::to_string(rows) + " rows";
    return {};
  }

  // Length of the longest chain of ExecStream that starts at name, using the definitions active
  // now. If A executes B and B executes nothing, StreamDepth of A from depth 1 is 2.
  int StreamDepth(const std::string& name, int depth) const {
    // This must come before the lookup. A stream can be redefined with a body that executes its
    // own name, and the limit is what ends that recursion; the result is then above the limit and
    // ExecStream fails.
    if (depth > kMaxStreamNesting) return depth;
    auto it = active_.find(name);
    if (it == active_.end()) return depth;
    int deepest = depth;
    for (const Operation& op : it->second)
      if (op.code == op::kExecStream)
        deepest = std::max(deepest, StreamDepth(op.Find(attr::kStreamName)->Text(), depth + 1));
    return deepest;
  }

  // What an operator does to the reader's state.
  bool Apply(const Operation& op, std::size_t at, Context* c, int nesting) {
    // Place and attributes have been checked by now, so the cases handle just order, balance and
    // definitions. Operators not listed leave the state alone.
    switch (op.code) {
      case op::kBeginSession:
        c->where = tables::kSession;
        break;
      case op::kEndSession:
        if (c->data_source_open) return Fail(at, "EndSession with the data source still open");
        c->where = 0;
        break;
      case op::kOpenDataSource:
        if (c->data_source_open) return Fail(at, "OpenDataSource while a data source is open");
        c->data_source_open = true;
        break;
      case op::kCloseDataSource:
        if (!c->data_source_open) return Fail(at, "CloseDataSource without OpenDataSource");
        c->data_source_open = false;
        break;
      case op::kBeginPage:
        c->where = tables::kPage;
        // A page starts from a fresh graphics state, so a font or colour space set in an earlier
        // page does not carry over.
        c->gs.assign(1, Graphics{});
        break;
      case op::kEndPage:
        if (c->gs.size() != 1)
          return Fail(at, "EndPage with " + std::to_string(c->gs.size() - 1) + " PushGS not popped");
        c->where = tables::kSession;
        break;
      case op::kPushGS:
        // Copies the current state, so the font and colour space still hold after PushGS and
        // changes made since are undone by PopGS.
        c->gs.push_back(c->gs.back());
        break;
      case op::kPopGS:
        if (c->gs.size() == 1) return Fail(at, "PopGS without PushGS");
        c->gs.pop_back();
        break;
      case op::kSetFont:
        c->gs.back().font = true;
        break;
      case op::kText:
      case op::kTextPath:
        if (!c->gs.back().font) return Fail(at, op.Name() + " without a font (no SetFont in the page)");
        break;
      case op::kSetColorSpace:
        // Without a ColorSpace attribute the previous component count stays in force.
        if (const Value* space = op.Find(attr::kColorSpace)) {
          const long long s = space->Int();
          c->gs.back().color_components = (s == 0 || s == 1) ? 1 : (s == 2 || s == 6) ? 3 : 0;
        }
        break;
      case op::kBeginImage:
        if (!BeginRaster(op, at, c)) return false;
        c->where = tables::kImage;
        break;
      case op::kBeginRastPattern:
        if (!BeginRaster(op, at, c)) return false;
        // The identifier waits here until EndRastPattern, so a pattern cannot be selected before
        // its lines are complete.
        pending_pattern_ = op.Find(attr::kPatternDefineID)->Int();
        c->outer = c->where;
        c->where = tables::kPattern;
        break;
      case op::kReadImage:
      case op::kReadRastPattern:
        if (!ReadRaster(op, at, c)) return false;
        break;
      case op::kEndImage:
      case op::kEndRastPattern:
        if (c->image.lines != c->image.height)
          return Fail(at, op.Name() + " after " + std::to_string(c->image.lines) + " of " +
                              std::to_string(c->image.height) + " lines");
        if (op.code == op::kEndRastPattern) {
          // Inserting an identifier that is already in the set changes nothing, so a pattern may
          // be defined again.
          patterns_.insert(pending_pattern_);
          c->where = c->outer;
        } else {
          c->where = tables::kPage;
        }
        break;
      case op::kBeginScan:
        c->where = tables::kScan;
        break;
      case op::kEndScan:
        c->where = tables::kPage;
        break;
      case op::kBeginFontHeader:
        c->font = op.Find(attr::kFontName)->Text();
        // Unlike a stream or a pattern, a font name cannot be defined again until RemoveFont has
        // taken it out.
        if (fonts_.count(c->font)) return Fail(at, "font \"" + c->font + "\" is defined twice");
        c->font_header_read = false;
        c->outer = c->where;
        c->where = tables::kFontHeader;
        break;
      case op::kReadFontHeader:
        if (static_cast<std::size_t>(op.Find(attr::kFontHeaderLength)->Int()) != op.data.size())
          return Fail(at, "ReadFontHeader says " + std::to_string(op.Find(attr::kFontHeaderLength)->Int()) +
                              " bytes and carries " + std::to_string(op.data.size()));
        c->font_header_read = true;
        break;
      case op::kEndFontHeader:
        if (!c->font_header_read) return Fail(at, "EndFontHeader without ReadFontHeader");
        // The font becomes known here and not at BeginFontHeader, so its characters can be defined
        // only after the header is closed.
        fonts_.insert(c->font);
        c->where = c->outer;
        break;
      case op::kBeginChar:
        c->font = op.Find(attr::kFontName)->Text();
        if (!fonts_.count(c->font)) return Fail(at, "BeginChar for font \"" + c->font + "\", which has no header");
        c->outer = c->where;
        c->where = tables::kChar;
        break;
      case op::kReadChar:
        if (static_cast<std::size_t>(op.Find(attr::kCharDataSize)->Int()) != op.data.size())
          return Fail(at, "ReadChar says " + std::to_string(op.Find(attr::kCharDataSize)->Int()) +
                              " bytes and carries " + std::to_string(op.data.size()));
        break;
      case op::kEndChar:
        c->where = c->outer;
        break;
      case op::kRemoveFont:
        // erase returns the number of names removed, so 0 means that the font was not defined.
        if (!fonts_.erase(op.Find(attr::kFontName)->Text()))
          return Fail(at, "RemoveFont of \"" + op.Find(attr::kFontName)->Text() + "\", which is not defined");
        break;
      case op::kBeginStream:
        // A new definition of a name replaces the old one when it ends.
        c->stream_name = op.Find(attr::kStreamName)->Text();
        c->stream_body.clear();
        c->outer = c->where;
        c->where = tables::kStreamDef;
        break;
      case op::kReadStream:
        if (static_cast<std::size_t>(op.Find(attr::kStreamDataLength)->Int()) != op.data.size())
          return Fail(at, "ReadStream says " + std::to_string(op.Find(attr::kStreamDataLength)->Int()) +
                              " bytes and carries " + std::to_string(op.data.size()));
        c->stream_body.insert(c->stream_body.end(), op.data.begin(), op.data.end());
        break;
      case op::kEndStream: {
        // Decoding a body can come back to this case through ReadOperations, so the nesting count
        // is what bounds the recursion.
        if (nesting >= kMaxStreamNesting) return Fail(at, "streams defined inside streams too deeply");
        std::vector<Operation> body;
        // The body is decoded before its name is registered. An ExecStream of the same name inside
        // it is therefore checked against the earlier definition, and fails when there is none.
        if (!ReadStreamBody(c->stream_body, at, nesting + 1, &body)) return false;
        // The result keeps the last definition of a name even after RemoveStream, which takes it
        // only from active_. The copy has to come first because the next line moves the body away.
        out_->streams[c->stream_name] = body;
        active_[c->stream_name] = std::move(body);
        c->where = c->outer;
        break;
      }
      case op::kExecStream: {
        const std::string name = op.Find(attr::kStreamName)->Text();
        if (!active_.count(name)) return Fail(at, "ExecStream of \"" + name + "\", which is not defined");
        // The stream itself counts as depth 1, so a chain of 32 streams passes and one of 33
        // fails.
        if (StreamDepth(name, 1) > kMaxStreamNesting)
          return Fail(at, "ExecStream of \"" + name + "\" nests too deeply");
        break;
      }
      case op::kRemoveStream:
        if (!active_.erase(op.Find(attr::kStreamName)->Text()))
          return Fail(at, "RemoveStream of \"" + op.Find(attr::kStreamName)->Text() + "\", which is not defined");
        break;
      default:
        break;
    }
    return true;
  }

  // A stream's body: its own header line (when it has one) and operators
  // as they stand in a page, balanced in themselves.
  bool ReadStreamBody(const std::vector<std::uint8_t>& body, std::size_t at, int nesting, std::vector<Operation>* ops) {
    std::size_t pos = 0;
    // The header is optional and recognised by its binding byte. Without it parsing starts at the
    // first byte, and an empty body is a valid stream with no operators.
    if (!body.empty() && (body[0] == 0x29 || body[0] == 0x28)) {
      std::string header;
      if (!ReadHeader(body.data(), body.size(), &pos, &header, false)) return false;
    }
    Context context;
    // The body counts as standing in a page, wherever the definition itself stands, so page
    // operators are accepted in it.
    context.where = tables::kPage;
    // A body runs in the page that executes it: its font may come from there.
    context.gs.back().font = true;
    std::size_t end = 0;
    if (!ReadOperations(body.data(), body.size(), pos, at, &context, ops, &end, nesting)) {
      // The error is already set, so the prefix is added directly, as Fail would ignore a second
      // message. With nested streams the outermost one ends up first in the text.
      out_->error = "in the stream ending " + std::to_string(at) + ": " + out_->error;
      return false;
    }
    // The body must return to the state it began in, because ExecStream changes nothing in the
    // caller's Context.
    if (context.where != tables::kPage) return Fail(at, "a stream body that ends inside " + Where(context));
    if (context.gs.size() != 1) return Fail(at, "a stream body with PushGS not popped");
    return true;
  }

  // Operators from pos until the input ends or EndSession.
  bool ReadOperations(const std::uint8_t* data, std::size_t size, std::size_t pos, std::size_t base_offset, Context* c,
                      std::vector<Operation>* ops, std::size_t* end, int nesting) {
    // Attributes come before their operator in the stream, so they gather here until an operator
    // byte takes them.
    std::vector<Attribute> pending;
    while (pos < size) {
      const std::size_t at = pos;
      // Raw blocks apply only to the main stream, inside a page and between complete operators.
      // Their offsets count from the start of the whole input, including a ticket or PJL block.
      if (base_offset == 0 && ops == &out_->operations && pending.empty() && c->where == tables::kPage) {
        const auto raw = std::find_if(options_.raw_blocks.begin(), options_.raw_blocks.end(),
                                      [at](const auto& block) { return block.first == at; });
        if (raw != options_.raw_blocks.end()) {
          if (raw->second > size - pos) return Fail(at, "a raw block runs past the end");
          // The block is recorded as it stands and passes neither the checks nor Apply, so it
          // leaves the followed state unchanged.
          Operation op;
          op.code = kRawBlock;
          op.offset = at;
          op.data.assign(data + pos, data + pos + raw->second);
          pos += raw->second;
          ops->push_back(std::move(op));
          continue;
        }
      }
      const std::uint8_t byte = data[pos];
      if (IsValueTag(byte)) {
        Attribute a;
        if (!ReadValue(data, size, base_offset, &pos, &a.value)) return false;
        if (pos >= size) return Fail(base_offset + at, "a value without its attribute");
        if (data[pos] == kAttrUByte) {
          if (pos + 2 > size) return Fail(base_offset + pos, "an attribute identifier runs past the end");
          a.id = data[pos + 1];
          pos += 2;
        } else if (data[pos] == kAttrUInt16) {
          // The version comes from the input's header, also while a stream body is read.
          if (class_version_ < 30) return Fail(base_offset + pos, "a two-byte attribute identifier before class 3.0");
          if (pos + 3 > size) return Fail(base_offset + pos, "an attribute identifier runs past the end");
          a.id = static_cast<std::uint16_t>(Unsigned(data + pos + 1, 2));
          pos += 3;
        } else {
          return Fail(base_offset + pos, "a value without its attribute");
        }
        pending.push_back(std::move(a));
        continue;
      }
      // A marker is consumed together with its value above, so one that gets here has no value in
      // front of it. The same holds for a data length below, which an operator would have
      // consumed.
      if (byte == kAttrUByte || byte == kAttrUInt16)
        return Fail(base_offset + at, "an attribute identifier without a value");
      if (byte == kDataLength || byte == kDataLengthByte)
        return Fail(base_offset + at, "embedded data after no operator that takes it");
      const OperatorSpec* spec = tables::FindOperator(byte);
      if (!spec) return Fail(base_offset + at, "unknown operator " + Hex(byte));
      Operation op;
      op.code = byte;
      op.offset = base_offset + at;
      op.attributes = std::move(pending);
      // A moved-from vector has an unspecified content, so it is cleared before the next
      // attributes are added.
      pending.clear();
      ++pos;
      if (!(spec->where & c->where)) {
        if (op.code == op::kEndPage && c->where == tables::kSession)
          return Fail(op.offset, "EndPage without BeginPage");
        return Fail(op.offset, std::string(spec->name) + " inside " + Where(*c));
      }
      // The order matters: CheckForms reads required attributes such as TextData without a null
      // test, which holds only after CheckAttributes has passed.
      if (!CheckAttributes(*spec, op, op.offset) || !CheckForms(op, op.offset)) return false;
      // The table settles whether data is due, except for point operators, where the attributes
      // decide and also fix the exact length.
      bool has_data = spec->data == tables::Data::kRequired;
      std::size_t expected = 0;
      bool check_length = false;
      if (spec->data == tables::Data::kWithPoints) {
        if (!PointDataLength(op, op.offset, &has_data, &expected)) return false;
        check_length = has_data;
      }
      const bool data_follows = pos < size && (data[pos] == kDataLength || data[pos] == kDataLengthByte);
      if (has_data) {
        if (!data_follows) return Fail(op.offset, std::string(spec->name) + " without its embedded data");
        const std::size_t length_at = pos;
        std::size_t length = 0;
        // The length takes either four bytes in the stream's byte order or a single byte,
        // depending on the marker.
        if (data[pos] == kDataLength) {
          if (pos + 5 > size) return Fail(base_offset + length_at, "an embedded-data length runs past the end");
          length = Unsigned(data + pos + 1, 4);
          pos += 5;
        } else {
          if (pos + 2 > size) return Fail(base_offset + length_at, "an embedded-data length runs past the end");
          length = data[pos + 1];
          pos += 2;
        }
        // pos is at most size here, so the subtraction cannot wrap, whereas adding a large length
        // to pos might on a 32-bit platform.
        if (length > size - pos)
          return Fail(base_offset + length_at, "embedded data of " + std::to_string(length) + " bytes with " +
                                                   std::to_string(size - pos) + " left");
        if (check_length && length != expected)
          return Fail(op.offset, std::string(spec->name) + " carries " + std::to_string(length) +
                                     " bytes of points for " + std::to_string(expected));
        op.data.assign(data + pos, data + pos + length);
        pos += length;
      } else if (data_follows) {
        return Fail(base_offset + pos, std::string(spec->name) + " takes no embedded data");
      }
      // Apply needs the embedded data for its length checks, so it runs after the data is copied.
      // An operator it refuses is not added to the list.
      if (!Apply(op, op.offset, c, nesting)) return false;
      ops->push_back(std::move(op));
      // Reached after EndSession; the bytes behind it are left for Run to judge.
      if (c->where == 0) break;
    }
    if (!pending.empty()) return Fail(base_offset + size, "attributes without their operator at the end");
    *end = pos;
    return true;
  }

  const DecodeOptions& options_;
  Decoded* out_;
  bool low_byte_first_ = true;
  // The first header replaces this value before an operator is read.
  int class_version_ = 21;
  // Fonts, patterns and streams belong to the whole input: they last from page to page, and a
  // definition made in a stream body stays known after it.
  std::set<std::string> fonts_;
  std::set<long long> patterns_;
  std::map<std::string, std::vector<Operation>> active_;  // streams defined now
  long long pending_pattern_ = 0;
};

std::string NumberText(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

}  // namespace

// Makes one byte from each number, so a 16-bit element keeps just its low byte: 0x0141 becomes
// 0x41. The step through long long keeps negative numbers well defined.
std::string Value::Text() const {
  std::string text;
  text.reserve(numbers.size());
  for (double n : numbers) text += static_cast<char>(static_cast<unsigned char>(static_cast<long long>(n)));
  return text;
}

// Gives the tag's text, the length in brackets for an array, then the numbers: an array of 1 and 2
// ends in "[2](1,2)".
std::string Value::ToString() const {
  std::string text = tables::TagText(static_cast<std::uint8_t>(tag));
  if (shape == Shape::kArray) text += "[" + std::to_string(numbers.size()) + "]";
  text += "(";
  for (std::size_t i = 0; i < numbers.size(); ++i) text += (i ? "," : "") + NumberText(numbers[i]);
  return text + ")";
}

// Returns null when the attribute is absent. The pointer refers into this operation, so it is
// valid only while the operation and its attribute list stay unchanged.
const Value* Operation::Find(std::uint16_t id) const {
  for (const Attribute& a : attributes)
    if (a.id == id) return &a.value;
  return nullptr;
}

// A raw block has no entry among the operators, so it gets its name here.
std::string Operation::Name() const { return code == kRawBlock ? std::string("Raw") : OperatorName(code); }

// Embedded data is shown by its length alone, which keeps the text short for images.
std::string Operation::ToString() const {
  std::string text = Name();
  for (const Attribute& a : attributes) text += " " + AttributeName(a.id) + "=" + a.value.ToString();
  if (!data.empty()) text += " data[" + std::to_string(data.size()) + "]";
  return text;
}

// The pointers refer into operations, so the Decoded must outlive them. Calling this on a
// temporary leaves them dangling after the statement. Operators inside stream bodies are not
// searched.
std::vector<const Operation*> Decoded::All(std::uint8_t code) const {
  std::vector<const Operation*> found;
  for (const Operation& op : operations)
    if (op.code == code) found.push_back(&op);
  return found;
}

std::string Decoded::OperatorNames() const {
  std::string text;
  for (const Operation& op : operations) text += (text.empty() ? "" : " ") + op.Name();
  return text;
}

// Faults in the input are reported through the result: ok is false and error holds a text. The
// second condition makes sure that a failure has a message.
Decoded Decode(const std::uint8_t* data, std::size_t size, const DecodeOptions& options) {
  Decoded out;
  Reader reader(options, &out);
  reader.Run(data, size);
  if (!out.ok && out.error.empty()) out.error = "not read";
  return out;
}

// An unknown code gives an empty string, which callers can test for, and not an error.
std::string OperatorName(std::uint8_t code) {
  const OperatorSpec* spec = tables::FindOperator(code);
  return spec ? spec->name : std::string();
}

std::string AttributeName(std::uint16_t id) {
  const AttributeSpec* spec = tables::FindAttribute(id);
  return spec ? spec->name : std::string();
}

std::string TagName(std::uint8_t tag) {
  const char* text = tables::TagText(tag);
  // The null test is needed because building a std::string from a null pointer is undefined.
  return text ? text : std::string();
}

}  // namespace qvtest::pclxl

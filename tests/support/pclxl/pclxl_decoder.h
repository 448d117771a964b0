// A PCL XL reader for the render tests: it decodes a page-description stream
// (binary binding, low byte first or high byte first) into its operators with
// their typed attributes and embedded data, and refuses a stream that a
// printer would not read cleanly.
//
// What it checks:
// - the header line (")" or "(" then " HP-PCL XL;<class>;<revision>;..." up to
//   a line feed; classes 1.1 to 3.0), a leading PJL block that ends with its
//   "@PJL ENTER LANGUAGE" line, and a trailer after EndSession that starts
//   with the universal exit;
// - every value and its type tag, and that a value is followed by an
//   attribute identifier (two-byte identifiers only from class 3.0 on);
// - every operator against its table: the attributes it takes, their types
//   and shapes (a scalar attribute given as an array is refused), the ones it
//   requires, and whether embedded data follows it;
// - every embedded length: a block must lie within the stream, and where the
//   attributes give its size (ReadChar, ReadFontHeader, ReadStream, ReadImage
//   and ReadRastPattern without compression, point lists of the path
//   operators) the length must match; run-length (PackBits) and delta-row
//   image blocks must decode to exactly their lines;
// - nesting: the session, pages inside it, images (ReadImage lines in order
//   and all lines read before EndImage), raster patterns, scan lines, font
//   headers and characters, streams (defined before ExecStream, their bodies
//   decoded as operators in their own right, nested execution bounded),
//   PushGS/PopGS balanced within a page, and Text only with a font selected
//   in the page (SetFont; PopGS takes back what the pushed state selected).
//
// Tables come from the protocol's own code list, not from any writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvtest::pclxl {

// Data-type tags.
enum class Tag : std::uint8_t {
  kUByte = 0xC0,
  kUInt16 = 0xC1,
  kUInt32 = 0xC2,
  kSInt16 = 0xC3,
  kSInt32 = 0xC4,
  kReal32 = 0xC5,
  kUByteArray = 0xC8,
  kUInt16Array = 0xC9,
  kUInt32Array = 0xCA,
  kSInt16Array = 0xCB,
  kSInt32Array = 0xCC,
  kReal32Array = 0xCD,
  kUByteXy = 0xD0,
  kUInt16Xy = 0xD1,
  kUInt32Xy = 0xD2,
  kSInt16Xy = 0xD3,
  kSInt32Xy = 0xD4,
  kReal32Xy = 0xD5,
  kUByteBox = 0xE0,
  kUInt16Box = 0xE1,
  kUInt32Box = 0xE2,
  kSInt16Box = 0xE3,
  kSInt32Box = 0xE4,
  kReal32Box = 0xE5,
};
inline constexpr std::uint8_t kAttrUByte = 0xF8;
inline constexpr std::uint8_t kAttrUInt16 = 0xF9;
inline constexpr std::uint8_t kDataLength = 0xFA;
inline constexpr std::uint8_t kDataLengthByte = 0xFB;

// The element type and the shape of a value.
enum class Base { kUByte, kUInt16, kUInt32, kSInt16, kSInt32, kReal32 };
enum class Shape { kScalar, kXy, kBox, kArray };

// Operator codes.
namespace op {
enum : std::uint8_t {
  kBeginSession = 0x41,
  kEndSession = 0x42,
  kBeginPage = 0x43,
  kEndPage = 0x44,
  kComment = 0x47,
  kOpenDataSource = 0x48,
  kCloseDataSource = 0x49,
  kBeginFontHeader = 0x4F,
  kReadFontHeader = 0x50,
  kEndFontHeader = 0x51,
  kBeginChar = 0x52,
  kReadChar = 0x53,
  kEndChar = 0x54,
  kRemoveFont = 0x55,
  kSetCharAttributes = 0x56,
  kBeginStream = 0x5B,
  kReadStream = 0x5C,
  kEndStream = 0x5D,
  kExecStream = 0x5E,
  kRemoveStream = 0x5F,
  kPopGS = 0x60,
  kPushGS = 0x61,
  kSetClipReplace = 0x62,
  kSetBrushSource = 0x63,
  kSetCharAngle = 0x64,
  kSetCharScale = 0x65,
  kSetCharShear = 0x66,
  kSetClipIntersect = 0x67,
  kSetClipRectangle = 0x68,
  kSetClipToPage = 0x69,
  kSetColorSpace = 0x6A,
  kSetCursor = 0x6B,
  kSetCursorRel = 0x6C,
  kSetHalftoneMethod = 0x6D,
  kSetFillMode = 0x6E,
  kSetFont = 0x6F,
  kSetLineDash = 0x70,
  kSetLineCap = 0x71,
  kSetLineJoin = 0x72,
  kSetMiterLimit = 0x73,
  kSetPageDefaultCTM = 0x74,
  kSetPageOrigin = 0x75,
  kSetPageRotation = 0x76,
  kSetPageScale = 0x77,
  kSetPaintTxMode = 0x78,
  kSetPenSource = 0x79,
  kSetPenWidth = 0x7A,
  kSetROP = 0x7B,
  kSetSourceTxMode = 0x7C,
  kSetCharBoldValue = 0x7D,
  kSetClipMode = 0x7F,
  kSetPathToClip = 0x80,
  kSetCharSubMode = 0x81,
  kCloseSubPath = 0x84,
  kNewPath = 0x85,
  kPaintPath = 0x86,
  kArcPath = 0x91,
  kBezierPath = 0x93,
  kBezierRelPath = 0x95,
  kChord = 0x96,
  kChordPath = 0x97,
  kEllipse = 0x98,
  kEllipsePath = 0x99,
  kLinePath = 0x9B,
  kLineRelPath = 0x9D,
  kPie = 0x9E,
  kPiePath = 0x9F,
  kRectangle = 0xA0,
  kRectanglePath = 0xA1,
  kRoundRectangle = 0xA2,
  kRoundRectanglePath = 0xA3,
  kText = 0xA8,
  kTextPath = 0xA9,
  kBeginImage = 0xB0,
  kReadImage = 0xB1,
  kEndImage = 0xB2,
  kBeginRastPattern = 0xB3,
  kReadRastPattern = 0xB4,
  kEndRastPattern = 0xB5,
  kBeginScan = 0xB6,
  kEndScan = 0xB8,
  kScanLineRel = 0xB9,
  kPassThrough = 0xBF,
};
}  // namespace op

// Attribute identifiers.
namespace attr {
enum : std::uint16_t {
  kPaletteDepth = 2,
  kColorSpace = 3,
  kNullBrush = 4,
  kNullPen = 5,
  kPaletteData = 6,
  kPatternSelectID = 8,
  kGrayLevel = 9,
  kLightness = 10,
  kRGBColor = 11,
  kPatternOrigin = 12,
  kNewDestinationSize = 13,
  kPrimaryArray = 14,
  kPrimaryDepth = 15,
  kSaturation = 16,
  kColorimetricColorSpace = 17,
  kXYChromaticities = 18,
  kWhiteReferencePoint = 19,
  kCRGBMinMax = 20,
  kGammaGain = 21,
  kAllObjectTypes = 29,
  kTextObjects = 30,
  kVectorObjects = 31,
  kRasterObjects = 32,
  kDeviceMatrix = 33,
  kDitherMatrixDataType = 34,
  kDitherOrigin = 35,
  kMediaDestination = 36,
  kMediaSize = 37,
  kMediaSource = 38,
  kMediaType = 39,
  kOrientation = 40,
  kPageAngle = 41,
  kPageOrigin = 42,
  kPageScale = 43,
  kROP3 = 44,
  kTxMode = 45,
  kCustomMediaSize = 47,
  kCustomMediaSizeUnits = 48,
  kPageCopies = 49,
  kDitherMatrixSize = 50,
  kDitherMatrixDepth = 51,
  kSimplexPageMode = 52,
  kDuplexPageMode = 53,
  kDuplexPageSide = 54,
  kArcDirection = 65,
  kBoundingBox = 66,
  kDashOffset = 67,
  kEllipseDimension = 68,
  kEndPoint = 69,
  kFillMode = 70,
  kLineCapStyle = 71,
  kLineJoinStyle = 72,
  kMiterLength = 73,
  kLineDashStyle = 74,
  kPenWidth = 75,
  kPoint = 76,
  kNumberOfPoints = 77,
  kSolidLine = 78,
  kStartPoint = 79,
  kPointType = 80,
  kControlPoint1 = 81,
  kControlPoint2 = 82,
  kClipRegion = 83,
  kClipMode = 84,
  kColorDepth = 98,
  kBlockHeight = 99,
  kColorMapping = 100,
  kCompressMode = 101,
  kDestinationBox = 102,
  kDestinationSize = 103,
  kPatternPersistence = 104,
  kPatternDefineID = 105,
  kSourceHeight = 107,
  kSourceWidth = 108,
  kStartLine = 109,
  kPadBytesMultiple = 110,
  kBlockByteLength = 111,
  kNumberOfScanLines = 115,
  kColorTreatment = 120,
  kCommentData = 129,
  kDataOrg = 130,
  kMeasure = 134,
  kSourceType = 136,
  kUnitsPerMeasure = 137,
  kStreamName = 139,
  kStreamDataLength = 140,
  kPCLSelectFont = 141,
  kErrorReport = 143,
  kVUExtension = 145,
  kVUDataLength = 146,
  kVUAttr1 = 147,
  kVUAttr2 = 148,
  kVUAttr3 = 149,
  kVUAttr4 = 150,
  kVUAttr5 = 151,
  kVUAttr6 = 152,
  kCharAngle = 161,
  kCharCode = 162,
  kCharDataSize = 163,
  kCharScale = 164,
  kCharShear = 165,
  kCharSize = 166,
  kFontHeaderLength = 167,
  kFontName = 168,
  kFontFormat = 169,
  kSymbolSet = 170,
  kTextData = 171,
  kCharSubModeArray = 172,
  kWritingMode = 173,
  kXSpacingData = 175,
  kYSpacingData = 176,
  kCharBoldValue = 177,
};
}  // namespace attr

// A value: its tag and its elements (one for a scalar, two for a point,
// four for a box, n for an array).  Integers are exact in a double.
struct Value {
  Tag tag = Tag::kUByte;
  Base base = Base::kUByte;
  Shape shape = Shape::kScalar;
  std::vector<double> numbers;

  double Number(std::size_t i = 0) const { return i < numbers.size() ? numbers[i] : 0.0; }
  long long Int(std::size_t i = 0) const { return static_cast<long long>(Number(i)); }
  // A ubyte or uint16 array as text (each element one character).
  std::string Text() const;
  // "sint16_xy(10,-20)", "ubyte_array[3](1,2,3)", "real32(0.5)".
  std::string ToString() const;
  bool operator==(const Value&) const = default;
};

struct Attribute {
  std::uint16_t id = 0;
  Value value;
};

struct Operation {
  std::uint8_t code = 0;
  std::vector<Attribute> attributes;  // in stream order
  std::vector<std::uint8_t> data;     // embedded data, when the operator has it
  std::size_t offset = 0;             // where the operator byte is in the input

  const Value* Find(std::uint16_t id) const;
  bool Has(std::uint16_t id) const { return Find(id) != nullptr; }
  std::string Name() const;
  // "SetPenWidth PenWidth=ubyte(3)" (and " data[n]" when it carries data).
  std::string ToString() const;
};

struct Decoded {
  bool ok = false;
  std::string error;             // the first fault, with its offset
  std::size_t error_offset = 0;  // where it was found
  std::string ticket;            // the special-pages job ticket (an XML document) ahead of the PJL block
  std::string pjl;               // the PJL block ahead of the stream (with its universal exit)
  std::string header;            // the header line without its line feed
  int protocol_class = 0;        // 2 for "2;1"
  int protocol_revision = 0;     // 1 for "2;1"
  bool low_byte_first = true;
  std::vector<Operation> operations;                      // the top-level stream, in order
  std::map<std::string, std::vector<Operation>> streams;  // bodies of the streams defined, by name
  std::string trailer;                                    // what follows EndSession
  int pages = 0;                                          // EndPage operators of the top level

  // Operations of one code at the top level.
  std::vector<const Operation*> All(std::uint8_t code) const;
  // The codes in order ("BeginSession OpenDataSource BeginPage ...").
  std::string OperatorNames() const;
};

struct DecodeOptions {
  // A PJL block may come before the stream.
  bool allow_pjl = true;
  // The session must end (EndSession) before the input does.
  bool require_end_session = true;
  // The stream runs inside a session opened elsewhere: pages stand without
  // BeginSession and OpenDataSource, and the input ends without EndSession.
  bool session_implied = false;
  // Blocks of bytes written into a page as they stand, not as PCL XL (the
  // transmission page's command blocks): offset in the input and length.
  // They are taken whole where a page's operator may stand, as operations
  // of code kRawBlock, and nowhere else.
  std::vector<std::pair<std::size_t, std::size_t>> raw_blocks = {};
};
// The code of a raw block's operation (no operator has it).
inline constexpr std::uint8_t kRawBlock = 0x00;

// Decodes a whole stream.  ok is false with the first fault in error.
Decoded Decode(const std::uint8_t* data, std::size_t size, const DecodeOptions& options = {});
inline Decoded Decode(const std::vector<std::uint8_t>& bytes, const DecodeOptions& options = {}) {
  return Decode(bytes.data(), bytes.size(), options);
}
inline Decoded Decode(std::string_view bytes, const DecodeOptions& options = {}) {
  return Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), options);
}

// Names of the protocol's codes; empty for an unknown one.
std::string OperatorName(std::uint8_t code);
std::string AttributeName(std::uint16_t id);
std::string TagName(std::uint8_t tag);

}  // namespace qvtest::pclxl

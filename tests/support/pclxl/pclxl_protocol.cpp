/*
 * Holds the PCL XL rules as constant tables, with the lookups that search them. Decoded data
 * enters through three keys: an operator byte leads to the attributes the operator requires and
 * allows, an attribute id leads to the forms, element types and limits its value may have, and a
 * media size is found by number or by name. An attribute row refers to its enumeration and its
 * range check by string, so a caller goes on from it with FindEnumeration or FindRangeCheck. The
 * tables are built on first use and not changed afterwards, which lets the lookups return pointers
 * into them. A failed search in the loops gives nullptr, and judging a stream by these facts is
 * left to the caller.
 */
#include "support/pclxl/pclxl_protocol.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "support/pclxl/pclxl_tables.h"

namespace qvtest::pclxl::protocol {
namespace {

using namespace attr;

// Tests the elements of a value against one pair of bounds, both inclusive, so an xy value has its
// two coordinates held to the same range. A value with no elements passes, because all_of is true
// for an empty range; a rule that needs a certain number of elements must test that itself. A NaN
// fails, since both comparisons with it are false.
bool AllWithin(const Value& value, double low, double high) {
  return std::all_of(value.numbers.begin(), value.numbers.end(), [&](double n) { return n >= low && n <= high; });
}

// Compares two texts without regard to case and nothing else: spaces and punctuation still count,
// so "jis b4" and "jisb4" differ.
bool SameText(std::string_view a, std::string_view b) {
  // The size test has to come first: this form of std::equal takes its length from a alone and
  // would read past the end of a shorter b. It also keeps a mere prefix from matching.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative arguments other than EOF, and a plain char above
           // 0x7F may be negative, so both characters go through unsigned char.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Values are stored explicitly and not taken from their position, because some lists have gaps:
// ColorSpace goes from 2 to 6, and MediaSize from 21 to 96 and then 201. The outer names are keys
// that FindEnumeration compares exactly, and the enumeration field of an attribute row uses the
// same spelling, so renaming one here means renaming it there too.
const std::vector<Enumeration>& Enumerations() {
  // A function-local static is constructed once, on the first call, and lives until the program
  // ends. The pointers that FindEnumeration and EnumValueName return depend on that; a table
  // returned by value would leave them dangling.
  static const std::vector<Enumeration> table = {
      {"ArcDirection", {{"eClockWise", 0}, {"eCounterClockWise", 1}}},
      {"CharSubModeArray", {{"eNoSubstitution", 0}, {"eVerticalSubstitution", 1}}},
      {"ClipMode", {{"eNonZeroWinding", 0}, {"eEvenOdd", 1}}},
      {"ClipRegion", {{"eInterior", 0}, {"eExterior", 1}}},
      {"ColorDepth", {{"e1Bit", 0}, {"e4Bit", 1}, {"e8Bit", 2}}},
      {"ColorMapping", {{"eDirectPixel", 0}, {"eIndexedPixel", 1}}},
      {"ColorSpace", {{"eNoColorSpace", 0}, {"eGray", 1}, {"eRGB", 2}, {"eSRGB", 6}}},
      {"CompressMode",
       {{"eNoCompression", 0}, {"eRLECompression", 1}, {"eJPEGCompression", 2}, {"eDeltaRowCompression", 3}}},
      {"DataOrg", {{"eBinaryHighByteFirst", 0}, {"eBinaryLowByteFirst", 1}}},
      {"DataSource", {{"eDefault", 0}}},
      {"DataType", {{"eUByte", 0}, {"eSByte", 1}, {"eUInt16", 2}, {"eSInt16", 3}}},
      {"DitherMatrix", {{"eDeviceBest", 0}}},
      {"DuplexPageMode", {{"eDuplexHorizontalBinding", 0}, {"eDuplexVerticalBinding", 1}}},
      {"DuplexPageSide", {{"eFrontMediaSide", 0}, {"eBackMediaSide", 1}}},
      {"ErrorReport",
       {{"eNoReporting", 0},
        {"eBackChannel", 1},
        {"eErrorPage", 2},
        {"eBackChAndErrPage", 3},
        {"eNWBackChannel", 4},
        {"eNWErrorPage", 5},
        {"eNWBackChAndErrPage", 6}}},
      {"LineCap", {{"eButtCap", 0}, {"eRoundCap", 1}, {"eSquareCap", 2}, {"eTriangleCap", 3}}},
      {"LineJoin", {{"eMiterJoin", 0}, {"eRoundJoin", 1}, {"eBevelJoin", 2}, {"eNoJoin", 3}}},
      {"Measure", {{"eInch", 0}, {"eMillimeter", 1}, {"eTenthsOfAMillimeter", 2}}},
      {"MediaDestination", {{"eDefaultDestination", 0}, {"eFaceDownBin", 1}, {"eFaceUpBin", 2}, {"eJobOffsetBin", 3}}},
      {"MediaSize", {{"eLetterPaper", 0},
                     {"eLegalPaper", 1},
                     {"eA4Paper", 2},
                     {"eExecPaper", 3},
                     {"eLedgerPaper", 4},
                     {"eA3Paper", 5},
                     {"eCOM10Envelope", 6},
                     {"eMonarchEnvelope", 7},
                     {"eC5Envelope", 8},
                     {"eDLEnvelope", 9},
                     {"eJB4Paper", 10},
                     {"eJB5Paper", 11},
                     {"eB5Envelope", 12},
                     {"eB5Paper", 13},
                     {"eJPostcard", 14},
                     {"eJDoublePostcard", 15},
                     {"eA5Paper", 16},
                     {"eA6Paper", 17},
                     {"eJB6Paper", 18},
                     {"eJIS8K", 19},
                     {"eJIS16K", 20},
                     {"eJISExec", 21},
                     {"eDefaultPaperSize", 96},
                     {"eB6JIS", 201},
                     {"eC6Envelope", 202},
                     {"e8Kai", 203},
                     {"e16Kai", 204},
                     {"e12x18", 205},
                     {"e13x19_2", 212},
                     {"e13x19", 213},
                     {"e12_6x19_2", 214},
                     {"e12_6x18_5", 215},
                     {"e13x18", 216},
                     {"eSRA3", 217},
                     {"eSRA4", 218},
                     {"e226x310", 219},
                     {"e310x432", 220},
                     {"eEngQuatro", 221},
                     {"e11x14", 222},
                     {"e11x15", 223},
                     {"e10x14", 224}}},
      {"MediaSource",
       {{"eDefaultSource", 0},
        {"eAutoSelect", 1},
        {"eManualFeed", 2},
        {"eMultiPurposeTray", 3},
        {"eUpperCassette", 4},
        {"eLowerCassette", 5},
        {"eEnvelopeTray", 6},
        {"eThirdCassette", 7}}},
      {"MediaType", {{"eDefaultType", 0}}},
      {"Orientation",
       {{"ePortraitOrientation", 0},
        {"eLandscapeOrientation", 1},
        {"eReversePortrait", 2},
        {"eReverseLandscape", 3},
        {"eDefaultOrientation", 4}}},
      {"PatternPersistence", {{"eTempPattern", 0}, {"ePagePattern", 1}, {"eSessionPattern", 2}}},
      {"SimplexPageMode", {{"eSimplexFrontSide", 0}}},
      {"TxMode", {{"eOpaque", 0}, {"eTransparent", 1}}},
      {"WritingMode", {{"eHorizontal", 0}, {"eVertical", 1}}},
      {"AdaptiveHalftone", {{"eEnableAH", 0}}},
      {"HalftoneMethod", {{"eHighLPI", 0}, {"eMediumLPI", 1}, {"eLowLPI", 2}}},
      {"ColorTrapping", {{"eDisableCT", 0}, {"eMax", 1}, {"eNormal", 2}, {"eLight", 3}}},
      {"NeutralAxis", {{"eTonerBlack", 0}, {"eProcessBlack", 1}}},
  };
  return table;
}

// Searches by content, not by address, since comparing a string_view with a char pointer compares
// characters. The match is case-sensitive, unlike the one for media size names.
const Enumeration* FindEnumeration(std::string_view name) {
  for (const Enumeration& e : Enumerations())
    if (name == e.name) return &e;
  return nullptr;
}

// Goes from the enumeration's name to its list, then from the number to the value's name:
// ("MediaSize", 2) gives "eA4Paper", while ("ColorSpace", 4) gives nullptr because that list has
// no 4. An unknown enumeration and an unknown value both give nullptr, so a caller that must tell
// them apart has to call FindEnumeration first.
const char* EnumValueName(std::string_view enumeration, long long value) {
  const Enumeration* e = FindEnumeration(enumeration);
  if (!e) return nullptr;
  // The value stays a long long and the stored int is widened for the comparison, so a large
  // number is not cut down to one that happens to match. The first match wins, which matters only
  // if a list gives one number two names.
  for (const auto& [name, number] : e->values)
    if (number == value) return name;
  return nullptr;
}

// Sizes are whole dots at 300 dpi. Letter is 8.5 by 11 inches, so 8.5 x 300 = 2550 and 11 x 300 =
// 3300. A4 is 210 by 297 mm: 210 / 25.4 x 300 = 2480.3 is stored as 2480, and 297 mm gives 3507.9,
// stored as 3507, so compare with computed sizes using a tolerance. The default paper has -1 for
// both sides, which must be tested for before any arithmetic.
const std::vector<MediaSize>& MediaSizes() {
  // Values 10 and 11 have two rows each, one for each spelling of the name, with equal enum names
  // and dimensions. A change to one row of such a pair must be made in the other as well, or the
  // result would depend on which name was looked up. The enum names and values also stand in the
  // MediaSize list of Enumerations(), so a new size belongs in both tables.
  static const std::vector<MediaSize> table = {
      {96, "eDefaultPaperSize", "defaultpaper", -1, -1},
      {0, "eLetterPaper", "letter", 2550, 3300},
      {1, "eLegalPaper", "legal", 2550, 4200},
      {2, "eA4Paper", "a4", 2480, 3507},
      {3, "eExecPaper", "executive", 2175, 3150},
      {4, "eLedgerPaper", "ledger", 3300, 5100},
      {5, "eA3Paper", "a3", 3507, 4960},
      {6, "eCOM10Envelope", "com10", 1237, 2850},
      {7, "eMonarchEnvelope", "monarch", 1162, 2250},
      {8, "eC5Envelope", "c5", 1913, 2704},
      {9, "eDLEnvelope", "dl", 1299, 2598},
      {10, "eJB4Paper", "jisb4", 3035, 4299},
      {10, "eJB4Paper", "jis b4", 3035, 4299},
      {11, "eJB5Paper", "jisb5", 2150, 3035},
      {11, "eJB5Paper", "jis b5", 2150, 3035},
      {12, "eB5Envelope", "b5", 2078, 2952},
      {13, "eB5Paper", "b5paper", 2150, 3035},
      {14, "eJPostcard", "jpost", 1181, 1748},
      {15, "eJDoublePostcard", "jpostd", 2362, 1748},
      {16, "eA5Paper", "a5", 1748, 2480},
      {17, "eA6Paper", "a6", 1240, 1748},
      {18, "eJB6Paper", "jisb6", 1512, 2150},
      {19, "eJIS8K", "jis8K", 3154, 4606},
      {20, "eJIS16K", "jis16K", 2303, 3154},
      {21, "eJISExec", "jisexec", 2551, 3898},
      {201, "eB6JIS", "B6 (JIS)", 1512, 2150},
      {202, "eC6Envelope", "C6", 1345, 1912},
      {203, "e8Kai", "8Kai", 3154, 4608},
      {204, "e16Kai", "16Kai", 2304, 3154},
      {205, "e12x18", "12x18", 3600, 5400},
      {212, "e13x19_2", "13x19.2", 3900, 5758},
      {213, "e13x19", "13x19", 3900, 5700},
      {214, "e12_6x19_2", "12.6x19.2", 3779, 5758},
      {215, "e12_6x18_5", "12.6x18.5", 3779, 5550},
      {216, "e13x18", "13x18", 3900, 5400},
      {217, "eSRA3", "SRA3", 3779, 5316},
      {218, "eSRA4", "SRA4", 2658, 3779},
      {219, "e226x310", "226x310", 2670, 3662},
      {220, "e310x432", "310x432", 3662, 5104},
      {221, "eEngQuatro", "EngQuatro", 2400, 3000},
      {222, "e11x14", "11x14", 3300, 4200},
      {223, "e11x15", "11x15", 3300, 4500},
      {224, "e10x14", "10x14", 3000, 4200},
  };
  return table;
}

// Returns the first row with the value, so the order of the table decides between duplicates: 10
// gives the row named "jisb4", never "jis b4". The default paper, 96, is found like any other
// size, so a non-null result does not yet mean usable dimensions.
const MediaSize* FindMediaSize(long long value) {
  for (const MediaSize& m : MediaSizes())
    if (m.value == value) return &m;
  return nullptr;
}

// Matches the short name and not the enum name: "Letter" finds value 0, but "eLetterPaper" finds
// nothing. Both "JIS B4" and "JISB4" reach value 10, through separate rows, since SameText does
// not skip spaces. Names must stay distinct when case is ignored, or the later row could not be
// reached.
const MediaSize* FindMediaSizeName(std::string_view name) {
  for (const MediaSize& m : MediaSizes())
    if (SameText(name, m.name)) return &m;
  return nullptr;
}

// Turns the shape of a decoded value into its bit in the forms mask of an AttributeType, so that
// one AND tells whether the shape is allowed. MediaSize takes kScalar | kArray = 1 | 8 = 9: an
// array gives 8 and 9 & 8 is non-zero, while an xy pair gives 2 and 9 & 2 is 0. The case labels
// name Shape's enumerators and the returns name the Form bits, which are different constants with
// the same names.
std::uint8_t FormBit(Shape shape) {
  switch (shape) {
    case Shape::kScalar:
      return kScalar;
    case Shape::kXy:
      return kXy;
    case Shape::kBox:
      return kBox;
    case Shape::kArray:
      return kArray;
  }
  // Reached only by a shape outside the cases. Zero shares no bit with any mask, so such a value
  // fits no attribute. The switch has no default, which lets a compiler warn when Shape gains an
  // enumerator that is not handled here.
  return 0;
}

// Does for the element type what FormBit does for the shape, against the elements mask. PageScale
// takes kUByte | kUInt16 | kReal32 = 1 | 2 | 32 = 35, so a real32 passes with 35 & 32, and a
// sint16 fails because 35 & 8 is 0. The two sets of bits reuse the same numbers, kScalar and
// kUByte both being 1, so a result from here must not be tested against forms.
std::uint8_t ElementBit(Base base) {
  switch (base) {
    case Base::kUByte:
      return kUByte;
    case Base::kUInt16:
      return kUInt16;
    case Base::kUInt32:
      return kUInt32;
    case Base::kSInt16:
      return kSInt16;
    case Base::kSInt32:
      return kSInt32;
    case Base::kReal32:
      return kReal32;
  }
  // As in FormBit, a base type outside the cases gets no bit and so matches no elements mask.
  return 0;
}

// A value has to satisfy several columns together: its shape in forms, its base type in elements,
// then zero_only, the limit and the named check where the row has them. The limit and the check
// can both apply: DitherMatrixDepth has limit 3, which admits 0 to 2, and its check then leaves
// only 2. A limit does not promise a name either: ColorSpace has limit 7 and so admits 0 to 6,
// while its enumeration names just 0, 1, 2 and 6.
const std::vector<AttributeType>& AttributeTypes() {
  // The fields are positional, and those left off the end take the defaults of AttributeType, so a
  // row that needs only a check must still spell out false, kNoLimit and an empty enumeration
  // before it. Forms and elements are both uint8_t, so swapping them would compile unnoticed. The
  // enumeration often differs from the attribute's own name, as with PaletteDepth and ColorDepth,
  // and rows may share a check, as NewDestinationSize does with DestinationSize. Rows such as
  // MediaSource and Orientation carry no limit, so the table sets no upper bound for them.
  static const std::vector<AttributeType> table = {
      {kPaletteDepth, "PaletteDepth", kScalar, kUByte, false, 3, "ColorDepth"},
      {kColorSpace, "ColorSpace", kScalar, kUByte, false, 7, "ColorSpace"},
      {kNullBrush, "NullBrush", kScalar, kUByte, true, kNoLimit, ""},
      {kNullPen, "NullPen", kScalar, kUByte, true, kNoLimit, ""},
      {kPaletteData, "PaletteData", kArray, kUByte},
      {kPatternSelectID, "PatternSelectID", kScalar, kSInt16},
      {kGrayLevel, "GrayLevel", kScalar, kUByte | kReal32, false, kNoLimit, "", "GrayLevel"},
      {kRGBColor, "RGBColor", kArray, kUByte | kReal32, false, kNoLimit, "", "RGBColor"},
      {kPatternOrigin, "PatternOrigin", kXy, kSInt16},
      {kNewDestinationSize, "NewDestinationSize", kXy, kUInt16, false, kNoLimit, "", "DestinationSize"},
      {kPrimaryArray, "PrimaryArray", kArray, kUByte},
      {kPrimaryDepth, "PrimaryDepth", kScalar, kUByte, false, 3, "ColorDepth"},
      {kXYChromaticities, "XYChromaticities", kArray, kReal32},
      {kWhiteReferencePoint, "WhiteReferencePoint", kArray, kReal32},
      {kCRGBMinMax, "CRGBMinMax", kArray, kReal32},
      {kGammaGain, "GammaGain", kArray, kReal32},
      {kAllObjectTypes, "AllObjectTypes", kScalar, kUByte, false, 4, "ColorTrapping"},
      {kTextObjects, "TextObjects", kScalar, kUByte, false, 4, "ColorTrapping"},
      {kVectorObjects, "VectorObjects", kScalar, kUByte, false, 4, "ColorTrapping"},
      {kRasterObjects, "RasterObjects", kScalar, kUByte, false, 4, "ColorTrapping"},
      {kDeviceMatrix, "DeviceMatrix", kScalar, kUByte, false, 1, "DitherMatrix"},
      {kDitherMatrixDataType, "DitherMatrixDataType", kScalar, kUByte, false, 4, "DataType", "DitherMatrixDataType"},
      {kDitherOrigin, "DitherOrigin", kXy, kUByte | kUInt16 | kSInt16},
      {kMediaDestination, "MediaDestination", kScalar, kUByte},
      {kMediaSize, "MediaSize", kScalar | kArray, kUByte},
      {kMediaSource, "MediaSource", kScalar, kUByte},
      {kMediaType, "MediaType", kArray, kUByte},
      {kOrientation, "Orientation", kScalar, kUByte},
      {kPageAngle, "PageAngle", kScalar, kUInt16 | kSInt16, false, kNoLimit, "", "PageAngle"},
      {kPageOrigin, "PageOrigin", kXy, kUByte | kUInt16 | kSInt16},
      {kPageScale, "PageScale", kXy, kUByte | kUInt16 | kReal32, false, kNoLimit, "", "PageScale"},
      {kROP3, "ROP3", kScalar, kUByte},
      {kTxMode, "TxMode", kScalar, kUByte, false, 2, "TxMode"},
      {kCustomMediaSize, "CustomMediaSize", kXy, kUInt16 | kReal32},
      {kCustomMediaSizeUnits, "CustomMediaSizeUnits", kScalar, kUByte, false, 3, "Measure"},
      {kPageCopies, "PageCopies", kScalar, kUInt16},
      {kDitherMatrixSize, "DitherMatrixSize", kXy, kUInt16, false, kNoLimit, "", "DitherMatrixSize"},
      {kDitherMatrixDepth, "DitherMatrixDepth", kScalar, kUByte, false, 3, "ColorDepth", "DitherMatrixDepth"},
      {kSimplexPageMode, "SimplexPageMode", kScalar, kUByte, false, 1, "SimplexPageMode"},
      {kDuplexPageMode, "DuplexPageMode", kScalar, kUByte, false, 2, "DuplexPageMode"},
      {kDuplexPageSide, "DuplexPageSide", kScalar, kUByte, false, 2, "DuplexPageSide"},
      {kArcDirection, "ArcDirection", kScalar, kUByte, false, 2, "ArcDirection"},
      {kBoundingBox, "BoundingBox", kBox, kUByte | kUInt16 | kSInt16},
      {kDashOffset, "DashOffset", kScalar, kUByte | kUInt16 | kSInt16},
      {kEllipseDimension, "EllipseDimension", kXy, kUByte | kUInt16},
      {kEndPoint, "EndPoint", kXy, kUByte | kUInt16 | kSInt16},
      {kFillMode, "FillMode", kScalar, kUByte, false, 2, "FillMode"},
      {kLineCapStyle, "LineCapStyle", kScalar, kUByte, false, 4, "LineCap"},
      {kLineJoinStyle, "LineJoinStyle", kScalar, kUByte, false, 4, "LineJoin"},
      {kMiterLength, "MiterLength", kScalar, kUByte | kUInt16},
      {kLineDashStyle, "LineDashStyle", kArray, kUByte | kUInt16 | kSInt16},
      {kPenWidth, "PenWidth", kScalar, kUByte | kUInt16},
      {kPoint, "Point", kXy, kUByte | kUInt16 | kSInt16},
      {kNumberOfPoints, "NumberOfPoints", kScalar, kUByte | kUInt16},
      {kSolidLine, "SolidLine", kScalar, kUByte, true, kNoLimit, ""},
      {kStartPoint, "StartPoint", kXy, kUByte | kUInt16 | kSInt16},
      {kPointType, "PointType", kScalar, kUByte, false, 4, "DataType"},
      {kControlPoint1, "ControlPoint1", kXy, kUByte | kUInt16 | kSInt16},
      {kControlPoint2, "ControlPoint2", kXy, kUByte | kUInt16 | kSInt16},
      {kClipRegion, "ClipRegion", kScalar, kUByte, false, 2, "ClipRegion"},
      {kClipMode, "ClipMode", kScalar, kUByte, false, 2, "ClipMode"},
      {kColorDepth, "ColorDepth", kScalar, kUByte, false, 3, "ColorDepth"},
      {kBlockHeight, "BlockHeight", kScalar, kUInt16},
      {kColorMapping, "ColorMapping", kScalar, kUByte, false, 2, "ColorMapping"},
      {kCompressMode, "CompressMode", kScalar, kUByte, false, 4, "CompressMode"},
      {kDestinationBox, "DestinationBox", kBox, kUInt16},
      {kDestinationSize, "DestinationSize", kXy, kUInt16, false, kNoLimit, "", "DestinationSize"},
      {kPatternPersistence, "PatternPersistence", kScalar, kUByte, false, 3, "PatternPersistence"},
      {kPatternDefineID, "PatternDefineID", kScalar, kSInt16},
      {kSourceHeight, "SourceHeight", kScalar, kUInt16, false, kNoLimit, "", "SourceHeight"},
      {kSourceWidth, "SourceWidth", kScalar, kUInt16, false, kNoLimit, "", "SourceWidth"},
      {kStartLine, "StartLine", kScalar, kUInt16},
      {kPadBytesMultiple, "PadBytesMultiple", kScalar, kUByte},
      {kBlockByteLength, "BlockByteLength", kScalar, kUInt32},
      {kNumberOfScanLines, "NumberOfScanLines", kScalar, kUInt16},
      {kColorTreatment, "ColorTreatment", kScalar, kUByte, false, kUnknownLimit, "ColorTreatment"},
      {kCommentData, "CommentData", kArray, kUByte | kUInt16},
      {kDataOrg, "DataOrg", kScalar, kUByte, false, 2, "DataOrg"},
      {kMeasure, "Measure", kScalar, kUByte, false, 3, "Measure"},
      {kSourceType, "SourceType", kScalar, kUByte, false, 1, "DataSource"},
      {kUnitsPerMeasure, "UnitsPerMeasure", kXy, kUInt16 | kReal32, false, kNoLimit, "", "UnitsPerMeasure"},
      {kStreamName, "StreamName", kArray, kUByte | kUInt16},
      {kStreamDataLength, "StreamDataLength", kScalar, kUInt32},
      {kPCLSelectFont, "PCLSelectFont", kArray, kUByte | kUInt16},
      {kErrorReport, "ErrorReport", kScalar, kUByte, false, 7, "ErrorReport"},
      {kVUExtension, "VUExtension", kScalar, kUInt32},
      {kVUDataLength, "VUDataLength", kScalar, kUInt32},
      {kVUAttr1, "VUAttr1", kScalar, kUByte | kUInt16 | kUInt32},
      {kVUAttr2, "VUAttr2", kScalar, kUByte | kUInt16 | kUInt32},
      {kVUAttr3, "VUAttr3", kScalar, kUByte | kUInt16 | kUInt32},
      {kVUAttr4, "VUAttr4", kScalar, kUByte | kUInt16 | kUInt32},
      {kVUAttr5, "VUAttr5", kScalar, kUByte | kUInt16 | kUInt32},
      {kVUAttr6, "VUAttr6", kScalar, kUByte | kUInt16 | kUInt32},
      {kCharAngle, "CharAngle", kScalar, kUInt16 | kSInt16 | kReal32, false, kNoLimit, "", "CharAngle"},
      {kCharCode, "CharCode", kScalar, kUByte | kUInt16},
      {kCharDataSize, "CharDataSize", kScalar, kUInt16 | kUInt32},
      {kCharScale, "CharScale", kXy, kUByte | kUInt16 | kReal32, false, kNoLimit, "", "CharScale"},
      {kCharShear, "CharShear", kXy, kUByte | kUInt16 | kSInt16 | kReal32, false, kNoLimit, "", "CharShear"},
      {kCharSize, "CharSize", kScalar, kUByte | kUInt16 | kReal32},
      {kFontHeaderLength, "FontHeaderLength", kScalar, kUInt16},
      {kFontName, "FontName", kArray, kUByte | kUInt16},
      {kFontFormat, "FontFormat", kScalar, kUByte, true, kNoLimit, ""},
      {kSymbolSet, "SymbolSet", kScalar, kUInt16},
      {kTextData, "TextData", kArray, kUByte | kUInt16},
      {kCharSubModeArray, "CharSubModeArray", kArray, kUByte},
      {kWritingMode, "WritingMode", kScalar, kUByte, false, 2, "WritingMode"},
      {kXSpacingData, "XSpacingData", kArray, kUByte | kUInt16 | kSInt16},
      {kYSpacingData, "YSpacingData", kArray, kUByte | kUInt16 | kSInt16},
      {kCharBoldValue, "CharBoldValue", kScalar, kReal32, false, kNoLimit, "", "CharBoldValue"},
  };
  return table;
}

// Looks the id up directly instead of searching the table, through an index that is built on the
// first call and kept.
const AttributeType* FindAttributeType(std::uint16_t id) {
  // The lambda picks the field that serves as the key. AttributeTypes() is called while the index
  // is being initialised, so the table is complete before the index exists and is destroyed after
  // it.
  static const auto index = tables::IndexByByte(AttributeTypes(), [](const AttributeType& type) { return type.id; });
  // Ids are 16 bits wide but the index is keyed by a byte, so a larger id has to be turned away
  // here; without the test it would read beyond the end of the index.
  return id < index.size() ? index[id] : nullptr;
}

// The rule text is only for people to read and is not evaluated; the function beside it decides,
// so the two must be changed together. The tests take for granted that the form and element type
// were matched first: some read elements 0 and 1, others a single integer. The names are the
// strings that the check field of AttributeTypes() uses.
const std::vector<RangeCheck>& RangeChecks() {
  // Lambdas without captures convert to the plain function pointer in RangeCheck; one with a
  // capture would not compile. GrayLevel limits reals only, so ubyte 128 passes and real 1.5
  // fails. RGBColor counts elements and does not look at their range. UnitsPerMeasure tests for
  // above zero separately because AllWithin includes its lower bound: 0 fails, 0.5 and 65535 pass,
  // 65536 fails. The numbers compared with Int() are enumeration values: 0 is eUByte and 2 is
  // e8Bit.
  static const std::vector<RangeCheck> table = {
      {"CharAngle", "v >= -360 and v <= 360", [](const Value& v) { return AllWithin(v, -360, 360); }},
      {"CharBoldValue", "value >= 0 and value <= 1", [](const Value& v) { return AllWithin(v, 0, 1); }},
      {"CharScale", "x >= -32768 and x <= 32767 and y >= -32768 and y <= 32767",
       [](const Value& v) { return AllWithin(v, -32768, 32767); }},
      {"DestinationSize", "x != 0 and y != 0", [](const Value& v) { return v.Number(0) != 0 && v.Number(1) != 0; }},
      {"DitherMatrixDataType", "value == eUByte", [](const Value& v) { return v.Int() == 0; }},
      {"DitherMatrixDepth", "value == e8Bit", [](const Value& v) { return v.Int() == 2; }},
      {"DitherMatrixSize", "value >= 1 and value <= 256", [](const Value& v) { return AllWithin(v, 1, 256); }},
      {"GrayLevel", "when real: value >= 0 and value <= 1",
       [](const Value& v) { return v.base != Base::kReal32 || AllWithin(v, 0, 1); }},
      {"PageScale", "x >= 0 and x <= 32767 and y >= 0 and y <= 32767",
       [](const Value& v) { return AllWithin(v, 0, 32767); }},
      {"RGBColor", "array size must be 3", [](const Value& v) { return v.numbers.size() == 3; }},
      {"SourceHeight", "value >= 1 and value <= 65535", [](const Value& v) { return AllWithin(v, 1, 65535); }},
      {"UnitsPerMeasure", "x > 0 and x <= 65535 and y > 0 and y <= 65535",
       [](const Value& v) { return v.Number(0) > 0 && v.Number(1) > 0 && AllWithin(v, 0, 65535); }},
  };
  return table;
}

// Takes the exact name, case included, as an attribute row writes it. Test the result before
// calling holds, since a name without a row gives nullptr and there would be no function to call.
const RangeCheck* FindRangeCheck(std::string_view name) {
  for (const RangeCheck& check : RangeChecks())
    if (name == check.name) return &check;
  return nullptr;
}

// The first list holds what must be present, the second what may be. Where an operator accepts one
// of several alternatives, the attributes stand in the optional list, because neither list can say
// "one of these": BeginPage requires nothing here, though it needs some media size. CrossRules()
// words such conditions, so passing these two lists does not by itself make an operator's
// attributes valid.
const std::vector<OperatorAttributes>& Operators() {
  // Code 0 marks an operator without a byte and is shared by several rows, so a code is a unique
  // key only when it is not 0. The ids are the constants of the attr namespace, the same ones that
  // key AttributeTypes(). The two lists have the same type, so an id placed in the wrong braces
  // compiles and quietly turns a required attribute into an optional one, or the reverse.
  static const std::vector<OperatorAttributes> table = {
      {"SetFont", 0x6F, {}, {kFontName, kCharSize, kSymbolSet, kPCLSelectFont}},
      {"BeginFontHeader", 0x4F, {kFontName, kFontFormat}, {}},
      {"ReadFontHeader", 0x50, {kFontHeaderLength}, {}},
      {"EndFontHeader", 0x51, {}, {}},
      {"BeginChar", 0x52, {kFontName}, {}},
      {"ReadChar", 0x53, {kCharCode, kCharDataSize}, {}},
      {"EndChar", 0x54, {}, {}},
      {"RemoveFont", 0x55, {kFontName}, {}},
      {"PopGS", 0x60, {}, {}},
      {"PushGS", 0x61, {}, {}},
      {"SetDefaultGS", 0, {}, {}},
      {"SetClipReplace", 0x62, {kClipRegion}, {}},
      {"SetCharAngle", 0x64, {kCharAngle}, {}},
      {"SetCharAttributes", 0x56, {kWritingMode}, {}},
      {"SetCharScale", 0x65, {kCharScale}, {}},
      {"SetCharShear", 0x66, {kCharShear}, {}},
      {"SetClipIntersect", 0x67, {kClipRegion}, {}},
      {"SetClipRectangle", 0x68, {kClipRegion, kBoundingBox}, {}},
      {"SetClipToPage", 0x69, {}, {}},
      {"SetCursor", 0x6B, {kPoint}, {}},
      {"SetCursorRel", 0x6C, {kPoint}, {}},
      {"SetFillMode", 0x6E, {kFillMode}, {}},
      {"SetLineDash", 0x70, {}, {kLineDashStyle, kDashOffset, kSolidLine}},
      {"SetLineCap", 0x71, {kLineCapStyle}, {}},
      {"BeginUserDefinedLineCap", 0, {}, {}},
      {"EndUserDefinedLineCap", 0, {}, {}},
      {"SetLineJoin", 0x72, {kLineJoinStyle}, {}},
      {"SetMiterLimit", 0x73, {kMiterLength}, {}},
      {"SetPageDefaultCTM", 0x74, {}, {}},
      {"SetPageOrigin", 0x75, {kPageOrigin}, {}},
      {"SetPageRotation", 0x76, {kPageAngle}, {}},
      {"SetPageScale", 0x77, {}, {kPageScale, kMeasure, kUnitsPerMeasure}},
      {"SetPaintTxMode", 0x78, {kTxMode}, {}},
      {"SetPenWidth", 0x7A, {kPenWidth}, {}},
      {"SetROP", 0x7B, {kROP3}, {}},
      {"SetSourceTxMode", 0x7C, {kTxMode}, {}},
      {"SetCharBoldValue", 0x7D, {kCharBoldValue}, {}},
      {"SetClipMode", 0x7F, {kClipMode}, {}},
      {"SetPathToClip", 0x80, {}, {}},
      {"SetCharSubMode", 0x81, {kCharSubModeArray}, {}},
      {"BeginImage", 0xB0, {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize}, {}},
      {"ReadImage", 0xB1, {kStartLine, kBlockHeight, kCompressMode}, {kPadBytesMultiple, kBlockByteLength}},
      {"EndImage", 0xB2, {}, {}},
      {"BeginRastPattern",
       0xB3,
       {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize, kPatternDefineID,
        kPatternPersistence},
       {}},
      {"ReadRastPattern", 0xB4, {kStartLine, kBlockHeight, kCompressMode}, {kPadBytesMultiple, kBlockByteLength}},
      {"EndRastPattern", 0xB5, {}, {}},
      {"BeginScan", 0xB6, {}, {}},
      {"EndScan", 0xB8, {}, {}},
      {"ScanLineRel", 0xB9, {}, {kNumberOfScanLines}},
      {"SetBrushSource",
       0x63,
       {},
       {kRGBColor, kGrayLevel, kPrimaryArray, kPrimaryDepth, kNullBrush, kPatternSelectID, kPatternOrigin,
        kNewDestinationSize}},
      {"SetColorSpace",
       0x6A,
       {},
       {kColorSpace, kColorimetricColorSpace, kXYChromaticities, kWhiteReferencePoint, kCRGBMinMax, kGammaGain,
        kPaletteDepth, kPaletteData}},
      {"SetHalftoneMethod",
       0x6D,
       {},
       {kDitherOrigin, kDeviceMatrix, kDitherMatrixDataType, kDitherMatrixSize, kDitherMatrixDepth, kAllObjectTypes,
        kTextObjects, kVectorObjects, kRasterObjects}},
      {"SetPenSource",
       0x79,
       {},
       {kRGBColor, kGrayLevel, kPrimaryArray, kPrimaryDepth, kNullPen, kPatternSelectID, kPatternOrigin,
        kNewDestinationSize}},
      {"SetColorTreatment", 0, {}, {kColorTreatment, kAllObjectTypes, kTextObjects, kVectorObjects, kRasterObjects}},
      {"SetNeutralAxis", 0, {}, {kAllObjectTypes, kTextObjects, kVectorObjects, kRasterObjects}},
      {"SetColorTrapping", 0, {kAllObjectTypes}, {}},
      {"SetAdaptiveHalftoning", 0, {}, {kAllObjectTypes, kTextObjects, kVectorObjects, kRasterObjects}},
      {"CloseSubPath", 0x84, {}, {}},
      {"NewPath", 0x85, {}, {}},
      {"PaintPath", 0x86, {}, {}},
      {"ArcPath", 0x91, {kBoundingBox, kStartPoint, kEndPoint}, {kArcDirection}},
      {"BezierPath", 0x93, {}, {kNumberOfPoints, kPointType, kControlPoint1, kControlPoint2, kEndPoint}},
      {"BezierRelPath", 0x95, {}, {kNumberOfPoints, kPointType, kControlPoint1, kControlPoint2, kEndPoint}},
      {"Chord", 0x96, {kBoundingBox, kStartPoint, kEndPoint}, {}},
      {"ChordPath", 0x97, {kBoundingBox, kStartPoint, kEndPoint}, {}},
      {"Ellipse", 0x98, {kBoundingBox}, {}},
      {"EllipsePath", 0x99, {kBoundingBox}, {}},
      {"LinePath", 0x9B, {}, {kEndPoint, kNumberOfPoints, kPointType}},
      {"LineRelPath", 0x9D, {}, {kEndPoint, kNumberOfPoints, kPointType}},
      {"Pie", 0x9E, {kBoundingBox, kStartPoint, kEndPoint}, {}},
      {"PiePath", 0x9F, {kBoundingBox, kStartPoint, kEndPoint}, {}},
      {"Rectangle", 0xA0, {kBoundingBox}, {}},
      {"RectanglePath", 0xA1, {kBoundingBox}, {}},
      {"RoundRectangle", 0xA2, {kBoundingBox, kEllipseDimension}, {}},
      {"RoundRectanglePath", 0xA3, {kBoundingBox, kEllipseDimension}, {}},
      {"Text", 0xA8, {kTextData}, {kXSpacingData, kYSpacingData}},
      {"TextPath", 0xA9, {kTextData}, {kXSpacingData, kYSpacingData}},
      {"BadOperator", 0, {}, {}},
      {"Passthrough", 0xBF, {}, {}},
      {"BeginSession", 0x41, {kMeasure, kUnitsPerMeasure}, {kErrorReport}},
      {"EndSession", 0x42, {}, {}},
      {"BeginPage",
       0x43,
       {},
       {kOrientation, kMediaSource, kMediaSize, kCustomMediaSize, kCustomMediaSizeUnits, kSimplexPageMode,
        kDuplexPageMode, kDuplexPageSide, kMediaDestination, kMediaType}},
      {"EndPage", 0x44, {}, {kPageCopies}},
      {"VendorUnique",
       0,
       {kVUExtension},
       {kVUDataLength, kVUAttr1, kVUAttr2, kVUAttr3, kVUAttr4, kVUAttr5, kVUAttr6, kSourceWidth, kSourceHeight,
        kStartLine, kBlockHeight}},
      {"Comment", 0x47, {}, {kCommentData}},
      {"OpenDataSource", 0x48, {kSourceType, kDataOrg}, {}},
      {"CloseDataSource", 0x49, {}, {}},
      {"BeginStream", 0x5B, {kStreamName}, {}},
      {"ReadStream", 0x5C, {kStreamDataLength}, {}},
      {"EndStream", 0x5D, {}, {}},
      {"RemoveStream", 0x5F, {kStreamName}, {}},
      {"ExecStream", 0x5E, {kStreamName}, {}},
  };
  return table;
}

// Uses the same kind of index as FindAttributeType, keyed by the operator byte. Asking for 0
// cannot identify an operator, as several rows carry that code.
const OperatorAttributes* FindOperatorByCode(std::uint8_t code) {
  // Built once from the static table, so a row added to Operators() is picked up with no change
  // here.
  static const auto index = tables::IndexByByte(Operators(), [](const OperatorAttributes& spec) { return spec.code; });
  // No bounds test is needed as long as the index has an entry for each byte value, because a
  // uint8_t cannot go above 255. Widening the parameter would call for the test that
  // FindAttributeType makes.
  return index[code];
}

// These rules are text only: unlike a RangeCheck, a row has no function that tests it, so changing
// the wording does not change what is enforced. The key is what error messages use to refer to a
// rule, so a renamed key has to be changed wherever it is reported.
const std::vector<CrossRule>& CrossRules() {
  // Two of the rules involve arithmetic. For the palette, e4Bit with eRGB means 2^4 x 3 = 48 bytes
  // exactly, and e8Bit with eGray means 2^8 x 1 = 256. For row padding, an uncompressed row of 10
  // eRGB pixels at e8Bit takes 30 bytes and is padded to 32, so a block with BlockHeight 5 holds
  // 160 bytes. Neighbouring literals are joined by the compiler without a separator, so a wrapped
  // line must keep its trailing space.
  static const std::vector<CrossRule> table = {
      {"media",
       "BeginPage: MediaSize, or CustomMediaSize with CustomMediaSizeUnits, never both; SimplexPageMode, or "
       "DuplexPageMode with DuplexPageSide, never both."},
      {"colour source",
       "SetBrushSource and SetPenSource: one of RGBColor, GrayLevel, NullBrush/NullPen, PatternSelectID. RGBColor "
       "needs the current colour space eRGB or eSRGB and three elements; GrayLevel needs eGray. PatternOrigin and "
       "NewDestinationSize come only with PatternSelectID, which must name a pattern defined before."},
      {"palette",
       "Indexed pixels (ColorMapping eIndexedPixel, not JPEG), in BeginImage and BeginRastPattern: the current colour "
       "space must carry a palette whose byte length is exactly 2^bits x components, bits 1, 4, 8 for ColorDepth "
       "e1Bit, e4Bit, e8Bit, components 1 for eGray and 3 for eRGB. PaletteDepth is an enumerated ColorDepth (e8Bit "
       "for one byte per component), not a count of bits."},
      {"direct pixels",
       "Direct pixels: the image's components follow the current colour space (1 for eGray, 3 for eRGB)."},
      {"row padding",
       "Image and pattern rows without compression are padded to a multiple of 4 bytes unless PadBytesMultiple says "
       "otherwise; a ReadImage block holds BlockHeight such rows."},
      {"points",
       "LinePath, BezierPath and their relative forms: one segment as attributes (EndPoint; ControlPoint1, "
       "ControlPoint2 and EndPoint), or NumberOfPoints with PointType and the points as embedded data, never both."},
      {"line dash",
       "SetLineDash: LineDashStyle (1 to 20 elements, with an optional DashOffset) or SolidLine, never both."},
  };
  return table;
}

}  // namespace qvtest::pclxl::protocol

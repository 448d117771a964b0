/*
 * Answers three lookups for the reader: what an attribute accepts, what an operator needs and
 * where it may stand, and what a data-type tag is called. Two constant tables, one of attributes
 * and one of operators, are built on first use, and each gets a 256-slot index of pointers into
 * it, so a lookup is a single array access. The operator table refers to attributes by identifier,
 * so a caller goes from a code to its operator entry and from there, through FindAttribute, to the
 * types of each attribute. Unknown keys give nullptr in all three lookups.
 */
#include "support/pclxl/pclxl_tables.h"

#include <algorithm>
#include <array>

namespace qvtest::pclxl::tables {
namespace {

using namespace attr;

// Attribute identifiers with the types the protocol gives them.
const std::vector<AttributeSpec>& Attributes() {
  // Each entry is identifier, name, accepted shapes, accepted element types. Both masks are plain
  // bytes, so the compiler does not notice when they are swapped: {kS, kU16} is 1 and 2, and
  // turned round it would read as shape kXY with element type kUB. The two masks are independent,
  // so every listed shape goes with every listed type: kS | kARR with kUB accepts one ubyte or an
  // array of them. The order inside a mask has no meaning, and neither has the order of the
  // entries, as long as no identifier occurs twice.
  static const std::vector<AttributeSpec> specs = {
      {kPaletteDepth, "PaletteDepth", kS, kUB},
      {kColorSpace, "ColorSpace", kS, kUB},
      {kNullBrush, "NullBrush", kS, kUB},
      {kNullPen, "NullPen", kS, kUB},
      {kPaletteData, "PaletteData", kARR, kUB | kU16},
      {kPatternSelectID, "PatternSelectID", kS, kS16 | kU16},
      {kGrayLevel, "GrayLevel", kS, kUB | kR32},
      {kLightness, "Lightness", kS, kUB | kR32},
      {kRGBColor, "RGBColor", kARR, kUB | kR32},
      {kPatternOrigin, "PatternOrigin", kXY, kS16 | kU16 | kUB},
      {kNewDestinationSize, "NewDestinationSize", kXY, kU16 | kUB},
      {kPrimaryArray, "PrimaryArray", kARR, kUB | kR32},
      {kPrimaryDepth, "PrimaryDepth", kS, kUB},
      {kSaturation, "Saturation", kS, kUB | kR32},
      {kColorimetricColorSpace, "ColorimetricColorSpace", kS, kUB},
      {kXYChromaticities, "XYChromaticities", kARR, kR32},
      {kWhiteReferencePoint, "WhiteReferencePoint", kARR, kR32},
      {kCRGBMinMax, "CRGBMinMax", kARR, kR32},
      {kGammaGain, "GammaGain", kARR, kR32},
      {kAllObjectTypes, "AllObjectTypes", kS, kUB},
      {kTextObjects, "TextObjects", kS, kUB},
      {kVectorObjects, "VectorObjects", kS, kUB},
      {kRasterObjects, "RasterObjects", kS, kUB},
      {kDeviceMatrix, "DeviceMatrix", kS, kUB},
      {kDitherMatrixDataType, "DitherMatrixDataType", kS, kUB},
      {kDitherOrigin, "DitherOrigin", kXY, kS16 | kU16 | kUB},
      {kMediaDestination, "MediaDestination", kS | kARR, kUB},
      {kMediaSize, "MediaSize", kS | kARR, kUB},
      {kMediaSource, "MediaSource", kS, kUB},
      {kMediaType, "MediaType", kARR, kUB},
      {kOrientation, "Orientation", kS, kUB},
      {kPageAngle, "PageAngle", kS, kS16 | kUB | kU16 | kR32},
      {kPageOrigin, "PageOrigin", kXY, kUB | kU16 | kS16},
      {kPageScale, "PageScale", kXY, kUB | kU16 | kR32},
      {kROP3, "ROP3", kS, kUB},
      {kTxMode, "TxMode", kS, kUB},
      {kCustomMediaSize, "CustomMediaSize", kXY, kU16 | kR32},
      {kCustomMediaSizeUnits, "CustomMediaSizeUnits", kS, kUB},
      {kPageCopies, "PageCopies", kS, kU16 | kUB},
      {kDitherMatrixSize, "DitherMatrixSize", kXY, kU16 | kUB},
      {kDitherMatrixDepth, "DitherMatrixDepth", kS, kUB},
      {kSimplexPageMode, "SimplexPageMode", kS, kUB},
      {kDuplexPageMode, "DuplexPageMode", kS, kUB},
      {kDuplexPageSide, "DuplexPageSide", kS, kUB},
      {kArcDirection, "ArcDirection", kS, kUB},
      {kBoundingBox, "BoundingBox", kBOX, kUB | kU16 | kS16},
      {kDashOffset, "DashOffset", kS, kUB | kU16 | kS16},
      {kEllipseDimension, "EllipseDimension", kXY, kUB | kU16},
      {kEndPoint, "EndPoint", kXY, kUB | kU16 | kS16},
      {kFillMode, "FillMode", kS, kUB},
      {kLineCapStyle, "LineCapStyle", kS, kUB},
      {kLineJoinStyle, "LineJoinStyle", kS, kUB},
      {kMiterLength, "MiterLength", kS, kUB | kU16 | kR32},
      {kLineDashStyle, "LineDashStyle", kARR, kUB | kU16 | kS16},
      {kPenWidth, "PenWidth", kS, kUB | kU16 | kR32},
      {kPoint, "Point", kXY, kUB | kU16 | kS16},
      {kNumberOfPoints, "NumberOfPoints", kS, kUB | kU16},
      {kSolidLine, "SolidLine", kS, kUB},
      {kStartPoint, "StartPoint", kXY, kUB | kU16 | kS16},
      {kPointType, "PointType", kS, kUB},
      {kControlPoint1, "ControlPoint1", kXY, kUB | kU16 | kS16},
      {kControlPoint2, "ControlPoint2", kXY, kUB | kU16 | kS16},
      {kClipRegion, "ClipRegion", kS, kUB},
      {kClipMode, "ClipMode", kS, kUB},
      {kColorDepth, "ColorDepth", kS, kUB},
      {kBlockHeight, "BlockHeight", kS, kU16 | kUB},
      {kColorMapping, "ColorMapping", kS, kUB},
      {kCompressMode, "CompressMode", kS, kUB},
      {kDestinationBox, "DestinationBox", kBOX, kUB | kU16 | kS16},
      {kDestinationSize, "DestinationSize", kXY, kUB | kU16},
      {kPatternPersistence, "PatternPersistence", kS, kUB},
      {kPatternDefineID, "PatternDefineID", kS, kS16 | kU16},
      {kSourceHeight, "SourceHeight", kS, kU16 | kUB},
      {kSourceWidth, "SourceWidth", kS, kU16 | kUB},
      {kStartLine, "StartLine", kS, kU16 | kUB},
      {kPadBytesMultiple, "PadBytesMultiple", kS, kUB},
      {kBlockByteLength, "BlockByteLength", kS, kU32 | kU16 | kUB},
      {kNumberOfScanLines, "NumberOfScanLines", kS, kU16 | kUB},
      {kColorTreatment, "ColorTreatment", kS, kUB},
      {kCommentData, "CommentData", kARR, kUB | kU16},
      {kDataOrg, "DataOrg", kS, kUB},
      {kMeasure, "Measure", kS, kUB},
      {kSourceType, "SourceType", kS, kUB},
      {kUnitsPerMeasure, "UnitsPerMeasure", kXY, kU16 | kUB | kR32},
      {kStreamName, "StreamName", kARR, kUB | kU16},
      {kStreamDataLength, "StreamDataLength", kS, kU32 | kU16 | kUB},
      {kPCLSelectFont, "PCLSelectFont", kARR, kUB},
      {kErrorReport, "ErrorReport", kS, kUB},
      {kVUExtension, "VUExtension", kS, kU32},
      {kVUDataLength, "VUDataLength", kS, kU32},
      {kVUAttr1, "VUAttr1", kS | kXY | kBOX | kARR, kNUM},
      {kVUAttr2, "VUAttr2", kS | kXY | kBOX | kARR, kNUM},
      {kVUAttr3, "VUAttr3", kS | kXY | kBOX | kARR, kNUM},
      {kVUAttr4, "VUAttr4", kS | kXY | kBOX | kARR, kNUM},
      {kVUAttr5, "VUAttr5", kS | kXY | kBOX | kARR, kNUM},
      {kVUAttr6, "VUAttr6", kS | kXY | kBOX | kARR, kNUM},
      {kCharAngle, "CharAngle", kS, kS16 | kU16 | kUB | kR32},
      {kCharCode, "CharCode", kS, kU16 | kUB},
      {kCharDataSize, "CharDataSize", kS, kU16 | kU32 | kUB},
      {kCharScale, "CharScale", kXY, kUB | kU16 | kR32},
      {kCharShear, "CharShear", kXY, kUB | kU16 | kS16 | kR32},
      {kCharSize, "CharSize", kS, kUB | kU16 | kR32},
      {kFontHeaderLength, "FontHeaderLength", kS, kU16 | kUB},
      {kFontName, "FontName", kARR, kUB | kU16},
      {kFontFormat, "FontFormat", kS, kUB},
      {kSymbolSet, "SymbolSet", kS, kU16 | kUB},
      {kTextData, "TextData", kARR, kUB | kU16},
      {kCharSubModeArray, "CharSubModeArray", kARR, kUB},
      {kWritingMode, "WritingMode", kS, kUB},
      {kXSpacingData, "XSpacingData", kARR, kUB | kU16 | kS16},
      {kYSpacingData, "YSpacingData", kARR, kUB | kU16 | kS16},
      {kCharBoldValue, "CharBoldValue", kS, kR32},
  };
  // The caller gets a reference to the one static vector, not a copy. The index in FindAttribute
  // keeps pointers to its elements, so the vector must stay constant: an insertion could move the
  // elements and leave those pointers dangling.
  return specs;
}

// Bits 2 and 4, so the mask is 6. It serves operators that define or remove something, such as
// fonts, streams and raster patterns, and a few others that are equally allowed between pages and
// within one. It does not cover an open image, character or font header, which have bits of their
// own.
constexpr std::uint16_t kInSessionOrPage = kSession | kPage;
// Clears one bit of the full set: 0x1FF without 0x100 leaves 0xFF. The bit for kOutside stays set,
// so Comment, the one operator with this mask, may also stand before BeginSession, and inside any
// open block except a stream definition. A new Where bit must be added to kAnywhere as well, or
// this mask will miss it.
constexpr std::uint16_t kNotInDefinition = kAnywhere & ~kStreamDef;

// The operators.  Attributes of alternative forms (a colour given as RGB,
// grey, null or pattern) are optional here; the reader checks the forms.
const std::vector<OperatorSpec>& Operators() {
  // The mask gives the state in which an operator is met, not the one it leads to. BeginImage
  // therefore has kPage, while ReadImage and EndImage have kImage; the other Begin, Read and End
  // groups follow the same scheme. The two attribute lists have the same type, so a swap of
  // required and optional compiles without complaint. The four line and Bezier path operators take
  // their points either from attributes or from data announced by NumberOfPoints and PointType;
  // that is why all their attributes are optional and their data is kWithPoints. Attributes named
  // here should also have an entry in Attributes(), or FindAttribute gives nullptr for them.
  static const std::vector<OperatorSpec> specs = {
      {op::kBeginSession, "BeginSession", {kMeasure, kUnitsPerMeasure}, {kErrorReport}, kOutside, Data::kNone},
      {op::kEndSession, "EndSession", {}, {}, kSession, Data::kNone},
      {op::kBeginPage,
       "BeginPage",
       {},
       {kOrientation, kMediaSize, kCustomMediaSize, kCustomMediaSizeUnits, kMediaSource, kMediaType, kMediaDestination,
        kSimplexPageMode, kDuplexPageMode, kDuplexPageSide},
       kSession,
       Data::kNone},
      {op::kEndPage, "EndPage", {}, {kPageCopies}, kPage, Data::kNone},
      {op::kComment, "Comment", {}, {kCommentData}, kNotInDefinition, Data::kNone},
      {op::kOpenDataSource, "OpenDataSource", {kSourceType, kDataOrg}, {}, kSession, Data::kNone},
      {op::kCloseDataSource, "CloseDataSource", {}, {}, kSession, Data::kNone},
      {op::kBeginFontHeader, "BeginFontHeader", {kFontName, kFontFormat}, {}, kInSessionOrPage, Data::kNone},
      {op::kReadFontHeader, "ReadFontHeader", {kFontHeaderLength}, {}, kFontHeader, Data::kRequired},
      {op::kEndFontHeader, "EndFontHeader", {}, {}, kFontHeader, Data::kNone},
      {op::kBeginChar, "BeginChar", {kFontName}, {}, kInSessionOrPage, Data::kNone},
      {op::kReadChar, "ReadChar", {kCharCode, kCharDataSize}, {}, kChar, Data::kRequired},
      {op::kEndChar, "EndChar", {}, {}, kChar, Data::kNone},
      {op::kRemoveFont, "RemoveFont", {kFontName}, {}, kInSessionOrPage, Data::kNone},
      {op::kSetCharAttributes, "SetCharAttributes", {kWritingMode}, {}, kInSessionOrPage, Data::kNone},
      {op::kBeginStream, "BeginStream", {kStreamName}, {}, kInSessionOrPage, Data::kNone},
      {op::kReadStream, "ReadStream", {kStreamDataLength}, {}, kStreamDef, Data::kRequired},
      {op::kEndStream, "EndStream", {}, {}, kStreamDef, Data::kNone},
      {op::kExecStream, "ExecStream", {kStreamName}, {}, kPage, Data::kNone},
      {op::kRemoveStream, "RemoveStream", {kStreamName}, {}, kInSessionOrPage, Data::kNone},
      {op::kPopGS, "PopGS", {}, {}, kPage, Data::kNone},
      {op::kPushGS, "PushGS", {}, {}, kPage, Data::kNone},
      {op::kSetClipReplace, "SetClipReplace", {kClipRegion}, {}, kPage, Data::kNone},
      {op::kSetBrushSource,
       "SetBrushSource",
       {},
       {kRGBColor, kGrayLevel, kNullBrush, kPatternSelectID, kPatternOrigin, kNewDestinationSize, kPrimaryArray,
        kPrimaryDepth},
       kPage,
       Data::kNone},
      {op::kSetCharAngle, "SetCharAngle", {kCharAngle}, {}, kPage, Data::kNone},
      {op::kSetCharScale, "SetCharScale", {kCharScale}, {}, kPage, Data::kNone},
      {op::kSetCharShear, "SetCharShear", {kCharShear}, {}, kPage, Data::kNone},
      {op::kSetClipIntersect, "SetClipIntersect", {kClipRegion}, {}, kPage, Data::kNone},
      {op::kSetClipRectangle, "SetClipRectangle", {kClipRegion, kBoundingBox}, {}, kPage, Data::kNone},
      {op::kSetClipToPage, "SetClipToPage", {}, {}, kPage, Data::kNone},
      {op::kSetColorSpace,
       "SetColorSpace",
       {},
       {kColorSpace, kPaletteDepth, kPaletteData, kColorimetricColorSpace, kXYChromaticities, kWhiteReferencePoint,
        kCRGBMinMax, kGammaGain},
       kPage,
       Data::kNone},
      {op::kSetCursor, "SetCursor", {kPoint}, {}, kPage, Data::kNone},
      {op::kSetCursorRel, "SetCursorRel", {kPoint}, {}, kPage, Data::kNone},
      {op::kSetHalftoneMethod,
       "SetHalftoneMethod",
       {},
       {kDeviceMatrix, kDitherMatrixDataType, kDitherMatrixSize, kDitherMatrixDepth, kDitherOrigin, kAllObjectTypes,
        kTextObjects, kVectorObjects, kRasterObjects},
       kPage,
       Data::kNone},
      {op::kSetFillMode, "SetFillMode", {kFillMode}, {}, kPage, Data::kNone},
      {op::kSetFont, "SetFont", {}, {kFontName, kCharSize, kSymbolSet, kPCLSelectFont}, kPage, Data::kNone},
      {op::kSetLineDash, "SetLineDash", {}, {kLineDashStyle, kDashOffset, kSolidLine}, kPage, Data::kNone},
      {op::kSetLineCap, "SetLineCap", {kLineCapStyle}, {}, kPage, Data::kNone},
      {op::kSetLineJoin, "SetLineJoin", {kLineJoinStyle}, {}, kPage, Data::kNone},
      {op::kSetMiterLimit, "SetMiterLimit", {kMiterLength}, {}, kPage, Data::kNone},
      {op::kSetPageDefaultCTM, "SetPageDefaultCTM", {}, {}, kPage, Data::kNone},
      {op::kSetPageOrigin, "SetPageOrigin", {kPageOrigin}, {}, kPage, Data::kNone},
      {op::kSetPageRotation, "SetPageRotation", {kPageAngle}, {}, kPage, Data::kNone},
      {op::kSetPageScale, "SetPageScale", {}, {kPageScale, kMeasure, kUnitsPerMeasure}, kPage, Data::kNone},
      {op::kSetPaintTxMode, "SetPaintTxMode", {kTxMode}, {}, kPage, Data::kNone},
      {op::kSetPenSource,
       "SetPenSource",
       {},
       {kRGBColor, kGrayLevel, kNullPen, kPatternSelectID, kPatternOrigin, kNewDestinationSize, kPrimaryArray,
        kPrimaryDepth},
       kPage,
       Data::kNone},
      {op::kSetPenWidth, "SetPenWidth", {kPenWidth}, {}, kPage, Data::kNone},
      {op::kSetROP, "SetROP", {kROP3}, {}, kPage, Data::kNone},
      {op::kSetSourceTxMode, "SetSourceTxMode", {kTxMode}, {}, kPage, Data::kNone},
      {op::kSetCharBoldValue, "SetCharBoldValue", {kCharBoldValue}, {}, kPage, Data::kNone},
      {op::kSetClipMode, "SetClipMode", {kClipMode}, {}, kPage, Data::kNone},
      {op::kSetPathToClip, "SetPathToClip", {}, {}, kPage, Data::kNone},
      {op::kSetCharSubMode, "SetCharSubMode", {kCharSubModeArray}, {}, kPage, Data::kNone},
      {op::kCloseSubPath, "CloseSubPath", {}, {}, kPage, Data::kNone},
      {op::kNewPath, "NewPath", {}, {}, kPage, Data::kNone},
      {op::kPaintPath, "PaintPath", {}, {}, kPage, Data::kNone},
      {op::kArcPath, "ArcPath", {kBoundingBox, kStartPoint, kEndPoint}, {kArcDirection}, kPage, Data::kNone},
      {op::kBezierPath,
       "BezierPath",
       {},
       {kNumberOfPoints, kPointType, kControlPoint1, kControlPoint2, kEndPoint},
       kPage,
       Data::kWithPoints},
      {op::kBezierRelPath,
       "BezierRelPath",
       {},
       {kNumberOfPoints, kPointType, kControlPoint1, kControlPoint2, kEndPoint},
       kPage,
       Data::kWithPoints},
      {op::kChord, "Chord", {kBoundingBox, kStartPoint, kEndPoint}, {}, kPage, Data::kNone},
      {op::kChordPath, "ChordPath", {kBoundingBox, kStartPoint, kEndPoint}, {}, kPage, Data::kNone},
      {op::kEllipse, "Ellipse", {kBoundingBox}, {}, kPage, Data::kNone},
      {op::kEllipsePath, "EllipsePath", {kBoundingBox}, {}, kPage, Data::kNone},
      {op::kLinePath, "LinePath", {}, {kNumberOfPoints, kPointType, kEndPoint}, kPage, Data::kWithPoints},
      {op::kLineRelPath, "LineRelPath", {}, {kNumberOfPoints, kPointType, kEndPoint}, kPage, Data::kWithPoints},
      {op::kPie, "Pie", {kBoundingBox, kStartPoint, kEndPoint}, {}, kPage, Data::kNone},
      {op::kPiePath, "PiePath", {kBoundingBox, kStartPoint, kEndPoint}, {}, kPage, Data::kNone},
      {op::kRectangle, "Rectangle", {kBoundingBox}, {}, kPage, Data::kNone},
      {op::kRectanglePath, "RectanglePath", {kBoundingBox}, {}, kPage, Data::kNone},
      {op::kRoundRectangle, "RoundRectangle", {kBoundingBox, kEllipseDimension}, {}, kPage, Data::kNone},
      {op::kRoundRectanglePath, "RoundRectanglePath", {kBoundingBox, kEllipseDimension}, {}, kPage, Data::kNone},
      {op::kText, "Text", {kTextData}, {kXSpacingData, kYSpacingData}, kPage, Data::kNone},
      {op::kTextPath, "TextPath", {kTextData}, {kXSpacingData, kYSpacingData}, kPage, Data::kNone},
      {op::kBeginImage,
       "BeginImage",
       {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight},
       {kDestinationSize, kDestinationBox},
       kPage,
       Data::kNone},
      {op::kReadImage,
       "ReadImage",
       {kStartLine, kBlockHeight, kCompressMode},
       {kPadBytesMultiple, kBlockByteLength},
       kImage,
       Data::kRequired},
      {op::kEndImage, "EndImage", {}, {}, kImage, Data::kNone},
      {op::kBeginRastPattern,
       "BeginRastPattern",
       {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize, kPatternDefineID,
        kPatternPersistence},
       {},
       kInSessionOrPage,
       Data::kNone},
      {op::kReadRastPattern,
       "ReadRastPattern",
       {kStartLine, kBlockHeight, kCompressMode},
       {kPadBytesMultiple, kBlockByteLength},
       kPattern,
       Data::kRequired},
      {op::kEndRastPattern, "EndRastPattern", {}, {}, kPattern, Data::kNone},
      {op::kBeginScan, "BeginScan", {}, {}, kPage, Data::kNone},
      {op::kEndScan, "EndScan", {}, {}, kScan, Data::kNone},
      {op::kScanLineRel, "ScanLineRel", {}, {kNumberOfScanLines}, kScan, Data::kRequired},
      {op::kPassThrough, "PassThrough", {}, {}, kInSessionOrPage, Data::kRequired},
  };
  // As with the attributes, FindOperator hands out pointers into this vector, so they stay valid
  // until the program's static objects are destroyed and callers never free them.
  return specs;
}

}  // namespace

// The result points into the static table and is nullptr for identifier 0, for one without an
// entry and for anything above 255. Callers have to test it before they read the name or the
// masks.
const AttributeSpec* FindAttribute(std::uint16_t id) {
  // Built once, on the first call, and C++ guarantees that this happens only once even with
  // several threads. Attributes() finishes its own static vector while the index is being built,
  // so the vector is destroyed after the index. IndexByByte writes entries in table order, so if
  // two shared an identifier, the later one would win.
  static const auto index = IndexByByte(Attributes(), [](const AttributeSpec& spec) { return spec.id; });
  // Identifiers are 16 bits wide but the index has 256 slots, so the bound must be tested first:
  // 300 gives nullptr instead of a read past the array.
  return id < index.size() ? index[id] : nullptr;
}

// Code 0 gives nullptr even if a table entry carried it, since IndexByByte skips that key.
const OperatorSpec* FindOperator(std::uint8_t code) {
  static const auto index = IndexByByte(Operators(), [](const OperatorSpec& spec) { return spec.code; });
  // No bound test is needed as in FindAttribute: a std::uint8_t is at most 255, and the array has
  // 256 slots.
  return index[code];
}

// A tag is a base for the shape plus 0 to 5 for the element type: 0xC0 scalar, 0xC8 array, 0xD0
// xy, 0xE0 box. So 0xD3 is 0xD0 plus 3, "sint16_xy". The types run in the same order as BaseBits,
// so the low three bits are the position of the type's bit: 3 gives 1 << 3, which is 8, kS16. The
// shapes do not run in the order of ShapeBits, since arrays come second here and last there. The
// texts are string literals, so the caller must not free them.
const char* TagText(std::uint8_t tag) {
  switch (tag) {
    case 0xC0:
      return "ubyte";
    case 0xC1:
      return "uint16";
    case 0xC2:
      return "uint32";
    case 0xC3:
      return "sint16";
    case 0xC4:
      return "sint32";
    case 0xC5:
      return "real32";
    // Arrays share the high digit C with the scalars and differ by 8 in the low digit: 0xC1 is one
    // uint16, 0xC9 an array of them.
    case 0xC8:
      return "ubyte_array";
    case 0xC9:
      return "uint16_array";
    case 0xCA:
      return "uint32_array";
    case 0xCB:
      return "sint16_array";
    case 0xCC:
      return "sint32_array";
    case 0xCD:
      return "real32_array";
    case 0xD0:
      return "ubyte_xy";
    case 0xD1:
      return "uint16_xy";
    case 0xD2:
      return "uint32_xy";
    case 0xD3:
      return "sint16_xy";
    case 0xD4:
      return "sint32_xy";
    case 0xD5:
      return "real32_xy";
    case 0xE0:
      return "ubyte_box";
    case 0xE1:
      return "uint16_box";
    case 0xE2:
      return "uint32_box";
    case 0xE3:
      return "sint16_box";
    case 0xE4:
      return "sint32_box";
    case 0xE5:
      return "real32_box";
    // Covers the gaps between the groups, such as 0xC6, 0xC7 and 0xCE, as well as all bytes below
    // 0xC0 and above 0xE5. The nullptr means "not a value tag", so test it before making a
    // std::string of the result, which must not be done from a null pointer.
    default:
      return nullptr;
  }
}

}  // namespace qvtest::pclxl::tables

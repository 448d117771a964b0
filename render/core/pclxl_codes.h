// The PCL XL protocol's byte codes that the render core writes (class 2.x,
// binary low-byte-first binding): data-type tags, attribute identifiers,
// enumeration values and operators.
#pragma once

#include <cstdint>

namespace rmxl {

// Data-type tags.
namespace tag {
// The value tags follow a pattern: the low three bits pick the element type, the higher bits the
// shape. Adding 0x08 to a scalar tag gives its array, 0x10 its XY pair and 0x20 its box, so sint16
// runs 0xC3, 0xCB, 0xD3, 0xE3. The tags start at 0xC0 and the operators below end at 0xBF, so a
// reader can tell the two apart from one byte.
inline constexpr std::uint8_t kUByte = 0xC0;
inline constexpr std::uint8_t kUInt16 = 0xC1;
inline constexpr std::uint8_t kUInt32 = 0xC2;
inline constexpr std::uint8_t kSInt16 = 0xC3;
inline constexpr std::uint8_t kReal32 = 0xC5;
// An array tag is followed by its element count, itself a tagged integer, and then by the
// elements. The three bytes 1, 2, 3 go out as C8 C0 03 01 02 03.
inline constexpr std::uint8_t kUByteArray = 0xC8;
inline constexpr std::uint8_t kUInt16Array = 0xC9;
inline constexpr std::uint8_t kSInt16Array = 0xCB;
// A pair has one tag for both values, x first. As a uint16 pair, 600 by 600 is D1 58 02 58 02,
// since 600 is 0x0258 and the low byte leads.
inline constexpr std::uint8_t kUByteXy = 0xD0;
inline constexpr std::uint8_t kUInt16Xy = 0xD1;
inline constexpr std::uint8_t kSInt16Xy = 0xD3;
inline constexpr std::uint8_t kReal32Xy = 0xD5;
// A box holds four values under one tag: the two corners, each as x then y.
inline constexpr std::uint8_t kUByteBox = 0xE0;
inline constexpr std::uint8_t kSInt16Box = 0xE3;
// An attribute tag comes after the value it names, not before it. MediaSize set to a4 is therefore
// C0 02 F8 25: ubyte, 2, attribute tag, identifier.
inline constexpr std::uint8_t kAttrUByte = 0xF8;
inline constexpr std::uint8_t kAttrUInt16 = 0xF9;
// The two data-length tags introduce raw embedded data instead of an attribute value. This one is
// followed by a four-byte length, the next by a single byte, which limits that form to 255 bytes.
inline constexpr std::uint8_t kDataLength = 0xFA;
inline constexpr std::uint8_t kDataLengthByte = 0xFB;
}  // namespace tag

// Attribute identifiers.
namespace attr {
// The identifiers are held in 16 bits, though the largest here, 0x8F, still fits the one-byte form
// after kAttrUByte. They reuse operator numbers: 0x42 is both kBoundingBox and op::kEndSession,
// and only the attribute tag in front tells them apart.
inline constexpr std::uint16_t kPaletteDepth = 0x02;
inline constexpr std::uint16_t kColorSpace = 0x03;
// Given to SetBrushSource or SetPenSource in place of a colour or pattern, the null attributes
// switch off filling or stroking.
inline constexpr std::uint16_t kNullBrush = 0x04;
inline constexpr std::uint16_t kNullPen = 0x05;
inline constexpr std::uint16_t kPaletteData = 0x06;
inline constexpr std::uint16_t kPatternSelectID = 0x08;
inline constexpr std::uint16_t kGrayLevel = 0x09;
inline constexpr std::uint16_t kRGBColor = 0x0B;
inline constexpr std::uint16_t kPatternOrigin = 0x0C;
inline constexpr std::uint16_t kMediaSize = 0x25;
inline constexpr std::uint16_t kMediaSource = 0x26;
inline constexpr std::uint16_t kOrientation = 0x28;
inline constexpr std::uint16_t kPageAngle = 0x29;
inline constexpr std::uint16_t kPageOrigin = 0x2A;
inline constexpr std::uint16_t kPageScale = 0x2B;
inline constexpr std::uint16_t kROP3 = 0x2C;
inline constexpr std::uint16_t kTxMode = 0x2D;
// A custom size means nothing without its unit, so this goes together with kCustomMediaSizeUnits
// and replaces kMediaSize.
inline constexpr std::uint16_t kCustomMediaSize = 0x2F;
inline constexpr std::uint16_t kCustomMediaSizeUnits = 0x30;
inline constexpr std::uint16_t kBoundingBox = 0x42;
inline constexpr std::uint16_t kDashOffset = 0x43;
inline constexpr std::uint16_t kEndPoint = 0x45;
inline constexpr std::uint16_t kFillMode = 0x46;
inline constexpr std::uint16_t kLineCapStyle = 0x47;
inline constexpr std::uint16_t kLineJoinStyle = 0x48;
inline constexpr std::uint16_t kMiterLength = 0x49;
inline constexpr std::uint16_t kLineDashStyle = 0x4A;
inline constexpr std::uint16_t kPenWidth = 0x4B;
inline constexpr std::uint16_t kPoint = 0x4C;
// The path operators that take a point list need both this count and kPointType, because the
// points follow as embedded data that carries no type of its own.
inline constexpr std::uint16_t kNumberOfPoints = 0x4D;
// The alternative to kLineDashStyle for SetLineDash: it returns the pen to an unbroken line.
inline constexpr std::uint16_t kSolidLine = 0x4E;
inline constexpr std::uint16_t kPointType = 0x50;
inline constexpr std::uint16_t kClipRegion = 0x53;
inline constexpr std::uint16_t kClipMode = 0x54;
inline constexpr std::uint16_t kColorDepth = 0x62;
inline constexpr std::uint16_t kBlockHeight = 0x63;
inline constexpr std::uint16_t kColorMapping = 0x64;
inline constexpr std::uint16_t kCompressMode = 0x65;
inline constexpr std::uint16_t kDestinationSize = 0x67;
inline constexpr std::uint16_t kPatternPersistence = 0x68;
inline constexpr std::uint16_t kPatternDefineID = 0x69;
inline constexpr std::uint16_t kSourceHeight = 0x6B;
inline constexpr std::uint16_t kSourceWidth = 0x6C;
inline constexpr std::uint16_t kStartLine = 0x6D;
// Image rows are padded to a multiple of this many bytes. With 4, a row of 10 data bytes takes 12,
// and the embedded length must count the padding.
inline constexpr std::uint16_t kPadBytesMultiple = 0x6E;
inline constexpr std::uint16_t kCommentData = 0x81;
inline constexpr std::uint16_t kDataOrg = 0x82;
inline constexpr std::uint16_t kMeasure = 0x86;
inline constexpr std::uint16_t kSourceType = 0x88;
inline constexpr std::uint16_t kUnitsPerMeasure = 0x89;
inline constexpr std::uint16_t kStreamName = 0x8B;
inline constexpr std::uint16_t kStreamDataLength = 0x8C;
inline constexpr std::uint16_t kErrorReport = 0x8F;
}  // namespace attr

// Operators.
namespace op {
// An operator byte closes the list of attributes written before it, so attributes go out first.
// Pages lie inside a session, and each Begin needs its End.
inline constexpr std::uint8_t kBeginSession = 0x41;
inline constexpr std::uint8_t kEndSession = 0x42;
inline constexpr std::uint8_t kBeginPage = 0x43;
inline constexpr std::uint8_t kEndPage = 0x44;
inline constexpr std::uint8_t kComment = 0x47;
inline constexpr std::uint8_t kOpenDataSource = 0x48;
inline constexpr std::uint8_t kCloseDataSource = 0x49;
// A stream is defined between BeginStream and EndStream, with ReadStream carrying its bytes, and
// can be run by name with ExecStream until RemoveStream drops it.
inline constexpr std::uint8_t kBeginStream = 0x5B;
inline constexpr std::uint8_t kReadStream = 0x5C;
inline constexpr std::uint8_t kEndStream = 0x5D;
inline constexpr std::uint8_t kExecStream = 0x5E;
inline constexpr std::uint8_t kRemoveStream = 0x5F;
// Pop has the lower number of the two, against the order of use. PushGS saves the graphics state
// and PopGS restores it, so they must balance.
inline constexpr std::uint8_t kPopGS = 0x60;
inline constexpr std::uint8_t kPushGS = 0x61;
inline constexpr std::uint8_t kSetClipReplace = 0x62;
inline constexpr std::uint8_t kSetBrushSource = 0x63;
inline constexpr std::uint8_t kSetClipRectangle = 0x68;
inline constexpr std::uint8_t kSetClipToPage = 0x69;
inline constexpr std::uint8_t kSetColorSpace = 0x6A;
inline constexpr std::uint8_t kSetCursor = 0x6B;
inline constexpr std::uint8_t kSetFillMode = 0x6E;
inline constexpr std::uint8_t kSetLineDash = 0x70;
inline constexpr std::uint8_t kSetLineCap = 0x71;
inline constexpr std::uint8_t kSetLineJoin = 0x72;
inline constexpr std::uint8_t kSetMiterLimit = 0x73;
inline constexpr std::uint8_t kSetPageOrigin = 0x75;
inline constexpr std::uint8_t kSetPageRotation = 0x76;
inline constexpr std::uint8_t kSetPageScale = 0x77;
inline constexpr std::uint8_t kSetPatternTxMode = 0x78;
inline constexpr std::uint8_t kSetPenSource = 0x79;
inline constexpr std::uint8_t kSetPenWidth = 0x7A;
inline constexpr std::uint8_t kSetROP = 0x7B;
inline constexpr std::uint8_t kSetSourceTxMode = 0x7C;
inline constexpr std::uint8_t kSetClipMode = 0x7F;
inline constexpr std::uint8_t kCloseSubPath = 0x84;
// NewPath empties the current path, the path operators then add to it, and PaintPath draws the
// result with the current brush and pen.
inline constexpr std::uint8_t kNewPath = 0x85;
inline constexpr std::uint8_t kPaintPath = 0x86;
inline constexpr std::uint8_t kBezierPath = 0x93;
// The Rel forms take each point as an offset instead of a page position, which lets small steps
// fit the byte-sized point types.
inline constexpr std::uint8_t kBezierRelPath = 0x95;
inline constexpr std::uint8_t kEllipse = 0x98;
inline constexpr std::uint8_t kLinePath = 0x9B;
inline constexpr std::uint8_t kLineRelPath = 0x9D;
inline constexpr std::uint8_t kRectangle = 0xA0;
// The image operators must come in the order Begin, Read, End, with the pixel rows as embedded
// data after ReadImage. The raster pattern operators that follow work the same way.
inline constexpr std::uint8_t kBeginImage = 0xB0;
inline constexpr std::uint8_t kReadImage = 0xB1;
inline constexpr std::uint8_t kEndImage = 0xB2;
inline constexpr std::uint8_t kBeginRastPattern = 0xB3;
inline constexpr std::uint8_t kReadRastPattern = 0xB4;
inline constexpr std::uint8_t kEndRastPattern = 0xB5;
inline constexpr std::uint8_t kPassThrough = 0xBF;
}  // namespace op

// The codes with their protocol names, for listings and checks.
struct CodeName {
  // Sixteen bits wide so that one struct serves the attribute identifiers as well as the one-byte
  // operators and tags.
  std::uint16_t code;
  const char* name;
};
// Each constant in attr has a row here, in the same order. Nothing ties the two lists together at
// compile time, so a new identifier needs its row added by hand.
inline constexpr CodeName kAttributeNames[] = {
    {attr::kPaletteDepth, "PaletteDepth"},
    {attr::kColorSpace, "ColorSpace"},
    {attr::kNullBrush, "NullBrush"},
    {attr::kNullPen, "NullPen"},
    {attr::kPaletteData, "PaletteData"},
    {attr::kPatternSelectID, "PatternSelectID"},
    {attr::kGrayLevel, "GrayLevel"},
    {attr::kRGBColor, "RGBColor"},
    {attr::kPatternOrigin, "PatternOrigin"},
    {attr::kMediaSize, "MediaSize"},
    {attr::kMediaSource, "MediaSource"},
    {attr::kOrientation, "Orientation"},
    {attr::kPageAngle, "PageAngle"},
    {attr::kPageOrigin, "PageOrigin"},
    {attr::kPageScale, "PageScale"},
    {attr::kROP3, "ROP3"},
    {attr::kTxMode, "TxMode"},
    {attr::kCustomMediaSize, "CustomMediaSize"},
    {attr::kCustomMediaSizeUnits, "CustomMediaSizeUnits"},
    {attr::kBoundingBox, "BoundingBox"},
    {attr::kDashOffset, "DashOffset"},
    {attr::kEndPoint, "EndPoint"},
    {attr::kFillMode, "FillMode"},
    {attr::kLineCapStyle, "LineCapStyle"},
    {attr::kLineJoinStyle, "LineJoinStyle"},
    {attr::kMiterLength, "MiterLength"},
    {attr::kLineDashStyle, "LineDashStyle"},
    {attr::kPenWidth, "PenWidth"},
    {attr::kPoint, "Point"},
    {attr::kNumberOfPoints, "NumberOfPoints"},
    {attr::kSolidLine, "SolidLine"},
    {attr::kPointType, "PointType"},
    {attr::kClipRegion, "ClipRegion"},
    {attr::kClipMode, "ClipMode"},
    {attr::kColorDepth, "ColorDepth"},
    {attr::kBlockHeight, "BlockHeight"},
    {attr::kColorMapping, "ColorMapping"},
    {attr::kCompressMode, "CompressMode"},
    {attr::kDestinationSize, "DestinationSize"},
    {attr::kPatternPersistence, "PatternPersistence"},
    {attr::kPatternDefineID, "PatternDefineID"},
    {attr::kSourceHeight, "SourceHeight"},
    {attr::kSourceWidth, "SourceWidth"},
    {attr::kStartLine, "StartLine"},
    {attr::kPadBytesMultiple, "PadBytesMultiple"},
    {attr::kCommentData, "CommentData"},
    {attr::kDataOrg, "DataOrg"},
    {attr::kMeasure, "Measure"},
    {attr::kSourceType, "SourceType"},
    {attr::kUnitsPerMeasure, "UnitsPerMeasure"},
    {attr::kStreamName, "StreamName"},
    {attr::kStreamDataLength, "StreamDataLength"},
    {attr::kErrorReport, "ErrorReport"},
};
// Each constant in op has a row here. A code must be looked up in the table of its own kind: 0x47
// is Comment here but LineCapStyle among the attributes.
inline constexpr CodeName kOperatorNames[] = {
    {op::kBeginSession, "BeginSession"},
    {op::kEndSession, "EndSession"},
    {op::kBeginPage, "BeginPage"},
    {op::kEndPage, "EndPage"},
    {op::kComment, "Comment"},
    {op::kOpenDataSource, "OpenDataSource"},
    {op::kCloseDataSource, "CloseDataSource"},
    {op::kBeginStream, "BeginStream"},
    {op::kReadStream, "ReadStream"},
    {op::kEndStream, "EndStream"},
    {op::kExecStream, "ExecStream"},
    {op::kRemoveStream, "RemoveStream"},
    {op::kPopGS, "PopGS"},
    {op::kPushGS, "PushGS"},
    {op::kSetClipReplace, "SetClipReplace"},
    {op::kSetBrushSource, "SetBrushSource"},
    {op::kSetClipRectangle, "SetClipRectangle"},
    {op::kSetClipToPage, "SetClipToPage"},
    {op::kSetColorSpace, "SetColorSpace"},
    {op::kSetCursor, "SetCursor"},
    {op::kSetFillMode, "SetFillMode"},
    {op::kSetLineDash, "SetLineDash"},
    {op::kSetLineCap, "SetLineCap"},
    {op::kSetLineJoin, "SetLineJoin"},
    {op::kSetMiterLimit, "SetMiterLimit"},
    {op::kSetPageOrigin, "SetPageOrigin"},
    {op::kSetPageRotation, "SetPageRotation"},
    {op::kSetPageScale, "SetPageScale"},
    {op::kSetPatternTxMode, "SetPatternTxMode"},
    {op::kSetPenSource, "SetPenSource"},
    {op::kSetPenWidth, "SetPenWidth"},
    {op::kSetROP, "SetROP"},
    {op::kSetSourceTxMode, "SetSourceTxMode"},
    {op::kSetClipMode, "SetClipMode"},
    {op::kCloseSubPath, "CloseSubPath"},
    {op::kNewPath, "NewPath"},
    {op::kPaintPath, "PaintPath"},
    {op::kBezierPath, "BezierPath"},
    {op::kBezierRelPath, "BezierRelPath"},
    {op::kEllipse, "Ellipse"},
    {op::kLinePath, "LinePath"},
    {op::kLineRelPath, "LineRelPath"},
    {op::kRectangle, "Rectangle"},
    {op::kBeginImage, "BeginImage"},
    {op::kReadImage, "ReadImage"},
    {op::kEndImage, "EndImage"},
    {op::kBeginRastPattern, "BeginRastPattern"},
    {op::kReadRastPattern, "ReadRastPattern"},
    {op::kEndRastPattern, "EndRastPattern"},
    {op::kPassThrough, "PassThrough"},
};
// Only the value types are listed. The attribute and data-length tags, 0xF8 to 0xFB, have no row,
// so a lookup must expect to find nothing for them.
inline constexpr CodeName kTagNames[] = {
    {tag::kUByte, "ubyte"},
    {tag::kUInt16, "uint16"},
    {tag::kUInt32, "uint32"},
    {tag::kSInt16, "sint16"},
    {tag::kReal32, "real32"},
    {tag::kUByteArray, "ubyte_array"},
    {tag::kUInt16Array, "uint16_array"},
    {tag::kSInt16Array, "sint16_array"},
    {tag::kUByteXy, "ubyte_xy"},
    {tag::kUInt16Xy, "uint16_xy"},
    {tag::kSInt16Xy, "sint16_xy"},
    {tag::kReal32Xy, "real32_xy"},
    {tag::kUByteBox, "ubyte_box"},
    {tag::kSInt16Box, "sint16_box"},
};

// The enumerated media sizes (MediaSize as a ubyte), with the name the
// protocol gives each.
namespace media {
// The codes have gaps: 0 to 21, then 96, 201 to 205 and 212 to 224. A plain range test would
// accept codes that name no size.
inline constexpr CodeName kSizes[] = {
    {0, "letter"},      {1, "legal"},       {2, "a4"},      {3, "executive"}, {4, "ledger"},        {5, "a3"},
    {6, "com10"},       {7, "monarch"},     {8, "c5"},      {9, "dl"},        {10, "jisb4"},        {11, "jisb5"},
    {12, "b5"},         {13, "b5paper"},    {14, "jpost"},  {15, "jpostd"},   {16, "a5"},           {17, "a6"},
    {18, "jisb6"},      {19, "jis8K"},      {20, "jis16K"}, {21, "jisexec"},  {96, "defaultpaper"}, {201, "B6 (JIS)"},
    {202, "C6"},        {203, "8Kai"},      {204, "16Kai"}, {205, "12x18"},   {212, "13x19.2"},     {213, "13x19"},
    {214, "12.6x19.2"}, {215, "12.6x18.5"}, {216, "13x18"}, {217, "SRA3"},    {218, "SRA4"},        {219, "226x310"},
    {220, "310x432"},   {221, "EngQuatro"}, {222, "11x14"}, {223, "11x15"},   {224, "10x14"},
};
// Must stay equal to the code of the "a4" row above.
inline constexpr std::uint8_t kA4 = 2;

// Whether a byte is one of the enumerated media sizes.
constexpr bool IsMediaSize(std::uint8_t code) {
  // The scan compares each row, so it doesn't depend on the table being sorted: 21 and 96 are
  // found, while 22 and 225 run to the end. Being constexpr, it can also check a constant at
  // compile time.
  for (const CodeName& size : kSizes)
    if (size.code == code) return true;
  return false;
}
}  // namespace media

}  // namespace rmxl

/*
 * Writes the PCL XL image operators, each behind its attributes, in the order the stream format
 * requires. The two helpers emit a value and its attribute id as a pair, and the public calls
 * chain them so that the first refused byte ends the call. A caller sends BeginImage, then
 * ReadImage with its data for each block, then EndImage.
 */
#include "render/core/graphics/rm_image_writers.h"

#include "render/core/pclxl_codes.h"
#include "render/core/stream/rm_stream.h"

namespace {

// The value must precede its id, and the || keeps the id out of the stream when the value was
// refused.
int UByteAttr(RmPDEV* pdev, BYTE value, WORD id) {
  return RmXlPutUByte(pdev, value) != 0 || RmXlPutAttrId(pdev, id) != 0 ? -1 : 0;
}
int UInt16Attr(RmPDEV* pdev, WORD value, WORD id) {
  return RmXlPutUInt16(pdev, value) != 0 || RmXlPutAttrId(pdev, id) != 0 ? -1 : 0;
}

}  // namespace

int RmXlBeginImage(RmPDEV* pdev, BYTE color_mapping, BYTE color_depth, WORD source_width, WORD source_height,
                   WORD destination_width, WORD destination_height) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (UByteAttr(pdev, color_mapping, rmxl::attr::kColorMapping) != 0 ||
      UByteAttr(pdev, color_depth, rmxl::attr::kColorDepth) != 0 ||
      UInt16Attr(pdev, source_width, rmxl::attr::kSourceWidth) != 0 ||
      UInt16Attr(pdev, source_height, rmxl::attr::kSourceHeight) != 0 ||
      RmXlPutUInt16XY(pdev, destination_width, destination_height) != 0 ||
      RmXlPutAttrId(pdev, rmxl::attr::kDestinationSize) != 0)
    return -1;
  return RmStreamPutByte(pdev, rmxl::op::kBeginImage);
}

int RmXlReadImage(RmPDEV* pdev, WORD start_line, WORD block_height, BYTE compress_mode, BYTE pad_bytes_multiple,
                  DWORD data_length) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (UInt16Attr(pdev, start_line, rmxl::attr::kStartLine) != 0 ||
      UInt16Attr(pdev, block_height, rmxl::attr::kBlockHeight) != 0 ||
      UByteAttr(pdev, compress_mode, rmxl::attr::kCompressMode) != 0)
    return -1;
  if (pad_bytes_multiple != kRmXlDefaultPadBytes &&
      UByteAttr(pdev, pad_bytes_multiple, rmxl::attr::kPadBytesMultiple) != 0)
    return -1;
  if (RmStreamPutByte(pdev, rmxl::op::kReadImage) != 0) return -1;
  // The length follows the operator byte because it introduces the data and is not an attribute;
  // exactly data_length bytes must come next.
  return RmXlPutDataLength(pdev, data_length);
}

int RmXlEndImage(RmPDEV* pdev) { return RmIsValidPdev(pdev) ? RmStreamPutByte(pdev, rmxl::op::kEndImage) : -1; }

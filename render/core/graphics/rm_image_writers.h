// The PCL XL image operators: BeginImage with its attributes, ReadImage
// ahead of one block of image data, and EndImage.  0, or -1 when the stream
// refused a byte.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// ColorMapping values.
inline constexpr BYTE kRmXlDirectPixel = 0;
inline constexpr BYTE kRmXlIndexedPixel = 1;
// ColorDepth values.
inline constexpr BYTE kRmXl1Bit = 0;
inline constexpr BYTE kRmXl4Bit = 1;
inline constexpr BYTE kRmXl8Bit = 2;
// CompressMode values.
inline constexpr BYTE kRmXlNoCompression = 0;
inline constexpr BYTE kRmXlRleCompression = 1;
inline constexpr BYTE kRmXlJpegCompression = 2;
inline constexpr BYTE kRmXlDeltaRowCompression = 3;
// The PadBytesMultiple a ReadImage leaves out.
inline constexpr BYTE kRmXlDefaultPadBytes = 4;

// ubyte ColorMapping, ubyte ColorDepth, uint16 SourceWidth, uint16
// SourceHeight, uint16_xy DestinationSize, BeginImage.
int RmXlBeginImage(RmPDEV* pdev, BYTE color_mapping, BYTE color_depth, WORD source_width, WORD source_height,
                   WORD destination_width, WORD destination_height);
// uint16 StartLine, uint16 BlockHeight, ubyte CompressMode, ubyte
// PadBytesMultiple unless it is 4, ReadImage, then the data length (the
// caller writes the data bytes).
int RmXlReadImage(RmPDEV* pdev, WORD start_line, WORD block_height, BYTE compress_mode, BYTE pad_bytes_multiple,
                  DWORD data_length);
int RmXlEndImage(RmPDEV* pdev);

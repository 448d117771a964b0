// Image output: the source rectangle of a GDI surface becomes a PCL XL
// raster image on the page.  The source pixels are read and translated to
// three bytes blue, green, red (or kept as palette indexes), reduced when
// the scaler is active, colour-matched, turned by 90 degrees on pages whose
// images are turned, and written with BeginImage, the image blocks
// (compressed as the document asks) and EndImage.
#pragma once

#include <vector>

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/colour/rm_image_desc.h"
#include "render/core/graphics/rm_image_scale.h"
#include "render/core/rm_pdev.h"

// Translation kinds (bit 1 is added when the first pixel does not start on
// a byte boundary).
inline constexpr DWORD kRmXlateNone = 0;
inline constexpr DWORD kRmXlateShift = 1;
inline constexpr DWORD kRmXlateEach = 2;
inline constexpr DWORD kRmXlateSwap = 6;
inline constexpr DWORD kRmXlateDropFourth = 10;

// Mirror flags.
inline constexpr DWORD kRmMirrorHorizontal = 1;
inline constexpr DWORD kRmMirrorVertical = 2;

// Images 64 pixels or less on a side are never turned.
inline constexpr DWORD kRmTurnMinimum = 65;

// Whether the scaler is active and the size it makes.
struct RmScalerState {
  DWORD active;
  RmImageScaler* scaler;
  DWORD width, height;
};

// 1, 4, 8, 16, 24, 32 for the bitmap formats 1 to 6; 0 otherwise.
DWORD RmBitsPerPixel(ULONG format);
DWORD RmXlateKind(XLATEOBJ* xlate, DWORD bits_per_pixel);
// `count` pixels of a row into 3-byte pixels (blue first).
void RmXlateRowTo24(const BYTE* row, BYTE* out, XLATEOBJ* xlate, DWORD kind, DWORD bits_per_pixel, DWORD count);
// `count` pixels into 1 bit each (bit 7 first): 1 exactly when the
// translated colour (or the palette entry) is white.
void RmXlateRowTo1(const BYTE* row, BYTE* out, XLATEOBJ* xlate, DWORD kind, DWORD bits_per_pixel, DWORD count);
// Each output byte takes the low bits of one byte and the high bits of the
// next: the row moved left by `shift` bits (0 to 7); `bytes` output bytes.
void RmShiftRow(const BYTE* row, BYTE* out, DWORD bytes, DWORD shift);
// Reverses the pixel order of a row of 1, 4, 8 or 24 bits per pixel.
void RmMirrorRow(BYTE* row, DWORD width, DWORD bytes, DWORD bits_per_pixel);

// Whether a blit is black and white: ROP 0xB8 or 0xE2 with a solid brush
// and every source pixel translating to black (0) or white (0xFFFFFF); a
// 1-bit source is decided by its two palette entries.
int RmIsBlackWhiteSource(SURFOBJ* source, const POINTL* origin, XLATEOBJ* xlate, BRUSHOBJ* brush, DWORD rop,
                         DWORD width, DWORD height);
// All rows of the source rectangle in a new movable block (its locked
// address; the handle to *handle), or null.  Mode 0 colour (depths of 8 or
// less kept, others as 24 bits), 1 mono (1 bit a pixel).  With `kept`, the
// rows go into that kept buffer instead (grown as needed; *handle null).
BYTE* RmReadSourceImage(SURFOBJ* source, const SIZEL* size, const POINTL* origin, XLATEOBJ* xlate, int mode,
                        HGLOBAL* handle, RmScalerState* scaler, DWORD mirror, std::vector<BYTE>* kept = nullptr);

// On pages whose images are turned (and a device that may turn them),
// turns rows of 8, 16, 24 or 32 bits of an image of 65 pixels or more on
// both sides: width and height, the destination size, the matrix
// (a, b, c, d, e, f) to (-b, a, -d, c, 0, 0) and the position to
// (-(top + new destination width), left), then SetPageRotation 90.  1 when
// turned (*rows points to the turned rows), 0 when not, -1 when the
// rotation could not be written.
int RmTurnImageForPage(RmPDEV* pdev, RmImageDescription* description, BYTE** rows, DWORD bits_per_pixel);
// Writes a colour image (or, in image-group mode, queues it): 1 on success,
// when it was queued, without a surface and for an empty destination (which
// writes nothing); 0 on failure.
int RmOutputImage(RmPDEV* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* origin, const RECTL* destination,
                  XLATEOBJ* xlate, const float* matrix, CLIPOBJ* clip, RmScalerState* scaler, int plain_copy);
// Writes a black-and-white image over a two-entry palette: 1 or 0 (1 and
// nothing written for an empty destination).
int RmOutputMonoImage(RmPDEV* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* origin, const RECTL* destination,
                      XLATEOBJ* xlate, RmScalerState* scaler);

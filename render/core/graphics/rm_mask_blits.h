// Transparent blits, alpha blends and brush realisation.  The page stream
// has no colour-key or alpha operator: a one-bit mask of the pixels to draw
// is built from the source, and the image is drawn through it with raster
// operations.  Whether this is done at all is a capability of the printer
// model (bit 0 alpha blends, bit 1 transparent blits, kept with the job
// attributes); without it a call draws nothing.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"

// The capability bits of the job attributes' transparency method.
inline constexpr DWORD kRmCanAlphaBlend = 0x1;
inline constexpr DWORD kRmCanTransparentBlt = 0x2;

// A surface the render core made (a copy or a mask): its SURFOBJ followed
// by its bits, in one block.  Free with RmFreeWorkSurface.
SURFOBJ* RmCopySurface(const SURFOBJ* source);
// A one-bit mask of the source's size: rows of (width + 7) / 8 bytes, every
// bit 1 (draw); bit 7 - x % 8 of byte x / 8 belongs to pixel x.
SURFOBJ* RmCreateMaskSurface(const SURFOBJ* source);
void RmFreeWorkSurface(SURFOBJ* surface);
// A two-entry table: 0 black, 1 white.  Free with RmFreeMonoXlate.
XLATEOBJ* RmCreateMonoXlate();
void RmFreeMonoXlate(XLATEOBJ* xlate);
// The source pixel value that the translation makes white, or -1.
LONG RmFindWhiteValue(const SURFOBJ* source, XLATEOBJ* xlate);
// Clears the mask bit of every pixel equal to `key` and, when a white value
// exists, writes it into the copy there.  1, or 0 for an unknown format.
int RmBuildColorKeyMask(const SURFOBJ* source, XLATEOBJ* xlate, ULONG key, SURFOBJ* copy, SURFOBJ* mask,
                        int* white_found);
// Clears the mask bit of every 32-bit pixel whose alpha is below 0x80 (the
// copy gets the white value there).  1, or 0 for a source that is not 32-bit.
int RmBuildAlphaMask(const SURFOBJ* source, XLATEOBJ* xlate, SURFOBJ* copy, SURFOBJ* mask, int* white_found);

// Non-zero when drawn (by the render core or by the engine's fall-back), 0
// when the capability is missing or drawing failed.
BOOL RmTransparentBlt(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                      RECTL* source_rect, ULONG transparent, ULONG reserved);
BOOL RmAlphaBlend(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                  RECTL* source_rect, BLENDOBJ* blend);
// The realised record of a pattern or hatch brush (allocated through
// BRUSHOBJ_pvAllocRbrush): TRUE with pvRbrush set; FALSE with
// ERROR_INVALID_PARAMETER for a missing argument or PDEV; FALSE without an
// error for a pattern format that cannot be realised or no memory.
BOOL RmRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);

// The drawing state of the PDEV's current page: the page flags that
// suppress or skip drawing, the page's colour detection and distinct-colour
// set, the render clip (what the page stream's clip was made from), the
// stamp state, and the page frame's services that drawing calls on.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;
struct RmFlatPath;

// Page flags.
inline constexpr DWORD kRmPageDrawingSuppressed = 0x8;    // drawing answers FALSE
inline constexpr DWORD kRmPageDrawingSkipped = 0x200000;  // drawing answers TRUE, draws nothing

// The distinct colours of a page, up to a capacity (at most 16).  Colours
// are packed from a pixel's bytes in memory order: b0 << 16 | b1 << 8 | b2
// (0xBBGGRR for blue, green, red); white is 0xFFFFFF.
inline constexpr int kRmColourSlots = 16;
struct RmColourSet {
  LONG collecting;  // 1 collecting, 0 stopped
  WORD count;       // capacity + 1 once more colours than that were seen
  WORD capacity;
  LONG mode;  // 0 ignore white; 1 white and black; 2 white, and every grey counts as black
  DWORD colours[kRmColourSlots];
};

// The job colour flags of automatic colour mode: a page prints in colour
// only when colour is found on it.
inline constexpr DWORD kRmJobColorAutomatic = 0x7;

// The page's colour detection.
struct RmPageColour {
  DWORD job_color_flags;  // the low three bits all set: automatic colour mode
  DWORD state;            // 0 undecided, 2 colour
  DWORD tolerant;         // 0 strict grey test, otherwise the tolerant one
  DWORD escape_result;    // the escape-chosen colour mode's detection: 2 colour found
  RmColourSet set;
};

inline bool RmIsAutomaticColour(const RmPageColour& colour) {
  return (colour.job_color_flags & kRmJobColorAutomatic) == kRmJobColorAutomatic;
}

// Render clip kinds.
inline constexpr LONG kRmRenderClipNone = 0;
inline constexpr LONG kRmRenderClipRect = 1;
inline constexpr LONG kRmRenderClipPath = 2;
inline constexpr LONG kRmRenderClipUnknown = 3;  // since the page started

struct RmRenderClip {
  LONG kind;
  LONG rect[4];      // left, top, right, bottom
  RmFlatPath* copy;  // the kept clip path, on the PDEV's private heap
  LONG size;         // its bytes
  LONG subpaths;     // its subpath count
};

// The stamp state (headers, footers and watermarks drawn into the page).
struct RmStampState {
  DWORD mode;           // stamp mode on
  DWORD header_footer;  // a header or footer stamp is present
  DWORD watermark;      // a watermark stamp is present
  DWORD stamp_page;     // the stamp-page flag
  DWORD stamp_clip;     // the stamp keeps its own clip
  DWORD layer;          // the stamp layer
};

// What drawing needs of the page frame.  A missing entry means there is
// nothing to do: no page to open, no pending image, an identity page
// transform that cannot be changed.
struct RmPageServices {
  // Opens the physical page before the first drawing; 0 or -1.
  int (*begin_page_output)(RmPDEV* pdev);
  // Writes the pending images first; 0 or -1.
  int (*flush_pending_images)(RmPDEV* pdev, int reason);
  // The page transform (six floats, the translation last); 0 or -1.
  int (*get_page_transform)(RmPDEV* pdev, float matrix[6]);
  int (*set_page_transform)(RmPDEV* pdev, const float matrix[6]);
};

struct RmDrawState {
  DWORD page_flags;
  RmPageColour colour;
  RmRenderClip clip;
  RmStampState stamp;
  RmPageServices services;
};

// The render-core PDEV of a drawing call's surface (its dhpdev), or null
// when either signature is wrong.
RmPDEV* RmPdevFromSurface(const struct SURFOBJ* surface);
// In stamp mode: a header/footer or watermark stamp is present; outside it:
// the stamp-page flag.
bool RmIsStampActive(const RmPDEV* pdev);
// The stamp layer while stamp mode is on, else 0.
DWORD RmGetStampLayer(const RmPDEV* pdev);
// The page start's part of the render clip: unknown, no rectangle, the kept
// copy freed.
void RmResetRenderClip(RmPDEV* pdev);

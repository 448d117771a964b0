// The job's image context: the work file that JPEG compression writes into,
// and the document's image compression mode, fixed at the job start from
// setting 330 (image compression).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "render/core/colour/rm_pending_images.h"
#include "render/core/graphics/rm_image_scale.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_workfile.h"

// Image modes (the work file's image mode byte).
inline constexpr BYTE kRmImageModeNone = 1;
inline constexpr BYTE kRmImageModeJpeg = 4;
inline constexpr BYTE kRmImageModeLossless = 7;

struct RmImageContext {
  RmWorkFile file;
  // Whether the device may turn images (the rotation buffer is kept), and
  // the buffer turned images are written into.
  DWORD may_turn;
  RmRotationBuffer rotation;
  // The images of an open image group, written at the next flush.
  RmPendingImageList pending;
  // Work buffers kept from picture to picture of the job, so that each
  // picture does not map and fault in fresh pages: the source rows read
  // for an image written at once, the grey rows of an indexed-grey JPEG
  // image and the JPEG data read back from the work file.
  std::vector<BYTE> source_rows;
  std::vector<BYTE> jpeg_rows;
  std::vector<BYTE> jpeg_data;
};

// A kept buffer of at least `bytes` bytes (its contents are not cleared);
// null when memory is short.
BYTE* RmKeptBuffer(std::vector<BYTE>* buffer, SIZE_T bytes);
// After a picture: a kept buffer larger than 16 MB is let go, so that one
// huge picture does not hold its memory for the rest of the job.
void RmTrimKeptBuffer(std::vector<BYTE>* buffer);

// Setting 330: 0 no compression, 2 JPEG, any other value lossless.
BYTE RmImageModeFromSetting(std::uintptr_t value);
// Makes the PDEV's image context (an earlier one is freed first): the work
// file reset without clean-up, with the string module, the mode from
// setting 330 (none under the PDEV's no-compression flag) and the empty
// pending-image list, whose flush drawing calls from now on.  0, or -1 when
// memory is short.
int RmCreateImageWorkFile(RmPDEV* pdev);
// What drawing calls before it writes: a direct-blit image left open is
// closed, then the pending images are written.  0 or -1.
int RmFlushBeforeDrawing(RmPDEV* pdev, int kind);
// Deletes the work file, drops the pending images and frees the context.
void RmFreeImageWorkFile(RmPDEV* pdev);
// The document's image mode: 1 without an image context.
BYTE RmImageMode(const RmPDEV* pdev);

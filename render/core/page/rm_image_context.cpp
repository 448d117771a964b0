/*
 * Creates and frees the image context a PDEV points to, and lends out buffers that last from
 * picture to picture. Creation fixes the compression mode and installs the flush hook for drawing;
 * freeing removes both and is also the first step of creating anew.
 */
#include "render/core/page/rm_image_context.h"

#include <new>

#include "render/core/graphics/rm_direct_blt.h"
#include "render/core/rm_base.h"
#include "render/core/rm_settings.h"

namespace {
constexpr WORD kSettingImageCompression = 330;
constexpr SIZE_T kKeptBufferLimit = 16u << 20;
}  // namespace

BYTE* RmKeptBuffer(std::vector<BYTE>* buffer, SIZE_T bytes) {
  if (!buffer) return nullptr;
  // The empty test makes a request for 0 bytes still allocate one, so null means only failure.
  if (buffer->size() < bytes || buffer->empty()) {
    try {
      buffer->resize(bytes ? bytes : 1);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return buffer->data();
}

void RmTrimKeptBuffer(std::vector<BYTE>* buffer) {
  // Swapping with a temporary releases the memory, where clearing would keep the capacity.
  if (buffer && buffer->size() > kKeptBufferLimit) std::vector<BYTE>().swap(*buffer);
}

BYTE RmImageModeFromSetting(std::uintptr_t value) {
  if (value == 0) return kRmImageModeNone;
  if (value == 2) return kRmImageModeJpeg;
  return kRmImageModeLossless;
}

int RmCreateImageWorkFile(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmFreeImageWorkFile(pdev);
  auto* context = new (std::nothrow) RmImageContext{};
  if (!context) return -1;
  RmWorkFileInit(&context->file, 0, RmGetResourceModule());
  context->file.image_mode =
      pdev->no_image_compression
          ? kRmImageModeNone
          : RmImageModeFromSetting(RmQuerySetting(pdev, kSettingImageCompression, kRmTypeShort, sizeof(SHORT)));
  // The device may turn images: the rotation buffer is kept for the
  // document (it grows to its largest turned image).
  context->may_turn = 1;
  pdev->image = context;
  pdev->draw.services.flush_pending_images = RmFlushBeforeDrawing;
  return 0;
}

void RmFreeImageWorkFile(RmPDEV* pdev) {
  if (!pdev || !pdev->image) return;
  RmWorkFileDelete(&pdev->image->file);
  RmFreeRotationBuffer(&pdev->image->rotation);
  RmPendingImageClear(&pdev->image->pending);
  // The hook is removed only if it is still this one, so another installed since stays.
  if (pdev->draw.services.flush_pending_images == RmFlushBeforeDrawing)
    pdev->draw.services.flush_pending_images = nullptr;
  delete pdev->image;
  pdev->image = nullptr;
}

int RmFlushBeforeDrawing(RmPDEV* pdev, int kind) {
  const int closed = RmCloseDirectBltImage(pdev);
  // Both steps run even when closing fails; either failure gives -1.
  return RmFlushPendingImages(pdev, kind) != 0 || closed != 0 ? -1 : 0;
}

BYTE RmImageMode(const RmPDEV* pdev) { return pdev && pdev->image ? pdev->image->file.image_mode : kRmImageModeNone; }

// The two pieces of a job the user-interface plug-in renders itself, drawing
// through Mini-GDI on a print context of the printer into memory: the
// watermark's PostScript that the page-start injection places on each page,
// and the fax cover-sheet page of the render data.
//
// Both generators are templates over the device-model manager class; they
// work only with a manager of that class (a run-time check) and are used with
// CDeviceModelMgr.  Sizes passed in are micrometres; layout happens in screen
// pixels of the generator's GDIInfo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/wintypes.h"
#include "ui/docevent/pc_fax_cover_sheet_info.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/stream_buffer.h"

namespace Qvpf {

class IDeviceModelMgr;
class IDataMgr;

// Micrometres to pixels of resolution r: trunc(float(r x value) / 1000 /
// 25.4 + 0.5), the product taken in 32 bits.
std::int32_t MicrometresToPixels(std::int32_t value, std::int32_t r);

template <class Manager>
class CWMJobGenerator {
 public:
  CWMJobGenerator() : screen(std::make_unique<GDIInfo>()) {}
  virtual ~CWMJobGenerator() = default;
  CWMJobGenerator(const CWMJobGenerator&) = delete;
  CWMJobGenerator& operator=(const CWMJobGenerator&) = delete;

  // The current watermark drawn for a page of `paper` (width, height) with
  // the imageable rectangle `area` (left, top, right, bottom), as the print
  // back end of "PDLKind" writes it, up to its first NUL byte.  Empty for a
  // manager of another class, without a printer, or when no printer context
  // can be made.
  std::string Generate(IDeviceModelMgr* manager, const std::int32_t paper[2], const std::int32_t area[4],
                       HANDLE printer, DEVMODEW* devmode);

  std::unique_ptr<GDIInfo> screen;
};

template <class Manager>
class CFaxCoverSheetJobGenerator {
 public:
  CFaxCoverSheetJobGenerator() : screen(std::make_unique<GDIInfo>()) {}
  virtual ~CFaxCoverSheetJobGenerator() = default;
  CFaxCoverSheetJobGenerator(const CFaxCoverSheetJobGenerator&) = delete;
  CFaxCoverSheetJobGenerator& operator=(const CFaxCoverSheetJobGenerator&) = delete;

  // A new buffer (the caller frees it) with the whole cover-sheet page:
  // begin, drawing, end (binary PCL XL kept whole).  Empty (used 0) for a data
  // manager whose device model is of another class, without a printer, a
  // DEVMODE or its information, without printer information, for a "PDLKind"
  // other than "PS" and "PCL", a paper without its geometry, or a surface
  // without a print resolution; null only when no buffer can be had.
  StreamBuffer* Generate(IDataMgr* data, HANDLE printer, PcFaxCoverSheetInfo* const* info, DEVMODEW* devmode);

  std::unique_ptr<GDIInfo> screen;
};

// "A4" for paper kind 0, "Letter" for 1, empty otherwise (and without the
// information).
std::string GetCoverSheetPaperName(PcFaxCoverSheetInfo* const* info);
// The paper's "PaperDimension" (width, height) and "ImageableArea" as left,
// top, right, bottom (the fourth, second, third and first values); false when
// the paper has no name or either list is short or cannot be read.
bool GetCoverSheetPaperGeometry(IDeviceModelMgr* manager, PcFaxCoverSheetInfo* const* info, std::int32_t size[2],
                                std::int32_t area[4]);

}  // namespace Qvpf

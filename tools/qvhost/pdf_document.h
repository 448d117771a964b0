// A PDF document printed as an application prints through the operating
// system: poppler reads each page and an output device of its own turns the
// page's drawing into the DDI calls GDI makes on the printer's surface
// (paths filled and stroked with their clip region, pictures as blits, text
// of embedded TrueType fonts through DrvTextOut with the embedded font
// (pdf_text.h), other text as its glyph outlines), through the rendering
// plug-in's hooks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "tests/support/render_harness/render_harness.h"

namespace qvhost {

// The colour GDI hands the printer's driver for an RGB colour: a colour of
// the device's palette, which the rendering plug-in creates as PAL_BGR
// (blue in the low byte): 0x00RRGGBB.  Every solid brush the host makes goes
// through here.
inline ULONG DeviceColour(BYTE red, BYTE green, BYTE blue) {
  return static_cast<ULONG>(red) << 16 | static_cast<ULONG>(green) << 8 | blue;
}

class PdfDocument {
 public:
  // The document of the file; null with the reason when poppler cannot read it.
  static std::unique_ptr<PdfDocument> Open(const std::string& path, std::string* error);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  int PageCount() const;
  // Draws page `number` (from 1) on the job's page of `dpi` dots an inch,
  // through the plug-in's hooks.  A page of the paper's size (within 1 %)
  // is drawn at its own size from the sheet's top left corner; any other is
  // scaled to fit the printable area that the printer context `dc` reports
  // (the page's surface without one), keeping its proportions, and centred
  // in it.
  void DrawPage(int number, qvtest::render::CoreDriverHarness& harness, LONG dpi, HDC dc);

 private:
  struct Impl;
  explicit PdfDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvhost

// The output back ends of Mini-GDI.  A CGraphics hands every finished drawing
// operation, in device coordinates, to one IXDriver: the screen back end draws
// with GDI on the context, the PostScript and PCL XL back ends append their
// text or bytes to the StreamBuffer of the context's CXSpooler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/stream_buffer.h"

namespace Qvpf {

// The output target of a print context: one StreamBuffer, made with the
// spooler and emptied and freed with it.
class CXSpooler {
 public:
  CXSpooler();
  virtual ~CXSpooler();
  CXSpooler(const CXSpooler&) = delete;
  CXSpooler& operator=(const CXSpooler&) = delete;

  std::string_view Content() const { return StreamBufferContent(buffer); }

  StreamBuffer* buffer = nullptr;
};

class IXDriver {
 public:
  virtual ~IXDriver() = default;
  virtual bool GetResolution(const DeviceBlock* device, int32_t out[2]) = 0;
  virtual bool Finish() = 0;
  virtual bool StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                          const BrushDescription* pen_brush, const PenDescription* pen) = 0;
  virtual bool StrokeAndFillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                                 const BrushDescription* pen_brush, const PenDescription* pen,
                                 const BrushDescription* fill_brush) = 0;
  virtual bool FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                        const BrushDescription* fill_brush) = 0;
  virtual bool DrawBitmap(const DeviceBlock* device, GraphicsState* state, const RECT* destination,
                          const DibImage* image, const void* reserved, DWORD rop) = 0;
  virtual void AttachBuffer(CXSpooler* target) = 0;
  virtual bool WriteBytes(const void* bytes, int32_t length) = 0;
  virtual bool WriteString(std::string_view text) = 0;
};

// The buffer operations shared by the back ends.
class CXDriver : public IXDriver {
 public:
  // Empties the target's buffer and keeps the target.
  void AttachBuffer(CXSpooler* target) override;
  // Append to the target's buffer; nothing to write is true, a buffer that
  // cannot grow (or no target) false.
  bool WriteBytes(const void* bytes, int32_t length) override;
  bool WriteString(std::string_view text) override;
  bool Finish() override { return true; }

 protected:
  CXSpooler* target_ = nullptr;
};

class CXDriverDisp : public CXDriver {
 public:
  bool GetResolution(const DeviceBlock* device, int32_t out[2]) override;
  bool StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                  const BrushDescription* pen_brush, const PenDescription* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                         const BrushDescription* pen_brush, const PenDescription* pen,
                         const BrushDescription* fill_brush) override;
  bool FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                const BrushDescription* fill_brush) override;
  bool DrawBitmap(const DeviceBlock* device, GraphicsState* state, const RECT* destination, const DibImage* image,
                  const void* reserved, DWORD rop) override;
};

// The print resolution of both print back ends: the devmode's dmPrintQuality
// on both axes; false without a devmode or with a quality that is no
// resolution (0 or a negative DMRES_ value).
bool GetPrintResolution(const DeviceBlock* device, int32_t out[2]);

// The print back ends: the devmode's resolution, output into the buffer.
class CXDriverPrint : public CXDriver {
 public:
  bool GetResolution(const DeviceBlock* device, int32_t out[2]) override { return GetPrintResolution(device, out); }
};

class CXDriverPS : public CXDriverPrint {
 public:
  bool StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                  const BrushDescription* pen_brush, const PenDescription* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                         const BrushDescription* pen_brush, const PenDescription* pen,
                         const BrushDescription* fill_brush) override;
  bool FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                const BrushDescription* fill_brush) override;
  bool DrawBitmap(const DeviceBlock* device, GraphicsState* state, const RECT* destination, const DibImage* image,
                  const void* reserved, DWORD rop) override;
};

class CXDriverPCL : public CXDriverPrint {
 public:
  bool StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                  const BrushDescription* pen_brush, const PenDescription* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                         const BrushDescription* pen_brush, const PenDescription* pen,
                         const BrushDescription* fill_brush) override;
  bool FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                const BrushDescription* fill_brush) override;
  // Bitmaps cannot be drawn into PCL XL output: false, nothing written.
  bool DrawBitmap(const DeviceBlock* device, GraphicsState* state, const RECT* destination, const DibImage* image,
                  const void* reserved, DWORD rop) override;
};

// PostScript operator names the back end writes and the watermark procedure's
// name, for the code that places its output into a job.
inline constexpr char kPsTranslate[] = "translate";
inline constexpr char kPsRotate[] = "rotate";
inline constexpr char kPsScale[] = "scale";
inline constexpr char kPsGsave[] = "gsave";
inline constexpr char kPsGrestore[] = "grestore";
inline constexpr char kPsInitClip[] = "initclip";
inline constexpr char kPsInitMatrix[] = "initmatrix";
inline constexpr char kPsDrawWatermark[] = "DrawWatermark";

// PostScript pieces the back end writes (also used by the tests and by the
// document-event code): the colour text of a brush, the path text of a
// point list, and one ASCII85 image row (pixels mirrored, blue-green-red to
// red-green-blue, padding skipped) with its end mark.
std::string PostScriptColorText(const BrushDescription& brush);
std::string PostScriptPathText(const PathPointList& points);
void AppendAscii85(std::string& out, const BYTE* bytes, std::size_t count);

}  // namespace Qvpf

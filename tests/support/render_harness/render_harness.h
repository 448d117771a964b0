// The render tests' core driver: it plays the Unidrv-based core through a
// whole job on a rendering plug-in reached by its DllGetClassObject, in the
// core's order:
//
//   DllGetClassObject(CLSID_OEMRENDER, IClassFactory) -> CreateInstance(IPrintOemUni3)
//   GetInfo (signature, version, requested helpers), DevMode (size, default)
//   EnableDriver -> the hooked entry points (DRVFN)
//   PublishDriverInterface (the OEM driver helper), PublishDriverInterface (the core helper)
//   GetPDEVAdjustment (paper size, imageable origin), EnablePDEV
//   StartDocPrinter on the printer, DrvStartDoc
//   per page: DrvStartPage, the drawing calls, escapes as ExtEscape passes them, DrvSendPage
//   DrvEndDoc, EndDocPrinter, DisablePDEV, DisableDriver, Release
//
// The job goes to a spooler job of the printer (the harness adds a bare
// printer when the spooler has none of that name); the spooled bytes come
// back with their PCL XL reading.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/printcore.h"
#include "platform/printoem.h"
#include "platform/winddi.h"
#include "support/pclxl/pclxl_decoder.h"

namespace qvtest::render {

using GetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

struct JobSpec {
  std::u16string printer = u"QV Render Harness";
  std::u16string document = u"Harness job";
  LONG width = 2480;  // device pixels of the page (A4 at 300 dpi)
  LONG height = 3508;
  LONG dpi = 300;
  // The job's devmode (public fields and the plug-in's section after
  // dmSize); empty: a default public devmode and the plug-in's default
  // section (DevMode OEMDM_SIZE and OEMDM_DEFAULT).
  std::vector<BYTE> devmode;
  // The bytes of the core's own part that come before the plug-in's section
  // in the devmode's driver extra (0: the section follows the public fields).
  WORD core_block = 0;
  bool pdev_adjustment = true;  // ask GetPDEVAdjustment before EnablePDEV
  // The core helper published to the plug-in when it asks for one (the
  // harness holds a reference while it lives); null: a small table of its own.
  IPrintCoreHelperUni* core_helper = nullptr;
};

// The outcome of a whole job.
struct JobResult {
  bool ok = false;
  std::string error;               // the first step that failed
  std::vector<BYTE> bytes;         // what the spooler job received
  pclxl::Decoded decoded;          // its reading (ok false with the reader's fault)
  std::vector<std::string> calls;  // the calls made, in order ("GetInfo(1)", "DrvStartPage", ...)
};

// A plug-in module file loaded as the core driver loads it: copied to a
// Windows path and loaded with LoadLibraryW, its DllGetClassObject looked up.
// The library stays loaded for the rest of the process, as the spooler keeps
// it (its resets and objects live in it).
class PluginModule {
 public:
  PluginModule(const std::string& file, const std::u16string& windows_path);
  GetClassObjectFn get_class_object() const { return get_class_object_; }
  HMODULE handle() const { return module_; }
  const std::string& Error() const { return error_; }

 private:
  HMODULE module_ = nullptr;
  GetClassObjectFn get_class_object_ = nullptr;
  std::string error_;
};

class CoreDriverHarness {
 public:
  explicit CoreDriverHarness(GetClassObjectFn get_class_object, JobSpec spec = {});
  ~CoreDriverHarness();
  CoreDriverHarness(const CoreDriverHarness&) = delete;
  CoreDriverHarness& operator=(const CoreDriverHarness&) = delete;

  // The steps; each answers false with the reason in Error().
  bool Load();                   // class object, plug-in object, GetInfo, DevMode, EnableDriver, both helpers
  bool EnablePDEV();             // GetPDEVAdjustment (when asked for) and EnablePDEV
  bool StartDoc();               // StartDocPrinter and DrvStartDoc
  bool StartPage();              // DrvStartPage
  bool SendPage();               // DrvSendPage
  bool EndDoc(FLONG flags = 0);  // DrvEndDoc and EndDocPrinter
  bool DisablePDEV();
  bool Unload();  // DisableDriver and the last Release

  // Drawing calls on the page's device surface through the plug-in's hooks;
  // a call the plug-in did not hook goes to the engine's fall-back, as GDI
  // does (EngBitBlt for blits, FALSE for the rest).
  BOOL FillPath(const plat::ddi::Path& path, const plat::ddi::Clip& clip, const plat::ddi::Brush& brush,
                FLONG fill_mode = FP_ALTERNATEMODE, MIX mix = 0x0D0D);
  BOOL StrokePath(const plat::ddi::Path& path, const plat::ddi::Clip& clip, const plat::ddi::Xform& xform,
                  const plat::ddi::Brush& brush, LINEATTRS line, MIX mix = 0x0D0D);
  BOOL StrokeAndFillPath(const plat::ddi::Path& path, const plat::ddi::Clip& clip, const plat::ddi::Xform& xform,
                         const plat::ddi::Brush& pen, LINEATTRS line, const plat::ddi::Brush& fill,
                         FLONG fill_mode = FP_ALTERNATEMODE, MIX mix = 0x0D0D);
  BOOL BitBlt(const plat::ddi::Surface& source, RECTL destination, POINTL source_point, const plat::ddi::Clip& clip,
              const plat::ddi::Xlate& xlate, ROP4 rop4 = 0xCCCC, const plat::ddi::Brush* brush = nullptr);
  BOOL CopyBits(const plat::ddi::Surface& source, RECTL destination, POINTL source_point, const plat::ddi::Clip& clip,
                const plat::ddi::Xlate& xlate);
  BOOL StretchBlt(const plat::ddi::Surface& source, RECTL destination, RECTL source_rect, const plat::ddi::Clip& clip,
                  const plat::ddi::Xlate& xlate, ULONG mode = 3);
  BOOL TextOut(const plat::ddi::GlyphRun& run, const plat::ddi::Font& font, const plat::ddi::Clip& clip,
               const plat::ddi::Brush& foreground, const plat::ddi::Brush* opaque = nullptr,
               const RECTL* opaque_rect = nullptr, MIX mix = 0x0D0D);
  // A pattern brush as GDI makes one for this device: realised through the
  // plug-in's DrvRealizeBrush (when it hooks it) on the page's surface.
  plat::ddi::Brush PatternBrush(const plat::ddi::Surface& pattern, const plat::ddi::Xlate& xlate, ULONG hatch) const;

  // An escape as ExtEscape hands it to DrvEscape; the output is resized to
  // output_size first.
  ULONG Escape(ULONG escape, const std::vector<BYTE>& input, std::vector<BYTE>* output = nullptr,
               ULONG output_size = 0);

  // A whole job: Load, EnablePDEV, StartDoc, for each page StartPage, its
  // drawing and SendPage, then EndDoc, DisablePDEV and Unload.
  JobResult Run(const std::vector<std::function<void(CoreDriverHarness&)>>& pages);

  const std::string& Error() const { return error_; }
  const std::vector<std::string>& Calls() const { return calls_; }
  // The spooler job's bytes so far (all of them once EndDoc ran).
  std::vector<BYTE> Spooled() const;

  IPrintOemUni3* plugin() const { return plugin_; }
  DEVOBJ* devobj() { return &devobj_; }
  SURFOBJ* surface() const { return surface_.get(); }
  plat::ddi::OemDriverHelper* oem_helper() const { return helper_; }
  HANDLE printer() const { return printer_; }
  DWORD job_id() const { return job_id_; }
  // The hooked entry point of a DDI index, null when the plug-in has none.
  PFN Hook(ULONG index) const;

 private:
  bool Fail(const std::string& what);
  bool OpenPrinter();
  void Log(std::string call) { calls_.push_back(std::move(call)); }

  GetClassObjectFn get_class_object_;
  JobSpec spec_;
  std::string error_;
  std::vector<std::string> calls_;
  IPrintOemUni3* plugin_ = nullptr;
  plat::ddi::OemDriverHelper* helper_ = nullptr;
  IPrintCoreHelperUni* core_helper_ = nullptr;
  DRVENABLEDATA hooks_{};
  HANDLE printer_ = nullptr;
  DWORD job_id_ = 0;
  std::vector<BYTE> devmode_;
  DEVOBJ devobj_{};
  GDIINFO gdi_info_{};
  DEVINFO dev_info_{};
  plat::ddi::Surface surface_;
  bool pdev_enabled_ = false;
  bool in_doc_ = false;
};

}  // namespace qvtest::render

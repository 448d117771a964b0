/*
 * Plays the printing core to a rendering plug-in, so that tests can print a job without a real
 * one. Load obtains the plug-in's COM object and its hook table, EnablePDEV sets up the device and
 * its surface, and the document and page steps and the drawing calls look up their hooks in that
 * table. The order is Load, EnablePDEV, StartDoc, StartPage and SendPage around each page's
 * drawing, EndDoc, DisablePDEV, Unload; Run follows it, and flags and pointers in the object
 * reject steps out of turn. The first failed step's message stays in error_, and the job's bytes
 * are read back from the spooler.
 */
#include "support/render_harness/render_harness.h"

#include <cstring>

#include "platform/library.h"
#include "platform/paths.h"
#include "platform/spooler.h"

namespace qvtest::render {

namespace spl = plat::spooler;
using namespace plat::ddi;

namespace {

// Eight digits with leading zeros, so E_NOTIMPL reads 0x80004001; the ten characters and the
// terminator fit in the buffer.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The core helper the harness publishes: a small Unidrv table.
IPrintCoreHelperUni* MakeCoreHelper() {
  plat::UniCoreTable table;
  table.model = "QV Render Harness";
  table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}, {"Orientation", {"PORTRAIT", "LANDSCAPE"}, ""}};
  return plat::CreateUniCoreHelper(table);
}

}  // namespace

// Nothing is thrown: a failure leaves its reason in error_ and ends the work there. The file is
// placed first because LoadLibraryW is then given the Windows path, not the file's own.
PluginModule::PluginModule(const std::string& file, const std::u16string& windows_path) {
  std::string reason;
  if (!plat::PlaceModuleFile(file, windows_path, &reason)) {
    error_ = "the module cannot be placed: " + reason;
    return;
  }
  module_ = LoadLibraryW(windows_path.c_str());
  if (!module_) {
    error_ = "LoadLibraryW failed: " + std::to_string(GetLastError());
    return;
  }
  get_class_object_ = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
  // The module stays loaded in this case; only the entry point is null, which Load refuses.
  if (!get_class_object_) error_ = "the module has no DllGetClassObject";
}

CoreDriverHarness::CoreDriverHarness(GetClassObjectFn get_class_object, JobSpec spec)
    : get_class_object_(get_class_object), spec_(std::move(spec)) {}

// Undoes whatever steps were reached, in reverse order, each guarded by its own flag or pointer,
// so a harness that failed halfway can be destroyed too. The plug-in goes before the helpers
// published to it, and the printer handle goes last because ending a job still uses it.
CoreDriverHarness::~CoreDriverHarness() {
  // A job left open is ended the way the core ends it when the application goes.
  if (in_doc_) EndDoc(ED_ABORTDOC);
  if (pdev_enabled_) DisablePDEV();
  if (plugin_) Unload();
  if (helper_) helper_->Release();
  if (core_helper_) core_helper_->Release();
  if (printer_) ClosePrinter(printer_);
}

// Keeps the first message only, so failures that follow from it, or from the cleanup, do not hide
// the cause. It returns false so that a step can end with "return Fail(...)".
bool CoreDriverHarness::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  return false;
}

// Looks the index up in the table the plug-in filled; nullptr means that the plug-in does not hook
// the call, or that the table is empty, as after Unload. Each caller decides what an absent hook
// means.
PFN CoreDriverHarness::Hook(ULONG index) const {
  for (ULONG i = 0; i < hooks_.c && hooks_.pdrvfn; ++i)
    if (hooks_.pdrvfn[i].iFunc == index) return hooks_.pdrvfn[i].pfn;
  return nullptr;
}

// A printer that already opens under this name is used as it is. Otherwise its driver is
// installed, then the printer that names that driver, and the opening is tried again.
bool CoreDriverHarness::OpenPrinter() {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(spec_.printer.c_str()), &handle, nullptr)) {
    spl::DriverSpec driver;
    driver.name = spec_.printer + u" Driver";
    driver.driver_file = u"unidrv.dll";
    driver.config_file = u"unidrvui.dll";
    driver.data_file = u"harness.gpd";
    if (!spl::InstallDriver(driver)) return Fail("the harness's driver cannot be installed");
    spl::PrinterSpec printer;
    printer.name = spec_.printer;
    printer.driver = driver.name;
    if (!spl::AddPrinter(printer)) return Fail("the harness's printer cannot be added");
    if (!OpenPrinterW(const_cast<LPWSTR>(spec_.printer.c_str()), &handle, nullptr))
      return Fail("the printer cannot be opened");
  }
  // Set only once the opening succeeded, so the destructor closes a real handle or none.
  printer_ = handle;
  return true;
}

// On failure, what was made so far stays in the members for the destructor to release.
bool CoreDriverHarness::Load() {
  if (!get_class_object_) return Fail("no DllGetClassObject");
  if (!printer_ && !OpenPrinter()) return false;
  IClassFactory* factory = nullptr;
  Log("DllGetClassObject");
  HRESULT hr = get_class_object_(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (hr != S_OK || !factory) return Fail("DllGetClassObject answered " + Hex(hr));
  Log("CreateInstance");
  hr = factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin_));
  // Released before the answer is checked, so that both outcomes drop the factory.
  factory->Release();
  if (hr != S_OK || !plugin_) return Fail("CreateInstance(IPrintOemUni3) answered " + Hex(hr));

  // What the core asks first: the signature, the version and the helpers
  // wanted; then it enables the driver and publishes its helpers, and only
  // then makes the job's devmode (the plug-in builds its default section
  // over the core helper).
  DWORD requested = 0;
  for (DWORD mode : {DWORD{OEMGI_GETSIGNATURE}, DWORD{OEMGI_GETVERSION}, DWORD{OEMGI_GETREQUESTEDHELPERINTERFACES}}) {
    DWORD value = 0, needed = 0;
    Log("GetInfo(" + std::to_string(mode) + ")");
    hr = plugin_->GetInfo(mode, &value, sizeof(value), &needed);
    // Only this question may go unanswered: a failure counts as no helpers wanted, while the
    // signature and the version must be answered.
    if (mode == OEMGI_GETREQUESTEDHELPERINTERFACES) {
      requested = hr == S_OK ? value : 0;
    } else if (hr != S_OK) {
      return Fail("GetInfo(" + std::to_string(mode) + ") answered " + Hex(hr));
    }
  }

  Log("EnableDriver");
  // Fills hooks_, which Hook searches from here on.
  hr = plugin_->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(hooks_), &hooks_);
  if (hr != S_OK) return Fail("EnableDriver answered " + Hex(hr));

  // The helpers: the OEM driver helper first, the core helper when asked for.
  helper_ = new OemDriverHelper;
  helper_->ForwardToPrinter(true);
  Log("PublishDriverInterface(IPrintOemDriverUni)");
  hr = plugin_->PublishDriverInterface(static_cast<IUnknown*>(helper_));
  if (hr != S_OK) return Fail("PublishDriverInterface(IPrintOemDriverUni) answered " + Hex(hr));
  // The answer is a set of bits; the core helper is published only when its bit is there.
  if (requested & OEMPUBLISH_IPRINTCOREHELPER) {
    core_helper_ = spec_.core_helper ? spec_.core_helper : MakeCoreHelper();
    // The destructor releases core_helper_ once. A helper from the spec belongs to the caller, so
    // a reference is added for that release; one made here already carries its own.
    if (spec_.core_helper) core_helper_->AddRef();
    if (!core_helper_) return Fail("the core helper cannot be made");
    Log("PublishDriverInterface(IPrintCoreHelperUni)");
    hr = plugin_->PublishDriverInterface(core_helper_);
    // Other success codes than S_OK pass here, unlike in the steps above.
    if (FAILED(hr)) return Fail("PublishDriverInterface(IPrintCoreHelperUni) answered " + Hex(hr));
  }

  // The devmode: public fields, then the plug-in's section.
  if (spec_.devmode.empty()) {
    DEVMODEW dm{};
    // At most 31 characters are copied, so a name of 40 is cut and the last place of the zeroed
    // field remains the terminator.
    const std::size_t n = std::min<std::size_t>(spec_.printer.size(), CCHDEVICENAME - 1);
    std::memcpy(dm.dmDeviceName, spec_.printer.data(), n * sizeof(WCHAR));
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 1;
    dm.dmPrintQuality = static_cast<SHORT>(spec_.dpi);
    dm.dmYResolution = static_cast<SHORT>(spec_.dpi);
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.pdriverobj = &devobj_;
    param.hPrinter = printer_;
    Log("DevMode(1)");
    DWORD section = 0;
    // The first call only asks for the size, answered in cbBufSize. If it fails, the section
    // counts as empty and the second call is left out.
    if (plugin_->DevMode(OEMDM_SIZE, &param) == S_OK) section = param.cbBufSize;
    // One buffer holds the public fields with the plug-in's section right behind them;
    // dmDriverExtra records the section's length.
    devmode_.assign(sizeof(DEVMODEW) + section, 0);
    dm.dmDriverExtra = static_cast<WORD>(section);
    std::memcpy(devmode_.data(), &dm, sizeof(dm));
    if (section) {
      auto* out = reinterpret_cast<DEVMODEW*>(devmode_.data());
      // The public fields are read and written in place, and the section is written directly into
      // the buffer's tail.
      param.pPublicDMIn = out;
      param.pPublicDMOut = out;
      param.pOEMDMOut = devmode_.data() + sizeof(DEVMODEW);
      param.cbBufSize = section;
      Log("DevMode(2)");
      hr = plugin_->DevMode(OEMDM_DEFAULT, &param);
      if (hr != S_OK) return Fail("DevMode(OEMDM_DEFAULT) answered " + Hex(hr));
    }
  } else {
    devmode_ = spec_.devmode;
  }
  // A devmode from the spec can have any length, so this is checked before its fields are read
  // through the pointer below.
  if (devmode_.size() < sizeof(DEVMODEW)) return Fail("the devmode is shorter than its public fields");
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode_.data());
  devobj_.dwSize = sizeof(DEVOBJ);
  devobj_.hEngine = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0xE9E0));
  devobj_.hPrinter = printer_;
  // devobj_ points into devmode_ from here on, so the vector must not be resized or reassigned
  // while the plug-in is in use.
  devobj_.pPublicDM = dm;
  // The plug-in's section follows the public fields and the core's own block. With a dmSize of 220
  // and a core block of 100 it begins at byte 320; a devmode of just 320 bytes has none, and the
  // pointer is null.
  const std::size_t section = std::size_t{dm->dmSize} + spec_.core_block;
  devobj_.pOEMDM = devmode_.size() > section ? devmode_.data() + section : nullptr;
  return true;
}

// The resolution in the spec must not be zero, since the sizes below are divided by it.
bool CoreDriverHarness::EnablePDEV() {
  if (!plugin_) return Fail("EnablePDEV before Load");
  if (spec_.pdev_adjustment) {
    // The paper's width and height are the last two values. An adjustment is written back to the
    // spec before the device information and the surface are made, so both follow it.
    DWORD size[4] = {0, 0, static_cast<DWORD>(spec_.width), static_cast<DWORD>(spec_.height)};
    BOOL done = FALSE;
    Log("GetPDEVAdjustment(8)");
    plugin_->GetPDEVAdjustment(&devobj_, PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE, size, sizeof(size), &done);
    if (done) {
      spec_.width = static_cast<LONG>(size[2]);
      spec_.height = static_cast<LONG>(size[3]);
    }
    // The question is put to the plug-in, but the origin it answers changes nothing in the
    // harness.
    DWORD origin[2] = {0, 0};
    done = FALSE;
    Log("GetPDEVAdjustment(16)");
    plugin_->GetPDEVAdjustment(&devobj_, PDEV_ADJUST_PHYSICAL_IMAGEABLE_ORIGIN_TYPE, origin, sizeof(origin), &done);
  }
  gdi_info_ = GDIINFO{};
  gdi_info_.ulVersion = GDI_DRIVER_VERSION;
  gdi_info_.ulTechnology = DT_RASPRINTER;
  gdi_info_.ulHorzRes = static_cast<ULONG>(spec_.width);
  gdi_info_.ulVertRes = static_cast<ULONG>(spec_.height);
  // Dots to whole millimetres, rounded down: 4960 dots at 600 dpi give 4960 * 254 / 6000 = 209.
  gdi_info_.ulHorzSize = static_cast<ULONG>(spec_.width * 254 / (spec_.dpi * 10));
  gdi_info_.ulVertSize = static_cast<ULONG>(spec_.height * 254 / (spec_.dpi * 10));
  gdi_info_.cBitsPixel = 24;
  gdi_info_.cPlanes = 1;
  gdi_info_.ulNumColors = static_cast<ULONG>(-1);
  gdi_info_.ulLogPixelsX = static_cast<ULONG>(spec_.dpi);
  gdi_info_.ulLogPixelsY = static_cast<ULONG>(spec_.dpi);
  gdi_info_.ulAspectX = gdi_info_.ulAspectY = static_cast<ULONG>(spec_.dpi);
  // The diagonal of the two equal aspects, with 1.414 for the square root of 2: 600 gives 848.
  gdi_info_.ulAspectXY = static_cast<ULONG>(spec_.dpi * 1414 / 1000);
  gdi_info_.szlPhysSize = {spec_.width, spec_.height};
  gdi_info_.ulDevicePelsDPI = static_cast<ULONG>(spec_.dpi);
  dev_info_ = DEVINFO{};
  dev_info_.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE;
  dev_info_.iDitherFormat = BMF_24BPP;
  PDEVOEM pdev = nullptr;
  Log("EnablePDEV");
  const HRESULT hr = plugin_->EnablePDEV(&devobj_, const_cast<PWSTR>(spec_.printer.c_str()), 0, nullptr,
                                         sizeof(gdi_info_), &gdi_info_, sizeof(dev_info_), &dev_info_, &hooks_, &pdev);
  // Success without a device pointer counts as a failure too.
  if (hr != S_OK || !pdev) return Fail("EnablePDEV answered " + Hex(hr));
  devobj_.pdevOEM = pdev;
  pdev_enabled_ = true;
  // The surface carries the address of devobj_ as its device handle, so the harness must stay
  // where it is in memory while hooks are called with the surface.
  surface_ = Surface::Device(spec_.width, spec_.height, reinterpret_cast<DHPDEV>(&devobj_));
  return true;
}

bool CoreDriverHarness::StartDoc() {
  if (!pdev_enabled_) return Fail("StartDoc before EnablePDEV");
  DOC_INFO_1W doc{const_cast<LPWSTR>(spec_.document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
  job_id_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!job_id_) return Fail("StartDocPrinter failed");
  // Set before the hook is called, so that a job whose DrvStartDoc fails is still ended by the
  // destructor.
  in_doc_ = true;
  auto hook = FromPfn<PFN_DrvStartDoc>(Hook(INDEX_DrvStartDoc));
  Log("DrvStartDoc");
  // A plug-in without this hook passes; the same holds for the other document and page hooks.
  if (hook && !hook(surface_.get(), const_cast<LPWSTR>(spec_.document.c_str()), job_id_))
    return Fail("DrvStartDoc answered FALSE");
  return true;
}

bool CoreDriverHarness::StartPage() {
  if (!in_doc_) return Fail("StartPage outside a document");
  StartPagePrinter(printer_);
  auto hook = FromPfn<PFN_DrvStartPage>(Hook(INDEX_DrvStartPage));
  Log("DrvStartPage");
  if (hook && !hook(surface_.get())) return Fail("DrvStartPage answered FALSE");
  return true;
}

bool CoreDriverHarness::SendPage() {
  if (!in_doc_) return Fail("SendPage outside a document");
  auto hook = FromPfn<PFN_DrvSendPage>(Hook(INDEX_DrvSendPage));
  Log("DrvSendPage");
  const bool ok = !hook || hook(surface_.get());
  // The spooler's page is closed even when the hook failed, to match StartPagePrinter; the failure
  // is reported afterwards.
  EndPagePrinter(printer_);
  return ok ? true : Fail("DrvSendPage answered FALSE");
}

bool CoreDriverHarness::EndDoc(FLONG flags) {
  if (!in_doc_) return Fail("EndDoc outside a document");
  auto hook = FromPfn<PFN_DrvEndDoc>(Hook(INDEX_DrvEndDoc));
  Log("DrvEndDoc");
  const bool ok = !hook || hook(surface_.get(), flags);
  // Cleared whatever the hook answered, so the destructor does not end the same job again.
  in_doc_ = false;
  // The spooler's job is ended after the hook, so that the plug-in can still write its closing
  // bytes to it.
  if (flags & ED_ABORTDOC)
    AbortPrinter(printer_);
  else
    EndDocPrinter(printer_);
  return ok ? true : Fail("DrvEndDoc answered FALSE");
}

bool CoreDriverHarness::DisablePDEV() {
  if (!pdev_enabled_) return Fail("DisablePDEV without a PDEV");
  Log("DisablePDEV");
  // Cleared before the call, so a failing DisablePDEV is not repeated by the destructor.
  pdev_enabled_ = false;
  const HRESULT hr = plugin_->DisablePDEV(&devobj_);
  devobj_.pdevOEM = nullptr;
  return hr == S_OK ? true : Fail("DisablePDEV answered " + Hex(hr));
}

bool CoreDriverHarness::Unload() {
  if (!plugin_) return Fail("Unload without a plug-in");
  Log("DisableDriver");
  const HRESULT hr = plugin_->DisableDriver();
  Log("Release");
  // The reference is dropped even when DisableDriver failed, and the null pointer then marks the
  // harness as unloaded.
  plugin_->Release();
  plugin_ = nullptr;
  // The functions in the table belong to the plug-in; with the table emptied, Hook finds none of
  // them any more.
  hooks_ = DRVENABLEDATA{};
  return hr == S_OK ? true : Fail("DisableDriver answered " + Hex(hr));
}

// Like the other drawing calls, it hands the hook's answer to the page function and leaves error_
// alone, so a test must check the result itself. Without a hook the answer is FALSE.
BOOL CoreDriverHarness::FillPath(const Path& path, const Clip& clip, const Brush& brush, FLONG fill_mode, MIX mix) {
  POINTL origin{0, 0};
  Log("DrvFillPath");
  auto hook = FromPfn<PFN_DrvFillPath>(Hook(INDEX_DrvFillPath));
  return hook ? hook(surface_.get(), path.get(), clip.get(), brush.get(), &origin, mix, fill_mode) : FALSE;
}

BOOL CoreDriverHarness::StrokePath(const Path& path, const Clip& clip, const Xform& xform, const Brush& brush,
                                   LINEATTRS line, MIX mix) {
  POINTL origin{0, 0};
  Log("DrvStrokePath");
  auto hook = FromPfn<PFN_DrvStrokePath>(Hook(INDEX_DrvStrokePath));
  // The line attributes came by value, so the hook gets a pointer to this call's own copy.
  return hook ? hook(surface_.get(), path.get(), clip.get(), xform.get(), brush.get(), &origin, &line, mix) : FALSE;
}

BOOL CoreDriverHarness::StrokeAndFillPath(const Path& path, const Clip& clip, const Xform& xform, const Brush& pen,
                                          LINEATTRS line, const Brush& fill, FLONG fill_mode, MIX mix) {
  POINTL origin{0, 0};
  Log("DrvStrokeAndFillPath");
  auto hook = FromPfn<PFN_DrvStrokeAndFillPath>(Hook(INDEX_DrvStrokeAndFillPath));
  return hook ? hook(surface_.get(), path.get(), clip.get(), xform.get(), pen.get(), &line, fill.get(), &origin, mix,
                     fill_mode)
              : FALSE;
}

BOOL CoreDriverHarness::BitBlt(const Surface& source, RECTL destination, POINTL source_point, const Clip& clip,
                               const Xlate& xlate, ROP4 rop4, const Brush* brush) {
  POINTL origin{0, 0};
  Log("DrvBitBlt");
  auto hook = FromPfn<PFN_DrvBitBlt>(Hook(INDEX_DrvBitBlt));
  BRUSHOBJ* bo = brush ? brush->get() : nullptr;
  // Without a hook the engine's own blit draws on the surface instead of the call failing. A null
  // brush is passed on for raster operations that need none.
  if (!hook)
    return EngBitBlt(surface_.get(), source.get(), nullptr, clip.get(), xlate.get(), &destination, &source_point,
                     nullptr, bo, &origin, rop4);
  return hook(surface_.get(), source.get(), nullptr, clip.get(), xlate.get(), &destination, &source_point, nullptr, bo,
              &origin, rop4);
}

BOOL CoreDriverHarness::CopyBits(const Surface& source, RECTL destination, POINTL source_point, const Clip& clip,
                                 const Xlate& xlate) {
  Log("DrvCopyBits");
  auto hook = FromPfn<PFN_DrvCopyBits>(Hook(INDEX_DrvCopyBits));
  // A plain copy is a blit with 0xCCCC, the source-copy operation in both halves of the ROP4, so
  // the engine needs no brush or origin here.
  if (!hook)
    return EngBitBlt(surface_.get(), source.get(), nullptr, clip.get(), xlate.get(), &destination, &source_point,
                     nullptr, nullptr, nullptr, 0xCCCC);
  return hook(surface_.get(), source.get(), clip.get(), xlate.get(), &destination, &source_point);
}

BOOL CoreDriverHarness::StretchBlt(const Surface& source, RECTL destination, RECTL source_rect, const Clip& clip,
                                   const Xlate& xlate, ULONG mode) {
  POINTL origin{0, 0};
  Log("DrvStretchBlt");
  auto hook = FromPfn<PFN_DrvStretchBlt>(Hook(INDEX_DrvStretchBlt));
  // Unlike the two blits above, stretching has no engine fallback here.
  if (!hook) return FALSE;
  return hook(surface_.get(), source.get(), nullptr, clip.get(), xlate.get(), nullptr, &origin, &destination,
              &source_rect, nullptr, mode);
}

BOOL CoreDriverHarness::TextOut(const GlyphRun& run, const Font& font, const Clip& clip, const Brush& foreground,
                                const Brush* opaque, const RECTL* opaque_rect, MIX mix) {
  POINTL origin{0, 0};
  // The hook takes a pointer it could write through, so it gets a copy; without a rectangle it
  // still gets null, not this empty one.
  RECTL rect = opaque_rect ? *opaque_rect : RECTL{};
  Log("DrvTextOut");
  auto hook = FromPfn<PFN_DrvTextOut>(Hook(INDEX_DrvTextOut));
  if (!hook) return FALSE;
  return hook(surface_.get(), run.get(), font.get(), clip.get(), nullptr, opaque_rect ? &rect : nullptr,
              foreground.get(), opaque ? opaque->get() : nullptr, &origin, mix);
}

Brush CoreDriverHarness::PatternBrush(const Surface& pattern, const Xlate& xlate, ULONG hatch) const {
  Brush brush = Brush::Pattern(pattern, xlate, hatch, surface_);
  // The brush gets a realizer only when the plug-in hooks DrvRealizeBrush.
  if (PFN realize = Hook(INDEX_DrvRealizeBrush)) brush.SetRealizer(FromPfn<PFN_DrvRealizeBrush>(realize));
  return brush;
}

ULONG CoreDriverHarness::Escape(ULONG escape, const std::vector<BYTE>& input, std::vector<BYTE>* output,
                                ULONG output_size) {
  Log("DrvEscape(" + std::to_string(escape) + ")");
  auto hook = FromPfn<PFN_DrvEscape>(Hook(INDEX_DrvEscape));
  // An escape that is not hooked answers 0 and leaves the output as it was.
  if (!hook) return 0;
  // The output is zeroed and keeps its full size whatever the driver answers; the return value is
  // not used to shorten it.
  if (output) output->assign(output_size, 0);
  std::vector<BYTE> in = input;  // the driver may not write into the application's input
  // Empty buffers go as null with size 0, and an output size given without an output vector is
  // passed as 0.
  return hook(surface_.get(), escape, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
              output ? output_size : 0, output && output_size ? output->data() : nullptr);
}

// The job number outlasts EndDoc and Unload, so the bytes can be read after the whole run. No job
// started, or none found, gives an empty vector.
std::vector<BYTE> CoreDriverHarness::Spooled() const {
  if (!job_id_) return {};
  auto job = spl::FindJob(job_id_);
  return job ? job->bytes : std::vector<BYTE>{};
}

// Each step runs only if those before it succeeded; after a failure the rest is skipped and the
// open parts are left to the destructor. An empty list prints a document without pages.
JobResult CoreDriverHarness::Run(const std::vector<std::function<void(CoreDriverHarness&)>>& pages) {
  JobResult result;
  bool ok = Load() && EnablePDEV() && StartDoc();
  for (std::size_t i = 0; ok && i < pages.size(); ++i) {
    ok = StartPage();
    // An empty function gives a page with no drawing, which is still started and sent.
    if (ok && pages[i]) pages[i](*this);
    ok = ok && SendPage();
  }
  ok = ok && EndDoc();
  ok = ok && DisablePDEV();
  ok = ok && Unload();
  result.ok = ok;
  result.error = error_;
  // Read and decoded after a failure too, so a test can look at what had reached the spooler by
  // then.
  result.bytes = Spooled();
  result.decoded = pclxl::Decode(result.bytes);
  result.calls = calls_;
  return result;
}

}  // namespace qvtest::render

// The rendering plug-in's PDEV objects: one COemPDEVUni per device context,
// kept by the core driver in the OEM PDEV field of its devobj.  The object
// binds the printer to the framework (description, private devmode copy,
// render-side device-model manager) and to the render core's own PDEV, and
// answers the render core's questions about the printer (IRmPluginPdev).
//
// A PDEV object made early by GetPDEVAdjustment reaches the EnablePDEV that
// follows on the same thread through one thread-local hand-over slot.
#pragma once

#include <memory>
#include <string>

#include "common/qv_file.h"
#include "jobheader/job_owner_info.h"
#include "platform/printcore.h"
#include "platform/printoem.h"
#include "platform/wintypes.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_pdev.h"
#include "render/entry/document_info.h"
#include "render/entry/oem_hvb_library.h"
#include "render/entry/stamp_escapes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CDeviceModelMgrDdm;
class IDeviceModelMgr;

// What GetPDEVAdjustment computed, kept by the plug-in object for the
// EnablePDEV that follows.
struct SurfaceSizeCache {
  DWORD valid = 0;
  DWORD width = 0;
  DWORD height = 0;
  DWORD origin_x = 0;
  DWORD origin_y = 0;
};

class COemPDEVBase {
 public:
  COemPDEVBase() = default;
  COemPDEVBase(const COemPDEVBase&) = delete;
  COemPDEVBase& operator=(const COemPDEVBase&) = delete;
  virtual ~COemPDEVBase();

  virtual BYTE* GetPrivateDevmode() { return private_devmode_; }
  virtual DocumentInfoUni* GetDocumentInfo() { return document_.get(); }
  // Moves the running document of `other` to this object.
  virtual bool TakeOver(COemPDEVBase* other);
  // Keeps a copy of the printer's private devmode section.
  virtual bool SetPrivateDevmode(const BYTE* section);
  virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
  virtual bool TakeOverConstraintHandler(COemPDEVBase* other) = 0;
  // Copies a valid section of the current version and size over the own copy.
  virtual bool CheckPrivateDevmode(const BYTE* candidate);

  HANDLE GetPrinter() const { return printer_; }
  CDeviceDescription_PlugIn* GetDescription() const { return description_; }
  DWORD GetDocumentState() const { return document_state_; }
  void SetDocumentState(DWORD state) { document_state_ = state; }
  DWORD GetJobInfoJob() const { return job_info_job_; }
  void SetJobInfoJob(DWORD flag) { job_info_job_ = flag; }
  void SetDocumentInfo(std::unique_ptr<DocumentInfoUni> info) { document_ = std::move(info); }
  // The job-data file the job-info job writes (null while none is open).
  CQvFile* GetJobDataFile() const { return job_data_file_.get(); }
  void SetJobDataFile(std::unique_ptr<CQvFile> file) { job_data_file_ = std::move(file); }
  // The size of the kept copy (0 without one).
  DWORD PrivateDevmodeSize() const { return private_size_; }

 protected:
  std::unique_ptr<DocumentInfoUni> document_;
  std::unique_ptr<CQvFile> job_data_file_;
  DWORD document_state_ = 0;
  DWORD job_info_job_ = 0;
  HANDLE printer_ = nullptr;
  BYTE* private_devmode_ = nullptr;
  DWORD private_size_ = 0;
  CDeviceDescription_PlugIn* description_ = nullptr;

  friend bool BindPdevToPrinter(COemPDEVBase* object, DEVOBJ* devobj, IPrintCoreHelperUni* core);
};

class COemPDEVUni : public COemPDEVBase, public IRmPluginPdev {
 public:
  COemPDEVUni();
  ~COemPDEVUni() override;

  IDeviceModelMgr* GetDeviceModelMgr() override;
  bool TakeOverConstraintHandler(COemPDEVBase* other) override;

  // The render core's questions (IRmPluginPdev).
  bool GetDeviceKeyword(const char* keyword, WORD size, char* out) override;
  bool GetFeatureAttribute(const char* feature, const char* attribute, WORD size, char* out) override;
  bool GetResourceStringDllPath(WCHAR* out) override;
  bool GetPaperSizeName(char* out) override;
  WORD GetDefaultPaperSizeId(char* keyword, DWORD size) override;
  bool GetSpecifiedMargins(SHORT* record) override;
  bool GetFormName(const char* keyword, WCHAR* out) override;
  bool GetPaperDimension(const char* keyword, LONG* width, LONG* height) override;
  bool GetImageableArea(const char* keyword, LONG* a, LONG* b, LONG* c, LONG* d) override;
  bool IsOutputColorPreConfigured(HANDLE printer) override;
  const WCHAR* FindDeviceFont(const WCHAR* table, DWORD records, const char* name) override;
  bool GetOutputPaperSizeName(char* out) override;
  bool GetOutputPaperDimension(const char* keyword, LONG* width, LONG* height) override;
  WORD GetPaperSizeId() override;
  WORD GetOutputPaperSizeId() override;
  WORD FindPaperSizeIdByDimension(LONG width, LONG height) override;
  // The job header and the job-owner text of the running document
  // (oem_pdev_job.cpp).
  bool BuildJobHeader(int header, std::int32_t* booklet_count, BYTE** block, DWORD* size) override;
  void GetJobOwnerText(char* out) override;
  // Whether the render data brought the hidden-watermark settings block.
  bool HasHiddenWatermarkInfo() override;

  CDeviceModelMgrDdm* Manager() const { return manager_.get(); }
  void SetManager(std::unique_ptr<CDeviceModelMgrDdm> manager);
  RmPDEV* GetRenderPdev() const { return render_pdev_; }
  void SetRenderPdev(RmPDEV* pdev) { render_pdev_ = pdev; }
  const std::string& ApplicationColor() const { return application_color_; }
  void SetApplicationColor(std::string color) { application_color_ = std::move(color); }
  // What the stamp escapes keep for the running job.
  StampEscapeData& StampData() { return stamp_data_; }
  // The hidden-watermark library as the render core's job output asks it.
  COemHvbLibrary& HvbLibrary() { return hvb_library_; }

 private:
  std::unique_ptr<CDeviceModelMgrDdm> manager_;
  RmPDEV* render_pdev_ = nullptr;
  std::string application_color_;
  StampEscapeData stamp_data_;
  COemHvbLibrary hvb_library_{this};
};

// The common set-up of a PDEV object for the devobj's printer.
bool BindPdevToPrinter(COemPDEVBase* object, DEVOBJ* devobj, IPrintCoreHelperUni* core);

// The body of EnablePDEV: the parked or a new object, bound and with its
// render-core PDEV (null when the render core refused); null on failure.
COemPDEVUni* OemEnablePDEV(DEVOBJ* devobj, PWSTR printer_name, ULONG pattern_count, HSURF* patterns,
                           ULONG gdi_info_size, GDIINFO* gdi_info, ULONG dev_info_size, DEVINFO* dev_info,
                           DRVENABLEDATA* enable_data, IPrintCoreHelperUni* core, SurfaceSizeCache* cache);
// The body behind GetPDEVAdjustment; not 0 on success.
int OemGetSurfaceSize(DEVOBJ* devobj, HANDLE engine, HANDLE printer, IPrintCoreHelperUni* core, DWORD* width,
                      DWORD* height, DWORD* origin, SurfaceSizeCache* cache);
// In the spooler's 32-bit helper on a printer that is not raw-only: sets
// "MetafileSpool" for a watermark, a header/footer item or a PLW job's
// hidden watermark with its interaction; a hidden watermark without its
// interaction is switched off.
void OemApplyMetafileSpool(COemPDEVUni* object);
// Keeps "OutputColor" while "ApplicationSpecifyDmColor" is "On".
void OemApplyApplicationColor(COemPDEVUni* object);
// The body of ResetPDEV.
HRESULT OemResetPDEV(DEVOBJ* old_devobj, DEVOBJ* new_devobj);

// The debug log's switches of the rendering plug-in and its dump: the
// heading, the DEVMODE (TraceDevmode) and, with kLogDumpPrivateDevmode, the
// manager's private settings; nothing unless `switch_bit` is on.
inline constexpr LONG kLogRenderMergeOut = 0x10000;
inline constexpr LONG kLogRenderConvertIn = 0x20000;
inline constexpr LONG kLogRenderPdev = 0x40000;
void OemDebugDump(LONG switch_bit, const char* heading, const DEVMODEW* devmode, IDeviceModelMgr* manager);

// The PDEV object of a devobj (null without one).
COemPDEVUni* PdevObjectOf(const DEVOBJ* devobj);

// The thread-local hand-over slot (TLS_OUT_OF_INDEXES while none exists).
DWORD HandOverSlot();
void SetHandOverSlot(DWORD slot);
// The PDEV lock guarding the private devmode copies and the take-over.
void EnterPdevLock();
void LeavePdevLock();

}  // namespace Qvpf

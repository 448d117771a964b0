// The hidden-watermark library as the render core's job output sees it
// (IRmHvbLibrary): the plug-in's PDEV object answers through the library's
// binder, the render core's hidden-watermark job data and the job-owner
// texts of the document.  One per PDEV object; installed in the render-core
// PDEV with the job's settings block and announced output count.
#pragma once

#include "render/core/job/rm_hvb_output.h"
#include "render/core/rm_pdev.h"

namespace Qvpf {

class COemPDEVUni;

class COemHvbLibrary : public IRmHvbLibrary {
 public:
  explicit COemHvbLibrary(COemPDEVUni* object) : object_(object) {}

  bool CopyJobOwnerInfo() override;
  bool IsModelEnabled(const WCHAR* model) override;
  void* CreateHandle(const WCHAR* printer, const WCHAR* model) override;
  int SetHvbSettings(void* handle, const BYTE* settings, DWORD size, const BYTE* interaction,
                     DWORD interaction_size) override;
  int GetNumOfOutputs(void* handle) override;
  bool SetDriverSettings(void* handle) override;
  bool SetJobInfo(void* handle) override;
  bool AddMark(void* handle, const char* job_file, const char* output_file, const char* client_id, int number) override;
  bool GetJobClientId(char* out) override;
  int ReleaseHandle(void* handle) override;

  // The fixed job-owner record CopyJobOwnerInfo fills (UTF-16 texts).
  static constexpr DWORD kRecordSize = 2112;

 private:
  COemPDEVUni* object_;
  BYTE record_[kRecordSize] = {};
};

// The render-core PDEV's hidden-watermark job from the document: the
// library, the settings block (block 0x2005) and the outputs announced
// (block 0x2007: {1, count}).
void OemInstallHvbJob(COemPDEVUni* object);

}  // namespace Qvpf

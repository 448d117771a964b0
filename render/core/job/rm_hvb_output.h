// The output of a hidden-watermark job: the whole job was written into a
// temporary job file; at job end the outside hidden-watermark library marks
// it into one or more outputs, each spooled as the job's own output, or as
// a spool job of its own when there are several.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// What the job output asks of the hidden-watermark library and of the
// plug-in around it.  The plug-in entry installs one in the PDEV
// (RmHvbJob::library); the answers are the library's.
class IRmHvbLibrary {
 public:
  virtual ~IRmHvbLibrary() = default;
  // The job-owner texts copied into the fixed job-owner record.
  virtual bool CopyJobOwnerInfo() = 0;
  // Whether the model may use the library's interaction (the device keyword,
  // the library installed, the model registered).
  virtual bool IsModelEnabled(const WCHAR* model) = 0;
  // A library handle for the printer and model (PDL kind "PCLXL"); null
  // when none could be made.
  virtual void* CreateHandle(const WCHAR* printer, const WCHAR* model) = 0;
  virtual int SetHvbSettings(void* handle, const BYTE* settings, DWORD size, const BYTE* interaction,
                             DWORD interaction_size) = 0;
  // The number of outputs; -1 on failure.
  virtual int GetNumOfOutputs(void* handle) = 0;
  // The driver-settings block built, checked for conflicts (1 when none) and
  // handed over; true when all three succeeded.
  virtual bool SetDriverSettings(void* handle) = 0;
  // The job information (four job-owner texts and the time); true on 1.
  virtual bool SetJobInfo(void* handle) = 0;
  // Marks output `number` of the job file into the output file (ANSI
  // names); the client id may be null.  True on success.
  virtual bool AddMark(void* handle, const char* job_file, const char* output_file, const char* client_id,
                       int number) = 0;
  // The job-monitor client identifier of the printer (at most 64 bytes).
  virtual bool GetJobClientId(char* out) = 0;
  // 0 when the release failed.
  virtual int ReleaseHandle(void* handle) = 0;
};

// The copy buffer of an output.
inline constexpr DWORD kRmHvbCopyBuffer = 32768;

// The whole step: 0, or -1 when anything failed.
int RmHvbOutputJob(RmPDEV* pdev);
int RmHvbSetSettings(RmPDEV* pdev, void* handle, int* outputs);
int RmHvbSpoolOutputs(RmPDEV* pdev, void* handle, int library_outputs);

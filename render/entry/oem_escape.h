// The plug-in's own escapes in front of the render core's (DrvEscape), the
// job-data file of the job-info job, and the StartDoc hook that builds the
// document information (from render data sent by escape, or from the
// job-data file that the job-info job left for this job).
//
// Private escapes (from the user-interface plug-in):
//   0x57524B6A  render data, or the job-data file's bytes in the job-info job
//   0x57524B6C  {1, 0}: the document is announced
//   0x57524B6D  {sub-code, 0}: queries (2 state, 3/4 devmode, 5 settings, 6 started)
//   0x57524B6E  the job-data file's name (UTF-16), job-info job only
//   0x57524B6F  passed on to the render core
//   0x51565056  "QVPS" then a job-owner block
#pragma once

#include <memory>
#include <string>

#include "platform/printoem.h"
#include "platform/winddi.h"
#include "platform/wintypes.h"

namespace Qvpf {

class COemPDEVUni;
class DocumentInfoBase;
class IDeviceModelMgr;

inline constexpr ULONG kEscJobData = 0x57524B6A;
inline constexpr ULONG kEscSetState = 0x57524B6C;
inline constexpr ULONG kEscQuery = 0x57524B6D;
inline constexpr ULONG kEscStreamFile = 0x57524B6E;
inline constexpr ULONG kEscNotHandled = 0x57524B6F;
inline constexpr ULONG kEscJobOwnerBlock = 0x51565056;
inline constexpr DWORD kJobOwnerBlockTag = 0x51565053;  // "QVPS"

// Document states of the PDEV object.
inline constexpr DWORD kDocumentAnnounced = 1;
inline constexpr DWORD kDocumentByEscape = 2;
inline constexpr DWORD kDocumentByFile = 3;

class CEscapeBase {
 public:
  CEscapeBase() = default;
  CEscapeBase(const CEscapeBase&) = delete;
  CEscapeBase& operator=(const CEscapeBase&) = delete;
  virtual ~CEscapeBase() = default;

  // 0 for an escape that is not the plug-in's (the render core answers it).
  virtual LONG Dispatch(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
  virtual LONG QueryEscSupport(const void* input, ULONG input_size);
  virtual LONG OnJobOwnerBlock(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size,
                               PVOID output);
  virtual LONG OnJobData(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
  virtual LONG OnQuery(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
  virtual LONG OnSetState(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
  virtual LONG OnStreamFile(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size,
                            PVOID output);
  virtual LONG OnNotHandled(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size,
                            PVOID output);
  // 1 when `code` is in the 0-terminated list.
  virtual LONG IsSupported(const ULONG* list, ULONG code);
};

class CEscapeStreamData {
 public:
  CEscapeStreamData() = default;
  CEscapeStreamData(const CEscapeStreamData&) = delete;
  CEscapeStreamData& operator=(const CEscapeStreamData&) = delete;
  virtual ~CEscapeStreamData() = default;

  // Loads the job's data file into the PDEV object's document information;
  // true when the path was made and the load did not fail.
  virtual bool Send(DEVOBJ* devobj, DWORD job_id, SURFOBJ* surface);
  virtual bool MakeJobDataPath(HANDLE printer, DWORD job_id, std::u16string& path);
  // The file size read, 0 without a readable file, -1 when it cannot be
  // read whole; a file that was opened is deleted.
  virtual LONG LoadJobDataFile(IDeviceModelMgr* manager, DocumentInfoBase* document, const std::u16string& path,
                               SURFOBJ* surface);
};

// The user's job-data folder: the first of "%TMP%\", "%TEMP%\", "%windir%\"
// that expands; false without one.
bool FindJobDataFolder(std::u16string& folder);
// A job-data file name: 166 hexadecimal digits and ".vrf", nothing else.
bool IsJobDataFileName(const std::u16string& name);

ULONG DrvEscape(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
BOOL OemStartDoc(SURFOBJ* surface, LPWSTR document_name, DWORD job_id);

}  // namespace Qvpf

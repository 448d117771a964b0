/*
 * Answers the plug-in's private escapes, passes the rest to the render core and starts documents.
 * DrvEscape tries Dispatch first, and a zero from it sends the escape on. The handlers share state
 * on the PDEV object: the document state, the job-info mark, the open job-data file and the
 * document information. For a nonzero job id OemStartDoc makes fresh document information, so
 * render data sent by escape has to arrive after it, while the announcement has to arrive before
 * it. Without an announcement the data is looked for in a job-data file.
 */
#include "render/entry/oem_escape.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/job_info_file_name.h"
#include "common/printer_info.h"
#include "common/qv_file.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/kernel.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_settings.h"
#include "render/core/job/rm_escape.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/rm_trace.h"
#include "render/entry/document_info.h"
#include "render/entry/oem_hooks.h"
#include "render/entry/oem_hvb_library.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/rm_document.h"
#include "render/entry/stamp_escapes.h"
#include "settings/log_enabler.h"

namespace Qvpf {

namespace {

constexpr std::size_t kJobDataNameDigits = 166;
constexpr DWORD kJobOwnerIdJobId = 1;
// A mask of the flags to keep: OemStartDoc ANDs it with the PDEV's flags, so its zero bits are the
// ones cleared. Its inverse is 0x004FC000, that is bits 14 to 19 and bit 22.
constexpr DWORD kStateClearedAtStartDoc = 0xFFB03FFF;


DEVOBJ* DevobjOf(SURFOBJ* surface) { return surface ? reinterpret_cast<DEVOBJ*>(surface->dhpdev) : nullptr; }

// A job-data file made new for its writer alone: nothing already there
// under the name is written through.
class CJobDataFile : public CQvFile {
 public:
  // CREATE_NEW makes the call fail when the name exists, and the share mode of 0 keeps other
  // openers out. The handle goes into the base class's member, so its Write and Close work on this
  // file.
  bool Create(const std::u16string& path) {
    Close();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
    return true;
  }
};

// The plain file name of an escape's UTF-16 input (up to its terminator).
std::u16string NameOf(const BYTE* input, ULONG size) {
  std::u16string name;
  // The input need not be terminated, and an odd last byte is ignored: 5 bytes give at most two
  // characters.
  for (ULONG i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(RmGetWord(input + i));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

}  // namespace

bool FindJobDataFolder(std::u16string& folder) { return FindTempFolder(folder); }

bool IsJobDataFileName(const std::u16string& name) {
  if (name.size() != kJobDataNameDigits + 4) return false;
  // Accepting hexadecimal digits alone also shuts out separators, colons and dots, so the name can
  // be appended to the folder without leading out of it.
  for (std::size_t i = 0; i < kJobDataNameDigits; ++i) {
    const char16_t c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
  }
  const std::u16string extension = name.substr(kJobDataNameDigits);
  return extension == u".vrf" || extension == u".VRF";
}

// --- CEscapeBase ---------------------------------------------------------------------

LONG CEscapeBase::Dispatch(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size,
                           PVOID output) {
  if (!surface || !surface->dhpdev) return 0;
  switch (code) {
    case kRmEscQuerySupport:
      // A code missing from the plug-in's own list gives 0, which lets the render core answer the
      // support query for its own escapes.
      return QueryEscSupport(input, input_size);
    case kEscJobData:
      return OnJobData(surface, code, input_size, input, output_size, output);
    case kEscSetState:
      return OnSetState(surface, code, input_size, input, output_size, output);
    case kEscQuery:
      return OnQuery(surface, code, input_size, input, output_size, output);
    case kEscStreamFile:
      return OnStreamFile(surface, code, input_size, input, output_size, output);
    case kEscNotHandled:
      return OnNotHandled(surface, code, input_size, input, output_size, output);
    case kEscJobOwnerBlock:
      return OnJobOwnerBlock(surface, code, input_size, input, output_size, output);
    default:
      return 0;
  }
}

LONG CEscapeBase::QueryEscSupport(const void* input, ULONG input_size) {
  static const ULONG kSupported[] = {kEscJobOwnerBlock, kEscJobData, kEscQuery, kEscSetState, kEscStreamFile, 0};
  if (!input || input_size < 4) return 0;
  return IsSupported(kSupported, RmGetDword(input));
}

LONG CEscapeBase::IsSupported(const ULONG* list, ULONG code) {
  for (; list && *list; ++list)
    if (*list == code) return 1;
  return 0;
}

LONG CEscapeBase::OnSetState(SURFOBJ* surface, ULONG, ULONG input_size, PVOID input, ULONG, PVOID) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (!object || !input || input_size < 8 || RmGetDword(input) != 1) return -1;
  object->SetDocumentState(kDocumentAnnounced);
  return 1;
}

LONG CEscapeBase::OnQuery(SURFOBJ* surface, ULONG, ULONG input_size, PVOID input, ULONG output_size, PVOID output) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (!object || !input || input_size != 8) return -1;
  auto* out = static_cast<BYTE*>(output);
  switch (RmGetDword(input)) {
    case 2:
    case 6: {
      if (!out || output_size != 8) return -1;
      const DWORD state = object->GetDocumentState();
      // Sub-code 2 answers 2 while the document is only announced, and sub-code 6 answers 1 once
      // it has started by escape or by file. An announced document thus gives 2 and 0, and after
      // StartDoc 0 and 1.
      const DWORD answer = RmGetDword(input) == 2 ? (state == kDocumentAnnounced ? 2 : 0)
                                            : (state == kDocumentByEscape || state == kDocumentByFile ? 1 : 0);
      std::memset(out, 0, 8);
      std::memcpy(out, &answer, 4);
      return 8;
    }
    case 3:
    case 4: {
      DEVOBJ* devobj = DevobjOf(surface);
      const DEVMODEW* dm = devobj->pPublicDM;
      if (!dm) return -1;
      const BYTE* base = reinterpret_cast<const BYTE*>(dm);
      const DWORD extra = dm->dmDriverExtra;
      const bool sub3 = RmGetDword(input) == 3;
      // Counts the driver's extra bytes to copy. The count is a word inside those bytes, at offset
      // 8 for sub-code 3 and at offset 114 for sub-code 4, and stays 0 when they are too few to
      // hold it.
      DWORD e = 0;
      if (sub3 && extra > 10) e = RmGetWord(base + dm->dmSize + 8);
      if (!sub3 && extra > 116) e = RmGetWord(base + dm->dmSize + 114);
      const BYTE* priv = object->GetPrivateDevmode();
      DWORD priv_size = object->PrivateDevmodeSize();
      if (!priv) {
        priv = static_cast<const BYTE*>(devobj->pOEMDM);
        priv_size = extra;
      }
      const DWORD p = priv && priv_size >= 4 ? RmGetDword(priv) : 0;
      // Nothing is copied from beyond the DEVMODE's extra bytes or the
      // private devmode.
      if (e > extra || p > priv_size) return -1;
      // The answer is the public part, the counted extra bytes and the private devmode in a row:
      // 220 + 100 + 50 gives 370. The size is returned even when nothing was copied, so a caller
      // can ask first and then allocate.
      const DWORD needed = dm->dmSize + e + p;
      if (out && output_size >= needed) {
        std::memcpy(out, base, dm->dmSize + e);
        if (p) std::memcpy(out + dm->dmSize + e, priv, p);
      }
      return static_cast<LONG>(needed);
    }
    case 5: {
      DocumentInfoUni* document = object->GetDocumentInfo();
      if (!document) return -1;
      const std::string& block = document->settings_block;
      if (out && output_size >= block.size()) std::memcpy(out, block.data(), block.size());
      return static_cast<LONG>(block.size());
    }
    default:
      return -1;
  }
}

// The return value is 1 whether or not a file was made. Only a file that was created is put on the
// PDEV object, where OnJobData looks for it.
LONG CEscapeBase::OnStreamFile(SURFOBJ* surface, ULONG, ULONG input_size, PVOID input, ULONG, PVOID) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (!object || !object->GetJobInfoJob() || !input || input_size == 0) return 1;
  // Only a job-data file's own name: no folder, drive or other file.
  const std::u16string name = NameOf(static_cast<const BYTE*>(input), input_size);
  if (!IsJobDataFileName(name)) return 1;
  std::u16string folder;
  if (!FindJobDataFolder(folder)) return 1;
  auto file = std::make_unique<CJobDataFile>();
  if (file->Create(folder + name)) object->SetJobDataFile(std::move(file));
  return 1;
}

LONG CEscapeBase::OnJobData(SURFOBJ* surface, ULONG, ULONG input_size, PVOID input, ULONG output_size, PVOID output) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (!object) return -1;
  // In the job-info job with a file open, the input is written out unread for another job. Closing
  // and dropping the file ends that mode, so a later call is read as render data. After a short
  // write the file stays in place.
  if (object->GetJobInfoJob() && object->GetJobDataFile()) {
    if (input_size && !input) return -1;
    if (object->GetJobDataFile()->Write(input, input_size) < input_size) return -1;
    object->GetJobDataFile()->Close();
    object->SetJobDataFile(nullptr);
    return 1;
  }
  DocumentInfoUni* document = object->GetDocumentInfo();
  if (!document) return 1;
  if (document->SetDocumentData(object->GetDeviceModelMgr(), input_size, static_cast<const BYTE*>(input), surface) !=
      static_cast<std::int32_t>(input_size))
    return -1;
  // Comes after the data is read, because the render data can carry hidden-watermark blocks.
  OemInstallHvbJob(object);
  if (document->has_pending_record) {
    // Cleared before the record is sent, so that a failing escape does not leave it waiting to be
    // sent again.
    document->has_pending_record = false;
    if (OemRenderEscape(surface, document->pending_code, static_cast<ULONG>(document->pending_record.size()),
                        document->pending_record.data(), output_size, output) == -1)
      return -1;
  }
  return 1;
}

LONG CEscapeBase::OnJobOwnerBlock(SURFOBJ* surface, ULONG, ULONG input_size, PVOID input, ULONG, PVOID) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (!object || !input || input_size < 4 || RmGetDword(input) != kJobOwnerBlockTag) return 1;
  if (DocumentInfoUni* document = object->GetDocumentInfo())
    ReadJobOwnerBlock(document->job_owner, static_cast<const BYTE*>(input) + 4, input_size - 4);
  return 1;
}

LONG CEscapeBase::OnNotHandled(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

// --- CEscapeStreamData -----------------------------------------------------------------

bool CEscapeStreamData::Send(DEVOBJ* devobj, DWORD job_id, SURFOBJ* surface) {
  COemPDEVUni* object = PdevObjectOf(devobj);
  if (!object) return false;
  std::u16string path;
  if (!MakeJobDataPath(devobj->hPrinter, job_id, path)) return false;
  return LoadJobDataFile(object->GetDeviceModelMgr(), object->GetDocumentInfo(), path, surface) >= 0;
}

// The file name is computed from the spooler's information on this job. The name the job-info job
// sent to OnStreamFile must equal it, or the data is not found.
bool CEscapeStreamData::MakeJobDataPath(HANDLE printer, DWORD job_id, std::u16string& path) {
  JobInfoHolder job(printer, job_id, 1);
  if (!job.Load()) return false;
  CJobInfoFileName maker;
  std::u16string name;
  if (maker.SetJobInfo(*job.As<JOB_INFO_1W>()) != 0 || maker.GetFileName(name) != S_OK) return false;
  std::u16string folder;
  if (!FindJobDataFolder(folder)) return false;
  path = folder + name;
  return true;
}

LONG CEscapeStreamData::LoadJobDataFile(IDeviceModelMgr* manager, DocumentInfoBase* document,
                                        const std::u16string& path, SURFOBJ* surface) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return -1;
  const DWORD size = file.GetSize();
  LONG result = -1;
  std::vector<BYTE> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    file.Close();
    return -1;
  }
  // The result tells only whether the file was read whole. Blocks that SetDocumentData refuses do
  // not turn it into a failure.
  if (file.Read(bytes.data(), size) == size) {
    if (document) document->SetDocumentData(manager, size, bytes.data(), surface);
    result = static_cast<LONG>(size);
  }
  // Closed before the delete, which could otherwise be refused because of the open handle. A file
  // left behind would also make CJobDataFile::Create fail for the same name later.
  file.Close();
  DeleteFileW(path.c_str());
  return result;
}

// --- The entries ----------------------------------------------------------------------

ULONG DrvEscape(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output) {
  CEscapeBase escape;
  const LONG own = escape.Dispatch(surface, code, input_size, input, output_size, output);
  // Any nonzero answer is final, including the handlers' -1, so a failed private escape does not
  // reach the render core.
  if (own != 0) return static_cast<ULONG>(own);
  RmTraceIn("DrvEscape");
  const LONG result = OemRenderEscape(surface, code, input_size, input, output_size, output);
  RmTraceOut("DrvEscape RetValue = %ld", static_cast<long>(result));
  RmTraceTime("DrvEscape");
  return static_cast<ULONG>(result);
}

BOOL OemStartDoc(SURFOBJ* surface, LPWSTR document_name, DWORD job_id) {
  DEVOBJ* devobj = DevobjOf(surface);
  COemPDEVUni* object = devobj ? PdevObjectOf(devobj) : nullptr;
  if (object) {
    IDeviceModelMgr* manager = object->GetDeviceModelMgr();
    OemDebugDump(kLogRenderStartDoc, "<UNI::OEMStartDoc> in", devobj->pPublicDM, manager);
    if (manager) {
      manager->RunFinalSolutions();
      if (RmIsValidPdev(object->GetRenderPdev())) RmDdmInitCache(object->GetRenderPdev(), true);
    }
    // With a job id of 0 the document information, the document state and the PDEV's stored job id
    // stay as they are, while the render core's part below still runs.
    if (job_id != 0) {
      object->SetDocumentInfo(nullptr);
      object->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
      int job_type = 0;
      if (manager && manager->GetOptionInt("DocEventCreateJobType", job_type) == S_OK && job_type == 1)
        object->SetJobInfoJob(1);
      CJobOwnerInfo& owner = object->GetDocumentInfo()->job_owner;
      if (owner.GetType(kJobOwnerIdJobId) == kJoiTypeDword) owner.SetBytes(kJobOwnerIdJobId, &job_id, 4);
      OemInstallHvbJob(object);
      // An announced document gets its render data later, through OnJobData. Otherwise the
      // job-data file is read now, except in the job-info job, which writes such files. This is
      // why the job-info mark is set above.
      if (object->GetDocumentState() == kDocumentAnnounced) {
        object->SetDocumentState(kDocumentByEscape);
      } else {
        object->SetDocumentState(kDocumentByFile);
        if (!object->GetJobInfoJob()) CEscapeStreamData().Send(devobj, job_id, surface);
        // Repeated because the file just read may have brought hidden-watermark blocks.
        OemInstallHvbJob(object);
      }
    }
  }
  RmTraceIn("DrvStartDoc");
  RmPDEV* pdev = RenderPdevOfSurface(surface);
  BOOL result = FALSE;
  if (pdev) {
    RmTraceSettings(kRmTraceAtStartDoc, "<INPUT  DEVMODE>", pdev);
    pdev->flags |= kRmPdevDocumentOpen;
    if (job_id != 0) pdev->job_id = job_id;
    result = TRUE;
    // A carried PDEV skips both start calls and reports success.
    if (!(pdev->flags & kRmPdevCarried)) {
      // A new document writes again: a failed one does not silence the PDEV.
      pdev->flags &= ~kRmPdevOutputStopped;
      const int started = RmStartDoc(pdev, pdev->printer);
      // The job is started only when the document start returned 0; the -1 makes the test below
      // treat both failures alike.
      const int job = started == 0 ? RmStartJob(pdev, document_name) : -1;
      // The job's information records the job id as well.
      if (job == 0 && pdev->job_info) pdev->job_info->job_id = pdev->job_id;
      // The clearing follows both start calls, so whatever they set in these bits is dropped as
      // well. The stop flag is set after it and is therefore not affected.
      pdev->flags &= kStateClearedAtStartDoc;
      if (started != 0 || job != 0) {
        pdev->flags |= kRmPdevOutputStopped;
        result = FALSE;
      }
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  RmTraceOut("DrvStartDoc RetValue = %d", result);
  RmTraceTime("DrvStartDoc");
  if (object)
    OemDebugDump(kLogRenderStartDoc, "<UNI::OEMStartDoc> out", devobj->pPublicDM, object->GetDeviceModelMgr());
  return result;
}

}  // namespace Qvpf

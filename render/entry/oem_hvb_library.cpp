/*
 * Answers the render core's questions about the hidden watermark by forwarding them to the library
 * binder and the job-data helpers, with the document's owner texts kept in a fixed record.
 * OemInstallHvbJob first connects this object and the document's settings to the render-core PDEV.
 * CopyJobOwnerInfo has to run before SetJobInfo, which reads the record, and a handle from
 * CreateHandle is passed to the later calls until ReleaseHandle.
 */
#include "render/entry/oem_hvb_library.h"

#include <cstring>

#include "common/hvb_library.h"
#include "platform/memory.h"
#include "render/core/job/rm_hvb_job_data.h"
#include "render/entry/oem_bridges.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

namespace {

// Where CopyJobOwnerInfo puts the texts the job information takes.
constexpr DWORD kHostNameOffset = 0;
// The host name has the 522 bytes before this, room for 261 UTF-16 units with the terminator.
constexpr DWORD kDocumentNameOffset = 522;
// The address gets 32 bytes, or 16 UTF-16 units, up to the user name at 1076.
constexpr DWORD kHostAddressOffset = 1044;
constexpr DWORD kUserNameOffset = 1076;

}  // namespace

bool COemHvbLibrary::CopyJobOwnerInfo() {
  // Wiping the record first makes a text that is not filled in read as empty, not as that of an
  // earlier document.
  std::memset(record_, 0, sizeof(record_));
  return OemCopyJobOwnerInfo(object_, record_);
}

bool COemHvbLibrary::IsModelEnabled(const WCHAR* model) {
  return RmIsHvbInteractionEnabled(object_->GetRenderPdev(), model);
}

void* COemHvbLibrary::CreateHandle(const WCHAR* printer, const WCHAR* model) {
  RmHvbHandle* handle = nullptr;
  // The helper returns a small wrapper around the library handle. Only the inner handle is kept,
  // so the wrapper is freed here.
  if (RmHvbCreateHandle(printer, model, &handle) != kRmHvbOk || !handle) return nullptr;
  void* library = handle->library;
  GlobalFree(handle);
  return library;
}

int COemHvbLibrary::SetHvbSettings(void* handle, const BYTE* settings, DWORD size, const BYTE* interaction,
                                   DWORD interaction_size) {
  return HvbLib_SetHvbSettings(handle, settings, size, interaction, interaction_size);
}

int COemHvbLibrary::GetNumOfOutputs(void* handle) { return HvbLib_GetNumOfOutputs(handle); }

bool COemHvbLibrary::SetDriverSettings(void* handle) {
  RmPDEV* pdev = object_->GetRenderPdev();
  if (!RmIsValidPdev(pdev)) return false;
  // Rebuilds the wrapper on the stack around the bare handle, since RmHvbCollectSettings expects
  // one.
  RmHvbHandle record{handle, 0};
  RmHvbIdList* list = nullptr;
  if (RmHvbCollectSettings(&record, pdev, &pdev->job_attributes, pdev->work_buffer, &list) != kRmHvbOk) return false;
  // The settings are handed over only when the conflict check returns exactly 1. The list is freed
  // after either outcome.
  const bool ok =
      HvbLib_CheckConflict(handle, list->entries, pdev->hvb.settings, pdev->hvb.settings_size, nullptr) == 1 &&
      HvbLib_SetDriverSettings(handle, list->entries) != 0;
  RmHvbFreeIdList(list);
  return ok;
}

bool COemHvbLibrary::SetJobInfo(void* handle) {
  auto text = [this](DWORD offset) { return reinterpret_cast<const WCHAR*>(record_ + offset); };
  // The texts go in the order address, user, host, document, which is not their order in the
  // record.
  const RmHvbJobTexts texts{text(kHostAddressOffset), text(kUserNameOffset), text(kHostNameOffset),
                            text(kDocumentNameOffset)};
  return RmHvbSetJobInfo(handle, &texts) == kRmHvbOk;
}

bool COemHvbLibrary::AddMark(void* handle, const char* job_file, const char* output_file, const char* client_id,
                             int number) {
  return RmHvbLibAddMark(handle, job_file, output_file, client_id, number) != 0;
}

bool COemHvbLibrary::GetJobClientId(char* out) { return OemGetJobClientId(object_->GetPrinter(), object_, out); }

int COemHvbLibrary::ReleaseHandle(void* handle) { return HvbLib_ReleaseHandle(handle); }

void OemInstallHvbJob(COemPDEVUni* object) {
  RmPDEV* pdev = object ? object->GetRenderPdev() : nullptr;
  if (!RmIsValidPdev(pdev)) return;
  RmHvbJob& job = pdev->hvb;
  // Set even without a document, so the core can always reach the library through a valid PDEV.
  job.library = &object->HvbLibrary();
  DocumentInfoUni* document = object->GetDocumentInfo();
  if (!document) {
    job.settings = nullptr;
    job.settings_size = 0;
    job.interaction = nullptr;
    job.interaction_size = 0;
    job.expected_outputs = 0;
    return;
  }
  const CJobOwnerInfo::AuxBuffer& settings = document->job_owner.GetAuxBuffer(kWorkBufferHvbSettings);
  // These pointers are borrowed from the document's buffers. Whoever moves or drops the document
  // must call this function again, as OemResetPDEV and DrvEndDoc do.
  job.settings = settings.data.get();
  job.settings_size = settings.size;
  const CJobOwnerInfo::AuxBuffer& interaction = document->job_owner.GetAuxBuffer(kWorkBufferHvbData);
  job.interaction = interaction.data.get();
  job.interaction_size = interaction.size;
  // The count holds only when the first value is 1: {1, 3} announces three outputs, {0, 3} none.
  job.expected_outputs = document->hvb_values[0] == 1 ? document->hvb_values[1] : 0;
}

}  // namespace Qvpf

// The document information of a running job on the rendering side: what the
// user-interface plug-in sent for it in its render data (the job-owner
// block, the settings pairs, the header/footer record, the hidden-watermark
// blocks, the private-escape status record) and whether a page has started.
// One object per document of a PDEV object, made at StartDoc.
//
// Render data (records/render_data.h has its layout): every header and block
// is checked against the buffer's size; a block that does not fit ends the
// reading with a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobheader/job_owner_info.h"
#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "records/render_data.h"
#include "render/core/job/rm_escape.h"

namespace Qvpf {

class IDeviceModelMgr;

// The work buffers of the job-owner information (its auxiliary buffers).
inline constexpr int kWorkBufferCoverSheet = 0;
inline constexpr int kWorkBufferHvbSettings = 2;
inline constexpr int kWorkBufferHvbData = 3;

class DocumentInfoBase {
 public:
  DocumentInfoBase() = default;
  DocumentInfoBase(const DocumentInfoBase&) = delete;
  DocumentInfoBase& operator=(const DocumentInfoBase&) = delete;
  virtual ~DocumentInfoBase();

  // Reads render data: `size`, or -1 when the header is refused or any
  // block failed (the blocks that could be read are applied all the same).
  virtual std::int32_t SetDocumentData(IDeviceModelMgr* manager, DWORD size, const BYTE* data, SURFOBJ* surface);
  // A settings block: its feature/option pairs applied, the block kept.
  virtual bool SetItem(IDeviceModelMgr* manager, DWORD size, const BYTE* data);
  // The header/footer record; the base class takes none.
  virtual bool SendHeaderFooter(SURFOBJ* surface, DWORD size, const BYTE* data);

  // True once a job-owner block was read into the job-owner information.
  bool job_owner_received = false;
  // True once a page of the document has started.
  bool page_started = false;
  // The private-escape status record waiting for the render core.
  bool has_pending_record = false;
  std::vector<BYTE> pending_record;
  ULONG pending_code = kRmEscSetPescStatus;
  // The job-owner information; its auxiliary buffers are the work buffers.
  CJobOwnerInfo job_owner;
  // The last settings block (the second work buffer).
  std::string settings_block;
  // The two values of the hidden-watermark outputs block.
  DWORD hvb_values[2] = {0, 0};
};

class DocumentInfoUni : public DocumentInfoBase {
 public:
  // True when a surface is given and the render core's header/footer
  // escape takes the record.
  bool SendHeaderFooter(SURFOBJ* surface, DWORD size, const BYTE* data) override;
};

// A serialized job-owner block ("IJvQ", version 2, entries from byte 16)
// read into `owner`; false, with nothing changed, when its header is refused.
bool ReadJobOwnerBlock(CJobOwnerInfo& owner, const BYTE* block, std::size_t size);

}  // namespace Qvpf

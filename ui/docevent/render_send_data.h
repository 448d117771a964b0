// The render data that the user-interface plug-in hands the rendering side
// at the start of a document (records/render_data.h has its layout): tagged
// blocks collected by CRenderSendData and built into one buffer.
//
// The buffer reaches the rendering plug-in by one of three roads: the
// private escape on the job's device context, a job-information file in the
// user's temporary folder, or a separate top-priority job that carries it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "records/render_data.h"

namespace Qvpf {

class IDeviceModelMgr;

class CRenderSendData {
 public:
  CRenderSendData() = default;
  virtual ~CRenderSendData() = default;
  CRenderSendData(const CRenderSendData&) = delete;
  CRenderSendData& operator=(const CRenderSendData&) = delete;

  // Appends a copy of the data; the length added, 0 for none (nothing added).
  virtual DWORD AddBlock(std::int32_t tag, DWORD length, const void* data);
  // The built buffer and its size (rebuilt only after a block was added); 0
  // without out arguments or without blocks.
  virtual DWORD GetBuffer(DWORD* size, const BYTE** buffer);

  std::size_t BlockCount() const { return blocks_.size(); }

 private:
  struct Block {
    std::int32_t tag;
    DWORD length;
    std::vector<BYTE> data;  // padded to 4
  };
  DWORD payload_ = 0;
  std::vector<BYTE> built_;
  std::vector<Block> blocks_;
  bool stale_ = false;
};

// One block of a render data buffer as a reader meets it.
struct RenderDataBlock {
  std::int32_t tag = 0;
  std::vector<BYTE> data;
};
// Reads a render data buffer as the rendering side accepts it: more than 15
// bytes, the header tag with a length of at least 12, a version of at least
// 0x10000 and a non-negative count; the blocks up to the end block, each
// within the buffer.  False for a buffer it refuses or that ends inside a
// block.
bool ReadRenderData(const BYTE* buffer, std::size_t size, std::vector<RenderDataBlock>& blocks);

// The device settings list's pairs ("feature\0option\0 ... \0") as text pairs.
std::vector<std::pair<std::string, std::string>> ReadSettingsPairs(const std::vector<BYTE>& list);

// --- The roads ----------------------------------------------------------------

// The direct escape keeps the page order: a PostScript job printed back to
// front, or whose image order is not "Regular_Horz", does not use it.
bool IsPlainPageOrder(IDeviceModelMgr* manager);
// The job-information file serves unless the rendering side answers in step
// (`doc_mode` 3) on a shared network printer that despools EMF.
bool CanUseJobInfoFile(HANDLE printer, BYTE doc_mode);
// The job-information file's name for a job: 166 hexadecimal digits and
// ".vrf"; false when the job cannot be read.
bool MakeJobInfoFileName(HANDLE printer, DWORD job_id, std::u16string& name);
// Writes the buffer as the job's job-information file in the user's
// temporary folder (made new, for the owner only); true when all was written.
bool WriteJobInfoFile(HANDLE printer, DWORD job_id, DWORD size, const BYTE* buffer);
// Marks a devmode copy as the carrier of another job's render data
// ("DocEventCreateJobType" 1 in its private section).
HRESULT MarkRenderDataJob(HANDLE printer, DEVMODEW* devmode, int driver_kind);
// The separate job's device context, its document and page started, at
// priority 99; null when it cannot be made.
HDC StartRenderDataJob(HANDLE printer, const DEVMODEW* devmode, int driver_kind);
// The file name and the buffer by private escapes on the separate job.
HRESULT SendJobInfoFileEscapes(HANDLE printer, HDC dc, DWORD job_id, DWORD size, const BYTE* buffer);
HRESULT SendRenderDataInSeparateJob(HANDLE printer, int driver_kind, DWORD job_id, const DEVMODEW* devmode, DWORD size,
                                    const BYTE* buffer);

}  // namespace Qvpf

// The job-owner block's Deserialize on arbitrary bytes (the block arrives in
// the render data from the other plug-in): it must refuse or skip what does
// not fit without reading outside the input or writing outside an entry,
// and what it stored must read back and serialize again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jobheader/job_owner_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Qvpf::CJobOwnerInfo* info = new Qvpf::CJobOwnerInfo();
  info->InitBuffer();
  info->SetUtf8Mode(size > 0 && (data[0] & 1));
  if (!info->Deserialize(data, size)) return 0;
  for (DWORD id = 1; id <= Qvpf::kJoiEntryCount; ++id) {
    std::u16string text;
    (void)info->GetString(id);
    (void)info->GetValueAsWide(id, text, 2100);
    (void)info->GetOverrideString(id, text, 522);
  }
  std::vector<BYTE> out(info->GetSerializedSize());
  if (info->Serialize(out.data(), out.size()) != out.size()) std::abort();
  Qvpf::CJobOwnerInfo again;
  if (!again.Deserialize(out.data(), out.size())) std::abort();
  return 0;
}

#include "common/job_info_file_name.h"

#include <algorithm>

namespace Qvpf {

namespace {

void PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>(value >> 8);
}

std::size_t Length(const WCHAR* text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// `count` units of `text` from `first` as little-endian units; the rest of
// the field stays zero, the last unit at least (the terminator).
void PutText(BYTE* at, const WCHAR* text, std::size_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) PutWord(at + 2 * i, static_cast<WORD>(text[first + i]));
}

}  // namespace

int CJobInfoFileName::SetJobInfo(const JOB_INFO_1W& job) {
  record_.bytes.fill(0);
  BYTE* r = record_.bytes.data();
  const SYSTEMTIME& t = job.Submitted;
  PutWord(r + 0, t.wYear);
  r[2] = static_cast<BYTE>(t.wMonth & 0xFF);
  r[3] = static_cast<BYTE>(t.wDay & 0xFF);
  r[4] = static_cast<BYTE>(t.wHour & 0xFF);
  r[5] = static_cast<BYTE>(t.wMinute & 0xFF);
  r[6] = static_cast<BYTE>(t.wSecond & 0xFF);
  PutWord(r + 7, t.wMilliseconds);

  // The user name's end tells users apart best ("DOMAIN\user"): its last 20
  // characters when it is longer.
  constexpr std::size_t kUserChars = JobInfoRecord::kUserUnits - 1;
  const std::size_t user_length = Length(job.pUserName);
  if (user_length > kUserChars)
    PutText(r + JobInfoRecord::kUserOffset, job.pUserName, user_length - kUserChars, kUserChars);
  else
    PutText(r + JobInfoRecord::kUserOffset, job.pUserName, 0, user_length);

  constexpr std::size_t kMachineChars = JobInfoRecord::kMachineUnits - 1;
  PutText(r + JobInfoRecord::kMachineOffset, job.pMachineName, 0, std::min(Length(job.pMachineName), kMachineChars));
  set_ = true;
  return 0;
}

HRESULT CJobInfoFileName::GetFileName(std::u16string& name) const {
  if (!set_) return E_FAIL;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(2 * JobInfoRecord::kSize + 4);
  for (BYTE b : record_.bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  text += u".vrf";
  name = std::move(text);
  return S_OK;
}

}  // namespace Qvpf

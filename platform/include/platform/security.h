// Security tokens of the hosting process (OpenProcessToken, OpenThreadToken,
// GetTokenInformation with TokenIntegrityLevel, the SID sub-authority calls)
// and the answer of the browser's protected-mode probe ("ieframe.dll", a stand-in module in the system-module
// folder whose IEIsProtectedModeProcess reports plat::HostProcess).
//
// Tokens: a process token always opens; a thread token opens only when the
// test gave the thread one (HostProcess::thread_token).  The integrity level
// is a mandatory-label SID S-1-16-<rid>; without a rid (a system that has no
// integrity levels) GetTokenInformation fails with ERROR_INVALID_PARAMETER.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

#define TOKEN_QUERY 0x0008
#ifndef ERROR_NO_TOKEN
#define ERROR_NO_TOKEN 1008L
#endif
#define SE_GROUP_INTEGRITY 0x00000020L
#define SECURITY_MANDATORY_LOW_RID 0x00001000L
#define SECURITY_MANDATORY_MEDIUM_RID 0x00002000L
#define SECURITY_MANDATORY_HIGH_RID 0x00003000L
#define SECURITY_MANDATORY_SYSTEM_RID 0x00004000L

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenIntegrityLevel = 25 };

using PSID = void*;
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_MANDATORY_LABEL {
  SID_AND_ATTRIBUTES Label;
};
using PTOKEN_MANDATORY_LABEL = TOKEN_MANDATORY_LABEL*;

extern "C" {
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// ERROR_NO_TOKEN when the thread has no token of its own.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token);
// TokenIntegrityLevel: a TOKEN_MANDATORY_LABEL followed by its SID; a short
// buffer fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID information, DWORD length,
                         PDWORD return_length);
BYTE* GetSidSubAuthorityCount(PSID sid);
PDWORD GetSidSubAuthority(PSID sid, DWORD index);
}

namespace plat {

struct HostProcess {
  // The integrity rid of the process's token; none: no integrity levels.
  std::optional<DWORD> integrity_rid = SECURITY_MANDATORY_MEDIUM_RID;
  // The calling threads have a token of their own (with the same rid).
  bool thread_token = false;
  // What IEIsProtectedModeProcess answers: its result and its BOOL.
  HRESULT protected_mode_result = S_OK;
  BOOL protected_mode = FALSE;
};
// The current facts (a copy) and their replacement; a reset restores the
// defaults above.
HostProcess GetHostProcess();
void SetHostProcess(const HostProcess& facts);
// Calls of the protected-mode probe since the reset.
int ProtectedModeProbes();
// Counts a probe and answers it (called by the "ieframe.dll" stand-in).
HRESULT AnswerProtectedModeProbe(BOOL* protected_mode);

}  // namespace plat

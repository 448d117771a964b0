// Tokens, integrity levels, debug output and the protected-mode probe of the
// hosting process.
#include "platform/security.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/sync.h"

namespace {

// Answers token and protected-mode queries from one set of facts that SetHostProcess stores and a
// platform reset returns to defaults. The two open calls copy the integrity RID from those facts
// into a Token behind a handle, and GetTokenInformation later writes it out as a label with a SID
// that the two GetSid functions can pick apart. g_mutex guards the facts; the probe count is a
// separate atomic.
std::mutex g_mutex;
plat::HostProcess g_facts;
std::atomic<int> g_probes{0};

plat::ResetRegistration g_reset("security", plat::ResetRank::kSystemServices, [] {
  std::lock_guard lock(g_mutex);
  g_facts = plat::HostProcess{};
  g_probes = 0;
});

// An unset RID makes GetTokenInformation fail with ERROR_INVALID_PARAMETER.
struct Token : plat::KernelObject {
  std::optional<DWORD> rid;
};

// A SID S-1-16-<rid>: revision 1, one sub-authority, authority 16.
constexpr DWORD kSidSize = 12;

BOOL OpenToken(DWORD access, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  (void)access;
  auto object = std::make_shared<Token>();
  // The RID is copied at open time, so a later SetHostProcess does not change tokens already open.
  object->rid = plat::GetHostProcess().integrity_rid;
  *token = plat::InsertHandle(object);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  (void)process;
  return OpenToken(access, token);
}

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token) {
  (void)thread;
  (void)open_as_self;
  if (!plat::GetHostProcess().thread_token) {
    if (token) *token = nullptr;
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  return OpenToken(access, token);
}

BOOL GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS kind, LPVOID information, DWORD length,
                         PDWORD return_length) {
  auto token = plat::LookupHandleAs<Token>(handle);
  if (!token || !return_length) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kind != TokenIntegrityLevel || !token->rid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reported before the size check, so a caller can pass a null buffer, read the size and call
  // again.
  const DWORD needed = sizeof(TOKEN_MANDATORY_LABEL) + kSidSize;
  *return_length = needed;
  if (!information || length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* bytes = static_cast<BYTE*>(information);
  BYTE* sid = bytes + sizeof(TOKEN_MANDATORY_LABEL);
  std::memset(sid, 0, kSidSize);
  sid[0] = 1;   // revision
  sid[1] = 1;   // sub-authority count
  sid[7] = 16;  // mandatory label authority (big-endian, 6 bytes)
  const DWORD rid = *token->rid;
  std::memcpy(sid + 8, &rid, sizeof rid);
  TOKEN_MANDATORY_LABEL label{};
  // The SID sits right behind the label in the caller's buffer, so this pointer goes stale if the
  // bytes are copied elsewhere.
  label.Label.Sid = sid;
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  std::memcpy(bytes, &label, sizeof label);
  return TRUE;
}

BYTE* GetSidSubAuthorityCount(PSID sid) { return static_cast<BYTE*>(sid) + 1; }

PDWORD GetSidSubAuthority(PSID sid, DWORD index) {
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

}  // extern "C"

namespace plat {

HostProcess GetHostProcess() {
  std::lock_guard lock(g_mutex);
  return g_facts;
}

void SetHostProcess(const HostProcess& facts) {
  std::lock_guard lock(g_mutex);
  g_facts = facts;
}

int ProtectedModeProbes() { return g_probes.load(); }

HRESULT AnswerProtectedModeProbe(BOOL* protected_mode) {
  ++g_probes;
  // One snapshot keeps the flag and the result from the same SetHostProcess call. The probe has
  // been counted by now even if the pointer is null.
  const HostProcess facts = GetHostProcess();
  if (!protected_mode) return E_POINTER;
  if (SUCCEEDED(facts.protected_mode_result)) *protected_mode = facts.protected_mode;
  return facts.protected_mode_result;
}

}  // namespace plat

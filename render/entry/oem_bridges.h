// The bridges through which the render core reaches the framework: settings
// and keywords by name, the job client id, the string module's path, the
// job-owner texts, the password encoder and the job header built at the
// first physical page.  Text buffers are given with their size in bytes,
// terminator included; a value that does not fit is refused and the output
// is left as it was.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace Qvpf {

class COemPDEVUni;
class CJobOwnerInfo;
class CPreConfigInfo;
class DocumentInfoUni;
class IDeviceModelMgr;

bool OemGetSettingValue(COemPDEVUni* pdev, const char* setting, WORD size, char* out);
bool OemGetDeviceKeyword(COemPDEVUni* pdev, const char* keyword, WORD size, char* out);
bool OemGetFeatureAttribute(COemPDEVUni* pdev, const char* feature, const char* attribute, WORD size, char* out);
bool OemGetPjlMaxLength(COemPDEVUni* pdev, const char* option, DWORD* value);
bool OemPaperTypeAllowsDuplex(COemPDEVUni* pdev, const char* paper_type);
// The job client id into 64 bytes, when the job monitor's interface is at
// least version 256.
bool OemGetJobClientId(HANDLE printer, COemPDEVUni* pdev, char* out);
// The string module's file name into 260 UTF-16 characters; the name found
// in the description is kept as printer data for the next call.
bool OemGetResourceStringDllPath(COemPDEVUni* pdev, WCHAR* out);
int OemGetJobOwnerText(char* out, DocumentInfoUni* document);
bool OemCopyJobOwnerInfo(COemPDEVUni* pdev, BYTE* record);
bool OemIsOutputColorPreConfigured(HANDLE printer);
// The same answer from pre-configured options already read.
bool IsOutputColorEnforced(const CPreConfigInfo& info);
// The encoded password into 17 bytes; an encoded form over 16 characters
// leaves an empty text (it is never cut).
void OemEncodePassword(const char* password, char* out);
// The record of a device-font table whose name (at character 64 of its 96)
// equals the name; the table ends at a record without a name.
const WCHAR* OemFindDeviceFont(const WCHAR* table, DWORD records, const char* name);
bool OemBuildJobHeaderParams(IDeviceModelMgr* manager, CJobOwnerInfo* job_owner);
// The job header (or trailer) as a malloc block of its length, without a
// terminator; the caller frees it.
bool OemBuildJobHeader(COemPDEVUni* pdev, BYTE** block, DWORD* size, int header, std::int32_t* booklet_count);

inline constexpr DWORD kJobOwnerRecordSize = 2112;
inline constexpr DWORD kDeviceFontRecordChars = 96;

}  // namespace Qvpf

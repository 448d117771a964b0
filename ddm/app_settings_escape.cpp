// The dispatcher of the settings escape: checks the request block against
// the input length, keeps the session's core helper current and runs the
// request.
#include <cstring>

#include "ddm/app_settings_session.h"
#include "ddm/device_model_mgr_ddm.h"

namespace Qvpf {

namespace {

constexpr uint16_t kClassControl = 0;
constexpr uint16_t kClassSize = 1;
constexpr uint16_t kClassGet = 2;
constexpr uint16_t kClassSet = 3;
constexpr uint16_t kOpen = 1000;
constexpr uint16_t kBegin = 1001;
constexpr uint16_t kEnd = 1002;

// The fields lie at offsets 0, 4, 6, 8 and 12, so the caller must have made sure of 16 bytes.
// Copying them avoids any demand on the alignment of the block.
AppSettingsRequest ReadHeader(const BYTE* block) {
  AppSettingsRequest request;
  std::memcpy(&request.result, block, 4);
  std::memcpy(&request.request_class, block + 4, 2);
  std::memcpy(&request.command, block + 6, 2);
  std::memcpy(&request.argument, block + 8, 4);
  std::memcpy(&request.size, block + 12, 4);
  return request;
}

// Answers go back into the request's own header: the result over its first four bytes, a size over
// the field at offset 12.
void WriteResult(BYTE* block, int32_t result) { std::memcpy(block, &result, 4); }
void WriteSize(BYTE* block, uint32_t size) { std::memcpy(block + 12, &size, 4); }

// Lists the commands that the Run functions and the control branch can serve. Opening is left out
// because OpenAppSettingsSession handles it; a request refused here gets no result written.
bool IsRecognised(uint16_t request_class, uint16_t command) {
  switch (request_class) {
    case kClassControl:
      return command == kBegin || command == kEnd;
    case kClassSize:
      return (command >= 1 && command <= 5) || command == 9 || command == 14;
    case kClassGet:
      return (command >= 1 && command <= 5) || command == 9 || command == 11 || command == 13 || command == 14;
    case kClassSet:
      return (command >= 1 && command <= 4) || command == 6 || command == 10 || command == 11 || command == 12;
    default:
      return false;
  }
}

// The NUL-terminated text at the start of the data, or false when it does
// not end inside it.
bool ReadName(const BYTE* data, DWORD length, std::string* name) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::size_t n = strnlen(text, length);
  // A length equal to the limit means that no NUL was found. Three bytes holding "ab" and a NUL
  // give 2 and pass, while "abc" gives 3 and fails, as does empty data.
  if (n >= length) return false;
  name->assign(text, n);
  return true;
}

// Reports the size for the get request with the same command number, so a caller can ask here
// first and then allocate its data area.
int32_t RunSize(AppSettingsSession& session, const AppSettingsRequest& request, BYTE* block) {
  DWORD size = 0;
  switch (request.command) {
    case 1:
      size = session.GetSettingsBlockSize();
      break;
    case 2:
      size = session.DevmodeLength();
      break;
    case 3:
      size = session.GetFontSubstitutionSize();
      break;
    case 4:
      size = static_cast<DWORD>(session.HvbBlob().size());
      break;
    case 5:
      size = session.GetWatermarkNamesSize();
      break;
    case 9:
      size = session.GetMarginsEntriesSize();
      break;
    case 14:
      // An unknown list kind fails before WriteSize, so the header keeps the size it came with.
      if (!session.GetCodeListSize(request.argument, &size)) return kAppResultFailed;
      break;
  }
  WriteSize(block, size);
  return kAppResultOk;
}

int32_t RunGet(AppSettingsSession& session, const AppSettingsRequest& request, BYTE* data) {
  // The dispatcher has already checked this size against the bytes that follow the header, so the
  // getters may fill up to it.
  const DWORD capacity = request.size;
  switch (request.command) {
    case 1:
      return session.GetSettingsBlock(data, capacity);
    case 2:
      return session.GetDevmode(data, capacity, static_cast<BYTE>(request.argument));
    case 3:
      return session.GetFontSubstitution(data, capacity);
    case 4: {
      const std::vector<BYTE>& blob = session.HvbBlob();
      if (capacity < blob.size()) return kAppResultTooSmall;
      // An empty blob succeeds without a copy, because its data pointer may be null.
      if (!blob.empty()) std::memcpy(data, blob.data(), blob.size());
      return kAppResultOk;
    }
    case 5:
      return session.GetWatermarkNames(data, capacity);
    case 9:
      return session.GetMarginsEntries(data, capacity);
    case 11:
      // The margins travel as a fixed block of 8 bytes, so command 11 needs no size request.
      if (capacity < 8) return kAppResultTooSmall;
      std::memcpy(data, session.CurrentMargins().data(), 8);
      return kAppResultOk;
    case 13:
      // The answer is the result itself; the data area is not touched.
      return session.QuerySupport(request.argument & 0xFFFF);
    case 14:
      return session.GetCodeList(request.argument, data, capacity);
  }
  return kAppResultFailed;
}

int32_t RunSet(AppSettingsSession& session, const AppSettingsRequest& request, BYTE* data, bool postscript) {
  const DWORD length = request.size;
  std::string name;
  switch (request.command) {
    case 1:
      return session.SetSettingsBlock(data, length, postscript);
    case 2:
      return session.SetDevmode(data, length, static_cast<BYTE>(request.argument), postscript);
    case 3:
      return session.SetFontSubstitution(data, length);
    case 4:
      // An empty blob is refused, so this command cannot be used to clear the stored one.
      if (length == 0) return kAppResultFailed;
      session.SetHvbBlob(std::vector<BYTE>(data, data + length));
      return kAppResultOk;
    case 6:
      if (!ReadName(data, length, &name)) return kAppResultFailed;
      // The lowest set bit decides and the others are ignored: an argument of 3 applies the
      // watermark and adds nothing. Command 10 picks its margin action in the same way.
      if (request.argument & 1) return session.ApplyWatermark(name);
      if (request.argument & 2) return session.AddUserWatermark(name);
      if (request.argument & 4) return session.DeleteUserWatermark(name);
      return kAppResultFailed;
    case 10:
      if (!ReadName(data, length, &name)) return kAppResultFailed;
      if (request.argument & 1) return session.SelectMarginsEntry(name);
      if (request.argument & 2) return session.StoreMarginsEntry(name);
      if (request.argument & 4) return session.RemoveMarginsEntry(name);
      return kAppResultFailed;
    case 11:
      if (length < 8) return kAppResultTooSmall;
      std::memcpy(session.CurrentMargins().data(), data, 8);
      return kAppResultOk;
    case 12:
      return session.ConfigureFromDevice(data, length);
  }
  return kAppResultFailed;
}

}  // namespace

// Creates a session only for an open request and hands its ownership to the caller. For anything
// else it returns null and leaves the request unchanged.
std::unique_ptr<AppSettingsSession> OpenAppSettingsSession(HANDLE printer, IPrintCoreHelper* core, int escape,
                                                           BYTE* request, DWORD input_size) {
  if (escape != kAppSettingsEscape || !request || input_size < kAppSettingsHeaderSize) return nullptr;
  const AppSettingsRequest header = ReadHeader(request);
  if (header.request_class != kClassControl || header.command != kOpen) return nullptr;
  auto session = std::make_unique<AppSettingsSession>(printer, core, (header.argument & 1) ? 1 : 0);
  WriteResult(request, kAppResultOk);
  return session;
}

bool HandleAppSettingsEscape(AppSettingsSession* session, IPrintCoreHelper* core, int escape, BYTE* request,
                             DWORD input_size, bool postscript) {
  // Four bytes are the least that can carry a result. Below that the answer is false; from there
  // up to the header size the caller is told that its block is too small.
  if (!session || escape != kAppSettingsEscape || !request || input_size < 4) return false;
  if (input_size < kAppSettingsHeaderSize) {
    WriteResult(request, kAppResultTooSmall);
    return true;
  }
  // The helper can differ from one call to the next, so the session and its manager get the new
  // one before the request runs. The casts are unchecked: postscript must match the real interface
  // of core.
  if (core != session->GetCoreHelper()) {
    session->SetCoreHelper(core);
    if (CDeviceModelMgrDdm* manager = session->GetManager()) {
      if (postscript) {
        manager->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(core));
      } else {
        manager->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(core));
      }
      manager->Initialize(false);
    }
  }
  const AppSettingsRequest header = ReadHeader(request);
  if (!IsRecognised(header.request_class, header.command)) return false;
  BYTE* data = request + kAppSettingsHeaderSize;
  const DWORD room = input_size - kAppSettingsHeaderSize;
  // Only get and set requests use the size as a length of data; in a size request the field is
  // output. Comparing with the remaining room avoids a sum that could overflow.
  if ((header.request_class == kClassGet || header.request_class == kClassSet) && header.size > room) {
    WriteResult(request, kAppResultTooSmall);
    return true;
  }
  int32_t result = kAppResultFailed;
  // Begin is the one request that runs without the IsUsable test. After it, the only control
  // command that IsRecognised lets through is End.
  if (header.request_class == kClassControl && header.command == kBegin) {
    result = session->Begin(postscript);
  } else if (!session->IsUsable()) {
    result = kAppResultFailed;
  } else if (header.request_class == kClassControl) {
    result = session->End(header.argument, postscript);
  } else if (header.request_class == kClassSize) {
    result = RunSize(*session, header, request);
  } else if (header.request_class == kClassGet) {
    result = RunGet(*session, header, data);
  } else {
    // The class can only be set here, as IsRecognised has refused every class beyond the four.
    result = RunSet(*session, header, data, postscript);
  }
  WriteResult(request, result);
  return true;
}

}  // namespace Qvpf

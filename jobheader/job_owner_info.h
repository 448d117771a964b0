// The job-owner information block: who sends a job and from where, how it is
// accounted, what kind of job it is and the values an application set for it
// on the rendering side.  The user-interface plug-in fills it and sends it,
// serialized, to the rendering plug-in; the PJL commands read it.
//
// Texts are held in the ANSI code page, or in UTF-8 in UTF-8 mode.  The block
// carries encoded passwords (reversible, no protection), so its buffer is
// zeroed when it is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Entry types.
inline constexpr DWORD kJoiTypeWord = 1;    // 16-bit integer
inline constexpr DWORD kJoiTypeDword = 2;   // 32-bit integer
inline constexpr DWORD kJoiTypeRecord = 3;  // fixed-size record
inline constexpr DWORD kJoiTypeString = 4;  // zero-terminated narrow text

inline constexpr int kJoiEntryCount = 33;
inline constexpr DWORD kJoiMagic = 0x51764A49;  // "IJvQ"
inline constexpr DWORD kJoiVersion = 2;
inline constexpr std::size_t kJoiHeaderSize = 16;
inline constexpr std::size_t kJoiDirectoryOffset = 4;
inline constexpr std::size_t kJoiDirectoryRecordSize = 20;
inline constexpr std::size_t kJoiDataOffset = 684;

// Entry ids.
enum JobOwnerEntry : DWORD {
  kJoiJobId = 1,
  kJoiDocumentName = 2,
  kJoiUserName = 3,
  kJoiPrinterName = 4,
  kJoiHostName = 5,
  kJoiHostAddress = 6,
  kJoiPortName = 7,
  kJoiNupCount = 8,
  kJoiJobClientId = 10,
  kJoiFormName = 11,
  kJoiJobOwnerName = 12,
  kJoiJobOwnerPassword = 13,
  kJoiJobOwnerVjcl = 14,
  kJoiHostAddressAttr = 15,
  kJoiAccountRecord = 16,
  kJoiJobType = 17,
  kJoiSecureUserId = 18,
  kJoiSecurePasscode = 19,
  kJoiMailAddress = 21,
  kJoiFaxLines = 22,
  kJoiFaxLine1 = 23,
  kJoiFaxLine2 = 24,
  kJoiOutputMethod = 25,
  kJoiOverrideFlags = 26,
  kJoiOverrideJobOwner = 27,
  kJoiOverrideJobOwnerPassword = 28,
  kJoiOverrideAccountId = 29,
  kJoiOverrideAccountPassword = 30,
  kJoiOverrideDomainId = 31,
  kJoiOverrideUserName = 32,
  kJoiOverrideDocumentName = 33,
};

// The account record (entry 16): little-endian, UTF-16 texts in fixed fields.
inline constexpr std::size_t kAccountRecordSize = 2092;
struct AccountField {
  std::size_t offset;
  std::size_t units;  // field size in UTF-16 units, terminator included
};
inline constexpr std::size_t kAccountFlags = 0;
inline constexpr AccountField kAccJobOwnerName{4, 33};
inline constexpr AccountField kAccAccountId{70, 33};
inline constexpr AccountField kAccDomainId{136, 65};
inline constexpr AccountField kAccJobOwnerPassword{266, 179};
inline constexpr AccountField kAccBillingId{624, 33};
inline constexpr AccountField kAccBillingPassword{690, 179};
inline constexpr AccountField kAccPopupJobOwnerName{1048, 33};
inline constexpr AccountField kAccPopupDomainId{1114, 65};
inline constexpr AccountField kAccPopupAccountId{1244, 33};
inline constexpr AccountField kAccPopupJobOwnerPassword{1310, 179};
inline constexpr AccountField kAccPopupBillingId{1668, 33};
inline constexpr AccountField kAccPopupBillingPassword{1734, 179};

inline constexpr DWORD kAccFlagEnteredName = 0x1;
inline constexpr DWORD kAccFlagPopup = 0x2;
inline constexpr DWORD kAccFlagOutsideTool = 0x80000000u;

// Reads and writes of account-record fields over a 2092-byte record.
DWORD AccountFlags(const BYTE* record);
void SetAccountFlags(BYTE* record, DWORD flags);
std::u16string AccountText(const BYTE* record, AccountField field);
// Stores `text` cut at a character boundary to fit the field.
void SetAccountText(BYTE* record, AccountField field, const std::u16string& text);

// The override record given by the render core (its 850-byte job-owner
// block): flags at 0, five 65-byte texts for entries 27 to 31, the user
// name (entry 32) in 261 bytes at 327 and the document name (entry 33) in
// 261 bytes at 588.
inline constexpr std::size_t kOverrideTextSize = 65;
inline constexpr std::size_t kOverrideUserNameOffset = 327;
inline constexpr std::size_t kOverrideDocNameOffset = 588;
inline constexpr std::size_t kOverrideNameSize = 261;
inline constexpr std::size_t kOverrideRecordSize = 850;

class CJobOwnerInfo {
 public:
  struct AuxBuffer {
    DWORD size = 0;
    std::unique_ptr<BYTE[]> data;
  };
  static constexpr int kAuxBufferCount = 4;

  CJobOwnerInfo();
  CJobOwnerInfo(const CJobOwnerInfo&) = delete;
  CJobOwnerInfo& operator=(const CJobOwnerInfo&) = delete;
  virtual ~CJobOwnerInfo();

  void SetDeviceModel(IDeviceModelMgr* manager) { manager_ = manager; }
  IDeviceModelMgr* GetDeviceModel() const { return manager_; }
  void SetUtf8Mode(bool on) { utf8_ = on; }
  bool IsUtf8Mode() const { return utf8_; }
  bool HasBuffer() const { return buffer_ != nullptr; }
  std::size_t GetBufferSize() const { return buffer_size_; }

  void Release();
  void InitBuffer();
  void FillJobEnvironment(HANDLE printer);
  bool FillFromJobInfo(HANDLE printer, DWORD job_id);
  void FillFromSettings();
  void FillAccountRecord(int index);
  // Entries 14 and 15 from the job-owner helper library named by the
  // description; they stay as they were when it cannot be loaded.
  void FillJobOwnerName();

  std::size_t GetValueSize(DWORD id) const;
  std::string GetString(DWORD id) const;
  // `size` is the buffer's size in bytes; the text ends with a zero.
  bool GetValueAsWide(DWORD id, WCHAR* buffer, std::size_t size) const;
  bool GetValueAsWide(DWORD id, std::u16string& text, std::size_t size) const;
  bool GetAccountBlob(BYTE* record) const;
  // A 16-bit entry's value (0 when it is not set or of another type).
  WORD GetWord(DWORD id) const;
  DWORD GetDword(DWORD id) const;
  DWORD GetType(DWORD id) const;
  bool IsSet(DWORD id) const;

  bool SetBytes(DWORD id, const void* data, std::size_t length);
  bool SetString(DWORD id, const std::string& text);
  bool SetWideString(DWORD id, const std::u16string& text);
  bool GetOverrideString(DWORD id, WCHAR* buffer, std::size_t size) const;
  bool GetOverrideString(DWORD id, std::u16string& text, std::size_t size) const;

  // The serialized size of the set entries.
  std::size_t GetSerializedSize() const;
  std::size_t Serialize(BYTE* out, std::size_t capacity) const;
  bool Deserialize(const BYTE* block, std::size_t length);
  bool SetOverrides(const BYTE* record);
  bool SetAuxBuffer(int index, DWORD size, const BYTE* data);
  void FreeAuxBuffer(int index);
  const AuxBuffer& GetAuxBuffer(int index) const { return aux_[index]; }

 private:
  struct DirEntry {
    DWORD id;
    DWORD type;
    DWORD capacity;
    DWORD offset;
    BYTE set;
  };
  bool ReadDir(DWORD id, DirEntry& entry) const;
  void MarkSet(DWORD id);
  const BYTE* Slot(const DirEntry& entry) const { return buffer_.get() + kJoiDataOffset + entry.offset; }
  BYTE* Slot(const DirEntry& entry) { return buffer_.get() + kJoiDataOffset + entry.offset; }
  // Text of a setting in the block's form, widened from the manager.
  std::string ToBlockText(const std::u16string& text) const;
  void ZeroBuffer();

  IDeviceModelMgr* manager_ = nullptr;
  std::unique_ptr<BYTE[]> buffer_;
  std::size_t buffer_size_ = 0;
  AuxBuffer aux_[kAuxBufferCount];
  bool utf8_ = false;
};

// The schema: type and capacity of entry `id` (1 to 33); false for another id.
bool JobOwnerEntrySchema(DWORD id, DWORD& type, DWORD& capacity);

}  // namespace Qvpf

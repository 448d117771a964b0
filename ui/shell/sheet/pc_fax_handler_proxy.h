// CPcFaxHandlerProxy: the binding of the outside PC-fax library that the
// device description names ("*PcFaxDLL:").  The library shows the fax address
// dialog and the phone book and answers the destinations as text and, when
// asked, the cover-sheet entries.  A proxy is made for one use (the start of
// one fax job, or one press of the phone-book button); its destructor unloads
// the fax library and the layout resource library loaded with it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// Option flags given to the library.
inline constexpr DWORD kFaxFlagPhonebookExpansion = 0x2;
inline constexpr DWORD kFaxFlagPaper = 0x4;
inline constexpr DWORD kFaxFlagLetter = 0x8;
inline constexpr DWORD kFaxFlagPostScript = 0x10;
inline constexpr DWORD kFaxFlagAlways = 0x20;
inline constexpr DWORD kFaxFlagReentry = 0x10000;
inline constexpr DWORD kFaxFlagRestrictMultiaddress = 0x20000;
inline constexpr DWORD kFaxFlagSpeeddial = 0x40000;
inline constexpr DWORD kFaxFlagAddressbook = 0x80000;
inline constexpr DWORD kFaxFlagAlways2 = 0x100000;
inline constexpr DWORD kFaxFlagUtf8 = 0x200000;
inline constexpr DWORD kFaxFlagDmp = 0x1000000;

// The text buffer handed to the start functions.
inline constexpr std::size_t kFaxTextBufferSize = 25712;
// The head of the cover-sheet answer (and of the handler's cover-sheet
// block): an int32 flag, three bytes, one unused byte and eight text pointers.
inline constexpr std::size_t kFaxCoverSheetHeadSize = 72;
inline constexpr std::size_t kFaxCoverSheetTextCount = 8;
inline constexpr std::size_t kFaxCoverSheetFirstText = 8;
// String ids of the data folder's name and of the key the folder is written to.
inline constexpr UINT kFaxDataKeyId = 20835;

// The block given to StartDocFaxEx3 (40 bytes).
struct PcFaxEx3Parameters {
  std::int32_t reserved;
  std::int32_t form_account_prompt;
  WCHAR* sys_object_id;
  WCHAR* pcfax_ex_dll;
  WCHAR* add_reso_dll;
  HMODULE layout_library;
};
static_assert(sizeof(PcFaxEx3Parameters) == 40);

// The library's entry points as this system calls them.
using PfnSetHelpFax = int (*)(const WCHAR* help_file);
using PfnUiPhonebook = void (*)(HWND owner, const WCHAR* data_key, DWORD flags);
using PfnStartDocFax = int (*)(void* reserved, HWND owner, BYTE* text, DWORD flags);
using PfnStartDocFaxEx = int (*)(void* reserved, HWND owner, BYTE* text, DWORD flags, HANDLE printer, void* answer);
using PfnStartDocFaxEx3 = int (*)(void* reserved, HWND owner, BYTE* text, DWORD flags, HANDLE printer, void* answer,
                                  PcFaxEx3Parameters* parameters, std::int32_t address_max);
using PfnFreeAllocatedMemoryFax = void (*)(void* answer);

struct PcFaxLibraryBinding {
  HMODULE fax_library = nullptr;
  LONG loaded = 0;
  HMODULE layout_library = nullptr;
  PfnSetHelpFax SetHelpFax = nullptr;
  PfnUiPhonebook uiPhonebook = nullptr;
  PfnUiPhonebook uiPhonebookEx = nullptr;
  PfnStartDocFax StartDocFax = nullptr;
  PfnStartDocFaxEx StartDocFaxEx = nullptr;
  PfnStartDocFaxEx3 StartDocFaxEx3 = nullptr;
  PfnFreeAllocatedMemoryFax FreeAllocatedMemory_Fax = nullptr;
};

// What takes the library's cover-sheet answer (the 72-byte head whose text
// pointers point into the library's memory, valid during the call): the
// document-event handler copies it into its own block.
using PcFaxCoverSheetSink = std::function<void(const void* answer)>;

class CPcFaxHandlerProxy {
 public:
  CPcFaxHandlerProxy(CSystemUIInfo* info, IDataMgr* data_mgr);
  virtual ~CPcFaxHandlerProxy();
  CPcFaxHandlerProxy(const CPcFaxHandlerProxy&) = delete;
  CPcFaxHandlerProxy& operator=(const CPcFaxHandlerProxy&) = delete;

  int PrepareHelp();
  std::u16string GetFaxDataKey();
  DWORD GetFaxFlags();
  DWORD GetFaxFlagsWithPaper();
  std::int32_t GetPhonebookAddressMax();

  int RunStartDocFax(HWND owner, std::string& text, bool& cancelled);
  int RunStartDocFaxEx(HWND owner, std::string& text, const PcFaxCoverSheetSink& sink, bool& cancelled);
  int RunStartDocFaxEx3(HWND owner, std::string& text, const PcFaxCoverSheetSink& sink, bool& cancelled,
                        bool want_cover_sheet, bool form_account_prompt = false);
  // The phone-book button: uiPhonebookEx for the flag 0x1000000, else
  // uiPhonebook; only after PrepareHelp succeeded and with a data key.
  bool ShowPhonebook(HWND owner);

  const PcFaxLibraryBinding& binding() const { return *binding_; }

 private:
  void OpenFaxLibrary();
  // Zero-filled buffer with the data key; false when the key is empty.
  bool PrepareTextBuffer(std::vector<BYTE>& buffer, bool need_key);
  static std::string TextOf(std::vector<BYTE>& buffer);

  CSystemUIInfo* info_;
  IDataMgr* data_mgr_;
  std::unique_ptr<PcFaxLibraryBinding> binding_;
};

}  // namespace Qvpf

/*
 * Runs the accounting tool's dialog on a worker thread and brings its answer back. The caller's
 * stack holds a block that both threads use; it stays valid because the caller waits for the
 * thread to end before reading it. The worker enters COM, creates the full or else the basic tool,
 * and has the field rules registered before the dialog is shown. Any failure on the way leaves the
 * block's result false.
 */
#include "ui/shell/sheet/account_tool.h"

#include <cstdlib>
#include <cstring>

#include "common/multi_string.h"
#include "common/printer_library.h"
#include "platform/library.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace Qvpf {
namespace {

using Qvps::CMultiSzA;

struct FieldRule {
  const char* field;
  const char* code_range;
  int minimum;
  int maximum;
  bool empty_allowed;
};

constexpr char kUserIdRange[] = "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
constexpr char kAsciiRange[] = "CodeRange=0x20-0x7e";

constexpr FieldRule kFullRules[] = {{"UserID", kUserIdRange, 1, 32, false},
                                    {"Password", kAsciiRange, 0, 128, true},
                                    {"AccountID", kAsciiRange, 0, 32, true},
                                    {"Domain", kAsciiRange, 0, 64, true}};
constexpr FieldRule kBasicRules[] = {{"UserID", kUserIdRange, 1, 32, false},
                                     {"Password", kAsciiRange, 4, 12, true},
                                     {"AccountID", kAsciiRange, 0, 32, true}};

struct ThreadBlock {
  AccountToolDetails* details;
  int cancelled;
  bool result;
};

// Gives 0 when the library or the string is unavailable. Characters outside ASCII become "?", at
// which the number parsing stops.
ULONG ReadOptionNumber() {
  if (!LoadPrinterLibrary()) return 0;
  WCHAR text[1024] = {};
  if (LoadStringW(GetPrinterLibraryModule(), kAccountToolOptionStringId, text, 1024) <= 0) return 0;
  std::string narrow;
  for (std::size_t i = 0; text[i]; ++i) narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return static_cast<ULONG>(std::strtoul(narrow.c_str(), nullptr, 10));
}

DWORD AccountToolThreadProc(LPVOID parameter) {
  auto* block = static_cast<ThreadBlock*>(parameter);
  // A failed initialization must not be paired with CoUninitialize, hence the early return.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 0;
  IAccountTool* tool = nullptr;
  AccountToolKind kind = AccountToolKind::kFull;
  if (FAILED(CoCreateInstance(kAccountToolFullClsid, nullptr, CLSCTX_INPROC_SERVER, kAccountToolFullIid,
                              reinterpret_cast<void**>(&tool))) ||
      !tool) {
    tool = nullptr;
    kind = AccountToolKind::kBasic;
    if (FAILED(CoCreateInstance(kAccountToolBasicClsid, nullptr, CLSCTX_INPROC_SERVER, kAccountToolBasicIid,
                                reinterpret_cast<void**>(&tool))))
      tool = nullptr;
  }
  if (tool) {
    block->result = ShowAccountToolDialog(tool, kind, GetDesktopWindow(), *block->details, block->cancelled);
    // Released before CoUninitialize, since the tool belongs to the apartment that call closes.
    tool->Release();
  }
  CoUninitialize();
  return 0;
}

}  // namespace

std::string BuildFieldRuleList(const char* code_range, int minimum, int maximum, bool empty_allowed) {
  CMultiSzA list;
  list.Add(code_range);
  list.Add(("ValidLength=" + std::to_string(minimum) + "-" + std::to_string(maximum)).c_str());
  list.Add(empty_allowed ? "NullValid=True" : "NullValid=False");
  // Built with an explicit size because the entries are separated by zero bytes; from the pointer
  // alone the string would end after the code range.
  return std::string(list.Data(), list.DataSize());
}

bool ShowAccountToolDialog(IAccountTool* tool, AccountToolKind kind, HWND owner, AccountToolDetails& details,
                           int& cancelled) {
  tool->SetOption(ReadOptionNumber());
  const bool full = kind == AccountToolKind::kFull;
  const FieldRule* rules = full ? kFullRules : kBasicRules;
  const std::size_t count = full ? std::size(kFullRules) : std::size(kBasicRules);
  CMultiSzA fields;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string list =
        BuildFieldRuleList(rules[i].code_range, rules[i].minimum, rules[i].maximum, rules[i].empty_allowed);
    // One refused rule ends the attempt before any dialog appears; fields accepted so far are
    // collected for ShowDialog.
    if (tool->SetFieldRule(rules[i].field, list.c_str()) != 0) return false;
    fields.Add(rules[i].field);
  }
  char output[kAccountToolOutputSize] = {};
  const LONG shown = tool->ShowDialog(owner, fields.Data(), output, kAccountToolOutputSize);
  if (shown == 1) cancelled = 1;
  if (shown != 0) return false;
  FillAccountToolDetails(output, full, details);
  return true;
}

bool RunAccountToolDialog(AccountToolDetails& details, int& cancelled) {
  // Starts from the caller's `cancelled`, so copying it back changes it only when the user
  // cancelled.
  ThreadBlock block{&details, cancelled, false};
  HANDLE thread = CreateThread(nullptr, 0, AccountToolThreadProc, &block, 0, nullptr);
  if (!thread) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  cancelled = block.cancelled;
  return block.result;
}

}  // namespace Qvpf

// The outside accounting tool: when "AccountingSystem" is "UseTool" the
// user's account details come from a COM component of the printer's
// accounting system that shows its own entry dialog.  RunAccountToolDialog
// starts it on a thread of its own (a single-threaded apartment that owns the
// tool from creation to release), tells it the fields to ask for with their
// character and length rules, shows its dialog and copies the answers into
// the caller's block, the password scrambled and base64-encoded.  The caller
// waits for that thread without a time limit; nothing else touches the block
// meanwhile.
#pragma once

#include <string>

#include "platform/com.h"

namespace Qvpf {

// The tool's two classes, tried in this order: the full one (user ID,
// password, account ID, domain), then the basic one (no domain).
inline constexpr CLSID kAccountToolFullClsid = {
    0x70627297, 0x473A, 0x45FA, {0x87, 0x49, 0xDF, 0xDF, 0xCC, 0x86, 0x3B, 0x5C}};
inline constexpr IID kAccountToolFullIid = {
    0xF0441F43, 0xB7E7, 0x4D66, {0x81, 0x29, 0x73, 0x74, 0xD3, 0x69, 0x55, 0x55}};
inline constexpr CLSID kAccountToolBasicClsid = {
    0xA42E2D77, 0xC774, 0x403C, {0x90, 0x57, 0x75, 0x6A, 0x67, 0xFA, 0xE5, 0xBA}};
inline constexpr IID kAccountToolBasicIid = {
    0xEA44CD26, 0x6251, 0x4777, {0xAC, 0xC6, 0xF5, 0x99, 0x9F, 0x6F, 0x28, 0x57}};

// The printer library's string whose number goes to SetOption.
inline constexpr UINT kAccountToolOptionStringId = 8308;
// The dialog's output buffer.
inline constexpr ULONG kAccountToolOutputSize = 1024;

// The interface of either class (after IUnknown's three methods).
struct IAccountTool : public IUnknown {
  virtual HRESULT SetOption(ULONG number) = 0;
  virtual HRESULT Reserved() = 0;  // not called
  // 0 when the tool takes the rules (a multi-string) of the field.
  virtual LONG SetFieldRule(const char* field, const char* rules) = 0;
  // 0 entered, 1 cancelled, other failure; the output is a multi-string of
  // "name=value" entries.
  virtual LONG ShowDialog(HWND owner, const char* fields, char* output, ULONG size) = 0;

 protected:
  ~IAccountTool() = default;
};

// The answers, each field zero-terminated UTF-16 of the given capacity.
struct AccountToolDetails {
  WCHAR user_id[33];
  WCHAR password[179];  // scrambled and base64-encoded
  WCHAR account_id[33];
  WCHAR domain[65];
};

// True when the details were taken from the tool's dialog; `cancelled`
// becomes 1 when the user cancelled it and is otherwise left alone.
bool RunAccountToolDialog(AccountToolDetails& details, int& cancelled);

// The steps, for the tests.
enum class AccountToolKind { kFull, kBasic };
// The rule list of a field: the code range, "ValidLength=min-max" and
// "NullValid=True|False", as one multi-string.
std::string BuildFieldRuleList(const char* code_range, int minimum, int maximum, bool empty_allowed);
bool ShowAccountToolDialog(IAccountTool* tool, AccountToolKind kind, HWND owner, AccountToolDetails& details,
                           int& cancelled);
// Reads the dialog's 1024-byte output (its last two bytes are zeroed first)
// as "name=value" pairs into the block: a missing, unconvertible or too long
// value leaves its field; the basic tool's domain is emptied.
void FillAccountToolDetails(char* output, bool full, AccountToolDetails& details);
// Scramble and base64 of a password of at most 128 bytes into at most 178
// characters; false when either step fails.
bool ScrambleToolPassword(const std::string& text, std::string& out);

}  // namespace Qvpf

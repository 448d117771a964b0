// A stand-in for the outside accounting tool: a COM class registered with the
// platform layer under the full or the basic tool's class identifier, which
// records what it is told and answers its dialog from a script.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <cstring>

#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/sync.h"
#include "ui/shell/sheet/account_tool.h"

namespace qvtest {

struct AccountToolScript {
  // Answers.
  std::string refuse_field;  // the field whose rule SetFieldRule refuses, with rule_result
  LONG rule_result = 3;
  LONG dialog_result = 0;  // ShowDialog
  std::vector<std::string> output = {"UserID=alice", "Password=pass1234", "AccountID=77", "Domain=sales"};
  // Record.
  std::vector<std::string> rule_fields;
  std::map<std::string, std::vector<std::string>> rules;
  std::vector<std::string> dialog_fields;
  ULONG option = 0xFFFFFFFF;
  HWND owner = nullptr;
  ULONG output_size = 0;
  int dialogs = 0;
  DWORD thread = 0;
  int apartment_inits = 0;  // the tool thread's COM initialisations while the tool lived
  int instances = 0;
  int released = 0;
};

inline std::vector<std::string> SplitMulti(const char* multi) {
  std::vector<std::string> out;
  for (const char* p = multi; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

class ScriptedAccountTool final : public plat::ComObject<Qvpf::IAccountTool> {
 public:
  explicit ScriptedAccountTool(std::shared_ptr<AccountToolScript> script) : script_(std::move(script)) {
    ++script_->instances;
    script_->thread = GetCurrentThreadId();
    script_->apartment_inits = plat::ComInitializeCount();
  }
  HRESULT SetOption(ULONG number) override {
    script_->option = number;
    return S_OK;
  }
  HRESULT Reserved() override { return E_NOTIMPL; }
  LONG SetFieldRule(const char* field, const char* rules) override {
    script_->rule_fields.emplace_back(field);
    script_->rules[field] = SplitMulti(rules);
    return script_->refuse_field == field ? script_->rule_result : 0;
  }
  LONG ShowDialog(HWND owner, const char* fields, char* output, ULONG size) override {
    ++script_->dialogs;
    script_->owner = owner;
    script_->output_size = size;
    script_->dialog_fields = SplitMulti(fields);
    std::string multi;
    for (const std::string& entry : script_->output) multi += entry + '\0';
    multi += '\0';
    if (multi.size() <= size) std::memcpy(output, multi.data(), multi.size());
    return script_->dialog_result;
  }

 protected:
  ~ScriptedAccountTool() override { ++script_->released; }

 private:
  std::shared_ptr<AccountToolScript> script_;
};

// Registers the stand-in under the full or the basic class (the other one
// stays unregistered); the script lives as long as the returned pointer.
inline std::shared_ptr<AccountToolScript> RegisterAccountTool(Qvpf::AccountToolKind kind) {
  auto script = std::make_shared<AccountToolScript>();
  const bool full = kind == Qvpf::AccountToolKind::kFull;
  const IID iid = full ? Qvpf::kAccountToolFullIid : Qvpf::kAccountToolBasicIid;
  plat::RegisterClassCreator(full ? Qvpf::kAccountToolFullClsid : Qvpf::kAccountToolBasicClsid,
                             [script, iid](REFIID riid, void** object) -> HRESULT {
                               if (riid != iid) return E_NOINTERFACE;
                               *object = static_cast<Qvpf::IAccountTool*>(new ScriptedAccountTool(script));
                               return S_OK;
                             });
  return script;
}

}  // namespace qvtest

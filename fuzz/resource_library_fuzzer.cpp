// libFuzzer target of resource-library files (the layer's JSON resource
// format), as the plug-ins read them: loaded as a data library, its strings
// read through LoadString and the resource handler, its typed resources found
// and read, its messages formatted (with an argument array: templates come
// from these files).
//
// The input is the file.  What the loader takes must answer what the file
// holds: every string of the table (but those of blocks the file also gives
// as RT_STRING resources), every resource of the list.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "support/description_test_util.h"
#include "fuzz_util.h"
#include "message_args.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace {

BOOL CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR param) {
  ++*reinterpret_cast<int*>(param);
  return TRUE;
}

LPCWSTR AsResourceName(const plat::ResourceId& id, std::u16string& text) {
  if (id.IsNumber()) return MAKEINTRESOURCEW(id.Number());
  text = id.Name();
  return text.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::string json(reinterpret_cast<const char*>(data), size);
  const std::u16string path = u"C:\\res\\lib.dll";
  qvtest::WriteWindowsFile(path, json);
  const std::string folder = plat::MapPath(u"C:\\res");
  const auto contents = plat::ResourceFile::Parse(json, folder);

  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // A file with the ELF magic is a code library, loaded as data with the
  // resources of its sidecar (none here); any other loads as the parser reads it.
  if (json.rfind("\x7f" "ELF", 0) == 0) {
    if (module) FreeLibrary(module);
    return 0;
  }
  if ((module != nullptr) != contents.has_value()) __builtin_trap();
  if (!module) return 0;

  qvfuzz::MessageArguments arguments("first\nsecond\n%1\n");
  Qvpf::CResourceHandler handler(u"C:\\res\\");
  // A block of the table that the file also gives as an RT_STRING resource
  // is that resource's in its language (and a lookup picks a language).
  std::set<UINT> given_blocks;
  for (const auto& entry : contents->Resources()) {
    if (entry.type == plat::ResourceId(6) && entry.name.IsNumber()) given_blocks.insert(entry.name.Number());
  }
  int walked = 0;
  for (const auto& [id, text] : contents->Strings()) {
    if (given_blocks.count(id / 16 + 1)) continue;
    if (++walked > 64) break;
    std::vector<WCHAR> buffer(text.size() + 2, u'#');
    const int n = LoadStringW(module, id, buffer.data(), static_cast<int>(buffer.size()));
    if (std::u16string(buffer.data(), static_cast<std::size_t>(n)) != text) __builtin_trap();
    LPCWSTR in_place = nullptr;
    LoadStringW(module, id, reinterpret_cast<LPWSTR>(&in_place), 0);
    char narrow[32];
    LoadStringA(module, id, narrow, sizeof(narrow));
    std::u16string loaded;
    handler.LoadStringFromDlls(u"missing.dll, lib.dll", id, loaded, 0);
    if (!text.empty() && loaded != text.substr(0, 8191)) __builtin_trap();
  }
  walked = 0;
  for (const auto& [id, text] : contents->Messages()) {
    if (++walked > 64) break;
    WCHAR buffer[512];
    FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id, 0, buffer, 512,
                   arguments.get());
    FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, id, 0, buffer, 512, nullptr);
    char narrow[512];
    FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id, 0, narrow, 512,
                   arguments.get());
  }
  walked = 0;
  for (const auto& entry : contents->Resources()) {
    if (++walked > 64) break;
    // Number 0 is the null pointer of MAKEINTRESOURCE: no call can name it.
    if ((entry.type.IsNumber() && entry.type.Number() == 0) || (entry.name.IsNumber() && entry.name.Number() == 0))
      continue;
    std::u16string type_text, name_text;
    const LPCWSTR type = AsResourceName(entry.type, type_text);
    const LPCWSTR name = AsResourceName(entry.name, name_text);
    HRSRC found = FindResourceExW(module, type, name, entry.language);
    if (!found) __builtin_trap();  // listed, so found
    const DWORD bytes = SizeofResource(module, found);
    const void* block = LockResource(LoadResource(module, found));
    if (bytes != entry.data.size() || (bytes != 0 && (!block || std::memcmp(block, entry.data.data(), bytes) != 0)))
      __builtin_trap();
    FindResourceW(module, name, type);
    handler.FindLibraryWithResource(u"lib.dll", entry.name.IsNumber() ? entry.name.Number() : 0, type, 0);
    int count = 0;
    EnumResourceNamesW(module, type, CountName, reinterpret_cast<LONG_PTR>(&count));
  }
  FreeLibrary(module);
  return 0;
}

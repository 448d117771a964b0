// Libraries and resources: LoadLibrary and friends, resources (FindResource,
// LoadString, ...) and FormatMessage.
//
// Code libraries
// --------------
// A code library is an ELF shared object.  It is named by its Windows path
// ("C:\Drivers\x.dll"; the path goes through plat::MapPath, so a test copies a
// shared object it built to a Windows name of its choice) or by a bare name
// ("Ws2_32", "iphlpapi.dll").  Rules, as on Windows:
// - A name whose file part has no extension gets ".dll" appended; a trailing
//   "." means "no extension" and is dropped.
// - A bare name (no "\", "/" or drive) first matches a module already loaded
//   under that base name (without regard to case), then is looked for, without
//   regard to case, in the system-module folder (the build's stand-in system
//   libraries, QV_SYSTEM_MODULE_DIR; $QV_SYSTEM_MODULE_DIR or
//   plat::SetSystemModuleFolder override it) and then in the mapped system
//   folder (plat::SystemFolder(), "C:\Windows\System32").  A bare name is
//   never searched anywhere else (no LD_LIBRARY_PATH, no working directory).
// - A full path into the system folder ("C:\Windows\System32\ws2_32.dll")
//   whose file is not there finds the stand-in system library of that name
//   in the system-module folder, the same module its bare name loads.
// - The Windows libraries whose calls the platform library carries itself
//   (kernel32.dll, kernelbase.dll, ntdll.dll, user32.dll, gdi32.dll,
//   advapi32.dll, ole32.dll, oleaut32.dll, rpcrt4.dll, shell32.dll,
//   shlwapi.dll, winspool.drv, version.dll, comctl32.dll, comdlg32.dll,
//   hhctrl.ocx) are always loaded: their names
//   (bare, or in the system folder) give a module over the platform library,
//   reported as "C:\Windows\System32\<name>" and never unloaded, so that
//   GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "LoadLibraryExA") finds
//   the layer's own call.
// - Loading the same file again returns the same handle and raises its
//   reference count; FreeLibrary lowers it and unloads at zero.
// - An exported DllMain(HINSTANCE, DWORD, LPVOID) is called with
//   DLL_PROCESS_ATTACH on first load (FALSE fails the load with
//   ERROR_DLL_INIT_FAILED and unloads the object again) and with
//   DLL_PROCESS_DETACH when the last reference goes.  DONT_RESOLVE_DLL_REFERENCES
//   maps the object without calling DllMain.
// - Errors: a missing file ERROR_MOD_NOT_FOUND; a file that is neither an ELF
//   object nor a resource file (or a resource file that does not parse)
//   ERROR_BAD_EXE_FORMAT; GetProcAddress of a missing symbol ERROR_PROC_NOT_FOUND.
// Modules are reached through their handles only; the handle of a module is
// valid from its load to its last FreeLibrary.  Loading and unloading are
// serialised by one loader lock (held while DllMain runs, as on Windows).
//
// Resource libraries and the resource format
// ------------------------------------------
// A resource library is a data file of the layer's own format: a JSON object
// (UTF-8) like
//
//   {
//     "format": "qv-resources",          required, marks the file
//     "version": 1,                      optional, 1
//     "language": 1041,                  optional: the language of every entry
//                                        that names none (default 0, neutral)
//     "strings":  { "2": "Printer", "0xC3CE": "%1 (%2 x %3 mm)" },
//     "messages": { "1": "Cannot open %1!s!.%n", "0x20000001": "..." },
//     "resources": [
//       { "type": 10, "id": 1, "text": "UTF-8 bytes" },
//       { "type": "RT_BITMAP", "id": 100, "base64": "Qk0..." },
//       { "type": "PNG", "id": "LOGO", "language": 1033, "hex": "89504e47" },
//       { "type": 5, "id": 20000, "file": "dialogs/options.bin" },
//       { "type": 16, "id": 1, "utf16": "text stored as UTF-16LE" }
//     ],
//     "dialogs": {
//       "100": { "caption": "Options", "rect": [0, 0, 200, 120],
//                "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME",
//                "font": { "size": 9, "face": "Segoe UI" },
//                "items": [
//                  { "class": "Edit", "id": 1001, "rect": [10, 10, 120, 14],
//                    "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL",
//                    "exStyle": "WS_EX_CLIENTEDGE", "text": "" },
//                  { "class": "Button", "id": 1, "text": "OK", "rect": [140, 100, 50, 14],
//                    "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON" } ] }
//     }
//   }
//
// - "strings" is the string table read by LoadStringW (ids 0 to 65535, decimal
//   or "0x" hex keys).  It is also visible as RT_STRING resources in Windows'
//   own block form (block id / 16 + 1, sixteen counted UTF-16 strings), so
//   FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING) works.
// - "messages" is the message table read by FormatMessage with
//   FORMAT_MESSAGE_FROM_HMODULE (32-bit ids).
// - "resources": typed resources.  "type" and "id" are a number (0 to 65535),
//   a symbolic type name ("RT_ICON", "RT_BITMAP", "RT_DIALOG", "RT_RCDATA",
//   "RT_VERSION", "RT_GROUP_ICON", ... as numbers) or any other name (a custom
//   type or a named resource; names are compared without regard to case, as
//   Windows does, and "#123" stands for the number 123).  The data is exactly
//   one of "text" (the UTF-8 bytes), "utf16" (the text as UTF-16LE, no NUL),
//   "base64", "hex" or "file" (a file path relative to the resource file's
//   folder, read when the library is loaded).  Dialog templates, icons and
//   bitmaps are typed resources with their Windows binary form as data.
// - "dialogs": dialog templates by id (decimal, "0x" hex or a name), each
//   made into an RT_DIALOG resource in Windows' DLGTEMPLATEEX form
//   (dlgtemplate.h; "extended": false gives the classic DLGTEMPLATE).  A
//   dialog has "rect" [x, y, cx, cy] in dialog units, and may have "style",
//   "exStyle" (numbers, or names and numbers joined by "|": the WS_, WS_EX_,
//   DS_, BS_, ES_, SS_, LBS_, CBS_, SBS_ names and the common controls'
//   style names), "caption", "class", "menu" (a text or an ordinal),
//   "helpId", "language" and "font" { "size" (points), "face", "weight",
//   "italic", "charset" }, which sets DS_SETFONT.  Each item has "class" (a
//   name; "Button", "Edit", "Static", "ListBox", "ScrollBar" and "ComboBox"
//   are stored as their atoms) and "rect", and may have "id" (-1 for 0xFFFF),
//   "text" (a text, or a number: the resource id of a static's icon or
//   bitmap), "style", "exStyle", "helpId" and "data" (creation data in
//   base64).
// - Unknown members are ignored, so later versions can add members.
//
// LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_IMAGE_RESOURCE
// or LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE opens a file for its resources only: a
// resource file as it is, a code library through its sidecar (below) without
// loading its code.  A resource file loaded without those flags is a
// resource-only library (GetProcAddress finds nothing in it), so the same
// "strA.dll" loads either way.
//
// Sidecar resources of a code library: the file "<library file name>.res.json"
// beside it (for "C:\Drv\ui.dll" that is "C:\Drv\ui.dll.res.json", matched
// without regard to case), in the format above, is the library's resource
// section.  The executable's resources (module handle NULL) come from
// plat::SetExecutableResources, else from "<executable>.res.json".
//
// Resource languages: FindResourceW and LoadStringW take the entry of the
// user's UI language (plat::SystemProfile::ui_language), else of its primary
// language, else the neutral one, else the first there is.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEW(17)
#define RT_PLUGPLAY MAKEINTRESOURCEW(19)
#define RT_VXD MAKEINTRESOURCEW(20)
#define RT_ANICURSOR MAKEINTRESOURCEW(21)
#define RT_ANIICON MAKEINTRESOURCEW(22)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#endif

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif
#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

// Windows returns INT_PTR; void (*)() is the function type that converts to
// every other without -Wcast-function-type warnings, and nobody calls a
// FARPROC without converting it first.
using FARPROC = void (*)();
using ENUMRESNAMEPROCW = BOOL (*)(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param);

// ---------------------------------------------------------------------------
// Windows calls
// ---------------------------------------------------------------------------
extern "C" {
HMODULE LoadLibraryW(LPCWSTR file_name);
HMODULE LoadLibraryA(LPCSTR file_name);
// The file handle must be null.  LOAD_WITH_ALTERED_SEARCH_PATH and the
// LOAD_LIBRARY_SEARCH_* flags are accepted and change nothing (a library's own
// dependencies are resolved by the dynamic linker).
HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags);
HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE file, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// FreeLibrary, then ExitThread (threads that CreateThread started only).
[[noreturn]] void FreeLibraryAndExitThread(HMODULE module, DWORD exit_code);
// By name; an ordinal (IS_INTRESOURCE) finds nothing (ELF objects have
// none), except the ordinals of the layer's own libraries that callers use
// (hhctrl.ocx 15: HtmlHelpW).
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
// NULL gives the executable.  A bare name matches loaded code libraries by
// base name (".dll" added when the name has no extension); a path matches the
// file.  Data-file loads are not found.  No reference is added.
HMODULE GetModuleHandleW(LPCWSTR module_name);
HMODULE GetModuleHandleA(LPCSTR module_name);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, the name is an address inside
// the module: a shared object that the process linked (a plug-in's own image)
// is entered in the module table then, so that it has a handle, a file name
// and its sidecar resources.  Without UNCHANGED_REFCOUNT a reference is added.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module);
// The module's file as a Windows path (plat::UnmapPath of the file: "C:\..."
// inside the drive root, else "Z:\...").  A short buffer receives the
// truncated name with its NUL, the result is the buffer size and the last
// error ERROR_INSUFFICIENT_BUFFER; otherwise the result is the length without
// the NUL and the last error ERROR_SUCCESS.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);

// Resources.  Names and types are MAKEINTRESOURCEW numbers or texts ("#12" is
// the number 12).  HRSRC and HGLOBAL stay valid while the module is loaded;
// the data is read-only.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);  // nothing to free: FALSE, as on Windows
// Calls the callback with every name of the type in Windows' order: names
// (texts valid during the call) in ascending order, then numbers
// (MAKEINTRESOURCEW) in ascending order.  A FALSE answer stops the walk; the
// result is then FALSE with ERROR_RESOURCE_ENUM_USER_STOP.
BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param);
// Windows' rules: a buffer size of 0 stores a read-only pointer to the string
// in *(LPCWSTR*)buffer and returns its length; otherwise at most size - 1
// characters and a NUL are copied and their count returned.  A missing (or
// empty) string returns 0 and, when there is room, leaves an empty text.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_size);
// The string in the ANSI code page, cut at a character boundary.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size);

// FormatMessage: FROM_STRING (source is the template), FROM_HMODULE (the
// module's message table; source NULL is the executable), FROM_SYSTEM (the
// layer's system messages, platform/data/system_messages.json, the folder
// overridden by $QV_PLATFORM_DATA_DIR; tried after the module when both are
// given), IGNORE_INSERTS, ARGUMENT_ARRAY (arguments is a DWORD_PTR array cast
// to va_list*), ALLOCATE_BUFFER (buffer is an LPWSTR* that receives a block
// from LocalAlloc, released with LocalFree; in a build without the kernel
// area's LocalAlloc the block comes from malloc) and the line-width field (0:
// line breaks as written; FORMAT_MESSAGE_MAX_WIDTH_MASK: only %n breaks; other
// widths are taken as FORMAT_MESSAGE_MAX_WIDTH_MASK, without wrapping).
// Inserts: %1 to %99 with an optional printf format between "!" (%1!d!,
// %2!s!, %3!ws!, %4!04X!, %5!I64u!, "*" width and precision taken from the
// following arguments); the default is !s!, a string (wide in FormatMessageW,
// narrow in FormatMessageA; !S! the other width, !ws! / !ls! wide, !hs!
// narrow).  %0 ends the message without its final line break, %% gives %,
// %n CR LF, %r CR, %t a tab, "% " a space, %. a period, %! an exclamation
// mark.  With a va_list, the arguments are read in insert-number order, each
// as the type of its first use (an argument that no insert uses is taken as a
// 64-bit value).  Failures: ERROR_MR_MID_NOT_FOUND (no message),
// ERROR_RESOURCE_LANG_NOT_FOUND (no message in the asked language),
// ERROR_INVALID_PARAMETER (inserts without arguments, a bad insert),
// ERROR_INSUFFICIENT_BUFFER (the text with its NUL does not fit).  The result
// is the length without the NUL.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPWSTR buffer, DWORD size,
                     va_list* arguments);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments);

// Version resources: the RT_VERSION resource 1 of a file (a code library's
// sidecar resources or a resource file, read as data), in Windows' binary
// VS_VERSIONINFO form.  GetFileVersionInfoSizeW answers its size (0 with
// ERROR_RESOURCE_TYPE_NOT_FOUND when the file has none); GetFileVersionInfoW
// copies at most `length` bytes of it.  VerQueryValueW walks a block: "\"
// gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and
// code-page pairs, "\StringFileInfo\<lang><cp>\<name>" a text (its length
// in characters with the NUL); a path that names nothing, or a block whose
// lengths do not fit inside it, answers FALSE.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length);
}

// ---------------------------------------------------------------------------
// The layer's own API
// ---------------------------------------------------------------------------
namespace plat {

// A resource type or name: a number (0 to 65535) or a text (kept in upper
// case, since Windows compares resource names without regard to case).
class ResourceId {
 public:
  ResourceId(int number) : number_(static_cast<WORD>(number)) {}               // NOLINT: numbers convert implicitly
  ResourceId(std::u16string_view name);                                        // NOLINT: so do names; "#12" is 12
  ResourceId(const char16_t* name) : ResourceId(std::u16string_view(name)) {}  // NOLINT
  // From a Windows argument: MAKEINTRESOURCEW numbers or texts.  Empty for null.
  static std::optional<ResourceId> FromWindows(LPCWSTR id);

  bool IsNumber() const { return name_.empty(); }
  WORD Number() const { return number_; }
  const std::u16string& Name() const { return name_; }
  bool operator==(const ResourceId& other) const { return number_ == other.number_ && name_ == other.name_; }
  // Windows' order: names first (ascending), then numbers (ascending).
  bool operator<(const ResourceId& other) const;

 private:
  WORD number_ = 0;
  std::u16string name_;
};

struct DialogTemplateData;  // dlgtemplate.h

// The contents of a resource library: what a resource file holds.  Tests
// build one and write it; the loader reads files into one.
class ResourceFile {
 public:
  struct Entry {
    ResourceId type;
    ResourceId name;
    LANGID language;
    std::vector<std::uint8_t> data;
  };

  explicit ResourceFile(LANGID language = 0) : language_(language) {}

  LANGID Language() const { return language_; }
  ResourceFile& SetLanguage(LANGID language);
  ResourceFile& SetString(UINT id, std::u16string_view text);
  ResourceFile& SetMessage(DWORD id, std::u16string_view text);
  // Adds a typed resource (replacing one with the same type, name and
  // language); the language defaults to the file's.
  ResourceFile& AddResource(const ResourceId& type, const ResourceId& name, std::vector<std::uint8_t> data,
                            std::optional<LANGID> language = std::nullopt);
  ResourceFile& AddResource(const ResourceId& type, const ResourceId& name, std::string_view bytes,
                            std::optional<LANGID> language = std::nullopt);
  // Adds a dialog template as an RT_DIALOG resource in its binary form.
  ResourceFile& AddDialog(const ResourceId& name, const DialogTemplateData& dialog,
                          std::optional<LANGID> language = std::nullopt);

  const std::map<UINT, std::u16string>& Strings() const { return strings_; }
  const std::map<DWORD, std::u16string>& Messages() const { return messages_; }
  const std::vector<Entry>& Resources() const { return resources_; }

  // The JSON text (binary data as base64, texts as UTF-8).
  std::string ToJson() const;
  // Writes the JSON text to a POSIX path, or to a Windows path through
  // plat::MapPath (making the folder); false when it cannot be written.
  bool WriteTo(const std::string& posix_path) const;
  bool WriteToWindowsPath(std::u16string_view windows_path) const;

  // Reads the JSON text; "file" data is read relative to base_folder (a POSIX
  // folder; empty: "file" entries are refused).  Nothing is thrown: a text
  // that is not a valid resource file gives nullopt and, when asked, a reason.
  static std::optional<ResourceFile> Parse(std::string_view json, const std::string& base_folder = {},
                                           std::string* error = nullptr);
  static std::optional<ResourceFile> ReadFrom(const std::string& posix_path, std::string* error = nullptr);

 private:
  LANGID language_;
  std::map<UINT, std::u16string> strings_;
  std::map<DWORD, std::u16string> messages_;
  std::vector<Entry> resources_;
};

// The system-module folder (a POSIX folder) searched for bare names before
// the mapped system folder.  An empty text returns to the default
// ($QV_SYSTEM_MODULE_DIR, else the build's folder of stand-in libraries).
void SetSystemModuleFolder(const std::string& posix_folder);
std::string SystemModuleFolder();

// Places a shared object the build made (a POSIX file) at a Windows path, as
// a driver installation puts a module in its folder: a hard link, so that the
// many drive folders of a test run share one file, or a copy when the two lie
// on different file systems.  A file already at the path is replaced.  False
// with the reason in `error` when neither works.
bool PlaceModuleFile(const std::string& posix_file, std::u16string_view windows_path, std::string* error);

// What GetModuleFileNameW(NULL) reports (default: the executable's own file,
// unmapped) and the executable's resources (default: "<executable>.res.json").
void SetExecutableFileName(std::u16string_view windows_path);
void SetExecutableResources(const ResourceFile& resources);

// Makes LoadLibrary of a base name fail with ERROR_MOD_NOT_FOUND (as if the
// library were not installed), and GetProcAddress of one export of a library
// (by base name, ".dll" added when it has no extension) fail with
// ERROR_PROC_NOT_FOUND.  Reset clears both.
void HideLibrary(std::u16string_view base_name);
void HideExport(std::u16string_view library_base_name, std::string_view proc_name);

struct LoadedModule {
  HMODULE handle;
  std::u16string windows_path;  // as GetModuleFileNameW reports it
  std::string posix_path;
  int references;
  bool code;       // the object's code is loaded (dlopen)
  bool data_file;  // loaded as a data file (resources only)
};
// Every module in the table (the executable not counted), in load order.
std::vector<LoadedModule> LoadedModules();
// The reference count of a loaded module; 0 when the handle is not loaded.
int ModuleReferences(HMODULE module);

// The module's resources (NULL: the executable's; nullptr for a handle that is
// not loaded or a module without resources).  The pointer stays valid while
// the module is loaded.
const ResourceFile* ModuleResources(HMODULE module);

}  // namespace plat

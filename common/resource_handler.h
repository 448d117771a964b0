// Resource libraries and the resource handler.
//
// The plug-ins carry no user-interface resources of their own: texts, icons,
// bitmaps and dialog templates come from resource libraries in the folder of
// the device description.  The description names them: "*DefaultStringDLL:"
// and "*DefaultLayoutDLL:" name an option of the feature "RESDLL", whose
// "*Name:" is a comma-separated list of library file names.  A library may
// have a variant for the user's UI language ("strA_1041.dll" beside
// "strA.dll"), which is preferred.
//
// Every handler shares one process-wide CResourceAccess, which loads each
// library once (as a data library, without resolving its imports) and keeps
// it until the process ends.  Nothing here throws: a missing library,
// resource or string gives null or false.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "common/critical_section.h"
#include "common/library_binder.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// The lock of the shared library cache and of the remembered library lists.
CCriticalSection2& ResourceLock();

// The process-wide cache of loaded resource libraries.
template <class T>
class CProcessObject;

class CResourceAccess {
 public:
  // The shared instance, made on first use (under the resource lock) and
  // destroyed at process exit.
  static CResourceAccess* GetInstance();

  CResourceAccess(const CResourceAccess&) = delete;
  CResourceAccess& operator=(const CResourceAccess&) = delete;
  // Frees every library it loaded.
  virtual ~CResourceAccess();

  // The module of the library `file_name` in `folder`: the variant of the
  // language (0: the user's UI language) when it loads, else the plain file.
  // A failed load of the variant is tried again on every call; a failed load
  // of the plain file is remembered and not tried again.
  HMODULE GetLibrary(const std::u16string& folder, const std::u16string& file_name, WORD language);

  // The folder that handlers were last made over (or set to).
  void SetFolder(const std::u16string& folder);
  std::u16string GetFolder();

  // Frees every library and forgets every name (the process-wide reset of the
  // tests).
  void Clear();

 private:
  friend class CProcessObject<CResourceAccess>;
  CResourceAccess() = default;

  std::u16string folder_;
  // By full path (folder and file name, exact), empty for a plain file that
  // did not load.
  std::map<std::u16string, CLibraryBinder> libraries_;
};

class IResourceHandler {
 public:
  virtual ~IResourceHandler() = default;
  // The first library of the comma-separated list that loads and, for an
  // identifier other than 0, holds the resource (identifier and type as
  // FindResourceW takes them).  Null when none does.
  virtual HMODULE FindLibraryWithResource(const std::u16string& libraries, UINT id, LPCWSTR type, WORD language) = 0;
  virtual void SetLibraryFolder(const std::u16string& folder) = 0;
  // String `id` of the description's default string libraries, in the
  // user's UI language.
  virtual bool GetString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) = 0;
  // String `id` from the first library of the list that holds it; `out` is
  // left alone when none does.
  virtual bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& out, WORD language) = 0;
};

class CResourceHandler : public IResourceHandler {
 public:
  // Loads libraries from `folder` (the folder of the main description file;
  // with or without its last backslash).
  explicit CResourceHandler(const std::u16string& folder);
  CResourceHandler(const CResourceHandler&) = delete;
  CResourceHandler& operator=(const CResourceHandler&) = delete;
  ~CResourceHandler() override = default;

  HMODULE FindLibraryWithResource(const std::u16string& libraries, UINT id, LPCWSTR type, WORD language) override;
  void SetLibraryFolder(const std::u16string& folder) override;
  bool GetString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) override;
  bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& out, WORD language) override;

  const std::u16string& GetLibraryFolder() const { return folder_; }

 private:
  CResourceAccess* access_;
  std::u16string string_list_;  // the default string libraries, read on first need
  std::u16string folder_;
};

// The library lists that descriptions name, remembered per description.
// Reading a list out of a description is the description's own folder's
// work (devmodel/resource_lists.h): the model layer's services
// (InstallModelServices) set the reader, which answers the list that a
// top-level keyword names.  Without a reader no description
// names a list.
using LibraryListReader = bool (*)(CDeviceDescription_PlugIn* description, const std::string& keyword,
                                   std::u16string& out);
void SetLibraryListReader(LibraryListReader reader);

// The library list of kind u"String" ("*DefaultStringDLL:") or u"Layout"
// ("*DefaultLayoutDLL:") of the description, read with `read` (given the
// keyword) once per description and remembered until the description goes
// (ForgetResourceLists); a failed read is not remembered.  False for any other kind, for a null description and when the
// description does not name the list.
bool RememberLibraryList(const CDeviceDescription_PlugIn* description, const std::u16string& kind,
                         const std::function<bool(const std::string& keyword, std::u16string& out)>& read,
                         std::u16string& out);
// The same, read with the reader that is set.
bool GetDefaultResourceDll(CDeviceDescription_PlugIn* description, const std::u16string& kind, std::u16string& out);
// Forgets the lists remembered for a description (descriptions call it as
// they go: a later one may come to live at the same address).
void ForgetResourceLists(const CDeviceDescription_PlugIn* description);
// Removes the blanks (U+0020 only) at the end, then at the start.
void TrimBlanks(std::u16string& text);

}  // namespace Qvpf

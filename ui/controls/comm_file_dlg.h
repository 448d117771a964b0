// The system's open-file and save-file dialogs as the buttons that import,
// export or browse for a file use them: the caller sets a title, a starting
// folder, (description, pattern) filters and the option flags, shows the
// dialog and gets the chosen file split into its folder (with its trailing
// separator) and its name.  A missing starting folder is made first where the
// dialog may, else the dialog starts in the current directory; a folder that
// cannot be made gives the user's Documents folder.
//
// The filter list shares one buffer of 260 characters with its terminators:
// only whole pairs that fit with the closing double NUL go in, in the order
// added; later ones are left out.
//
// The dialogs come from the common-dialog library, loaded by name on first
// use and kept, with its three entry points, until the module unloads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/commdlg.h"
#include "platform/window.h"

namespace Qvpf {

class IDataMgr;

// The characters of each buffer of a dialog record.
inline constexpr DWORD kFileDialogBuffer = 260;

// The open dialog's record: its buffers, then the system's OPENFILENAMEW.
struct OpenFileNameRecord {
  WCHAR fileName[kFileDialogBuffer];
  WCHAR fileTitle[kFileDialogBuffer];
  WCHAR title[kFileDialogBuffer];
  WCHAR filter[kFileDialogBuffer];
  WCHAR initialFolder[kFileDialogBuffer];
  OPENFILENAMEW ofn;
};

using FileFilterList = std::vector<std::pair<std::u16string, std::u16string>>;

class CCommOpenFileDlg {
 public:
  CCommOpenFileDlg(HWND owner_window, IDataMgr* data_mgr) : ownerWindow(owner_window), dataMgr(data_mgr) {}
  CCommOpenFileDlg(const CCommOpenFileDlg&) = delete;
  CCommOpenFileDlg& operator=(const CCommOpenFileDlg&) = delete;
  virtual ~CCommOpenFileDlg() = default;

  virtual void SetTitle(const std::u16string& text) { title = text; }
  virtual void SetInitialFolder(const std::u16string& folder) { initialFolder = folder; }
  virtual void SetFlags(DWORD value) { flags = value; }
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern) {
    filters.emplace_back(description, pattern);
  }
  virtual bool Open(std::u16string& folder, std::u16string& file_name) { return Show(folder, file_name); }
  // True when the folder exists; otherwise it is made (createFolder set) or
  // replaced by the current directory, and the answer is false.
  virtual bool PrepareFolder(std::u16string& folder);
  // True when the user chose a file; the results are untouched otherwise.
  virtual bool Show(std::u16string& folder, std::u16string& file_name);
  virtual bool FillOpenFileName(OpenFileNameRecord& record);

  void SetCreateFolder(DWORD value) { createFolder = value; }
  DWORD GetCreateFolder() const { return createFolder; }
  DWORD GetFlags() const { return flags; }
  const FileFilterList& GetFilters() const { return filters; }

 protected:
  HWND ownerWindow;
  IDataMgr* dataMgr;
  std::u16string title;
  std::u16string initialFolder;
  FileFilterList filters;
  DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  DWORD createFolder = 1;
};

class CCommSaveFileDlg {
 public:
  CCommSaveFileDlg(HWND owner_window, IDataMgr* data_mgr) : ownerWindow(owner_window), dataMgr(data_mgr) {}
  CCommSaveFileDlg(const CCommSaveFileDlg&) = delete;
  CCommSaveFileDlg& operator=(const CCommSaveFileDlg&) = delete;
  virtual ~CCommSaveFileDlg() = default;

  virtual void SetTitle(const std::u16string& text) { title = text; }
  virtual void SetInitialFileName(const std::u16string& name) { initialFileName = name; }
  virtual void SetInitialFolder(const std::u16string& folder) { initialFolder = folder; }
  virtual void SetFlags(DWORD value) { flags = value; }
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern) {
    filters.emplace_back(description, pattern);
  }
  virtual void SetDefaultExtension(const std::u16string& extension) { defaultExtension = extension; }
  virtual bool Open(std::u16string& folder, std::u16string& file_name) { return Show(folder, file_name); }
  // Makes the folder where it is missing (the Documents folder when it
  // cannot be made); always true.
  virtual bool PrepareFolder(std::u16string& folder);
  virtual bool Show(std::u16string& folder, std::u16string& file_name);

 protected:
  HWND ownerWindow;
  IDataMgr* dataMgr;
  std::u16string title;
  std::u16string initialFileName;
  std::u16string initialFolder;
  std::u16string defaultExtension;
  FileFilterList filters;
  DWORD flags = 0;
};

// The filter buffer of a dialog record: description, NUL, pattern, NUL for
// each pair that fits whole with the closing NUL; the rest stays zero.
void FillFilterBuffer(const FileFilterList& filters, WCHAR (&buffer)[kFileDialogBuffer]);
// A chosen path's drive and directory with the trailing separator ("C:\dir\"
// of "C:\dir\f.icc").
std::u16string FolderOfPath(const std::u16string& path);

}  // namespace Qvpf

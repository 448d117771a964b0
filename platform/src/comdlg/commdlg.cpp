// The common dialogs, recorded and answered by the test.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "../user/user_internal.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/user.h"
#include "platform/window.h"

namespace plat {
namespace {

// Shared by the dialogs of every thread. A dialog takes the oldest queued answer, else asks the
// handler, and adds its record when it ends, so records are in the order of ending. The mutex
// guards the three members but is not held while the handler runs.
struct DialogState {
  std::mutex mutex;
  std::vector<CommonDialogRecord> records;
  std::deque<CommonDialogAnswer> answers;
  std::function<CommonDialogAnswer(const CommonDialogRecord&)> handler;
};

// Made on first use and not deleted, so it still exists while static objects are destroyed at
// exit.
DialogState& S() {
  static auto* s = new DialogState;
  return *s;
}

// Kept per thread. Each dialog function sets it to 0 first, so after a FALSE answer 0 means
// cancelled and another value names the error.
thread_local DWORD t_error = 0;

ResetRegistration reset_dialogs("comdlg", ResetRank::kUserAndCom, [] {
  DialogState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.records.clear();
  s.answers.clear();
  s.handler = nullptr;
});

std::u16string Text(LPCWSTR text) { return user::TextArg(reinterpret_cast<LPARAM>(text)); }

// A queued answer is used once; the handler stays for later dialogs. With neither, the caller gets
// a default-constructed answer.
CommonDialogAnswer Ask(CommonDialogRecord& record) {
  CommonDialogAnswer answer;
  std::function<CommonDialogAnswer(const CommonDialogRecord&)> handler;
  bool answered = false;
  {
    DialogState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
      answered = true;
    } else {
      // Copied so that it can be called after the lock is released: a handler that queues answers
      // or opens another dialog takes this same mutex, which is not recursive.
      handler = s.handler;
    }
  }
  if (!answered && handler) answer = handler(record);
  return answer;
}

void Record(const CommonDialogRecord& record) {
  DialogState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.records.push_back(record);
}

// An error of 0 stands for a cancelled dialog. record is null when the caller's structure had the
// wrong size and nothing could be read from it.
BOOL Fail(CommonDialogRecord* record, DWORD error) {
  t_error = error;
  if (record) Record(*record);
  return FALSE;
}

// The explorer dialog with its hook: the dialog window, its OK button
// (control 1) and the hook's child window; the hook sees WM_INITDIALOG and
// CDN_INITDONE, then the windows go.
void RunFileDialogHook(LPOPENFILENAMEW ofn, const char16_t* kind, CommonDialogRecord& record) {
  if (!(ofn->Flags & OFN_EXPLORER) || !(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return;
  HWND dialog = CreateWindowExW(0, u"#32770", record.title.c_str(), WS_POPUP, 0, 0, 400, 300, ofn->hwndOwner, nullptr,
                                nullptr, nullptr);
  if (!dialog) return;
  const char16_t* ok_text = std::u16string_view(kind) == u"save" ? u"Save" : u"Open";
  HWND ok = CreateWindowExW(0, u"Button", ok_text, WS_CHILD | WS_VISIBLE, 300, 260, 80, 24, dialog,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  // The hook gets a child of the dialog, so GetParent of its window leads to the dialog and from
  // there to the control IDOK.
  HWND hook = CreateWindowExW(0, u"#32770", u"", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
  if (hook) {
    record.hooked = true;
    ofn->lpfnHook(hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    OFNOTIFYW notify{};
    notify.hdr.hwndFrom = dialog;
    notify.hdr.idFrom = 0;
    notify.hdr.code = CDN_INITDONE;
    notify.lpOFN = ofn;
    notify.pszFile = ofn->lpstrFile;
    ofn->lpfnHook(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  if (ok) {
    WCHAR text[260] = {};
    // Read after the hook has run, to catch a caption it changed, and before DestroyWindow takes
    // the button away.
    GetWindowTextW(ok, text, 260);
    record.ok_button_text = text;
  }
  DestroyWindow(dialog);
}

BOOL FileDialog(LPOPENFILENAMEW ofn, const char16_t* kind) {
  t_error = 0;
  // Both the full structure and the shorter one of the older layout are accepted; the code below
  // uses no field beyond the shorter one.
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W))
    return Fail(nullptr, CDERR_STRUCTSIZE);
  CommonDialogRecord r;
  r.kind = kind;
  r.owner = ofn->hwndOwner;
  r.flags = ofn->Flags;
  r.title = Text(ofn->lpstrTitle);
  r.initial_file = ofn->lpstrFile ? Text(ofn->lpstrFile) : std::u16string();
  r.initial_folder = Text(ofn->lpstrInitialDir);
  r.filter_index = ofn->nFilterIndex;
  r.default_extension = Text(ofn->lpstrDefExt);
  // The filter list: pairs of texts, each ending in a NUL, the list in a second NUL.
  for (LPCWSTR p = ofn->lpstrFilter; p && *p;) {
    std::u16string description = Text(p);
    p += description.size() + 1;
    std::u16string pattern = Text(p);
    p += pattern.size() + 1;
    r.filters.emplace_back(description, pattern);
  }
  // Checked after the record is filled, so that the failed call can still be seen in the records.
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(&r, CDERR_INITIALIZATION);
  // Runs before Ask, so a handler already sees hooked and the button's text.
  RunFileDialogHook(ofn, kind, r);
  CommonDialogAnswer a = Ask(r);
  if (a.error) return Fail(&r, a.error);
  if (!a.ok) return Fail(&r, 0);
  std::u16string path = a.path;
  // Either slash separates. "C:\dir\a" gives the folder "C:\dir" and the name "a"; with the
  // default extension "txt" the path becomes "C:\dir\a.txt". A path without a slash is all name.
  std::size_t slash = path.find_last_of(u"\\/");
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  // A name without an extension gets the default one.
  if (!r.default_extension.empty() && name.find(u'.') == std::u16string::npos) {
    name += u"." + r.default_extension;
    path = (folder.empty() ? std::u16string() : folder + u"\\") + name;
  }
  // What the dialog itself would not accept.
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && !folder.empty()) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    // A path that exists but is a file fails too. The caller sees this as a cancelled dialog, with
    // error 0.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(&r, 0);
  }
  // Tests the final path, after the default extension was added.
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Fail(&r, 0);
  // The 1 is for the ending NUL. A path of 20 characters in a buffer of 16 fails and leaves the
  // needed size, 21, in the first character, capped at 65535.
  if (path.size() + 1 > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
    return Fail(&r, FNERR_BUFFERTOOSMALL);
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  // Offsets count characters from the start of the path: "C:\dir\a.txt" has 12, the name 5, so the
  // name starts at 7 and the extension at 9. Without a dot the extension offset is 0.
  std::size_t name_at = path.size() - name.size();
  ofn->nFileOffset = static_cast<WORD>(name_at);
  std::size_t dot = name.find_last_of(u'.');
  ofn->nFileExtension = dot == std::u16string::npos ? 0 : static_cast<WORD>(name_at + dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    user::CopyText(name, ofn->nMaxFileTitle, reinterpret_cast<LPARAM>(ofn->lpstrFileTitle));
  // 0 means that the answer names no filter, and the caller's index stays.
  if (a.filter_index) ofn->nFilterIndex = a.filter_index;
  r.chosen = true;
  Record(r);
  return TRUE;
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" {

BOOL GetOpenFileNameW(LPOPENFILENAMEW open) { return FileDialog(open, u"open"); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW save) { return FileDialog(save, u"save"); }

BOOL ChooseColorW(LPCHOOSECOLORW c) {
  t_error = 0;
  if (!c || c->lStructSize != sizeof(CHOOSECOLORW)) return Fail(nullptr, CDERR_STRUCTSIZE);
  CommonDialogRecord r;
  r.kind = u"colour";
  r.owner = c->hwndOwner;
  r.flags = c->Flags;
  // rgbResult counts as input just with CC_RGBINIT; otherwise it may be uninitialised.
  r.colour = (c->Flags & CC_RGBINIT) ? c->rgbResult : 0;
  if (c->lpCustColors) r.custom_colours.assign(c->lpCustColors, c->lpCustColors + 16);
  CommonDialogAnswer a = Ask(r);
  if (a.error) return Fail(&r, a.error);
  if (!a.ok) return Fail(&r, 0);
  c->rgbResult = a.colour & 0x00FFFFFF;
  // The caller's array holds 16 colours, so an answer of another length is not copied and the
  // array stays as it was.
  if (c->lpCustColors && a.custom_colours.size() == 16)
    std::copy(a.custom_colours.begin(), a.custom_colours.end(), c->lpCustColors);
  r.chosen = true;
  Record(r);
  return TRUE;
}

BOOL ChooseFontW(LPCHOOSEFONTW f) {
  t_error = 0;
  if (!f || f->lStructSize != sizeof(CHOOSEFONTW)) return Fail(nullptr, CDERR_STRUCTSIZE);
  CommonDialogRecord r;
  r.kind = u"font";
  r.owner = f->hwndOwner;
  r.flags = f->Flags;
  r.colour = f->rgbColors;
  if ((f->Flags & CF_INITTOLOGFONTSTRUCT) && f->lpLogFont) r.font = *f->lpLogFont;
  if (f->Flags & CF_LIMITSIZE) {
    r.size_min = f->nSizeMin;
    r.size_max = f->nSizeMax;
    // Both limits are in the record before this check, so the record shows the refused pair.
    if (f->nSizeMax < f->nSizeMin) return Fail(&r, CFERR_MAXLESSTHANMIN);
  }
  // The chosen font is written here on success, so it is required even without
  // CF_INITTOLOGFONTSTRUCT.
  if (!f->lpLogFont) return Fail(&r, CDERR_INITIALIZATION);
  CommonDialogAnswer a = Ask(r);
  if (a.error) return Fail(&r, a.error);
  if (!a.ok) return Fail(&r, 0);
  // A size outside the limits ends like a cancel, before any of the caller's fields is changed.
  if ((f->Flags & CF_LIMITSIZE) && (a.point_size < f->nSizeMin || a.point_size > f->nSizeMax)) return Fail(&r, 0);
  *f->lpLogFont = a.font;
  // iPointSize is in tenths of a point: 12 becomes 120.
  f->iPointSize = a.point_size * 10;
  f->rgbColors = a.colour & 0x00FFFFFF;
  // The printer type needs CF_PRINTERFONTS without CF_SCREENFONTS; with both flags or neither it
  // is the screen type.
  f->nFontType = static_cast<WORD>((f->Flags & CF_PRINTERFONTS) && !(f->Flags & CF_SCREENFONTS) ? PRINTER_FONTTYPE
                                                                                                : SCREEN_FONTTYPE);
  r.chosen = true;
  Record(r);
  return TRUE;
}

DWORD CommDlgExtendedError() { return t_error; }

}  // extern "C"

namespace plat {

// Returns a copy made under the lock, so the caller may go through it while other dialogs run.
std::vector<CommonDialogRecord> CommonDialogs() {
  DialogState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.records;
}

// Adds behind the answers still waiting; it does not replace them.
void QueueCommonDialogAnswers(std::vector<CommonDialogAnswer> answers) {
  DialogState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& a : answers) s.answers.push_back(std::move(a));
}

// Replaces the previous handler; an empty function removes it. Answers already queued still go
// first.
void SetCommonDialogHandler(std::function<CommonDialogAnswer(const CommonDialogRecord& dialog)> handler) {
  DialogState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.handler = std::move(handler);
}

}  // namespace plat

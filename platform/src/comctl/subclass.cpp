// Window subclasses of the common controls (SetWindowSubclass): a chain of
// procedures per window in front of its own, reached through one procedure.
#include <map>
#include <mutex>

#include "comctl_internal.h"
#include "platform/layer.h"

namespace plat::user {
namespace {

// Lets several procedures share one window by putting MasterProc in front of its own procedure and
// keeping a chain of links per window. A message enters at the newest link, and each link passes
// it on by calling DefSubclassProc, down to the original procedure. A per-thread stack of frames
// records which link is running, so DefSubclassProc knows where to continue. The chain goes away
// when its last link is removed, if MasterProc is still installed, or after WM_NCDESTROY.
struct Link {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR data;
};

struct Chain {
  // Null marks a new chain for which MasterProc has not been installed yet.
  WNDPROC original = nullptr;
  std::vector<Link> links;  // the last one added runs first
};

// Links and original procedures are called without this lock, so a procedure can add or remove
// subclasses while it runs.
std::recursive_mutex g_mutex;
std::map<HWND, Chain>& Chains() {
  static auto* chains = new std::map<HWND, Chain>;
  return *chains;
}

ResetRegistration reset_chains("comctl.subclasses", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Chains().clear();
});

// The link each thread is in, per window (for DefSubclassProc).
thread_local std::vector<std::pair<HWND, std::size_t>> t_frames;

LRESULT CallLink(HWND window, std::size_t index, UINT message, WPARAM wparam, LPARAM lparam) {
  // Copied out under the lock, because the vector may change while the procedure runs.
  Link link;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = Chains().find(window);
    // The link or the whole chain may have been removed since the caller read its index.
    if (it == Chains().end() || index >= it->second.links.size()) return 0;
    link = it->second.links[index];
  }
  // Marks the running link for DefSubclassProc. Nested messages push further frames on top.
  t_frames.emplace_back(window, index);
  LRESULT r = link.proc(window, message, wparam, lparam, link.id, link.data);
  t_frames.pop_back();
  return r;
}

LRESULT CALLBACK MasterProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  std::size_t count;
  WNDPROC original;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = Chains().find(window);
    if (it == Chains().end()) return DefWindowProcW(window, message, wparam, lparam);
    count = it->second.links.size();
    original = it->second.original;
  }
  // With three links the message enters at index 2, and DefSubclassProc leads it to 1, 0 and the
  // original. An empty chain goes straight to the original.
  LRESULT r = count ? CallLink(window, count - 1, message, wparam, lparam)
                    : CallWindowProcW(original, window, message, wparam, lparam);
  // The last message a window gets. The chain is erased only after the procedures have seen it,
  // and it has to go, since a new window could reuse the handle.
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Chains().erase(window);
  }
  return r;
}

}  // namespace
}  // namespace plat::user

using namespace plat::user;

extern "C" {

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  if (!IsWindow(window) || !procedure) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Chain& chain = Chains()[window];
  // The original is saved before it is replaced, and only once. Saving again would record
  // MasterProc as its own original and loop.
  if (!chain.original) {
    chain.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MasterProc));
  }
  // Procedure and id together identify a link. Adding the same pair again only changes its data
  // and keeps its place in the order.
  for (Link& l : chain.links)
    if (l.proc == procedure && l.id == id) {
      l.data = data;
      return TRUE;
    }
  chain.links.push_back(Link{procedure, id, data});
  return TRUE;
}

BOOL GetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR* data) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto it = Chains().find(window);
  if (it == Chains().end()) return FALSE;
  for (const Link& l : it->second.links)
    if (l.proc == procedure && l.id == id) {
      if (data) *data = l.data;
      return TRUE;
    }
  return FALSE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto it = Chains().find(window);
  if (it == Chains().end()) return FALSE;
  auto& links = it->second.links;
  for (auto l = links.begin(); l != links.end(); ++l)
    if (l->proc == procedure && l->id == id) {
      links.erase(l);
      // The original is restored only while MasterProc is still the window's procedure. If other
      // code has put its own in front, writing here would cut that out, so the empty chain stays
      // and forwards to the original.
      if (links.empty() &&
          GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(MasterProc)) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        Chains().erase(it);
      }
      return TRUE;
    }
  return FALSE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The link below the one this thread is running for the window.
  for (auto f = t_frames.rbegin(); f != t_frames.rend(); ++f) {
    // Searches from the newest frame, as a procedure may be handling a message for one window
    // while in the middle of another's.
    if (f->first != window) continue;
    // Index 0 is the oldest link, and below it comes the window's original procedure.
    if (f->second > 0) return CallLink(window, f->second - 1, message, wparam, lparam);
    WNDPROC original;
    {
      std::lock_guard<std::recursive_mutex> lock(g_mutex);
      auto it = Chains().find(window);
      original = it == Chains().end() ? nullptr : it->second.original;
    }
    return original ? CallWindowProcW(original, window, message, wparam, lparam)
                     : DefWindowProcW(window, message, wparam, lparam);
  }
  // No link is running for this window on this thread, so the default handling applies.
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // extern "C"

// The rendering side of printer device contexts as the loaded rendering
// plug-in: each printer context gets a core-driver harness over the plug-in
// (support/render_harness), which GDI's calls drive (CreateDC loads it and
// enables its PDEV, StartDoc, StartPage, EndPage and EndDoc go to DrvStartDoc,
// DrvStartPage, DrvSendPage and DrvEndDoc, DeleteDC disables and unloads it),
// and every escape the context is sent reaches the plug-in's DrvEscape.  Each
// escape is logged with its code, input, output size and answer.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/doc_event_harness.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {

class RenderPluginSide : public plat::gdi::PrintHook {
 public:
  explicit RenderPluginSide(render::GetClassObjectFn get_class_object) : get_class_object_(get_class_object) {}

  std::vector<LoggedEscape> log;
  // The first step of a context's harness that failed, if one did.
  std::string error;

  void OnCreateDc(HDC dc, const std::u16string& printer, const DEVMODEW*) override {
    render::JobSpec spec;
    spec.printer = printer;
    auto harness = std::make_unique<render::CoreDriverHarness>(get_class_object_, spec);
    if (!harness->Load() || !harness->EnablePDEV()) {
      Fail(*harness);
      return;
    }
    harnesses_[dc] = std::move(harness);
  }
  void OnStartDoc(HDC dc, const DOCINFOW&, DWORD) override {
    if (auto* h = Of(dc); h && !h->StartDoc()) Fail(*h);
  }
  void OnStartPage(HDC dc) override {
    if (auto* h = Of(dc); h && !h->StartPage()) Fail(*h);
  }
  void OnEndPage(HDC dc, const plat::gdi::Raster&) override {
    if (auto* h = Of(dc); h && !h->SendPage()) Fail(*h);
  }
  void OnEndDoc(HDC dc) override {
    if (auto* h = Of(dc); h && !h->EndDoc()) Fail(*h);
  }
  void OnDeleteDc(HDC dc) override {
    auto found = harnesses_.find(dc);
    if (found == harnesses_.end()) return;
    found->second->DisablePDEV();
    found->second->Unload();
    calls_[dc] = found->second->Calls();
    harnesses_.erase(found);
  }
  std::optional<int> OnEscape(HDC dc, int code, const std::vector<BYTE>& in, std::vector<BYTE>* out) override {
    render::CoreDriverHarness* h = Of(dc);
    if (!h) return std::nullopt;
    const std::size_t size = out->size();
    const ULONG result = h->Escape(static_cast<ULONG>(code), in, out, static_cast<ULONG>(size));
    log.push_back({dc, code, in, size, static_cast<int>(result)});
    return static_cast<int>(result);
  }

  // The core's calls on a context's plug-in ("DrvEscape(<code>)", ...),
  // kept after the context was deleted.
  std::vector<std::string> Calls(HDC dc) const {
    if (auto found = harnesses_.find(dc); found != harnesses_.end()) return found->second->Calls();
    auto kept = calls_.find(dc);
    return kept == calls_.end() ? std::vector<std::string>{} : kept->second;
  }

 private:
  render::CoreDriverHarness* Of(HDC dc) {
    auto found = harnesses_.find(dc);
    return found == harnesses_.end() ? nullptr : found->second.get();
  }
  void Fail(const render::CoreDriverHarness& harness) {
    if (error.empty()) error = harness.Error();
  }

  render::GetClassObjectFn get_class_object_;
  std::map<HDC, std::unique_ptr<render::CoreDriverHarness>> harnesses_;
  std::map<HDC, std::vector<std::string>> calls_;
};

}  // namespace qvtest

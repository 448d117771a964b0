// The document-event tests' printing system: printer device contexts whose
// ExtEscape reaches a scripted rendering side (the rendering plug-in's private
// escapes and the render core's escapes answered as a test sets them), every
// escape logged with its code, input and output size; and the records the
// printing system hands the document events (the filter, CREATEDCPRE and
// ESCAPE records).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/spooler.h"

namespace qvtest {

// One escape as the scripted side saw it.
struct LoggedEscape {
  HDC dc = nullptr;
  int code = 0;
  std::vector<BYTE> input;
  std::size_t output_size = 0;
  int result = 0;
  // The first 32-bit word of the input (0 when shorter).
  std::uint32_t Word0() const {
    std::uint32_t w = 0;
    if (input.size() >= 4)
      std::memcpy(&w, input.data(), 4);
    else if (input.size() >= 2)
      std::memcpy(&w, input.data(), 2);
    return w;
  }
};

// The rendering side as a script: each answer can be set by the test.
class ScriptedRenderSide : public plat::gdi::PrintHook {
 public:
  // The rendering side looks at the escapes, never at the page's pixels.
  bool ReadsPages() const override { return false; }
  // kEscQuery {2, 0}: confirms the start mark when it was seen on the
  // context (and `confirm_start_mark`).
  bool confirm_start_mark = true;
  // kEscQuery {6, 0}: the rendering side's document already started.
  bool document_started = false;
  // kEscQuery {3|4, 0}: the rendering side's DEVMODE (none when empty); a
  // size answer of its own when set.
  std::vector<BYTE> devmode;
  std::optional<int> devmode_size_answer;
  // kEscQuery {5, 0}: the feature/option pairs (none when empty).
  std::vector<BYTE> settings;
  // Render-core answers: the page information (none: not answered), the
  // private-escape status, the hidden-watermark and job-owner data.
  std::optional<std::vector<BYTE>> page_info;
  std::vector<BYTE> pesc_status;
  std::vector<BYTE> hvb_data;
  std::vector<BYTE> job_owner_data;
  // The render core's header/footer record (none: not answered), the page
  // number it prints and the spooler job of the context (0: not answered).
  std::optional<std::vector<BYTE>> header_footer;
  std::uint32_t page_number = 1;
  std::uint32_t job_id = 0;
  // Escapes answered with this result instead (0: not answered).
  std::map<int, int> refused;
  // A responder of the test's own, asked first (nullopt: go on).
  std::function<std::optional<int>(HDC, int, const std::vector<BYTE>&, std::vector<BYTE>*)> responder;

  std::vector<LoggedEscape> log;
  // What 0x57524B6A carried, and on which context; the file name of
  // 0x57524B6E before it.
  struct RenderDataSent {
    HDC dc = nullptr;
    std::vector<BYTE> buffer;
    std::u16string file_name;
  };
  std::vector<RenderDataSent> render_data;

  std::optional<int> OnEscape(HDC dc, int code, const std::vector<BYTE>& in, std::vector<BYTE>* out) override {
    log.push_back({dc, code, in, out->size(), 0});
    std::optional<int> result = Answer(dc, code, in, out);
    log.back().result = result.value_or(0);
    return result;
  }

  // The codes logged, in order.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const LoggedEscape& e : log) codes.push_back(e.code);
    return codes;
  }
  std::size_t Count(int code) const {
    std::size_t n = 0;
    for (const LoggedEscape& e : log) n += e.code == code;
    return n;
  }

 private:
  static void Put(std::vector<BYTE>* out, const std::vector<BYTE>& bytes) {
    std::memcpy(out->data(), bytes.data(), std::min(out->size(), bytes.size()));
  }
  static void PutWord(std::vector<BYTE>* out, std::uint32_t word) {
    if (out->size() >= 4) std::memcpy(out->data(), &word, 4);
  }
  // A size query without output, then the bytes.
  static int Sized(const std::vector<BYTE>& bytes, std::vector<BYTE>* out) {
    if (bytes.empty()) return 0;
    if (out->empty()) return static_cast<int>(bytes.size());
    Put(out, bytes);
    return static_cast<int>(std::min(out->size(), bytes.size()));
  }
  // The render core's two-step data escapes (uint16 0: the size, 1: the data).
  static int TwoStep(const std::vector<BYTE>& in, const std::vector<BYTE>& bytes, std::vector<BYTE>* out) {
    if (in.size() < 2) return -1;
    if (in[0] == 0) {
      PutWord(out, static_cast<std::uint32_t>(bytes.size()));
      return 1;
    }
    Put(out, bytes);
    return bytes.empty() ? 0 : 1;
  }

  std::optional<int> Answer(HDC dc, int code, const std::vector<BYTE>& in, std::vector<BYTE>* out) {
    if (responder)
      if (auto answer = responder(dc, code, in, out)) return answer;
    if (auto refusal = refused.find(code); refusal != refused.end()) return refusal->second;
    std::uint32_t word0 = 0;
    if (in.size() >= 4) std::memcpy(&word0, in.data(), 4);
    switch (code) {
      case 0x57524B6C:
        marked_[dc] = true;
        return 1;
      case 0x57524B6D:
        switch (word0) {
          case 2:
            PutWord(out, confirm_start_mark && marked_[dc] ? 2 : 0);
            return 1;
          case 3:
          case 4:
            if (devmode_size_answer && out->empty()) return *devmode_size_answer;
            return Sized(devmode, out);
          case 5:
            return Sized(settings, out);
          case 6:
            PutWord(out, document_started ? 1 : 0);
            return 1;
          default:
            return 0;
        }
      case 0x57524B6E:
        pending_name_.assign(reinterpret_cast<const char16_t*>(in.data()), in.size() / 2);
        if (!pending_name_.empty() && pending_name_.back() == u'\0') pending_name_.pop_back();
        return 1;
      case 0x57524B6A:
        render_data.push_back({dc, in, pending_name_});
        pending_name_.clear();
        return 1;
      case 0x5001:
        if (!page_info) return 0;
        Put(out, *page_info);
        return 1;
      case 0x5003:
      case 0x5004:
        return 1;
      case 0x5006:
        if (!header_footer) return 0;
        Put(out, *header_footer);
        return 1;
      case 0x5007:
      case 0x5008:
        return 1;
      case 0x500D:
        PutWord(out, page_number);
        return 1;
      case 0x5028:
        if (pesc_status.empty()) return 0;
        Put(out, pesc_status);
        return 1;
      case 0x502B:
        return 1;
      case 0x502E:
        return TwoStep(in, hvb_data, out);
      case 0x5034:
        return TwoStep(in, job_owner_data, out);
      case 0x5043:
        if (job_id == 0) return 0;
        PutWord(out, job_id);
        return 1;
      case 0x5044:
        return 1;
      default:
        return std::nullopt;
    }
  }

  std::map<HDC, bool> marked_;
  std::u16string pending_name_;
};

// The printing system's records for the document events.
struct FilterRecord {
  explicit FilterRecord(UINT allocated) : bytes(offsetof(DOCEVENT_FILTER, aDocEventCall) + 4 * allocated + 4, 0) {
    filter()->cbSize = static_cast<UINT>(bytes.size());
    filter()->cElementsAllocated = allocated;
  }
  DOCEVENT_FILTER* filter() { return reinterpret_cast<DOCEVENT_FILTER*>(bytes.data()); }
  std::vector<DWORD> Returned() {
    return std::vector<DWORD>(filter()->aDocEventCall, filter()->aDocEventCall + filter()->cElementsReturned);
  }
  std::vector<BYTE> bytes;
};

inline DOCEVENT_CREATEDCPRE CreateDcPreRecord(DEVMODEW* devmode, bool information_context = false) {
  return DOCEVENT_CREATEDCPRE{nullptr, nullptr, devmode, information_context ? TRUE : FALSE};
}

inline DOCEVENT_ESCAPE EscapeRecord(int escape, std::vector<BYTE>& input) {
  return DOCEVENT_ESCAPE{escape, static_cast<int>(input.size()), input.data()};
}

}  // namespace qvtest

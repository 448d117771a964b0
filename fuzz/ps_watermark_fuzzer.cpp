// libFuzzer target of the watermark written into PostScript jobs: the sample
// printer under the PostScript core, a watermark of any values (text, font,
// colour, angle, scale, position, border, repetition; a bitmap file of the
// input) and any placement (N-up, layer, first page only, rotation,
// mirroring, fitting to another paper, booklets, mixed sizes; resolution,
// orientation and paper of the DEVMODE), through the texts the document
// events inject: the DrawWatermark procedure of the document setup and the
// page setup's and page end's texts.
//
// Input: parts separated by "\n=====\n": the choices (see Choices), the
// watermark record (WatermarkRecord's bytes, laid over the sample's "Draft"
// by exclusive or unless bit 0 of its first choice byte is clear), a bitmap
// file that a bitmap watermark names.
//
// Oracle: the texts, in a job's order (procedure, page setup, page end),
// read by a small PostScript tokenizer: every string, hexadecimal string,
// procedure, array and dictionary closes, in order; every number is a
// PostScript number; every executable name is an operator of the writers'
// or a name the job defined before; the image rows "loadimage" reads from
// the file follow it, one ASCII85 block for each.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "support/escape_devmode.h"
#include "ui/docevent/job_generators.h"
#include "ui/docevent/ps_watermark_injection.h"
#include "ui/docevent/stamp_layout.h"
#include "ui/watermark/watermark_info.h"

namespace {

using namespace Qvpf;

// --- The PostScript tokenizer --------------------------------------------------

// The operators the watermark writers use.
const std::set<std::string, std::less<>>& Operators() {
  static const std::set<std::string, std::less<>> names = {
      "add",       "array",      "begin",      "bind",       "closepath", "currentfile", "currentglobal", "curveto",
      "cvx",       "def",        "div",        "end",        "exch",      "false",       "fill",          "filter",
      "for",       "get",        "globaldict", "grestore",   "gsave",     "ifelse",      "image",         "imagemask",
      "initclip",  "initmatrix", "lineto",     "lt",         "makepattern", "matrix",    "moveto",        "newpath",
      "pop",       "put",        "readstring", "rectclip",   "rotate",    "scale",       "setcolor",      "setcolorspace",
      "setglobal", "setlinejoin", "setlinewidth", "stroke",  "string",    "translate",   "true",
      "sub",       "dict"};
  return names;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A PostScript integer or real: sign, digits, a point, digits, an exponent.
bool IsNumber(std::string_view token) {
  std::size_t at = 0;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
  std::size_t digits = 0;
  while (at < token.size() && IsDigit(token[at])) ++at, ++digits;
  if (at < token.size() && token[at] == '.') {
    ++at;
    while (at < token.size() && IsDigit(token[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    if (at == token.size() || !IsDigit(token[at])) return false;
    while (at < token.size() && IsDigit(token[at])) ++at;
  }
  return at == token.size();
}

class PsChecker {
 public:
  explicit PsChecker(std::string_view job) : job_(job) {}

  void Run() {
    while (at_ < job_.size()) Token();
    if (!open_.empty()) Refuse("a string, procedure, array or dictionary left open");
  }

 private:
  [[noreturn]] void Refuse(const char* rule) const {
    const std::size_t from = at_ > 60 ? at_ - 60 : 0;
    std::fprintf(stderr, "ps_watermark: %s at byte %zu, after:\n%.*s\nin the job:\n%.*s\n", rule, at_,
                 static_cast<int>(at_ - from), job_.data() + from, static_cast<int>(job_.size()), job_.data());
    std::abort();
  }

  char Peek(std::size_t ahead = 0) const { return at_ + ahead < job_.size() ? job_[at_ + ahead] : '\0'; }

  void Close(char opener) {
    if (open_.empty() || open_.back() != opener) Refuse("a closing bracket without its opening one");
    open_.pop_back();
  }

  void Token() {
    const char c = job_[at_];
    if (IsSpace(c)) {
      ++at_;
    } else if (c == '%') {
      while (at_ < job_.size() && job_[at_] != '\r' && job_[at_] != '\n') ++at_;
    } else if (c == '(') {
      String();
    } else if (c == '<' && Peek(1) == '<') {
      at_ += 2;
      open_.push_back('<');
    } else if (c == '>' && Peek(1) == '>') {
      at_ += 2;
      Close('<');
    } else if (c == '<' && Peek(1) == '~') {
      at_ += 2;
      Ascii85();
    } else if (c == '<') {
      HexString();
    } else if (c == '{' || c == '[') {
      ++at_;
      open_.push_back(c);
    } else if (c == '}' || c == ']') {
      ++at_;
      Close(c == '}' ? '{' : '[');
    } else if (c == ')' || c == '>') {
      Refuse("a closing bracket without its opening one");
    } else if (c == '/') {
      ++at_;
      const std::string_view name = Regular();
      defined_.emplace(name);
      Remember(std::string("/") + std::string(name));
    } else {
      Executable(Regular());
    }
  }

  std::string_view Regular() {
    const std::size_t from = at_;
    while (at_ < job_.size() && !IsSpace(job_[at_]) && !IsDelimiter(job_[at_])) ++at_;
    return job_.substr(from, at_ - from);
  }

  void String() {
    int depth = 0;
    for (; at_ < job_.size(); ++at_) {
      const char c = job_[at_];
      if (c == '\\') {
        ++at_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++at_;
        return;
      }
    }
    Refuse("a string without its end");
  }

  void HexString() {
    for (++at_; at_ < job_.size(); ++at_) {
      const char c = job_[at_];
      if (c == '>') {
        ++at_;
        return;
      }
      if (!IsSpace(c) && !std::isxdigit(static_cast<unsigned char>(c))) Refuse("a hexadecimal string with another byte");
    }
    Refuse("a hexadecimal string without its end");
  }

  // ASCII85 data up to and with its end mark "~>".
  void Ascii85() {
    for (; at_ < job_.size(); ++at_) {
      const char c = job_[at_];
      if (c == '~') {
        if (Peek(1) != '>') Refuse("an ASCII85 end mark without its '>'");
        at_ += 2;
        return;
      }
      if (!IsSpace(c) && !(c >= '!' && c <= 'u') && c != 'z') Refuse("ASCII85 data with another byte");
    }
    Refuse("ASCII85 data without its end mark");
  }

  void Executable(std::string_view token) {
    if (token.empty()) Refuse("a byte that starts no token");
    Remember(std::string(token));
    if (IsNumber(token)) return;
    if (!Operators().count(token) && !defined_.count(token)) Refuse("a name that is no operator and not defined");
    // "/wmstrarray N array def": the rows the image loader reads.
    if (token == "def" && last_.size() >= 4 && last_[last_.size() - 4] == "/wmstrarray" &&
        last_[last_.size() - 2] == "array")
      rows_ = std::atoi(last_[last_.size() - 3].c_str());
    // Run outside a procedure, the loader reads its rows from the file.
    if (token == "loadimage" && std::find(open_.begin(), open_.end(), '{') == open_.end()) {
      for (int row = 0; row < rows_; ++row) {
        while (at_ < job_.size() && IsSpace(job_[at_])) ++at_;
        Ascii85();
      }
    }
  }

  void Remember(std::string token) {
    last_.push_back(std::move(token));
    if (last_.size() > 4) last_.erase(last_.begin());
  }

  std::string_view job_;
  std::size_t at_ = 0;
  std::vector<char> open_;
  std::set<std::string, std::less<>> defined_;
  std::vector<std::string> last_;
  int rows_ = 0;
};

// --- The printer -------------------------------------------------------------------

struct Sample {
  HANDLE printer = nullptr;
  IPrintCoreHelperPS* core = nullptr;
  std::vector<BYTE> devmode;  // the whole DEVMODE: A4, portrait, 600 dpi
  std::vector<BYTE> work;     // the DEVMODE of an input, bound to the manager
  std::unique_ptr<CDeviceModelMgr> manager;
  WatermarkRecord draft{};    // the sample's "Draft"
};

Sample& TheSample() {
  static Sample* sample = new Sample;
  return *sample;
}

// The placement features a choice byte each picks an option of, in the
// order of the choices after the first five.
constexpr const char* kPlacementFeatures[] = {
    "PaperSize",   "MultipleUp",         "WatermarkOptions", "WatermarkFirstPageOnly", "ImageRotation",
    "MirroringImage", "FitToNewPage",     "OutputPaperSize",  "BookletLayout",          "BookletOutputPaperSize",
    "EnableMixSizePrint", "wmTimeFormat"};

// The choices: bit 0 of byte 0 lays the record over "Draft", bit 1 cuts it
// to the part's length, bit 2 turns the page to landscape; byte 1 the
// watermark identifier (0 a user's, 1 to 6 the built-in ones); bytes 2 and
// 3 the resolution (little-endian, as dmPrintQuality); byte 4 the page
// index; then one byte for each of kPlacementFeatures.
constexpr std::size_t kChoices = 5 + std::size(kPlacementFeatures);

CDeviceModelMgr* MakeManager(DEVMODEW* dm) {
  Sample& sample = TheSample();
  auto* manager = new CDeviceModelMgr;
  manager->SetDescription(CDXDSingleton::GetInstance()->GetDescription(sample.printer));
  manager->SetPrinterHandle(sample.printer);
  manager->SetPsCoreHelper(sample.core);
  manager->SetPublicDevmode(dm);
  manager->SetPrivateDevmode(FindPrivateDevmodeSection(dm, kCoreKindPostScript));
  if (manager->Initialize(true) != S_OK) std::abort();
  return manager;
}

void SelectOption(CDeviceModelMgr& manager, const char* feature, std::uint8_t choice) {
  const char* const* options = nullptr;
  DWORD count = 0;
  if (manager.EnumOptions(feature, &options, &count, 0) != S_OK || count == 0) return;
  manager.SetOptionString(feature, options[choice % count]);
}

const std::u16string kBitmapPath = u"C:\\marks\\mark.bmp";
constexpr LONG kLargestFont = 16384;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Sample& sample = TheSample();
  sample.printer = qvfuzz::InstallSamplePrinter();
  std::string error;
  sample.core = plat::CreatePsCoreHelperFromText(qvfuzz::ReadFile(qvfuzz::SampleFolder() + "/qvsample.ppd"), &error);
  if (!sample.core) std::abort();
  sample.devmode = qvtest::BuildWholePsDevmode(sample.printer, sample.core,
                                               CDXDSingleton::GetInstance()->GetDescription(sample.printer));
  if (sample.devmode.empty()) std::abort();
  auto* dm = reinterpret_cast<DEVMODEW*>(sample.devmode.data());
  dm->dmPrintQuality = 600;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperWidth = 2100;
  dm->dmPaperLength = 2970;
  sample.work = sample.devmode;
  sample.manager.reset(MakeManager(reinterpret_cast<DEVMODEW*>(sample.work.data())));
  sample.manager->SetOptionInt("wmID", 1);
  if (!CWatermarkInfo(sample.manager.get()).GetRecord(sample.draft)) std::abort();
  std::atexit([] {
    TheSample().manager.reset();
    TheSample().core->Release();
    ClosePrinter(TheSample().printer);
    CDXDSingleton::GetInstance()->Reset();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  Sample& sample = TheSample();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 3);
  std::string choices = parts[0];
  choices.resize(kChoices, '\0');
  auto byte = [&choices](std::size_t i) { return static_cast<std::uint8_t>(choices[i]); };

  // One manager serves every input (its set-up is most of an input's time):
  // its DEVMODE is the sample's again, and every setting an input changes
  // is set again by the next (the record over the sample's "Draft" first, so
  // that a value the manager refuses leaves "Draft"'s).
  std::memcpy(sample.work.data(), sample.devmode.data(), sample.devmode.size());
  auto* dm = reinterpret_cast<DEVMODEW*>(sample.work.data());
  dm->dmPrintQuality = static_cast<short>(byte(2) | byte(3) << 8);
  if (byte(0) & 4) dm->dmOrientation = DMORIENT_LANDSCAPE;
  CDeviceModelMgr* manager = sample.manager.get();
  manager->SetOptionString("PDLKind", "PS");
  for (std::size_t i = 0; i < std::size(kPlacementFeatures); ++i)
    SelectOption(*manager, kPlacementFeatures[i], byte(5 + i));
  CWatermarkInfo info(manager);
  info.record = sample.draft;
  info.WriteValues();

  // The watermark: the input's record as the user's, or a built-in one.
  std::vector<BYTE> sound(reinterpret_cast<const BYTE*>(&sample.draft),
                          reinterpret_cast<const BYTE*>(&sample.draft) + sizeof sample.draft);
  std::vector<BYTE> bytes = qvfuzz::LayOverSound(sound, byte(0), reinterpret_cast<const std::uint8_t*>(parts[1].data()),
                                                 parts[1].size());
  bytes.resize(sizeof(WatermarkRecord), 0);
  std::memcpy(&info.record, bytes.data(), sizeof info.record);
  // The GDI stand-in measures text in 32-bit units: a font beyond the size
  // of any page (real GDI clamps it) is left out.
  for (const LONG extent : {info.record.font.lfHeight, info.record.font.lfWidth})
    if (extent < -kLargestFont || extent > kLargestFont) return 0;
  if (info.record.type == kWatermarkBitmap) {
    qvfuzz::WriteInputFile(kBitmapPath, reinterpret_cast<const std::uint8_t*>(parts[2].data()), parts[2].size());
    std::memset(info.record.bitmapPath, 0, sizeof info.record.bitmapPath);
    std::copy(kBitmapPath.begin(), kBitmapPath.end(), info.record.bitmapPath);
  }
  info.WriteValues();
  manager->SetOptionInt("wmID", byte(1) % 7);
  manager->SetOptionString("wmName", "Fuzz Mark");

  std::int32_t area[4];
  if (!GetImageableArea(manager, dm, area)) return 0;
  CWMJobGenerator<CDeviceModelMgr> generator;
  PostScriptWatermarkContext context;
  context.generator = &generator;
  context.deviceModel = manager;
  context.nupCount = GetNupCount(context);
  context.resolution = dm->dmPrintQuality;
  context.devmode = dm;
  context.landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  context.paperLength = dm->dmPaperLength;
  context.paperWidth = dm->dmPaperWidth;
  std::memcpy(context.imageableArea, area, sizeof area);
  context.printer = sample.printer;
  // The document setup's procedure comes with the first page; the pages
  // after it call it.
  std::string job;
  BuildWatermarkProcedure(context, job);
  context.pageIndex = byte(4) % 20;
  BuildPageSetupWatermark(context, job);
  BuildShowPageWatermark(context, job);
  PsChecker(job).Run();
  return 0;
}

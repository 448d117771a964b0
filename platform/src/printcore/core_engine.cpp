/*
 * Answers a printer driver's questions about features and options and stores choices, either in a
 * block inside the caller's devmode or, when no devmode is given, in the engine's own selection.
 * Build sets up the feature table that the rest reads. A devmode call runs through Classify, which
 * judges the buffer, Read, which unpacks it into a Selection, and, for changes, Apply and Write.
 * The HRESULT methods also open a Call, which logs them and can raise a planned fault. Entry
 * points that take a devmode lock mutex_; the helpers below them expect it to be held. Strings and
 * lists handed out belong to the engine.
 */
#include "core_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/layer.h"

namespace plat {

// Counts engines between constructor and destructor, so a helper that was never released shows up
// as a number that does not return to its earlier value.
int LiveCoreHelpers() { return printcore::CoreEngine::live_.load(); }

// Gives null for a null helper and for an object that does not answer to the control interface, so
// it can be asked of any COM object. The result carries no reference of its own.
CoreHelperControl* CoreHelperControlOf(IUnknown* helper) {
  if (!helper) return nullptr;
  void* control = nullptr;
  if (FAILED(helper->QueryInterface(printcore::kIidCoreHelperControl, &control)) || !control) return nullptr;
  // The caller holds the object; the control lives as long as it does.
  helper->Release();
  return static_cast<CoreHelperControl*>(control);
}

namespace printcore {

// Shared by all engines, whose mutexes are separate, so it has to be atomic.
std::atomic<int> CoreEngine::live_{0};

namespace {

// Bounds the call log; Log drops the oldest entries beyond it.
constexpr std::size_t kMaxLoggedCalls = 4096;
// The shortest devmode accepted ends right after dmFields: 72 + 4 = 76 bytes. That much is needed
// before dmSize and dmDriverExtra can be read.
constexpr DWORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// These four work byte by byte, low byte first, because a block starts wherever dmSize ends and
// need not be aligned. The bytes 34 12 read as 0x1234.
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
void WriteWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void WriteDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// FNV-1a over every keyword, so that devmodes of another printer file are
// recognised.
DWORD TableId(const std::vector<Feature>& features) {
  std::uint32_t h = 2166136261u;
  // The end marks keep neighbouring texts apart: one option "AB" hashes differently from the
  // options "A" and "B", and \1 tells a keyword from an option. Order counts as well, as it must,
  // since blocks store options by position. Default choices do not enter the hash.
  auto mix = [&h](std::string_view s, char end) {
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 16777619u;
    }
    h ^= static_cast<unsigned char>(end);
    h *= 16777619u;
  };
  for (const auto& f : features) {
    mix(f.keyword, '\1');
    for (const auto& o : f.options) mix(o, '\0');
  }
  return h;
}

// For the call log, where a null argument must stay printable.
std::string WideText(PCWSTR text) { return text ? ToUtf8(std::u16string_view(text, WideLength(text))) : "(null)"; }

}  // namespace

// A lone byte E9 announces three bytes that are not there, so the whole text is taken as Latin-1
// and gives U+00E9; the bytes C3 A9 pass the check and give the same character. The choice is made
// once for the whole text, never per character.
std::u16string DecodeText(std::string_view text) {
  // Valid UTF-8 is taken as it is; anything else is Latin-1, the PPD default.
  std::size_t i = 0;
  bool utf8 = true;
  while (i < text.size() && utf8) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the sequence; 0 marks a byte that cannot begin one.
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // C0 and C1 could only begin overlong forms of ASCII. The length test keeps the loop below
    // from reading past the end of a truncated sequence.
    if (n == 0 || (n == 2 && c < 0xC2) || i + n > text.size()) {
      utf8 = false;
      break;
    }
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) utf8 = false;
    i += n;
  }
  if (utf8) return ToUtf16(text);
  std::u16string out;
  // Going through unsigned char avoids sign extension: E9 must become 00E9 and not FFE9.
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// Writes thousandths as a decimal without trailing zeros: 12500 gives 12.5, 3000 gives 3 and -250
// gives -0.25. The sign is kept apart because -250 / 1000 is 0 and would lose it.
std::string FormatThousandths(LONG value) {
  long long v = value;
  std::string sign = v < 0 ? "-" : "";
  // Done in long long, where the smallest LONG can be negated too.
  if (v < 0) v = -v;
  std::string text = sign + std::to_string(v / 1000);
  long long frac = v % 1000;
  if (frac) {
    // Adding 1000 and cutting the first digit keeps leading zeros: 5 becomes 1005, then 005, so
    // 1005 prints as 1.005.
    std::string digits = std::to_string(1000 + frac).substr(1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------
CoreEngine::CoreEngine(BlockLayout layout) : layout_(layout) { ++live_; }

CoreEngine::~CoreEngine() { --live_; }

// Replaces the whole table and puts the engine's own selection back to the defaults. It takes no
// lock and ends the life of keyword and option pointers handed out earlier, so it belongs before
// the engine is in use.
void CoreEngine::Build(std::string model, std::vector<Feature> features) {
  model_ = std::move(model);
  features_ = std::move(features);
  feature_list_.clear();
  feature_index_.clear();
  feature_index_.reserve(features_.size());
  for (std::size_t i = 0; i < features_.size(); ++i) {
    // The lists hold c_str pointers into features_, so they are filled only after the features
    // have reached their final place, and features_ must not be changed afterwards without another
    // Build.
    auto& f = features_[i];
    f.option_list.clear();
    for (const auto& o : f.options) f.option_list.push_back(o.c_str());
    // The lists end with a null pointer that the counts reported to callers leave out.
    f.option_list.push_back(nullptr);
    feature_list_.push_back(f.keyword.c_str());
    feature_index_.emplace(f.keyword, i);  // the first of a keyword answers
  }
  feature_list_.push_back(nullptr);
  // Both steps read features_ and so have to come after the table is in place.
  table_id_ = TableId(features_);
  own_ = DefaultSelection();
}

// Once this has been called SetFontSubstitution accepts only the fonts listed, and with an empty
// list none at all. Before that any nonempty name is accepted.
void CoreEngine::SetDeviceFonts(std::vector<std::u16string> fonts) {
  device_fonts_ = std::move(fonts);
  check_device_fonts_ = true;
}

// Holds one option index per feature, in table order; the other code indexes option by feature
// number and relies on that.
Selection CoreEngine::DefaultSelection() const {
  Selection s;
  for (const auto& f : features_) s.option.push_back(f.default_index);
  DefaultExtra(s);
  return s;
}

std::optional<std::size_t> CoreEngine::FindFeature(std::string_view keyword) const {
  auto it = feature_index_.find(keyword);
  if (it == feature_index_.end()) return std::nullopt;
  return it->second;
}

// Compares exactly, case included, and the first of equal options answers. The feature number must
// be valid.
std::optional<std::size_t> CoreEngine::FindOption(std::size_t feature, std::string_view option) const {
  const auto& options = features_[feature].options;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == option) return i;
  return std::nullopt;
}

// Keeps one copy of each distinct text and never drops it here, so the pointer stays good after
// the call that returned it, and equal texts give equal pointers.
PCSTR CoreEngine::Intern(std::string_view text) {
  auto it = texts_.find(text);
  if (it == texts_.end()) it = texts_.emplace(text).first;
  return it->c_str();
}

// Equal contents share one block, so callers must treat it as read-only.
BYTE* CoreEngine::InternData(const void* data, std::size_t size) {
  std::string key(static_cast<const char*>(data), size);
  auto it = data_.find(key);
  if (it == data_.end()) {
    // Eight-byte aligned, so that callers may read SIZE, RECT and numbers in place.
    auto block = std::make_unique<std::uint64_t[]>(size / 8 + 1);
    // The block has size / 8 + 1 words: 12 bytes get 2 words, and empty data still gets one, so
    // the returned pointer is never null. Bytes past the data are zero.
    if (size) std::memcpy(block.get(), data, size);
    it = data_.emplace(std::move(key), std::move(block)).first;
  }
  return reinterpret_cast<BYTE*>(it->second.get());
}

// ---------------------------------------------------------------------------
// Log and faults
// ---------------------------------------------------------------------------
CoreEngine::Call::Call(CoreEngine& engine, std::string method, std::vector<std::string> args, const void* devmode,
                       DWORD devmode_size)
    : engine_(engine) {
  call_.method = std::move(method);
  call_.args = std::move(args);
  call_.devmode = devmode;
  call_.devmode_size = devmode_size;
  // A planned fault is logged here because the throw skips Done. Its result reads S_OK, so only
  // the faulted flag marks the entry. The throw comes before the method has looked at its
  // arguments, and unwinding releases the caller's lock.
  if (engine_.ShouldFault(call_.method)) {
    call_.faulted = true;
    call_.result = S_OK;
    DWORD code = engine_.fault_ ? engine_.fault_->code : EXCEPTION_ACCESS_VIOLATION;
    engine_.Log(call_);
    throw StructuredException{code, &engine_};
  }
}

// Passes the result through, so a method can log and return in one statement. The record is moved
// away, so each Call may be finished once.
HRESULT CoreEngine::Call::Done(HRESULT result) {
  call_.result = result;
  engine_.Log(std::move(call_));
  return result;
}

// Expects mutex_ to be held, since Calls and CountCalls read the same list.
void CoreEngine::Log(CoreCall call) {
  calls_.push_back(std::move(call));
  while (calls_.size() > kMaxLoggedCalls) calls_.pop_front();
}

// An empty method name matches every call. The count says how often to fault: with 2 the first two
// matching calls fault and the third runs normally, and a negative count never runs out. Calls of
// other methods use nothing up.
bool CoreEngine::ShouldFault(const std::string& method) {
  if (!fault_) return false;
  if (!fault_->method.empty() && fault_->method != method) return false;
  if (fault_->calls == 0) return false;
  if (fault_->calls > 0) --fault_->calls;
  return true;
}

// Returns a copy, so the caller can go through it while further calls are logged.
std::vector<CoreCall> CoreEngine::Calls() const {
  std::lock_guard lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

std::size_t CoreEngine::CountCalls(std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const CoreCall& c) { return c.method == method; }));
}

void CoreEngine::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Replaces any earlier plan together with what was left of its count.
void CoreEngine::SetFault(const CoreFault& fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
}

void CoreEngine::ClearFault() {
  std::lock_guard lock(mutex_);
  fault_.reset();
}

// ---------------------------------------------------------------------------
// Devmodes
// ---------------------------------------------------------------------------
WORD CoreEngine::BlockSize() const {
  // One word per feature follows the header, and the sum is rounded up to a multiple of 4: a
  // header of 16 with 5 features gives 26, stored as 28.
  std::size_t size = layout_.header + 2 * features_.size();
  return static_cast<WORD>((size + 3) & ~static_cast<std::size_t>(3));
}

WORD CoreEngine::PrivateSize() const { return BlockSize(); }

// The one judge of a caller's devmode; the others read or write a block only after it has said
// kBlock. No devmode means the engine's own selection, kInvalid a buffer whose sizes do not add
// up, and kForeign a sound devmode without a block of this table.
CoreEngine::DevmodeKind CoreEngine::Classify(const DEVMODEW* devmode, DWORD size) const {
  if (!devmode) return DevmodeKind::kOwn;
  if (size < kMinDevmodeSize || devmode->dmSize < kMinDevmodeSize) return DevmodeKind::kInvalid;
  // Both parts must lie within the size the caller gave: a dmSize of 220 with 100 extra bytes
  // needs at least 320. The sum is formed in 32 bits, so two words cannot overflow it.
  if (static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra > size) return DevmodeKind::kInvalid;
  WORD block_size = BlockSize();
  // Has to come before the block is read, since it proves that the whole block is there. More
  // extra than needed is fine, as further private data may follow the block.
  if (devmode->dmDriverExtra < block_size) return DevmodeKind::kForeign;
  const BYTE* block = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
  if (ReadDword(block) != layout_.signature) return DevmodeKind::kForeign;
  if (ReadWord(block + layout_.size_offset) != block_size) return DevmodeKind::kForeign;
  if (ReadWord(block + layout_.count_offset) != features_.size()) return DevmodeKind::kForeign;
  // Signature, size and count could agree for another printer with equally many features; the id
  // tells the tables apart, without which stored indexes would pick the wrong options.
  if (ReadDword(block + layout_.id_offset) != table_id_) return DevmodeKind::kForeign;
  return DevmodeKind::kBlock;
}

// A foreign devmode reads as the defaults and not as the engine's own selection. Only an invalid
// one gives no answer.
std::optional<Selection> CoreEngine::Read(const DEVMODEW* devmode, DWORD size) const {
  switch (Classify(devmode, size)) {
    case DevmodeKind::kOwn:
      return own_;
    case DevmodeKind::kForeign:
      return DefaultSelection();
    case DevmodeKind::kInvalid:
      return std::nullopt;
    case DevmodeKind::kBlock:
      break;
  }
  const BYTE* block = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
  // Starting from the defaults means that each index that cannot be used already has its
  // replacement in place.
  Selection s = DefaultSelection();
  for (std::size_t i = 0; i < features_.size(); ++i) {
    WORD index = ReadWord(block + layout_.header + 2 * i);
    // A stored index out of range (a damaged devmode) reads as the default.
    if (index < features_[i].options.size()) s.option[i] = index;
  }
  ReadExtra(block, s);
  return s;
}

// Gives for one feature what Read would give in option, without building a whole Selection. The
// two have to be kept in step.
std::optional<std::uint16_t> CoreEngine::ReadOption(const DEVMODEW* devmode, DWORD size, std::size_t feature) const {
  switch (Classify(devmode, size)) {
    case DevmodeKind::kOwn:
      return own_.option[feature];
    case DevmodeKind::kForeign:
      return features_[feature].default_index;
    case DevmodeKind::kInvalid:
      return std::nullopt;
    case DevmodeKind::kBlock:
      break;
  }
  const BYTE* block = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
  const WORD index = ReadWord(block + layout_.header + 2 * feature);
  return index < features_[feature].options.size() ? index : features_[feature].default_index;
}

// The caller must have made sure that BlockSize bytes are available. The header fields written are
// the ones Classify compares, so a block written here is recognised until the table changes.
void CoreEngine::WriteBlock(BYTE* block, const Selection& selection) const {
  // Clears the rounding bytes and whatever an earlier block left, so that equal selections give
  // equal bytes.
  std::memset(block, 0, BlockSize());
  WriteDword(block, layout_.signature);
  WriteWord(block + 4, 1);
  WriteWord(block + layout_.size_offset, BlockSize());
  WriteWord(block + layout_.count_offset, static_cast<WORD>(features_.size()));
  WriteDword(block + layout_.id_offset, table_id_);
  for (std::size_t i = 0; i < features_.size(); ++i) WriteWord(block + layout_.header + 2 * i, selection.option[i]);
  WriteExtra(block, selection);
}

// Refuses foreign and invalid devmodes instead of creating a block in them; InitDevmode is the way
// to turn a foreign one into a usable one. Private data behind the block is not touched.
bool CoreEngine::Write(DEVMODEW* devmode, DWORD size, const Selection& selection) {
  switch (Classify(devmode, size)) {
    case DevmodeKind::kOwn:
      own_ = selection;
      return true;
    case DevmodeKind::kBlock:
      WriteBlock(reinterpret_cast<BYTE*>(devmode) + devmode->dmSize, selection);
      return true;
    default:
      return false;
  }
}

// Lays out the public part, then the block, then oem_extra zero bytes for private data of others.
// dmDriverExtra covers the last two.
std::vector<BYTE> CoreEngine::MakeDevmode(WORD oem_extra) const {
  std::lock_guard lock(mutex_);
  WORD block = BlockSize();
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + block + oem_extra);
  DEVMODEW dm{};
  std::u16string name = ToUtf16(model_);
  // Leaves room for the terminating zero, which the cleared structure already holds: at most 31 of
  // 32 characters are copied.
  if (name.size() > CCHDEVICENAME - 1) name.resize(CCHDEVICENAME - 1);
  std::copy(name.begin(), name.end(), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = static_cast<WORD>(block + oem_extra);
  dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_SCALE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmCopies = 1;
  dm.dmScale = 100;
  std::memcpy(bytes.data(), &dm, sizeof dm);
  WriteBlock(bytes.data() + sizeof(DEVMODEW), DefaultSelection());
  return bytes;
}

bool CoreEngine::InitDevmode(DEVMODEW* devmode, DWORD size) const {
  std::lock_guard lock(mutex_);
  DevmodeKind kind = Classify(devmode, size);
  // A null devmode is refused as well, since there is no buffer to set up.
  if (kind != DevmodeKind::kBlock && kind != DevmodeKind::kForeign) return false;
  // A devmode also counts as foreign when its extra part is too short, and writing the block there
  // would run past its end.
  if (devmode->dmDriverExtra < BlockSize()) return false;
  WriteBlock(reinterpret_cast<BYTE*>(devmode) + devmode->dmSize, DefaultSelection());
  return true;
}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
std::optional<std::string> CoreEngine::OptionText(const Selection& selection, std::string_view feature) const {
  if (auto text = GetText(selection, feature)) return text;
  auto f = FindFeature(feature);
  if (!f) return std::nullopt;
  return features_[*f].options[selection.option[*f]];
}

// Changes the selection in memory alone; the caller decides whether to write it back. An unknown
// feature or option leaves the selection and the changed list alone.
HRESULT CoreEngine::Apply(Selection& selection, std::string_view feature, std::string_view option,
                          std::vector<std::size_t>& changed) const {
  // This tests whether SetText gave an answer and not what it was, so its S_OK returns here too.
  // Settings taken this way do not enter changed.
  if (auto hr = SetText(selection, feature, option)) return *hr;
  auto f = FindFeature(feature);
  if (!f) return E_INVALIDARG;
  auto o = FindOption(*f, option);
  if (!o) return E_INVALIDARG;
  selection.option[*f] = static_cast<std::uint16_t>(*o);
  // Keeps each feature once, at the place of its latest change: setting A, B and A again leaves
  // {B, A}. Resolve gets the list in this order.
  changed.erase(std::remove(changed.begin(), changed.end(), *f), changed.end());
  changed.push_back(*f);
  return S_OK;
}

std::vector<std::string> CoreEngine::Features() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& f : features_) out.push_back(f.keyword);
  return out;
}

// An unknown feature gives an empty list, not an error.
std::vector<std::string> CoreEngine::Options(std::string_view feature) const {
  std::lock_guard lock(mutex_);
  auto f = FindFeature(feature);
  return f ? features_[*f].options : std::vector<std::string>{};
}

std::optional<std::string> CoreEngine::DefaultOption(std::string_view feature) const {
  std::lock_guard lock(mutex_);
  auto f = FindFeature(feature);
  if (!f) return std::nullopt;
  return features_[*f].options[features_[*f].default_index];
}

std::string CoreEngine::ModelName() const {
  std::lock_guard lock(mutex_);
  return model_;
}

// Answers like GetOption but is neither logged nor subject to a planned fault, so looking at a
// devmode does not disturb the call log.
std::optional<std::string> CoreEngine::CurrentOption(const DEVMODEW* devmode, DWORD size,
                                                     std::string_view feature) const {
  std::lock_guard lock(mutex_);
  auto selection = Read(devmode, size);
  if (!selection) return std::nullopt;
  return OptionText(*selection, feature);
}

// Sets one option without logging and without looking for conflicts. A foreign devmode is refused
// up front, although Read could supply defaults for it, because Write could not store the result.
bool CoreEngine::SetCurrentOption(DEVMODEW* devmode, DWORD size, std::string_view feature, std::string_view option) {
  std::lock_guard lock(mutex_);
  if (Classify(devmode, size) != DevmodeKind::kOwn && Classify(devmode, size) != DevmodeKind::kBlock) return false;
  auto selection = Read(devmode, size);
  std::vector<std::size_t> changed;
  if (!selection || Apply(*selection, feature, option, changed) != S_OK) return false;
  return Write(devmode, size, *selection);
}

HRESULT CoreEngine::GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option) {
  std::lock_guard lock(mutex_);
  // Opened before the argument checks, so refused calls are logged too. The same order holds in
  // the methods below.
  Call call(*this, "GetOption", {Text(feature)}, devmode, size);
  if (!feature) return call.Done(E_INVALIDARG);
  if (!option) return call.Done(E_POINTER);
  std::optional<std::string> text;
  // Text settings are not in the index table, so they need the whole selection.
  if (IsTextFeature(feature)) {
    auto selection = Read(devmode, size);
    if (!selection) return call.Done(E_INVALIDARG);
    text = OptionText(*selection, feature);
  } else if (auto f = FindFeature(feature)) {
    // One feature's option: the devmode's others are not read.
    auto index = ReadOption(devmode, size, *f);
    if (index) text = features_[*f].options[*index];
  }
  if (!text) return call.Done(E_INVALIDARG);
  *option = Intern(*text);
  return call.Done(S_OK);
}

HRESULT CoreEngine::SetOptions(PDEVMODEW devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, PDWORD written, PDWORD result) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> args{resolve ? "resolve" : "keep"};
  // The log is filled before the arguments are checked, so a null pairs with a nonzero count has
  // to be skipped here.
  for (DWORD i = 0; pairs && i < count; ++i) args.push_back(Text(pairs[i].pszFeature) + "=" + Text(pairs[i].pszOption));
  Call call(*this, "SetOptions", std::move(args), devmode, size);
  // Set to zero before anything can fail, so a refused call reports no pairs written. result gets
  // a value only on success.
  if (written) *written = 0;
  if (!pairs && count) return call.Done(E_INVALIDARG);
  auto selection = Read(devmode, size);
  if (!selection) return call.Done(E_INVALIDARG);
  // Read gives defaults for a foreign devmode, so success there does not prove that the selection
  // can be stored; the kind has to be checked as well.
  auto kind = Classify(devmode, size);
  if (kind != DevmodeKind::kOwn && kind != DevmodeKind::kBlock) return call.Done(E_INVALIDARG);

  // Every pair is checked before anything is written: a refused call changes
  // nothing.
  std::vector<std::size_t> changed;
  for (DWORD i = 0; i < count; ++i) {
    if (!pairs[i].pszFeature || !pairs[i].pszOption) return call.Done(E_INVALIDARG);
    HRESULT hr = Apply(*selection, pairs[i].pszFeature, pairs[i].pszOption, changed);
    if (FAILED(hr)) return call.Done(hr);
  }
  DWORD outcome = SETOPTIONS_RESULT_NO_CONFLICT;
  if (HasConflicts(*selection)) {
    if (resolve) {
      // Resolving works on a copy. If it fails or leaves a conflict, the caller's own choices are
      // stored and not a half-adjusted selection.
      Selection attempt = *selection;
      if (Resolve(attempt, changed) && !HasConflicts(attempt)) {
        *selection = std::move(attempt);
        outcome = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
      } else {
        outcome = SETOPTIONS_RESULT_CONFLICT_REMAINED;
      }
    } else {
      outcome = SETOPTIONS_RESULT_CONFLICT_REMAINED;
    }
  }
  // Also reached with a conflict remaining: the options are stored all the same, S_OK is returned,
  // and the outcome alone tells the caller.
  Write(devmode, size, *selection);
  if (written) *written = count;
  if (result) *result = outcome;
  return call.Done(S_OK);
}

// Lists the options of one feature that clash with the current selection, by asking Constraining
// about each in turn.
HRESULT CoreEngine::EnumConstrainedOptions(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR** list,
                                           PDWORD count) {
  std::lock_guard lock(mutex_);
  Call call(*this, "EnumConstrainedOptions", {Text(feature)}, devmode, size);
  if (!feature) return call.Done(E_INVALIDARG);
  if (!list || !count) return call.Done(E_POINTER);
  auto f = FindFeature(feature);
  if (!f) return call.Done(E_INVALIDARG);
  auto selection = Read(devmode, size);
  if (!selection) return call.Done(E_INVALIDARG);
  std::vector<PCSTR> found;
  for (std::size_t o = 0; o < features_[*f].options.size(); ++o)
    if (!Constraining(*selection, *f, o).empty()) found.push_back(features_[*f].options[o].c_str());
  *count = static_cast<DWORD>(found.size());
  // Added after counting. It also gives an empty result one element, so the list pointer is valid
  // even when count is 0. Equal lists are stored once and share a pointer.
  found.push_back(nullptr);
  *list = const_cast<PCSTR*>(lists_.insert(std::move(found)).first->data());
  return call.Done(S_OK);
}

HRESULT CoreEngine::WhyConstrained(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR option,
                                   const PRINT_FEATURE_OPTION** pairs, PDWORD count) {
  std::lock_guard lock(mutex_);
  Call call(*this, "WhyConstrained", {Text(feature), Text(option)}, devmode, size);
  if (!feature || !option) return call.Done(E_INVALIDARG);
  if (!pairs || !count) return call.Done(E_POINTER);
  auto f = FindFeature(feature);
  if (!f) return call.Done(E_INVALIDARG);
  auto o = FindOption(*f, option);
  if (!o) return call.Done(E_INVALIDARG);
  auto selection = Read(devmode, size);
  if (!selection) return call.Done(E_INVALIDARG);
  // The result list is stored under its own pointers, flattened: the pairs (A, x) and (B, y) give
  // the key {A, x, B, y}. The pointers come from features_, so the same answer always makes the
  // same key, and repeated questions return the stored list instead of adding another.
  std::vector<PCSTR> key;
  std::vector<PRINT_FEATURE_OPTION> found;
  for (auto [cf, co] : Constraining(*selection, *f, *o)) {
    PCSTR fk = features_[cf].keyword.c_str();
    PCSTR ok = features_[cf].options[co].c_str();
    key.push_back(fk);
    key.push_back(ok);
    found.push_back({fk, ok});
  }
  *count = static_cast<DWORD>(found.size());
  found.push_back({nullptr, nullptr});
  *pairs = pair_lists_.emplace(std::move(key), std::move(found)).first->second.data();
  return call.Done(S_OK);
}

// Hands out the list made by Build, not a copy, so it stays valid until the next Build.
HRESULT CoreEngine::EnumFeatures(PCSTR** list, PDWORD count) {
  std::lock_guard lock(mutex_);
  Call call(*this, "EnumFeatures", {});
  if (!list || !count) return call.Done(E_POINTER);
  *list = feature_list_.data();
  *count = static_cast<DWORD>(features_.size());
  return call.Done(S_OK);
}

HRESULT CoreEngine::EnumOptions(PCSTR feature, PCSTR** list, PDWORD count) {
  std::lock_guard lock(mutex_);
  Call call(*this, "EnumOptions", {Text(feature)});
  if (!feature) return call.Done(E_INVALIDARG);
  if (!list || !count) return call.Done(E_POINTER);
  auto f = FindFeature(feature);
  // The count comes from options and not from option_list, which is one longer because of its
  // terminator.
  if (!f) return call.Done(E_INVALIDARG);
  *list = features_[*f].option_list.data();
  *count = static_cast<DWORD>(features_[*f].options.size());
  return call.Done(S_OK);
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
HRESULT CoreEngine::GetFontSubstitution(PCWSTR truetype, PCWSTR* device) {
  std::lock_guard lock(mutex_);
  Call call(*this, "GetFontSubstitution", {WideText(truetype)});
  if (!truetype) return call.Done(E_INVALIDARG);
  if (!device) return call.Done(E_POINTER);
  std::u16string_view name(truetype, WideLength(truetype));
  *device = nullptr;
  for (const auto& [font, substitute] : substitutions_)
    if (font == name) *device = wide_texts_.insert(substitute).first->c_str();
  return call.Done(S_OK);
}

// A null device name removes the entry, and removing one that does not exist succeeds too.
// Otherwise the entry is replaced, or added if the font has none. An empty device name is refused
// and does not count as removal.
HRESULT CoreEngine::SetFontSubstitution(PCWSTR truetype, PCWSTR device) {
  std::lock_guard lock(mutex_);
  Call call(*this, "SetFontSubstitution", {WideText(truetype), WideText(device)});
  if (!truetype || !*truetype) return call.Done(E_INVALIDARG);
  std::u16string name(truetype, WideLength(truetype));
  auto it = std::find_if(substitutions_.begin(), substitutions_.end(), [&](const auto& e) { return e.first == name; });
  if (!device) {
    if (it != substitutions_.end()) substitutions_.erase(it);
    return call.Done(S_OK);
  }
  std::u16string substitute(device, WideLength(device));
  if (substitute.empty()) return call.Done(E_INVALIDARG);
  // Checked before the table is touched, so a refused name leaves the earlier substitution in
  // force.
  if (check_device_fonts_ && std::find(device_fonts_.begin(), device_fonts_.end(), substitute) == device_fonts_.end())
    return call.Done(E_INVALIDARG);
  if (it != substitutions_.end())
    it->second = std::move(substitute);
  else
    substitutions_.emplace_back(std::move(name), std::move(substitute));
  return call.Done(S_OK);
}

std::vector<std::pair<std::u16string, std::u16string>> CoreEngine::FontSubstitutions() const {
  std::lock_guard lock(mutex_);
  return substitutions_;
}

// Replaces the whole table as given; the device font list is not consulted here.
void CoreEngine::SetFontSubstitutions(std::vector<std::pair<std::u16string, std::u16string>> table) {
  std::lock_guard lock(mutex_);
  substitutions_ = std::move(table);
}

// ---------------------------------------------------------------------------
// MSXML objects: made by COM activation, so that tests register the classes.
// ---------------------------------------------------------------------------
HRESULT CoreEngine::CreateInstanceOfMSXMLObject(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                                LPVOID* object) {
  std::lock_guard lock(mutex_);
  Call call(*this, "CreateInstanceOfMSXMLObject", {ToUtf8(GuidToString(clsid, true))});
  if (!object) return call.Done(E_POINTER);
  *object = nullptr;
  // A context of 0 names no kind of server, so an in-process one is asked for. The result of the
  // activation is logged and returned as it is.
  return call.Done(CoCreateInstance(clsid, outer, context ? context : CLSCTX_INPROC_SERVER, riid, object));
}

}  // namespace printcore
}  // namespace plat

/*
 * Answers lookups in a device description by walking runs of nodes in a compiled image. A
 * NodeHandle is just a node number, and a null parent stands for the top level. Searches turn the
 * parent into the start of its child run, walk to the terminator and compare string texts. The
 * values they give out point into the image's pool or into lists kept in cache_, so they last no
 * longer than the description. CDXDAccess sits on top, turns result codes into bool or counts and
 * copies values into the caller's strings. lock_ covers the two lookup tables filled on demand,
 * cache_ and feature_index_.
 */
#include "devmodel/device_description.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "common/resource_handler.h"
#include "devmodel/attribute_cache.h"
#include "devmodel/resource_lists.h"

namespace Qvpf {
namespace {

// FindByKeyValue answers this key from its index and GetChildNodes steers round that case, so both
// must use the same spelling.
constexpr const char* kFeatureKey = "*Feature:";
// The list given out for a search that finds nothing.
const char* const kEmptyList[] = {nullptr};

NodeHandle MakeHandle(DWORD node) {
  NodeHandle h;
  h.node = node;
  return h;
}

// wanted_length matters only for a prefix match. strncmp stops at the NUL of a shorter text, so
// "*Op" against the prefix "*Option" is simply a mismatch. An empty prefix matches every text.
bool Matches(const char* text, const char* wanted, std::size_t wanted_length, bool prefix) {
  return prefix ? std::strncmp(text, wanted, wanted_length) == 0 : std::strcmp(text, wanted) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CDeviceDescription_PlugIn: the base answers nothing
// ---------------------------------------------------------------------------

CDeviceDescription_PlugIn::~CDeviceDescription_PlugIn() {
  // By now the members of a derived class, its image included, are already destroyed and virtual
  // calls reach the base versions. The pointer can therefore serve these two calls only to
  // identify the description, not to look anything up in it.
  CAttributeCache_Singleton::ForgetDescription(this);
  ForgetResourceLists(this);
}

// The shared_ptr is copied under the lock, so the caller's data stays alive even if KeepDerived
// replaces the entry afterwards. The type is erased: whoever asks for a name must cast to the type
// that was stored under it.
std::shared_ptr<const void> CDeviceDescription_PlugIn::FindDerived(const std::string& name) {
  CCriticalSectionLock hold(derived_lock_);
  auto it = derived_.find(name);
  return it == derived_.end() ? nullptr : it->second;
}

void CDeviceDescription_PlugIn::KeepDerived(const std::string& name, std::shared_ptr<const void> data) {
  CCriticalSectionLock hold(derived_lock_);
  // A second call with the same name replaces the first. If nobody else holds the old data, it is
  // destroyed right here, with derived_lock_ still held.
  derived_[name] = std::move(data);
}

// Zero is S_OK, so for this call the base looks like a description without entries and leaves the
// vector as it was, whereas the searches that throw must be overridden before they are used.
HRESULT CDeviceDescription_PlugIn::FindChild(const NodeHandle*, const char*, std::vector<NodeHandle>&) { return 0; }
HRESULT CDeviceDescription_PlugIn::FindChildByText(const NodeHandle*, std::vector<std::string>&, const char*, bool) {
  throw CNotImplementedException();
}
HRESULT CDeviceDescription_PlugIn::FindCached(const NodeHandle*, const char* const**, DWORD*, const char*, bool) {
  throw CNotImplementedException();
}
DWORD CDeviceDescription_PlugIn::GetFirstChildIndex(const NodeHandle*) { return 0; }
HRESULT CDeviceDescription_PlugIn::FindByKeyValue(const NodeHandle*, NodeHandle*, const char*, const char*) {
  throw CNotImplementedException();
}
HRESULT CDeviceDescription_PlugIn::FindByKey(const NodeHandle*, NodeHandle*, const char*, DWORD) {
  throw CNotImplementedException();
}
const char* CDeviceDescription_PlugIn::GetValueByIndex(DWORD) { return nullptr; }
const char* CDeviceDescription_PlugIn::GetNodeValue(const NodeHandle*) { return nullptr; }
HRESULT CDeviceDescription_PlugIn::GetValue(const NodeHandle*, const char**, DWORD*) {
  throw CNotImplementedException();
}
HRESULT CDeviceDescription_PlugIn::GetChildValue(const NodeHandle*, const char**, DWORD*, const char*, DWORD) {
  throw CNotImplementedException();
}

// Splits at brackets and commas, trims blanks and newlines from each item and appends to the
// vector without clearing it. "(1, 2)" gives "(", "1" and "2": the bracket at the start has
// nothing before it and so stands for itself, while the closing one only ends the "2". Likewise
// "a,,b" gives "a", "," and "b". An empty text succeeds and adds nothing.
bool CDeviceDescription_PlugIn::SplitValue(const char* text, std::vector<std::string>& out) {
  if (!text) return false;
  const std::string_view s(text);
  constexpr std::string_view kBlanks = " \n";
  constexpr std::string_view kSeparators = "(,)";
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t a = s.find_first_not_of(kBlanks, i);
    if (a == std::string_view::npos) break;  // only blanks remain
    std::size_t c = s.find_first_of(kSeparators, a);
    if (c == std::string_view::npos) c = s.size();
    // With c at 0, c - 1 would wrap to npos and search back from the end of the text, so "(1, 2)"
    // would come out as one single item.
    const std::size_t d = (c == 0) ? std::string_view::npos : s.find_last_not_of(kBlanks, c - 1);
    // d < a means that the last non-blank before the separator belongs to an earlier item. For the
    // second comma of "a,,b", a and c are 2 and d is 1.
    if (d == std::string_view::npos || d < a) {
      out.emplace_back(s.substr(c, 1));  // an empty item: the separator itself
    } else {
      out.emplace_back(s.substr(a, d - a + 1));
    }
    i = c + 1;
  }
  return true;
}

void CDeviceDescription_PlugIn::SetSourceFolder(const std::u16string& path) {
  auto slash = path.rfind(u'\\');
  // The trailing backslash is kept, so a file name can be appended directly: "C:\dir\x.gpd" gives
  // "C:\dir\". A path without a backslash leaves the previous folder in place.
  if (slash != std::u16string::npos) source_folder_ = path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------
// CDeviceDescription_PlugIn_bin
// ---------------------------------------------------------------------------

CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin(std::unique_ptr<DescriptionImage> image)
    : image_(image ? std::move(image) : DescriptionImage::Empty()) {}

CDeviceDescription_PlugIn_bin::~CDeviceDescription_PlugIn_bin() = default;

// Gives the first node of the parent's child run, or 0 if there is none. The constructor replaces
// a null image by the empty one, so image_ needs no check here.
DWORD CDeviceDescription_PlugIn_bin::RunStart(const NodeHandle* parent) const {
  if (!parent) return image_->NodeCount() > 1 ? 1 : 0;
  // The first-child field of node 0 holds the node count, and following it would give a start just
  // past the table.
  if (parent->node == 0) return 0;
  const DescriptionNode* node = image_->Node(parent->node);  // handles from outside are checked too
  return node ? node->first_child : 0;
}

// Calls fn with each entry's number and node until fn returns false, the terminator is reached or
// the table ends. Since key 0 stops the walk and an image's entries name existing strings, the
// callbacks hand String() results to strcmp without a null test.
template <typename Fn>
void CDeviceDescription_PlugIn_bin::WalkRun(DWORD start, Fn fn) const {
  if (start == 0) return;
  for (DWORD i = start;; ++i) {
    const DescriptionNode* node = image_->Node(i);
    if (!node || node->key == 0) return;
    if (!fn(i, *node)) return;
  }
}

HRESULT CDeviceDescription_PlugIn_bin::FindChild(const NodeHandle* parent, const char* key,
                                                 std::vector<NodeHandle>& out) {
  if (!key) return E_FAIL;
  CCriticalSectionLock guard(lock_);
  const WORD hash = DescriptionTextHash(key);
  WalkRun(RunStart(parent), [&](DWORD i, const DescriptionNode& node) {
    // The 16-bit hash only rules entries out cheaply. Different texts can share a hash, so strcmp
    // decides.
    if (node.key_hash == hash && std::strcmp(image_->String(node.key), key) == 0) out.push_back(MakeHandle(i));
    return true;
  });
  return S_OK;
}

// Appends the values, not the handles, of the matching entries. Finding none is still S_OK. The
// stored hashes cover whole keys and cannot help with a prefix, so every key is compared as text.
HRESULT CDeviceDescription_PlugIn_bin::FindChildByText(const NodeHandle* parent, std::vector<std::string>& out,
                                                       const char* text, bool prefix) {
  if (!text) return E_FAIL;
  CCriticalSectionLock guard(lock_);
  const std::size_t length = std::strlen(text);
  WalkRun(RunStart(parent), [&](DWORD, const DescriptionNode& node) {
    if (Matches(image_->String(node.key), text, length, prefix)) out.emplace_back(image_->String(node.value));
    return true;
  });
  return S_OK;
}

// Collects the matching values in run order and returns their number. A null out only counts, and
// with no match out is left alone. It takes no lock itself; FindCached calls it with lock_ held.
DWORD CDeviceDescription_PlugIn_bin::FindAll(const NodeHandle* parent, std::vector<const char*>* out, const char* key,
                                             bool prefix) {
  if (!key || !*key) return 0;
  const std::size_t length = std::strlen(key);
  std::vector<const char*> found;
  WalkRun(RunStart(parent), [&](DWORD, const DescriptionNode& node) {
    if (Matches(image_->String(node.key), key, length, prefix)) found.push_back(image_->String(node.value));
    return true;
  });
  const auto count = static_cast<DWORD>(found.size());
  if (count != 0 && out) {
    // The closing null is not part of the count: three matches make a vector of four pointers and
    // a result of 3.
    found.push_back(nullptr);
    *out = std::move(found);
  }
  return count;
}

// Gives a null-terminated list that the caller must not free. It belongs to cache_ or is the
// static empty list, and a search without a match succeeds with that list and count 0.
HRESULT CDeviceDescription_PlugIn_bin::FindCached(const NodeHandle* parent, const char* const** values, DWORD* count,
                                                  const char* key, bool prefix) {
  CCriticalSectionLock guard(lock_);
  if (!key) return E_FAIL;
  auto give = [&](const char* const* list, DWORD n) {
    if (values) *values = list;
    if (count) *count = n;
    return S_OK;
  };
  const DWORD start = RunStart(parent);
  const DescriptionNode* first = image_->Node(start);
  if (start == 0 || !first || first->key == 0) return give(kEmptyList, 0);

  // The run start stands for the parent. A prefix search for "*Opt" in the run starting at node 5
  // is kept as "5%%*Opt%%true", apart from the exact search "5%%*Opt".
  std::string cache_key = std::to_string(start) + "%%" + key;
  if (prefix) cache_key += "%%true";
  if (auto it = cache_.find(cache_key); it != cache_.end()) return give(it->second.values.data(), it->second.count);

  // A caller that wants only the count gets it without a list being built or stored.
  if (!values) return give(kEmptyList, FindAll(parent, nullptr, key, prefix));
  CachedList list;
  list.count = FindAll(parent, &list.values, key, prefix);
  if (list.count == 0) return give(kEmptyList, 0);
  // Later insertions do not move the vector's buffer, so lists already given out stay valid.
  // Erasing or changing an entry would break the callers that still hold its pointers.
  auto& kept = cache_.emplace(std::move(cache_key), std::move(list)).first->second;
  return give(kept.values.data(), kept.count);
}

DWORD CDeviceDescription_PlugIn_bin::GetFirstChildIndex(const NodeHandle* handle) { return RunStart(handle); }

// Finds the first entry with this key and value. A feature missing from the index gives E_FAIL, a
// miss in the ordinary walk E_INVALIDARG; either way out keeps its old content.
HRESULT CDeviceDescription_PlugIn_bin::FindByKeyValue(const NodeHandle* parent, NodeHandle* out, const char* key,
                                                      const char* value) {
  if (!out || !key || !value) return E_FAIL;
  if (!*key) return E_INVALIDARG;
  CCriticalSectionLock guard(lock_);
  if (std::strcmp(key, kFeatureKey) == 0) {
    // Features are found through an index of the top level, whatever the parent.
    if (feature_index_.empty()) {
      const WORD hash = DescriptionTextHash(kFeatureKey);
      WalkRun(RunStart(nullptr), [&](DWORD i, const DescriptionNode& node) {
        if (node.key_hash == hash && std::strcmp(image_->String(node.key), kFeatureKey) == 0) {
          feature_index_.emplace(image_->String(node.value), i);  // an earlier entry keeps its place
        }
        return true;
      });
    }
    auto it = feature_index_.find(value);
    if (it == feature_index_.end()) return E_FAIL;
    *out = MakeHandle(it->second);
    return S_OK;
  }
  const WORD key_hash = DescriptionTextHash(key);
  const WORD value_hash = DescriptionTextHash(value);
  HRESULT result = E_INVALIDARG;
  WalkRun(RunStart(parent), [&](DWORD i, const DescriptionNode& node) {
    if (node.value_hash == value_hash && node.key_hash == key_hash &&
        std::strcmp(image_->String(node.value), value) == 0 && std::strcmp(image_->String(node.key), key) == 0) {
      *out = MakeHandle(i);
      result = S_OK;
      return false;
    }
    return true;
  });
  return result;
}

// n counts from 0 among the entries with this key. For the keys A, B, A and n = 1 the third entry
// is found; n = 2 gives E_INVALIDARG.
HRESULT CDeviceDescription_PlugIn_bin::FindByKey(const NodeHandle* parent, NodeHandle* out, const char* key, DWORD n) {
  if (!out || !key) return E_FAIL;
  if (!*key) return E_INVALIDARG;
  CCriticalSectionLock guard(lock_);
  const WORD hash = DescriptionTextHash(key);
  DWORD seen = 0;
  HRESULT result = E_INVALIDARG;
  WalkRun(RunStart(parent), [&](DWORD i, const DescriptionNode& node) {
    // seen++ has to come last: the short circuit then counts only entries whose key really
    // matches.
    if (node.key_hash == hash && std::strcmp(image_->String(node.key), key) == 0 && seen++ == n) {
      *out = MakeHandle(i);
      result = S_OK;
      return false;
    }
    return true;
  });
  return result;
}

// The text lies in the image's pool and is not copied. The result is null for a number beyond the
// table and for a terminator, whose value is string 0. No lock is needed, as only the image is
// read.
const char* CDeviceDescription_PlugIn_bin::GetValueByIndex(DWORD node) {
  const DescriptionNode* n = image_->Node(node);
  return n ? image_->String(n->value) : nullptr;
}

const char* CDeviceDescription_PlugIn_bin::GetNodeValue(const NodeHandle* handle) {
  return handle ? GetValueByIndex(handle->node) : nullptr;
}

HRESULT CDeviceDescription_PlugIn_bin::GetValue(const NodeHandle* handle, const char** value, DWORD* length) {
  CCriticalSectionLock guard(lock_);
  // A null handle counts as success but sets neither output, so S_OK alone does not prove that
  // value was filled in.
  if (!handle) return S_OK;
  const char* text = GetValueByIndex(handle->node);
  if (!text) return E_INVALIDARG;  // the handle names no entry
  if (value) *value = text;
  // The length includes the NUL: "A4" gives 3.
  if (length) *length = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

// FindByKey and GetValue take lock_ again while it is held here, so the lock must let its owning
// thread enter more than once.
HRESULT CDeviceDescription_PlugIn_bin::GetChildValue(const NodeHandle* parent, const char** value, DWORD* length,
                                                     const char* key, DWORD n) {
  if (!value || !key || !*key) return E_INVALIDARG;
  CCriticalSectionLock guard(lock_);
  NodeHandle found;
  if (HRESULT hr = FindByKey(parent, &found, key, n); hr != S_OK) return hr;
  return GetValue(&found, value, length);
}

// Node 1 starts the top-level run. The image is not consulted, so the call succeeds on the empty
// image too; lookups through that handle then find no node.
bool CDeviceDescription_PlugIn_bin::GetRoot(NodeHandle* out) {
  if (!out) return false;
  *out = MakeHandle(1);
  return true;
}

bool CDeviceDescription_PlugIn_bin::GetFirstChild(const NodeHandle* handle, NodeHandle* out) {
  if (!handle) return GetRoot(out);
  if (!out) return false;
  const DWORD start = RunStart(handle);
  if (start == 0) return false;
  *out = MakeHandle(start);
  return true;
}

// ---------------------------------------------------------------------------
// CDXDAccess
// ---------------------------------------------------------------------------

DWORD CDXDAccess::GetChildNodes(const NodeHandle* parent, const std::string& key, std::vector<NodeHandle>& out) {
  std::vector<std::string> values;
  if (!GetValues(parent, key, values)) return 0;
  // Each value's entry is the first child of the key with that value: one
  // walk over the children finds them all (a value it does not find, and
  // "*Feature:" below the top level, which the feature index answers, are
  // looked up one by one).
  std::unordered_map<std::string_view, NodeHandle> first;
  std::vector<NodeHandle> children;
  if (description_ && (!parent || key != kFeatureKey) &&
      description_->FindChild(parent, key.c_str(), children) == S_OK) {
    first.reserve(children.size());
    for (NodeHandle& child : children) {
      // try_emplace keeps the earliest child for a repeated value. The string_view keys point into
      // the description's own texts, not into the local vectors.
      if (const char* value = description_->GetNodeValue(&child)) first.try_emplace(value, child);
    }
  }
  for (const auto& value : values) {
    if (auto it = first.find(value); it != first.end()) {
      out.push_back(it->second);
      continue;
    }
    NodeHandle h;
    // The result is ignored on purpose of keeping the count: a value that is not found still adds
    // a handle, left as constructed, so handles and values stay in step.
    FindEntry(parent, key, value, &h);
    out.push_back(h);
  }
  return static_cast<DWORD>(values.size());
}

// Gives the same handles as GetChildNodes, but runs one search per value, so its cost grows with
// the number of values times the length of the run.
DWORD CDXDAccess::GetChildNodeList(const NodeHandle* parent, const std::string& key, std::list<NodeHandle>& out) {
  std::list<std::string> values;
  if (!GetValueList(parent, key, values)) return 0;
  for (const auto& value : values) {
    NodeHandle h;
    FindEntry(parent, key, value, &h);
    out.push_back(h);
  }
  return static_cast<DWORD>(values.size());
}

bool CDXDAccess::GetValues(const NodeHandle* parent, const std::string& key, std::vector<std::string>& out,
                           bool prefix) {
  const char* const* values = nullptr;
  DWORD count = 0;
  if (!description_ || description_->FindCached(parent, &values, &count, key.c_str(), prefix) != S_OK) return false;
  // The copy is made after FindCached has released its lock, which works because a stored list is
  // not changed again. Strings are appended, and a key without matches still returns true.
  for (DWORD i = 0; i < count && values[i]; ++i) out.emplace_back(values[i]);
  return true;
}

bool CDXDAccess::GetValueList(const NodeHandle* parent, const std::string& key, std::list<std::string>& out,
                              bool prefix) {
  const char* const* values = nullptr;
  DWORD count = 0;
  if (!description_ || description_->FindCached(parent, &values, &count, key.c_str(), prefix) != S_OK) return false;
  for (DWORD i = 0; i < count && values[i]; ++i) out.emplace_back(values[i]);
  return true;
}

bool CDXDAccess::FindEntry(const NodeHandle* parent, const std::string& key, const std::string& value,
                           NodeHandle* out) {
  return description_ && description_->FindByKeyValue(parent, out, key.c_str(), value.c_str()) == S_OK;
}

bool CDXDAccess::HasEntry(const NodeHandle* parent, const std::string& key, DWORD n, NodeHandle* out) {
  return description_ && description_->FindByKey(parent, out, key.c_str(), n) == S_OK;
}

bool CDXDAccess::GetValueString(const NodeHandle* handle, std::string& out) {
  const char* value = nullptr;
  // The extra null test catches the null handle, for which GetValue reports S_OK without setting
  // value. On failure out keeps its old text.
  if (!description_ || description_->GetValue(handle, &value, nullptr) != S_OK || !value) return false;
  out = value;
  return true;
}

bool CDXDAccess::GetChildValueString(const NodeHandle* parent, const std::string& key, DWORD n, std::string& out) {
  const char* value = nullptr;
  DWORD length = 0;
  if (!description_ || description_->GetChildValue(parent, &value, &length, key.c_str(), n) != S_OK || !value) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace Qvpf

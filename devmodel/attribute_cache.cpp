/*
 * Remembers attribute values of feature entries, so that repeated queries need not search the
 * description again. GetCachedFeatureAttribute asks the cache first, and on a miss searches the
 * feature's children and stores what it finds. Entries are keyed by description and node number
 * and hold bare pointers into the description's text, so a description's entries must be dropped
 * through ForgetDescription before that text goes away. One lock guards the maps.
 */
#include "devmodel/attribute_cache.h"

#include <cstdlib>
#include <cstring>

#include "common/process_objects.h"
#include "platform/layer.h"

namespace Qvpf {

namespace {

// The tests' reset empties the cache; the instance stays.
CProcessObject<CAttributeCache_Singleton> g_instance("CAttributeCache_Singleton", AttributeCacheLock,
                                                     plat::ResetRank::kCaches,
                                                     [](CAttributeCache_Singleton& cache) { cache.Clear(); });

}  // namespace

CCriticalSection2& AttributeCacheLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

CAttributeCache_Singleton* CAttributeCache_Singleton::GetInstance() { return &g_instance.Get(); }

// Keys must match exactly, asterisk and colon included. The two keyword-map keys share map 2: once
// "*GPDKeywordMap:" is stored for a node, a query for "*PPDKeywordMap:" on that node returns the
// same value.
int CAttributeCache_Singleton::MapIndex(const char* key) {
  if (!key) return -1;
  static constexpr struct {
    const char* key;
    int map;
  } kKeys[] = {
      {"*OEMDataType:", 0}, {"*Featuretype:", 1}, {"*GPDKeywordMap:", 2}, {"*PPDKeywordMap:", 2},
      {"*InputType:", 3},   {"*Security:", 4},    {"*DataType:", 5},      {"*FeatureProperty:", 6},
  };
  for (const auto& k : kKeys)
    if (std::strcmp(k.key, key) == 0) return k.map;
  return -1;
}

void CAttributeCache_Singleton::Set(const NodeHandle* node, const char* key, const char* value) {
  // The null description acts as a key of its own, which keeps these entries apart from those of
  // real descriptions.
  Set(nullptr, node, key, value);
}

const char* CAttributeCache_Singleton::Get(const NodeHandle* node, const char* key) { return Get(nullptr, node, key); }

void CAttributeCache_Singleton::Set(const CDeviceDescription_PlugIn* description, const NodeHandle* node,
                                    const char* key, const char* value) {
  int map = MapIndex(key);
  if (map < 0 || !node || !value) return;
  CCriticalSectionLock hold(AttributeCacheLock());
  maps_[map].emplace(Key(description, node->node), value);  // an existing entry stays
}

const char* CAttributeCache_Singleton::Get(const CDeviceDescription_PlugIn* description, const NodeHandle* node,
                                           const char* key) {
  int map = MapIndex(key);
  if (map < 0 || !node) return nullptr;
  CCriticalSectionLock hold(AttributeCacheLock());
  auto it = maps_[map].find(Key(description, node->node));
  // The pointer is used after the lock is released, so it is good only as long as the
  // description's text exists.
  return it == maps_[map].end() ? nullptr : it->second;
}

void CAttributeCache_Singleton::Clear() {
  CCriticalSectionLock hold(AttributeCacheLock());
  for (auto& map : maps_) map.clear();
}

void CAttributeCache_Singleton::Forget(const CDeviceDescription_PlugIn* description) {
  CCriticalSectionLock hold(AttributeCacheLock());
  for (auto& map : maps_) {
    // Keys sort by description first and node second, so one description's entries lie side by
    // side. The range runs from node 0 to node 0xFFFFFFFF, both included, and leaves other
    // descriptions' entries in place.
    map.erase(map.lower_bound(Key(description, 0)), map.upper_bound(Key(description, ~DWORD{0})));
  }
}

void CAttributeCache_Singleton::ForgetDescription(const CDeviceDescription_PlugIn* description) {
  // Peek is used instead of GetInstance so that a cache is not created merely to be emptied.
  if (CAttributeCache_Singleton* cache = g_instance.Peek()) cache->Forget(description);
}

const char* GetCachedFeatureAttribute(CDeviceDescription_PlugIn* description, const NodeHandle& feature,
                                      const char* key) {
  if (!description || !key) return nullptr;
  CAttributeCache_Singleton* cache = CAttributeCache_Singleton::GetInstance();
  // The lock is not held between this lookup and the later Set. Two threads may both miss and
  // search; the first value stored stays.
  if (const char* cached = cache->Get(description, &feature, key)) return cached;
  NodeHandle child;
  // An absent child is not remembered, so each query for it searches again. The same holds for
  // keys without a map, which Set ignores.
  if (description->FindByKey(&feature, &child, key, 0) != S_OK) return nullptr;
  const char* value = description->GetNodeValue(&child);
  if (value) cache->Set(description, &feature, key, value);
  return value;
}

}  // namespace Qvpf

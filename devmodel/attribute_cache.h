// The process-wide cache of a few attributes of feature entries.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "common/critical_section.h"
#include "devmodel/device_description.h"
#include "platform/wintypes.h"

namespace Qvpf {

template <class T>
class CProcessObject;

// The lock of the attribute cache: its creation and every access.
CCriticalSection2& AttributeCacheLock();

// Values of "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:" and
// "*PPDKeywordMap:" (one map for both), "*InputType:", "*Security:",
// "*DataType:" and "*FeatureProperty:" by the node number of the feature
// entry.  The values point into the description's text and are not owned.
// The first value set for a node stays; keys without a map are ignored.
//
// A process may hold the descriptions of several drivers, whose node numbers
// mean different entries: entries are kept per description, and a
// description's entries go with it.  The forms
// without a description keep one set of their own (for a process with one
// description).
class CAttributeCache_Singleton {
 public:
  // The instance, made on first use under the lock and destroyed at process
  // exit.
  static CAttributeCache_Singleton* GetInstance();

  CAttributeCache_Singleton(const CAttributeCache_Singleton&) = delete;
  CAttributeCache_Singleton& operator=(const CAttributeCache_Singleton&) = delete;
  virtual ~CAttributeCache_Singleton() = default;

  virtual void Set(const NodeHandle* node, const char* key, const char* value);
  // Null when absent or when the key has no map.
  virtual const char* Get(const NodeHandle* node, const char* key);

  void Set(const CDeviceDescription_PlugIn* description, const NodeHandle* node, const char* key, const char* value);
  const char* Get(const CDeviceDescription_PlugIn* description, const NodeHandle* node, const char* key);

  // Forgets every entry (the process-wide reset of the tests).
  void Clear();
  // Forgets the entries of one description: its values point into its
  // image, and a later description may come to live at the same address.
  void Forget(const CDeviceDescription_PlugIn* description);
  // The same on the instance, when it exists (descriptions call it as they go).
  static void ForgetDescription(const CDeviceDescription_PlugIn* description);

 private:
  friend class CProcessObject<CAttributeCache_Singleton>;
  CAttributeCache_Singleton() = default;
  // The map number of a key (0 to 6), or -1 for a key without a map.
  static int MapIndex(const char* key);

  using Key = std::pair<const CDeviceDescription_PlugIn*, DWORD>;
  std::map<Key, const char*> maps_[7];
};

// An attribute of a feature entry through the attribute cache: a cached
// value, else the value of the first child with the key (which is cached
// then).  Null when the feature has no such child.
const char* GetCachedFeatureAttribute(CDeviceDescription_PlugIn* description, const NodeHandle& feature,
                                      const char* key);

}  // namespace Qvpf

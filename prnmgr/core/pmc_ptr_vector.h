// CPmcPtrVector: the core's growable array of owned pointers, each released
// by the vector's release function when it is removed or the vector goes.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "prnmgr/core/pms_value.h"

template <class T>
class CPmcPtrVector {
 public:
  using ReleaseFunction = void (*)(T*);

  explicit CPmcPtrVector(ReleaseFunction release_item) : release_item_(release_item) {}
  CPmcPtrVector(const CPmcPtrVector&) = delete;
  CPmcPtrVector& operator=(const CPmcPtrVector&) = delete;
  virtual ~CPmcPtrVector() { clear(); }

  virtual void release() { delete this; }
  virtual bool is_empty() const { return items_.empty(); }
  virtual std::size_t count() const { return items_.size(); }
  // Null when out of range.
  virtual T* at(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
  virtual T* first() const { return items_.empty() ? nullptr : items_.front(); }
  // Removes and releases every element, from the back.
  virtual void clear() {
    while (!items_.empty()) pop_back();
  }
  virtual void pop_back() {
    if (items_.empty()) return;
    T* item = items_.back();
    items_.pop_back();
    if (item != nullptr) release_item_(item);
  }
  // A null element is ignored; -3 when memory runs out (the element is not
  // adopted then).
  virtual int append(T* item) {
    if (item == nullptr) return PMS_OK;
    try {
      items_.push_back(item);
    } catch (const std::bad_alloc&) {
      return PMS_NO_MEMORY;
    }
    return PMS_OK;
  }

  // A new empty vector; -3 and null when memory runs out.
  static CPmcPtrVector* create(ReleaseFunction release_item, int* code) {
    CPmcPtrVector* v = new (std::nothrow) CPmcPtrVector(release_item);
    pms_set_err(code, v == nullptr ? PMS_NO_MEMORY : PMS_OK);
    return v;
  }

 private:
  std::vector<T*> items_;
  ReleaseFunction release_item_;
};

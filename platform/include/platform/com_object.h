// The reference counting and QueryInterface of a COM object, written once for
// the platform's objects, the stand-ins, the test fixtures and the plug-ins:
//
//   class Answer final : public plat::ComObject<IQvFakeAnswer, kAnswerIid> {
//    public:
//     int Answer() override { return 42; }
//   };
//   IQvFakeAnswer* answer = new Answer;  // one reference, the creator's
//
// ComObject<Interface, Iids...> implements the IUnknown part of Interface:
// - the object starts with one reference; AddRef and Release count
//   atomically and answer the new count; the last Release deletes it (the
//   destructor is protected: nothing else does);
// - QueryInterface answers IID_IUnknown and each of Iids (the interface's own
//   IID and those of its bases that it answers for) with the Interface
//   pointer, and any other IID that the derived class's QueryOther answers
//   with a pointer of its own; each answer holds one more reference.  Other
//   IIDs give E_NOINTERFACE and a null pointer, a null out pointer E_POINTER.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace plat {

template <class Interface, const IID&... Iids>
class ComObject : public Interface {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || ((riid == Iids) || ...))
      *object = static_cast<Interface*>(this);
    else
      *object = QueryOther(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  // The pointer that answers an IID beyond Interface's (a second interface,
  // a private control), or null.
  virtual void* QueryOther(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace plat

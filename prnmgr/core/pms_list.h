// IPmsList: the core's owning list of pointers (a circular doubly linked chain
// with one sentinel node).  Instances differ only in the item type and in the
// policy that adopts and releases an item.
#pragma once

#include <cstddef>
#include <new>

#include "prnmgr/core/pms_value.h"

template <class T>
class IPmsItemPolicy {
 public:
  // The pointer to store for an added item.
  virtual T* adopt(T* item) = 0;
  virtual void release(T* item) = 0;

 protected:
  virtual ~IPmsItemPolicy() = default;
};

// The usual policy: items are stored as given and freed with their release().
template <class T>
class CPmsReleasingPolicy final : public IPmsItemPolicy<T> {
 public:
  T* adopt(T* item) override { return item; }
  void release(T* item) override { item->release(); }
};

// Items that are not the list's to free (static objects).
template <class T>
class CPmsKeepingPolicy final : public IPmsItemPolicy<T> {
 public:
  T* adopt(T* item) override { return item; }
  void release(T*) override {}
};

template <class T>
class CPmsList;

// A position in a list; the caller releases it with release_iterator() (or
// release()) before the list goes.
template <class T>
class CPmsListIterator {
 public:
  void release() { delete this; }
  virtual ~CPmsListIterator() = default;

 private:
  friend class CPmsList<T>;
  void* position_ = nullptr;  // the node it stands on; the sentinel at the end
};

template <class T>
class IPmsList {
 public:
  using Iterator = CPmsListIterator<T>;

  virtual int push_front(T* item) = 0;
  virtual int push_back(T* item) = 0;
  virtual void pop_front() = 0;
  virtual void pop_back() = 0;
  virtual void clear() = 0;
  virtual std::size_t size() const = 0;
  virtual Iterator* begin(int* err) = 0;
  virtual void rewind(Iterator* it) = 0;
  virtual void release_iterator(Iterator* it) = 0;
  virtual T* item_at(Iterator* it) = 0;
  virtual void advance(Iterator* it) = 0;
  // Unlinks the iterator's node and moves the iterator on; the item is not
  // released (the caller owns it now).
  virtual void erase_at(Iterator* it) = 0;
  virtual IPmsItemPolicy<T>* policy() = 0;
  virtual void release() = 0;

 protected:
  virtual ~IPmsList() = default;
};

template <class T>
class CPmsList final : public IPmsList<T> {
 public:
  using Iterator = CPmsListIterator<T>;

  // The policy is not owned; it outlives the list.
  explicit CPmsList(IPmsItemPolicy<T>* policy) : policy_(policy) {
    sentinel_.next = &sentinel_;
    sentinel_.prev = &sentinel_;
  }
  ~CPmsList() override { clear(); }

  int push_front(T* item) override { return link_after(&sentinel_, item); }
  int push_back(T* item) override { return link_after(sentinel_.prev, item); }

  void pop_front() override {
    if (count_ != 0) drop(sentinel_.next);
  }
  void pop_back() override {
    if (count_ != 0) drop(sentinel_.prev);
  }
  void clear() override {
    while (count_ != 0) pop_front();
  }
  std::size_t size() const override { return count_; }

  Iterator* begin(int* err) override {
    Iterator* it = new (std::nothrow) Iterator;
    if (it == nullptr) {
      pms_set_err(err, PMS_NO_MEMORY);
      return nullptr;
    }
    it->position_ = sentinel_.next;
    pms_set_err(err, PMS_OK);
    return it;
  }
  void rewind(Iterator* it) override {
    if (it != nullptr) it->position_ = sentinel_.next;
  }
  void release_iterator(Iterator* it) override {
    if (it != nullptr) it->release();
  }
  T* item_at(Iterator* it) override {
    if (it == nullptr) return nullptr;
    Node* node = static_cast<Node*>(it->position_);
    return node == &sentinel_ ? nullptr : node->item;
  }
  void advance(Iterator* it) override {
    if (it == nullptr) return;
    Node* node = static_cast<Node*>(it->position_);
    if (node != &sentinel_) it->position_ = node->next;
  }
  void erase_at(Iterator* it) override {
    if (it == nullptr || count_ == 0) return;
    Node* node = static_cast<Node*>(it->position_);
    if (node == &sentinel_) return;
    it->position_ = node->next;
    unlink(node);
    delete node;
  }
  IPmsItemPolicy<T>* policy() override { return policy_; }
  void release() override { delete this; }

 private:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    T* item = nullptr;
  };

  int link_after(Node* at, T* item) {
    if (item == nullptr) return PMS_BAD_ARGUMENT;
    Node* node = new (std::nothrow) Node;
    if (node == nullptr) return PMS_NO_MEMORY;
    node->item = policy_->adopt(item);
    node->prev = at;
    node->next = at->next;
    at->next->prev = node;
    at->next = node;
    ++count_;
    return PMS_OK;
  }
  void unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --count_;
  }
  void drop(Node* node) {
    unlink(node);
    T* item = node->item;
    delete node;
    policy_->release(item);
  }

  Node sentinel_;
  std::size_t count_ = 0;
  IPmsItemPolicy<T>* policy_;
};

// A new empty list with the releasing policy; -3 and null when memory runs out.
template <class T>
IPmsList<T>* pms_create_releasing_list(int* err) {
  static CPmsReleasingPolicy<T> policy;
  IPmsList<T>* list = new (std::nothrow) CPmsList<T>(&policy);
  pms_set_err(err, list == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return list;
}

class IPmsSnmpPacket;
class IPmsPdu;
using IPmsSnmpPacketList = IPmsList<IPmsSnmpPacket>;
using IPmsPduList = IPmsList<IPmsPdu>;

// The answers of a broadcast, one packet per answering device.
IPmsSnmpPacketList* core_create_packet_list(int* err);
// The rows of a table read, one response PDU per row.
IPmsPduList* pmc_create_value_list(int* err);

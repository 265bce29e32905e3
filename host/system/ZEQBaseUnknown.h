// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BASE_UNKNOWN_H
#define ZEQ_BASE_UNKNOWN_H

#include "HostMonitor.h"
#include "IUnknown.h"
#include "ZEQMetaClass.h"

#include <atomic>
#include <cstddef>
#include <new>

extern const IID IID_ZEQBaseUnknown;

/// The base of every object of the object modeler: reference counting that
/// starts at one, interface queries, and the per-class modeler queries.
/// Objects are allocated through the modeler's allocator, which gives null
/// instead of throwing when no memory can be had.
class ZEQBaseUnknown : public IUnknown {
public:
  ZEQBaseUnknown();
  ZEQBaseUnknown(const ZEQBaseUnknown&) = delete;
  ZEQBaseUnknown& operator=(const ZEQBaseUnknown&) = delete;

  /// Answers from FindInterface; the answer carries one reference.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  // Inline, and on the object's own count only: every interface call of a
  // client pays for these.
  ULONG AddRef() override { return record_.references.fetch_add(1, std::memory_order_relaxed) + 1; }
  /// Deletes the object when the count reaches zero.
  ULONG Release() override {
    ULONG left = record_.references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
      delete this;
    return left;
  }

protected:
  /// The interface `iid` as this object implements it, without a reference;
  /// null when unsupported. Classes that implement interfaces extend it.
  virtual void* FindInterface(const IID& iid);

public:
  /// The by-name form: knows only "IUnknown" and "ZEQBaseUnknown" here.
  virtual HRESULT QueryInterface(const char* interfaceName, void** out);
  virtual ~ZEQBaseUnknown();
  virtual ZEQMetaClass* GetMetaObject() const;
  /// The identity that the class's meta-class records; 0 without one.
  virtual ZEQClassIdentity GetClassIdentity() const;
  /// What the class's meta-class answers; 0 without one.
  virtual int IsAKindOf(const char* className) const;
  virtual void* GetImpl();
  virtual int ChangeComponentState(int fromState, int toState);

  static ZEQMetaClass* MetaObject();

  /// The modeler's allocator: null when no memory can be had, never throws.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* memory) noexcept;
  /// For classes laid out on cache lines.
  static void* operator new(std::size_t size, std::align_val_t alignment) noexcept;
  static void operator delete(void* memory, std::align_val_t alignment) noexcept;
  /// Placement form, for storage the caller already holds.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

  /// The objects an adhesion attached this object to (ToCreateBOA); borrowed.
  /// Few objects have one, so they are kept beside the objects, not in each.
  /// False, with nothing recorded, when no memory could be had for it.
  bool SetAdhesion(ZEQBaseUnknown* host, ZEQBaseUnknown* outer);
  ZEQBaseUnknown* GetAdhesionHost() const;
  ZEQBaseUnknown* GetAdhesionOuter() const;

  ULONG GetReferenceCount() const { return record_.references.load(); }

private:
  HostObjectRecord record_;
};

#endif

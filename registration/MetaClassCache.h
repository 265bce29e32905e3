// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_META_CLASS_CACHE_H
#define ZEQ_META_CLASS_CACHE_H

#include "ZEQMetaClass.h"
#include "om_guard.h"

#include <atomic>
#include <cstdint>

/// One class's meta-class, created on first demand and kept for the life of
/// the module. The cache is read without a lock; creation is double-checked
/// under the modeler's guard and published with release ordering, so a
/// reader that finds the cache set also sees the complete meta-class.
class MetaClassCache {
public:
  constexpr MetaClassCache() = default;

  /// The meta-class if it is created, else null: the unlocked read alone,
  /// for callers that keep it inline.
  ZEQMetaClass* Cached() const { return cache_.load(std::memory_order_acquire); }

  /// The cached meta-class, created from the six values when the cache is
  /// empty. `base` is called only then, under the guard. When the modeler
  /// gives null the cache stays empty and the next demand asks again.
  template <class BaseFn>
  ZEQMetaClass* Get(const char* className, ENUMTypeOfClass kind, BaseFn base, const char* lateType,
                    std::uint64_t size) {
    ZEQMetaClass* meta = Cached();
    if (meta)
      return meta;
    return Create(className, kind, base, lateType, size);
  }

private:
  // Out of line, so that the cached read above stays a load and a test.
  template <class BaseFn>
  [[gnu::noinline]] ZEQMetaClass* Create(const char* className, ENUMTypeOfClass kind, BaseFn base,
                                         const char* lateType, std::uint64_t size) {
    om_guard guard;
    ZEQMetaClass* meta = cache_.load(std::memory_order_relaxed);
    if (meta)
      return meta;
    meta = fct_RetrieveMetaObject(className, kind, base(), lateType, "ZEQImmROQNavBaseUI", size);
    if (meta)
      cache_.store(meta, std::memory_order_release);
    return meta;
  }

  std::atomic<ZEQMetaClass*> cache_{nullptr};
};

/// The class identity a meta-class records; 0 when there is no meta-class.
inline ZEQClassIdentity IdentityOf(const ZEQMetaClass* meta) {
  return meta ? meta->GetClassIdentity() : 0;
}

/// The meta-class's IsAKindOf; 0 when there is no meta-class.
inline int KindOf(const ZEQMetaClass* meta, const char* className) {
  return meta ? meta->IsAKindOf(className) : 0;
}

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_META_OBJECT_H
#define ZEQ_HOST_META_OBJECT_H

#include "ZEQMetaClass.h"
#include "om_guard.h"

#include <atomic>

/// The host's own classes create their meta-classes the same way modules do:
/// a double-checked cache, filled under the modeler's guard.
template <class BaseFn>
ZEQMetaClass* HostMetaObject(std::atomic<ZEQMetaClass*>& cache, const char* className,
                             ENUMTypeOfClass kind, BaseFn base, std::uint64_t size) {
  ZEQMetaClass* meta = cache.load(std::memory_order_acquire);
  if (meta)
    return meta;
  om_guard guard;
  meta = cache.load(std::memory_order_relaxed);
  if (!meta) {
    meta = fct_RetrieveMetaObject(className, kind, base(), "ZEQNull", "ZEQSystem", size);
    cache.store(meta, std::memory_order_release);
  }
  return meta;
}

#endif

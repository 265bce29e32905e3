// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_OM_GUARD_H
#define ZEQ_OM_GUARD_H

/// The object modeler's guard: holds the modeler's one lock from its
/// construction to its destruction. The thread that holds it may take it again.
class om_guard {
public:
  om_guard();
  ~om_guard();
  om_guard(const om_guard&) = delete;
  om_guard& operator=(const om_guard&) = delete;
};

#endif

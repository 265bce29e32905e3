// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_BACKEND_CONFORMANCE_TRAITS_H
#define ZEQ_HOST_BACKEND_CONFORMANCE_TRAITS_H

// What "held" means differs between backends, and a workstation class says
// where its backend's differs from a file store's with static members; one
// left out keeps the file store's meaning:
//
//   // A load while another holds the store reads what was last committed
//   // (a server's snapshot), where a file store reads nothing.
//   static constexpr bool ReadsWhileHeld = true;

#include <type_traits>

template <class Workstation, class = void> struct ReadsWhileHeld : std::false_type {};
template <class Workstation>
struct ReadsWhileHeld<Workstation, std::void_t<decltype(Workstation::ReadsWhileHeld)>>
    : std::bool_constant<Workstation::ReadsWhileHeld> {};

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SERVICES_COMPONENT_UUID_H
#define ZEQ_SERVICES_COMPONENT_UUID_H

#include <string>

/// The UUID that stands for a component in the history, derived from the
/// host's identifier of the component (a name-based, SHA-1 UUID), so that a
/// component keeps its UUID from one session to the next. Lower-case text in
/// the 8-4-4-4-12 form; the empty identifier gives the empty text.
std::string ComponentUuid(const std::string& identifier);

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_MODULE_EXPORT_H
#define ZEQ_MODULE_EXPORT_H

/// Marks one of the module's few exported functions: a plain C name with
/// default visibility, while everything else in the module stays hidden.
#define ZEQ_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#endif

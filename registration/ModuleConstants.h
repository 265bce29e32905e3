// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_MODULE_CONSTANTS_H
#define ZEQ_MODULE_CONSTANTS_H

#include "ZEQString.h"

/// The argument of the impact command, "PLMImpactsOn". Built at load,
/// before the module object, and destroyed last at unload.
extern const ZEQString PLMImpactsOnArgument;

#endif

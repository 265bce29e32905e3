// SPDX-License-Identifier: Apache-2.0
// The identifiers of the frame's interfaces.
#include "ZEQIAdpType.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQIAlias.h"
#include "ZEQIImmExtendedSelection.h"
#include "ZEQIPLMComponent.h"

// Defines the identifiers of the frame's interfaces, the values that the FindInterface overrides
// compare a requested IID with. The five differ only in their second field and last byte, so a new
// entry must change these to stay distinct.
const IID IID_ZEQIAlias = {0x5a455100, 0x0101, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x11}};
const IID IID_ZEQIAdpType = {0x5a455100, 0x0102, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x12}};
const IID IID_ZEQIPLMComponent = {0x5a455100, 0x0103, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x13}};
const IID IID_ZEQIImmExtendedSelection = {0x5a455100, 0x0104, 0x4000,
                                          {0x80, 0, 0, 0, 0, 0, 0, 0x14}};
const IID IID_ZEQIAfrStatusBarAddin = {0x5a455100, 0x0105, 0x4000,
                                       {0x80, 0, 0, 0, 0, 0, 0, 0x15}};

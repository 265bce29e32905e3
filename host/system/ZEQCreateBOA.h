// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CREATE_BOA_H
#define ZEQ_CREATE_BOA_H

#include "ZEQResult.h"

class IUnknown;
class ZEQBaseUnknown;
class ZEQMetaClass;

/// A construction routine: the new object with one reference, or null.
using ZEQConstructionRoutine = ZEQBaseUnknown* (*)();

/// Creation by adhesion: makes an object with `construct`, attaches it to
/// `host` and `outer` (borrowed), and gives it as the interface `iid` with
/// one reference. Null when the routine gives none, when the object is not of
/// the class `implementation`, or when it lacks the interface; the object is
/// released then.
IUnknown* ToCreateBOA(ZEQBaseUnknown* host, ZEQBaseUnknown* outer, ZEQMetaClass* implementation,
                      const IID& iid, ZEQConstructionRoutine construct);

#endif

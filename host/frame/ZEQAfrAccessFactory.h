// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_AFR_ACCESS_FACTORY_H
#define ZEQ_AFR_ACCESS_FACTORY_H

#include "ZEQString.h"

class ZEQCmdAccess;

/// Makes the frame's accesses.
class ZEQAfrAccessFactory {
public:
  /// A new access of class `accessClass` ("ZEQCmdStarter" is the one class
  /// known) named `name`, with one reference for the caller; null for an
  /// unknown class, an empty name, or when no memory could be had.
  static ZEQCmdAccess* NewAccess(const ZEQString& accessClass, const ZEQString& name);
  /// Makes `access` run the header named `headerIdentifier`; a null access
  /// is ignored.
  static void SetAccessCommand(ZEQCmdAccess* access, const ZEQString& headerIdentifier);
};

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_TYPE_TABLE_H
#define ZEQ_FRM_TYPE_TABLE_H

#include <map>
#include <string>

class ZEQFrmAdpType;
class ZEQUnicodeString;

/// The type objects of a set of components, one per modeler name: every
/// component of a type shares its type object, as the frame's own data does,
/// so that judging a thousand components of ten types reads ten type
/// objects, not a thousand. Holds one reference to each type until it goes.
class ZEQFrmTypeTable {
public:
  ZEQFrmTypeTable() = default;
  ~ZEQFrmTypeTable() { Clear(); }
  ZEQFrmTypeTable(const ZEQFrmTypeTable&) = delete;
  ZEQFrmTypeTable& operator=(const ZEQFrmTypeTable&) = delete;

  /// The type named `modelerName`, made on first use; borrowed: a component
  /// given it takes its own reference. Null when no memory could be had.
  ZEQFrmAdpType* Get(const ZEQUnicodeString& modelerName);
  /// Releases every type; those no component holds go.
  void Clear();

private:
  std::map<std::u16string, ZEQFrmAdpType*, std::less<>> types_;
};

#endif

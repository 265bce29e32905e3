#ifndef ZEQ_FRM_EDITOR_H
#define ZEQ_FRM_EDITOR_H

#include "ZEQBaseUnknown.h"
#include "ZEQPathElement.h"

class ZEQCSO;

/// A document editor: its active path and its current set of objects.
class ZEQFrmEditor : public ZEQBaseUnknown {
public:
  /// `cso` may be null; the editor holds one reference to it.
  ZEQFrmEditor(const ZEQPathElement& activePath, ZEQCSO* cso);
  ~ZEQFrmEditor() override;

  /// The editor's own active path.
  const ZEQPathElement& GetActivePath() const;
  /// The current set of objects, or null; no reference is given.
  ZEQCSO* GetCSO() const;

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

private:
  ZEQPathElement activePath_;
  ZEQCSO* cso_;
};

#endif

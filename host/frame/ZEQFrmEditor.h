// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_EDITOR_H
#define ZEQ_FRM_EDITOR_H

#include "ZEQBaseUnknown.h"
#include "ZEQPathElement.h"

#include <vector>

class ZEQCSO;
class ZEQFrmPLMComponent;
class ZEQFrmSelectionRoot;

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

  /// What the top element of a new editor's active path is.
  enum class TopElement {
    Selection, ///< a selection root offering ZEQIImmExtendedSelection
    Plain,     ///< an object without that interface
    None,      ///< the path is empty
  };
  /// A new editor with one reference, or null without memory.
  static ZEQFrmEditor* Make(TopElement top, bool withCSO);

  /// The selection root at the top of the path, or null.
  ZEQFrmSelectionRoot* GetSelectionRoot() const { return selectionRoot_; }
  /// Makes these the selection (null entries allowed), then has the CSO,
  /// if any, announce the change. False when the editor has no root.
  bool Select(const std::vector<ZEQFrmPLMComponent*>& components,
              const std::vector<ZEQFrmPLMComponent*>& contexts);

private:
  ZEQFrmSelectionRoot* selectionRoot_ = nullptr; // held through the path
  ZEQPathElement activePath_;
  ZEQCSO* cso_;
};

#endif

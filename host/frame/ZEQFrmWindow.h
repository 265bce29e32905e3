// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_WINDOW_H
#define ZEQ_FRM_WINDOW_H

#include "ZEQBaseUnknown.h"

#include <string>

class ZEQFrmEditor;

/// A document window. Its layout publishes WINDOW_ACTIVATED and
/// WINDOW_DELETED with the window as sender.
class ZEQFrmWindow : public ZEQBaseUnknown {
public:
  /// `editor` may be null; the window holds one reference to it.
  ZEQFrmWindow(const std::string& name, ZEQFrmEditor* editor);
  ~ZEQFrmWindow() override;

  static const char* WINDOW_ACTIVATED();
  static const char* WINDOW_DELETED();

  const std::string& GetName() const { return name_; }
  ZEQFrmEditor* GetEditor() const { return editor_; }

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

private:
  std::string name_;
  ZEQFrmEditor* editor_;
};

#endif

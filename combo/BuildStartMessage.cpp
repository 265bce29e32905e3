// SPDX-License-Identifier: Apache-2.0
#include "BuildStartMessage.h"

#include "ZEQMsgCatalog.h"
#include "ZEQString.h"
#include "ZEQUnicodeString.h"

// Looks up a message under a dotted key, reading `text` as the default before the assignment
// overwrites it with the result.
int BuildStartMessage(const ZEQString& key, ZEQUnicodeString& text) {
  ZEQString catalog("ZEQPLMToolbarImpactHeader");
  ZEQString messageKey = catalog;
  messageKey.Append(".").Append(key).Append(".StartMsg");
  text = ZEQMsgCatalog::BuildMessage(catalog, messageKey, nullptr, 0, text, nullptr);
  return 0;
}

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BUILD_START_MESSAGE_H
#define ZEQ_BUILD_START_MESSAGE_H

class ZEQString;
class ZEQUnicodeString;

/// Replaces `text`, which holds the default text of `key` ("ClearHistory",
/// "MultiSelection" or "ReadyForSelection"), with the catalog's message
/// "ZEQPLMToolbarImpactHeader.<key>.StartMsg", or leaves the default when the
/// catalog has none. Always 0.
int BuildStartMessage(const ZEQString& key, ZEQUnicodeString& text);

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_UNICODE_CHAR_H
#define ZEQ_UNICODE_CHAR_H

/// One UTF-16 code unit of a ZEQUnicodeString.
using ZEQUnicodeChar = char16_t;

#endif

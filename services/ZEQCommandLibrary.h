// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_COMMAND_LIBRARY_H
#define ZEQ_COMMAND_LIBRARY_H

// What a command library exports to the host program. A command header names
// a library and a command class; the host loads the library by that name and
// asks its one entry point for the class. Plain C, so that the host and the
// library need not share anything but this header.

extern "C" {

/// One selected component the host starts a command on. Every text is UTF-8
/// and never null; the empty text stands for "none".
struct ZEQCommandItem {
  const char* identifier;        ///< the host's identifier of the component
  const char* displayName;       ///< its display name
  const char* typeName;          ///< the modeler name of its type
  const char* contextIdentifier; ///< the identifier of its context
  const char* contextName;       ///< the display name of its context
};

/// What the host hands a command when it starts it.
struct ZEQCommandInput {
  const char* argument; ///< the header's argument; never null
  const ZEQCommandItem* items;
  int itemCount;
};

/// Kinds of report a command makes to the host.
enum ZEQCommandReportKind {
  ZEQCommandOutput = 0,  ///< a line of the command's result, for the user
  ZEQCommandWarning = 1, ///< something went wrong but the command went on
  ZEQCommandError = 2,   ///< why the command did not run
};

/// Receives one report; `text` is one line without its line end.
typedef void (*ZEQCommandReport)(void* sink, int kind, const char* text);

/// Runs a command; 0 when it ran, negative when it did not (after an error
/// report that says why).
typedef int (*ZEQCommandStart)(const ZEQCommandInput* input, ZEQCommandReport report, void* sink);

/// The entry point every command library exports: the start routine of
/// `commandClass`, or null when the library has no such class.
typedef ZEQCommandStart (*ZEQFindCommandFunction)(const char* commandClass);
}

/// The name under which a command library exports its entry point.
#define ZEQ_COMMAND_LIBRARY_ENTRY "ZEQFindCommand"

#endif

// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_INTERPRETER_H
#define ZEQ_HOST_JOURNAL_INTERPRETER_H

#include "JournalLanguage.h"

class HostSession;
class JournalCommand;
class SessionFrontEnd;

/// Carries out journal lines on a session: each line is checked as its
/// entry in the language says, then becomes the session's operation, or
/// the front end's where a user would use the widgets.
class JournalInterpreter {
public:
  /// `frontEnd` null: the session is its own front end. Both must outlive
  /// the interpreter.
  explicit JournalInterpreter(HostSession& session, SessionFrontEnd* frontEnd = nullptr);

  /// Carries out `command`. Throws CommandError when it cannot be carried
  /// out; nothing of it happened then unless the message says so. Returns
  /// false once the session has ended (after `quit`); an empty command
  /// does nothing.
  bool Execute(const JournalCommand& command);

  HostSession& Session() const { return session_; }

private:
  friend class JournalLanguage; // the table names the handlers
  using Words = JournalLanguage::Words;

  void Env(const Words& args);
  void Prefs(const Words& args);
  void Message(const Words& args);
  void Icon(const Words& args);
  void Load(const Words& args);
  void Start(const Words& args);
  void Quit(const Words& args);
  void Component(const Words& args);
  void Window(const Words& args);
  void Select(const Words& args);
  void Refresh(const Words& args);
  void Pick(const Words& args);
  void Undo(const Words& args);
  void Combo(const Words& args);
  void Impact(const Words& args);
  void Wait(const Words& args);

  /// The name of an open window.
  const std::string& WindowNamed(const JournalWord& word, bool needsEditor = false) const;
  /// For a person reading along only.
  void Note(const std::string& text);

  HostSession& session_;
  SessionFrontEnd& frontEnd_;
  const JournalLanguage::Command* running_ = nullptr;
};

#endif

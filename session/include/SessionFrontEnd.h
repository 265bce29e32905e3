// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_FRONT_END_H
#define ZEQ_HOST_SESSION_FRONT_END_H

#include "ComboView.h"

#include <string>
#include <vector>

/// Carries out what a journal line does that a user would do with the
/// front end's widgets. The journal interpreter checks a line first, then
/// hands it here; the session itself is the plain front end, and a front end
/// with widgets drives them so that they call the session as a user would.
class SessionFrontEnd {
public:
  virtual ~SessionFrontEnd() = default;

  /// Each names an open window; each throws CommandError as the session's
  /// operation of the same name does.
  virtual void ActivateWindow(const std::string& window) = 0;
  virtual void CloseWindow(const std::string& window) = 0;
  /// Component and context identifiers, "" for a null entry, all defined.
  virtual void Select(const std::string& window, const std::vector<std::string>& components,
                      const std::vector<std::string>& contexts) = 0;
  /// `line` is a line of the combo.
  virtual void Pick(int line) = 0;
  /// Takes back the last clear of the history, as the front end's user
  /// does; throws CommandError when there is nothing to undo.
  virtual void Undo() = 0;
  /// What the front end shows of the combo, for `combo` to print.
  virtual ComboView ShownCombo() = 0;
  /// Lets the front end's own loop run, taking in what other programs
  /// record in the history as it does while idle, until what the combo shows
  /// changed or `milliseconds` passed.
  virtual void WaitForChange(int milliseconds) = 0;
  /// Sets the process's variable `name` to `*value`, or unsets it when
  /// `value` is null, for the journal's `env`. The plain way is setenv; a
  /// front end whose other threads read the environment overrides it with
  /// a way they take part in.
  virtual void SetEnvironment(const std::string& name, const std::string* value);
};

#endif

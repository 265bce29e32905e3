// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_FRONT_END_H
#define ZEQ_HOST_SESSION_FRONT_END_H

#include <ostream>
#include <string>
#include <vector>

class ZEQFrmWindow;

/// A front end that shows the session in widgets of its own. The session
/// checks a journal command first, then hands what a user would do with the
/// widgets to the front end, which does it through them and comes back to
/// HostSession's matching operation (ActivateWindow, CloseWindow,
/// SelectComponents, PickLine); `combo` is printed from what the front end
/// shows. Without a front end the session does each of these itself.
class SessionFrontEnd {
public:
  virtual ~SessionFrontEnd() = default;

  virtual void ActivateWindow(ZEQFrmWindow& window) = 0;
  virtual void CloseWindow(ZEQFrmWindow& window) = 0;
  /// Component and context identifiers, "" for a null entry, all defined.
  virtual void Select(ZEQFrmWindow& window, const std::vector<std::string>& components,
                      const std::vector<std::string>& contexts) = 0;
  /// `line` is a line of the combo.
  virtual void Pick(int line) = 0;
  /// Prints the combo in ComboPrinter's format.
  virtual void PrintCombo(std::ostream& out) = 0;
  /// The texts of the combo's lines as shown.
  virtual std::vector<std::string> ComboTexts() = 0;
  /// Lets the front end's own loop run (taking in other programs' changes
  /// to the history as it does while idle) until what the combo shows
  /// changed or `milliseconds` passed.
  virtual void WaitForChange(int milliseconds) = 0;
};

#endif

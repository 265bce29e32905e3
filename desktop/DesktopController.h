// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_CONTROLLER_H
#define ZEQ_DESKTOP_DESKTOP_CONTROLLER_H

#include "DocumentWindow.h"
#include "HostSession.h"
#include "ProductFile.h"

#include <string>
#include <vector>

class SessionFrontEnd;

/// Turns what the user does in the window into the session's operations
/// and says what came of them; the window shows it. Each operation throws
/// CommandError as the session does, and then nothing of it happened.
class DesktopController {
public:
  explicit DesktopController(HostSession& session) : session_(session) {}

  /// Defines the components of `product` the session does not know yet (an
  /// identifier names one component in every product) and opens a window
  /// for it, named after the product, " (2)" and on where that is taken,
  /// which shows those components. Returns the window's name.
  std::string OpenProduct(const ProductFile& product);
  /// The components defined so far, as the tree of a window no product
  /// describes: every one at the top.
  std::vector<ProductFile::Component> SessionComponents() const;
  /// The user's selection in `window`, in the order it was made.
  void Select(const std::string& window, const std::vector<DocumentWindow::Picked>& picked);
  /// The user made `window` current; nothing when it is already.
  void Activate(const std::string& window);
  void Close(const std::string& window);

  /// What a pick came to.
  struct Picked {
    HostSession::HistoryLine revealed; ///< for a history line
    int cleared = 0;                   ///< for the clear line: the entries it took
  };
  /// Picks `line`; a history line is revealed through `reveal`.
  Picked Pick(int line, SessionFrontEnd& reveal);
  /// What Undo puts back.
  struct Restored {
    int count = 0;
    bool saved = false; ///< false: kept for the next save, whose warning says so
  };
  /// Takes back the last clear; nothing when there is none.
  Restored Undo();
  /// The clear again, as the user chose it before; nothing without one to
  /// make again.
  Picked Redo(SessionFrontEnd& reveal);
  bool CanUndo() const { return session_.ClearedCount() > 0; }
  /// An undone clear, and a history to clear.
  bool CanRedo() const;
  void RunImpact() { session_.RunImpact(); }
  /// Loads the module and starts its tool, each unless done already.
  void StartTool();

private:
  HostSession& session_;
  bool undone_ = false; // the last clear was taken back
};

#endif

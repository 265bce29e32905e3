// SPDX-License-Identifier: Apache-2.0
#include "DesktopActions.h"

#include "DesktopTexts.h"
#include "IconLibrary.h"

#include <QAction>
#include <QIcon>

namespace {
using K = QKeySequence;
using N = DesktopActions::Needs;
} // namespace

// Describes the actions in one table, builds a QAction from each row, and switches them on or off
// from a snapshot of the program's state. The constructor files each action in actions_ under its
// row's id, and Update walks the same table to find it again, so an id without a row of its own
// would get no action. The table is built once, at the first call, and both walks share it.
const std::array<DesktopActions::Entry, DesktopActions::Count>& DesktopActions::Table() {
  // Keys written out where desktops agree on more than the platform's
  // theme lists (Close), or where it may list none (Quit); the documents'
  // own window menus carry none, so that no key is claimed twice.
  static const std::array<Entry, Count> table = {{
      {Open, "OpenAction", "Action.Open", "&Open product...", nullptr, K::Open, "document-open",
       "Product", N::Nothing, false},
      {Close, "CloseAction", "Action.Close", "&Close", "Ctrl+W; Ctrl+F4", K::UnknownKey,
       "document-close", nullptr, N::Document, false},
      {CloseAll, "CloseAllAction", "Action.CloseAll", "Close &All", "Ctrl+Shift+W", K::UnknownKey,
       "window-close", nullptr, N::Documents, false},
      {Quit, "QuitAction", "Action.Quit", "&Quit", "Ctrl+Q", K::UnknownKey, "application-exit",
       nullptr, N::Nothing, false},
      {Undo, "UndoClearAction", "Action.UndoClear", "&Undo Clear History", nullptr, K::Undo,
       "edit-undo", nullptr, N::Undo, false},
      {Redo, "RedoClearAction", "Action.RedoClear", "&Redo Clear History", "Ctrl+Shift+Z; Ctrl+Y",
       K::UnknownKey, "edit-redo", nullptr, N::Redo, false},
      {Impact, "ImpactAction", "Action.Impact", "Impact", "Ctrl+I", K::UnknownKey, nullptr,
       "Impact", N::Selection, false},
      {ClearLine, "ClearLineAction", "Action.ClearLine", "Offer &Clearing the History", nullptr,
       K::UnknownKey, "edit-clear-history", nullptr, N::Nothing, true},
      {FullScreen, "FullScreenAction", "Action.FullScreen", "F&ull Screen Mode", "F11",
       K::UnknownKey, "view-fullscreen", nullptr, N::Nothing, true},
      {Tile, "TileAction", "Action.Tile", "&Tile", nullptr, K::UnknownKey, nullptr, nullptr,
       N::Documents, false},
      {Cascade, "CascadeAction", "Action.Cascade", "&Cascade", nullptr, K::UnknownKey, nullptr,
       nullptr, N::Documents, false},
      {Next, "NextAction", "Action.Next", "Ne&xt", "Ctrl+Tab; Ctrl+F6", K::UnknownKey, "go-next",
       nullptr, N::TwoDocuments, false},
      {Previous, "PreviousAction", "Action.Previous", "Pre&vious", "Ctrl+Shift+Tab; Ctrl+Shift+F6",
       K::UnknownKey, "go-previous", nullptr, N::TwoDocuments, false},
      {Help, "HelpAction", "Action.Help", "ZEQ Desktop &Help", nullptr, K::HelpContents,
       "help-contents", nullptr, N::Nothing, false},
      {About, "AboutAction", "Action.About", "&About ZEQ Desktop", nullptr, K::UnknownKey,
       "help-about", nullptr, N::Nothing, false},
      {AboutQt, "AboutQtAction", "Action.AboutQt", "About &Qt", nullptr, K::UnknownKey, nullptr,
       nullptr, N::Nothing, false},
  }};
  return table;
}

DesktopActions::DesktopActions(IconLibrary& icons, QObject* parent) : QObject(parent) {
  for (const Entry& entry : Table()) {
    // Parented to this object, the action is deleted along with it.
    auto* action = new QAction(DesktopTexts::Text(entry.key, entry.english), this);
    action->setObjectName(entry.name);
    // Written-out keys win over the standard ones. "Ctrl+W; Ctrl+F4" becomes two shortcuts, read
    // as portable text so that the key names do not depend on the user's language. A row with
    // neither, such as Tile, gets no shortcut.
    if (entry.keys)
      action->setShortcuts(QKeySequence::listFromString(entry.keys, QKeySequence::PortableText));
    else if (entry.standard != QKeySequence::UnknownKey)
      action->setShortcuts(entry.standard);
    // The theme's picture where the desktop has one, so that the window
    // looks like its neighbours; the project's own otherwise.
    const QIcon own = entry.ownIcon ? icons.Icon(entry.ownIcon) : QIcon();
    // Open names both pictures, so its own one stands in when the theme lacks "document-open".
    // Impact names only its own and takes the second branch; Tile names neither and stays without
    // an icon.
    if (entry.themeIcon)
      action->setIcon(QIcon::fromTheme(entry.themeIcon, own));
    else if (!own.isNull())
      action->setIcon(own);
    action->setCheckable(entry.checkable);
    actions_[entry.id] = action;
  }
}

// Works out every action afresh from the state given and remembers nothing of earlier calls, so it
// has to be called again whenever part of that state changes.
void DesktopActions::Update(const State& state) {
  for (const Entry& entry : Table()) {
    // Actions that need nothing keep this value, and so would a need that has no case below.
    bool enabled = true;
    switch (entry.needs) {
    case Needs::Nothing:
      break;
    case Needs::Selection:
      enabled = state.tool && state.current && state.selection;
      break;
    case Needs::Document:
      enabled = state.current;
      break;
    case Needs::Documents:
      // With one document open, Close All, Tile and Cascade are enabled, while Next and Previous
      // stay disabled because they ask for more than one.
      enabled = state.documents > 0;
      break;
    case Needs::TwoDocuments:
      enabled = state.documents > 1;
      break;
    case Needs::Undo:
      enabled = state.undo;
      break;
    case Needs::Redo:
      enabled = state.redo;
      break;
    }
    // A disabled action ignores its shortcut too, so this governs the keys as well as the menu
    // entries.
    actions_[entry.id]->setEnabled(enabled);
  }
}

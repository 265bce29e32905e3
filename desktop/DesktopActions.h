// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_ACTIONS_H
#define ZEQ_DESKTOP_DESKTOP_ACTIONS_H

#include <QKeySequence>
#include <QObject>

#include <array>

class IconLibrary;
class QAction;

/// The window's actions, made from one table: each one's name, text, keys,
/// icon and what it needs to be offered, so that menus, tool bar and the
/// enabled states all read the same entries. The window connects what each
/// does.
class DesktopActions : public QObject {
  Q_OBJECT
public:
  enum Id {
    Open,
    Close,
    CloseAll,
    Quit,
    Undo,
    Redo,
    Impact,
    ClearLine,
    FullScreen,
    Tile,
    Cascade,
    Next,
    Previous,
    Help,
    About,
    AboutQt,
    Count
  };
  /// What an action needs before it is offered.
  enum class Needs { Nothing, Selection, Document, Documents, TwoDocuments, Undo, Redo };

  struct Entry {
    Id id;
    const char* name; ///< the object name, the same in every language
    const char* key;  ///< its text's key in the catalog ZEQDesktop
    const char* english;
    /// Keys in portable text ("Ctrl+W; Ctrl+F4"); null: the platform's
    /// `standard` ones.
    const char* keys;
    QKeySequence::StandardKey standard;
    const char* themeIcon; ///< from the icon theme; null: none
    const char* ownIcon;   ///< the project's own picture, where the theme has none
    Needs needs;
    bool checkable;
  };

  /// What the window has now, which the enabled states follow.
  struct State {
    bool tool = false;      ///< the impact command is there
    bool selection = false; ///< the current document has a selection
    int documents = 0;
    bool current = false; ///< a document is current
    bool undo = false;
    bool redo = false;
  };

  /// Every action, in the order of Id.
  static const std::array<Entry, Count>& Table();

  DesktopActions(IconLibrary& icons, QObject* parent);

  QAction* operator[](Id id) const { return actions_[id]; }
  /// Each action enabled as what it needs is there.
  void Update(const State& state);

private:
  std::array<QAction*, Count> actions_{};
};

#endif

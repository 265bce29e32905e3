// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_APPLICATION_FRAME_H
#define ZEQ_APPLICATION_FRAME_H

#include "ZEQFrmLayout.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ZEQAfrComboWrapper;
class ZEQCmdAccess;
class ZEQCommandHeader;
class ZEQFrmEditor;
class ZEQFrameObserver;
class ZEQFrmWindow;

/// The application frame: one layout of document windows, and a status bar
/// with its accesses and one combo per bottom-toolbar header identifier.
///
/// When a window opens, the frame clones, for the window's editor, the
/// header that each status-bar access runs; the copies live as long as the
/// window.
class ZEQApplicationFrame {
public:
  static ZEQApplicationFrame& Instance();

  /// The current layout, or null while the frame is made to have none.
  ZEQFrmLayout* GetLayout() const;
  void SetLayoutAvailable(bool available);

  /// The status bar's combo for `headerIdentifier`, made on first use; null
  /// for an empty identifier or while the frame shows no combos.
  ZEQAfrComboWrapper* GetCombo(std::string_view headerIdentifier);
  /// The combo for `headerIdentifier` if it exists, without making one.
  const ZEQAfrComboWrapper* FindCombo(const std::string& headerIdentifier) const;
  void SetCombosAvailable(bool available);

  /// Puts `access` in the status bar; the frame takes over the caller's
  /// reference. Null is ignored.
  void AddStatusBarAccess(ZEQCmdAccess* access);
  const std::vector<ZEQCmdAccess*>& GetStatusBarAccesses() const { return accesses_; }

  /// Opens window `name` with `editor` (may be null; the window holds a
  /// reference): it becomes current, the status bar's headers are cloned for
  /// its editor, then its activation is announced. Null when the name is
  /// taken or no memory could be had.
  ZEQFrmWindow* OpenWindow(const std::string& name, ZEQFrmEditor* editor);
  ZEQFrmWindow* FindWindow(const std::string& name) const;
  /// Makes `window` current and announces it; false for an unknown window.
  bool ActivateWindow(ZEQFrmWindow* window);
  /// Announces the deletion, destroys the window's header copies, then the
  /// window; the most recently activated remaining window becomes current.
  bool CloseWindow(ZEQFrmWindow* window);
  /// The header copies made for `window`.
  std::vector<ZEQCommandHeader*> GetCopies(ZEQFrmWindow* window) const;

  /// The front end told what changes (null: none); the caller keeps it alive
  /// while it is set.
  void SetObserver(ZEQFrameObserver* observer) { observer_ = observer; }

  /// Destroys every header copy (newest first), every header the frame
  /// owns, the status-bar accesses and the windows, without announcing
  /// anything. Combos stay readable until Reset.
  void Shutdown();
  /// Shutdown, then forgets the combos and makes layout and combos available.
  void Reset();

private:
  ZEQApplicationFrame();
  void DestroyCopies(ZEQFrmWindow* window);

  ZEQFrmLayout layout_; // one for the life of the process
  bool layoutAvailable_ = true;
  bool combosAvailable_ = true;
  std::map<std::string, std::unique_ptr<ZEQAfrComboWrapper>, std::less<>> combos_;
  std::vector<ZEQCmdAccess*> accesses_;
  // Header copies by window, in the order the windows were opened.
  using Copies = std::list<std::pair<ZEQFrmWindow*, std::vector<ZEQCommandHeader*>>>;
  Copies copies_;
  std::unordered_map<const ZEQFrmWindow*, Copies::iterator> copiesOf_;
  ZEQFrameObserver* observer_ = nullptr;
};

#endif

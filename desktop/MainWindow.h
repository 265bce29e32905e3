// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_MAIN_WINDOW_H
#define ZEQ_DESKTOP_MAIN_WINDOW_H

#include "HistorySnapshot.h"
#include "ImpactComboBox.h"
#include "ProductFile.h"
#include "SessionObserver.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DocumentWindow;
class HistoryFollower;
class HostSession;
class IconLibrary;
class ImpactComboModel;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QToolButton;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QSettings;
class RecentProducts;
class StoreWaitIndicator;

/// The desktop's application window: menus, tool bar, the document windows
/// in a multi-document area, the status bar with the impact combo, and a
/// panel for what the impact command reports. It shows what the session
/// tells it and turns what the user does into session calls; it keeps no
/// state of the session's own.
class MainWindow : public QMainWindow, public SessionObserver {
  Q_OBJECT
public:
  /// `settingsFolder` keeps the window's geometry and the recent products;
  /// empty keeps nothing.
  MainWindow(HostSession& session, IconLibrary& icons, const QString& settingsFolder,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  /// Loads the module and starts its tool; a failure is shown and the
  /// window goes on without the tool. False on failure.
  bool StartTool();
  /// Opens a product file in a document window of its own (or shows the
  /// window it is open in). False, with the error shown, when it cannot.
  bool OpenProduct(const QString& path);
  /// Makes the status bar's combo box show the frame's combo now.
  void SyncCombo();
  /// Updates what depends on the tool being there (the impact action).
  void RefreshActions();
  /// Writes a picture of the window, with the combo's drop-down when it is
  /// open, to `path` as PNG.
  bool Screenshot(const QString& path, QString& error);
  /// Writes the geometry and the recent products; false with a message
  /// naming the file when they could not be saved.
  bool SaveSettings(QString& error);

  ImpactComboBox* Combo() const { return combo_; }
  /// What takes in the history other programs record.
  HistoryFollower& Follower() const { return *follower_; }
  /// What shows, and lets the user cancel, a wait for another program's
  /// lock on the preferences.
  StoreWaitIndicator& WaitIndicator() const { return *waitIndicator_; }
  QMdiArea* Area() const { return area_; }
  QAction* ImpactAction() const { return impact_; }
  /// Takes back the last clear of the history, while it can.
  QAction* UndoClearAction() const { return undoClear_; }
  QPlainTextEdit* Report() const { return report_; }
  QMenu* RecentMenu() const { return recentMenu_; }
  /// The document window of the frame's window `name`, or null.
  DocumentWindow* Document(const std::string& name) const;
  /// Shows what could not be read as expected at start (damaged
  /// preferences, a catalog line refused, damaged window settings) in one
  /// message, and in the status bar.
  void ShowWarnings(const QStringList& warnings);
  /// Shows a warning that comes while the user works (preferences that
  /// could not be saved) in the status bar and the report panel, without
  /// stopping the user.
  void ShowWarning(const QString& warning);
  /// Adds a line to the report panel.
  void AppendReport(const QString& line);

  /// Shows an error the user caused: what happened in the user's words
  /// (`summary`), and the technical `details` (naming the file and what is
  /// wrong); a message box centred on the window unless replaced.
  std::function<void(const QString& summary, const QString& details)> showError;
  /// Whether the window may close now: by default, with history entries
  /// waiting for a held store, the user is asked (WaitingEntriesQuestion);
  /// none lets it close.
  std::function<bool()> mayQuit;

  // SessionObserver
  void ComboChanged() override;
  void WindowOpened(const std::string& window) override;
  void WindowActivated(const std::string& window) override;
  void WindowClosing(const std::string& window) override;

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void MakeActions();
  void MakeMenus();
  void AskForProduct();
  void RunImpact();
  void ComboActivated(int line);
  void SubWindowActivated(QMdiSubWindow* sub);
  void UserSelected(DocumentWindow& document);
  void CloseRequested(DocumentWindow& document);
  void FillWindowMenu();
  /// Makes the area's active window the frame's current one, telling nobody.
  void FollowCurrentWindow();
  /// What follows the active document: the title, Tab, enabled actions.
  void ActiveDocumentChanged();
  void UpdateTitle();
  void UpdateEnabled();
  /// After the module's pick of a history line: its component selected
  /// where the session says, or the status bar says no document shows it.
  void RevealHistoryLine(int line);
  void UndoClear();
  QString HistoryToolTip(int row);
  /// Runs a session call for the user: an error is shown (showError).
  void Call(const std::function<void()>& call);

  HostSession& session_;
  IconLibrary& icons_;
  std::unique_ptr<QSettings> settings_;
  QString settingsWarning_; // the window settings were damaged
  QMdiArea* area_;
  ImpactComboBox* combo_;
  ImpactComboModel* comboModel_;
  QPlainTextEdit* report_;
  HistoryFollower* follower_;
  StoreWaitIndicator* waitIndicator_;
  QAction* open_ = nullptr;
  QAction* close_ = nullptr;
  QAction* quit_ = nullptr;
  QAction* impact_ = nullptr;
  QAction* closeAll_ = nullptr;
  QAction* undoClear_ = nullptr;
  QAction* tile_ = nullptr;
  QAction* cascade_ = nullptr;
  QAction* next_ = nullptr;
  QAction* previous_ = nullptr;
  QAction* help_ = nullptr;
  QAction* about_ = nullptr;
  QAction* aboutQt_ = nullptr;
  QLabel* comboLabel_ = nullptr;
  QToolButton* undoButton_ = nullptr;
  std::optional<HistorySnapshot> cleared_; // what the last clear took
  std::vector<HistoryEntry> shownHistory_; // read for the tooltips, oldest first
  bool historyRead_ = false;
  bool hasTool_ = false;
  int warningCount_ = 0; // those shown while the user works
  QMenu* recentMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QActionGroup* windowGroup_ = nullptr;
  RecentProducts* recent_ = nullptr;
  std::map<std::string, DocumentWindow*> documents_; // by the frame's window name
  const ProductFile* opening_ = nullptr; // while OpenProduct runs: what its window shows
  bool comboDirty_ = false;
  bool syncQueued_ = false;
};

#endif

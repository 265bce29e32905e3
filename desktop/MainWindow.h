// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_MAIN_WINDOW_H
#define ZEQ_DESKTOP_MAIN_WINDOW_H

#include "DesktopController.h"
#include "ImpactComboBox.h"
#include "ProductFile.h"
#include "SessionObserver.h"
#include "Warn.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ComboPanel;
class DesktopActions;
class DocumentArea;
class DocumentWindow;
class HistoryFollower;
class HostSession;
class IconLibrary;
class ImpactComboModel;
class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QLabel;
class QToolButton;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QSettings;
class RecentProducts;
class ReportPanel;
class NoticeBar;
class StatusBar;
class StoreWaitIndicator;
class WidgetFrontEnd;
class WindowSettings;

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
  /// Shows how the preference store is reached (a settings server only).
  void ShowStoreState();
  /// Updates what depends on the tool being there (the impact action).
  void RefreshActions();
  /// Writes a picture of the window, with the combo's drop-down when it is
  /// open, to `path` as PNG.
  bool Screenshot(const QString& path, QString& error);
  /// Writes the geometry and the recent products; false with a message
  /// naming the file when they could not be saved.
  bool SaveSettings(QString& error);
  /// What a desktop session that ends asks first (its commit-data
  /// request): the settings saved, a failure shown as a warning, since no
  /// box may stop a session's end. False when they could not be saved.
  bool CommitData();
  /// The command that starts the window again with the products open now,
  /// for the session manager's save-state request.
  QStringList RestartCommand() const;

  ImpactComboBox* Combo() const { return combo_; }
  /// What takes in the history other programs record.
  HistoryFollower& Follower() const { return *follower_; }
  /// What shows, and lets the user cancel, a wait for another program's
  /// lock on the preferences.
  StoreWaitIndicator& WaitIndicator() const { return *waitIndicator_; }
  QMdiArea* Area() const;
  QAction* ImpactAction() const { return impact_; }
  /// Takes back the last clear of the history, while it can.
  QAction* UndoClearAction() const { return undoClear_; }
  /// Makes an undone clear again.
  QAction* RedoClearAction() const { return redoClear_; }
  /// The window's setting that starts the combo with the clear-history line.
  QAction* ClearLineAction() const { return clearLine_; }
  QMenu* ViewMenu() const { return viewMenu_; }
  StatusBar* Status() const { return statusBar_; }
  NoticeBar* Notice() const { return notice_; }
  QPlainTextEdit* Report() const;
  QMenu* RecentMenu() const { return recentMenu_; }
  /// The document window of the frame's window `name`, or null.
  DocumentWindow* Document(const std::string& name) const;
  /// Shows what was found and done at start (a settings folder made
  /// private, a catalog line refused, damaged window settings; and the
  /// `damage` to what was saved, such as preferences moved aside) in a
  /// notice above the documents and in the report panel (NoticeShown).
  /// Only damage also stops the user, as an error (ShowError), so that it
  /// is not missed.
  void ShowWarnings(const QStringList& warnings, const QStringList& damage = {});
  /// Shows a warning that comes while the user works (preferences that
  /// could not be saved) in the status bar and the report panel; damage
  /// also as an error.
  void ShowWarning(const QString& warning, Warn::Kind kind = Warn::Kind::Notice);
  /// Adds a line to the report panel.
  void AppendReport(const QString& line);
  /// Adds a line the impact command reported to the report panel; the last
  /// one a run gives is said in the status bar.
  void ShowReport(const QString& line);
  /// Whether an error gets a message box centred on the window (the
  /// default), besides ErrorShown.
  void SetErrorBoxes(bool shown) { errorBoxes_ = shown; }
  /// Whether closing the window first asks, with history entries waiting
  /// for a held store, whether to wait for it (WaitingEntriesQuestion); on by
  /// default, off where no one is there to answer.
  void SetAskBeforeQuit(bool ask) { askBeforeQuit_ = ask; }

  // SessionObserver
  void ComboChanged() override;
  void WindowOpened(const std::string& window) override;
  void WindowActivated(const std::string& window) override;
  void WindowClosing(const std::string& window) override;

signals:
  /// An error the user caused: what happened in the user's words
  /// (`summary`), and the technical `details` (naming the file and what is
  /// wrong).
  void ErrorShown(const QString& summary, const QString& details);
  /// What was found at start, one line each.
  void NoticeShown(const QString& details);

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void MakeActions();
  void MakeMenus();
  void ShowHelp();
  void AskForProduct();
  void RunImpact();
  void ComboActivated(int line);
  void SubWindowActivated(QMdiSubWindow* sub);
  void UserSelected(DocumentWindow* document);
  void CloseRequested(DocumentWindow* document);
  void FillWindowMenu();
  /// Makes the area's active window the frame's current one, telling nobody.
  void FollowCurrentWindow();
  /// What follows the active document: the title, Tab, enabled actions.
  void ActiveDocumentChanged();
  void UpdateTitle();
  void UpdateEnabled();
  void UndoClear();
  void RedoClear();
  /// What a pick came to, in the status bar.
  void ShowPicked(const DesktopController::Picked& picked);
  /// Runs a session call for the user: an error is shown (ShowError).
  void Call(const std::function<void()>& call);
  void ShowError(const QString& summary, const QString& details);
  void ShowDamage(const QStringList& damage);

  HostSession& session_;
  IconLibrary& icons_;
  std::unique_ptr<WindowSettings> settings_;
  DocumentArea* area_;
  ComboPanel* comboPanel_;
  ImpactComboBox* combo_; // the panel's
  ReportPanel* report_;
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
  QAction* redoClear_ = nullptr;
  QAction* clearLine_ = nullptr;
  QAction* fullScreen_ = nullptr;
  QAction* help_ = nullptr;
  QAction* about_ = nullptr;
  QAction* aboutQt_ = nullptr;
  QLabel* storeState_ = nullptr; ///< a settings server's state; hidden without one
  QToolButton* undoButton_ = nullptr;
  StatusBar* statusBar_ = nullptr;
  NoticeBar* notice_ = nullptr;
  std::unique_ptr<WidgetFrontEnd> widgets_; // what the reveal of a history line goes through
  bool errorBoxes_ = true;
  bool askBeforeQuit_ = true;
  std::unique_ptr<DesktopController> controller_;
  DesktopActions* actions_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  bool hasTool_ = false;
  int warningCount_ = 0; // those shown while the user works
  QMenu* recentMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QActionGroup* windowGroup_ = nullptr;
  RecentProducts* recent_ = nullptr;
  std::map<std::string, DocumentWindow*> documents_; // by the frame's window name
  const ProductFile* opening_ = nullptr; // while OpenProduct runs: what its window shows
  bool comboDirty_ = false;
  bool comboShown_ = false; // the lines were shown once
  bool syncQueued_ = false;
};

#endif

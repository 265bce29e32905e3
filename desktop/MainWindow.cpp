// SPDX-License-Identifier: Apache-2.0
#include "MainWindow.h"

#include "AboutBox.h"
#include "ComboPanel.h"
#include "CommandError.h"
#include "DesktopActions.h"
#include "DesktopTexts.h"
#include "DocumentArea.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "ImpactComboBox.h"
#include "NoticeBar.h"
#include "RecentProducts.h"
#include "RegularFile.h"
#include "ReportPanel.h"
#include "ScreenFit.h"
#include "StatusBar.h"
#include "StatusLine.h"
#include "StoreWaitIndicator.h"
#include "TabOrder.h"
#include "WaitingEntriesQuestion.h"
#include "WidgetFrontEnd.h"
#include "WindowPicture.h"
#include "WindowSettings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include <cerrno>

#include <unistd.h>

namespace {
// A name: the same in every language.
const QString ProgramTitle = QStringLiteral("ZEQ Desktop");

// The product files among dropped or pasted data.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile())
        files << url.toLocalFile();
  return files;
}
} // namespace

MainWindow::MainWindow(HostSession& session, IconLibrary& icons, const QString& settingsFolder,
                       QWidget* parent)
    : QMainWindow(parent), session_(session), icons_(icons), area_(new DocumentArea(this)),
      comboPanel_(new ComboPanel(icons, this)), combo_(comboPanel_->Combo()),
      report_(new ReportPanel(this)), follower_(new HistoryFollower(session, *combo_, this)),
      waitIndicator_(new StoreWaitIndicator(*this)),
      widgets_(std::make_unique<WidgetFrontEnd>(session, *this)),
      controller_(std::make_unique<DesktopController>(session)) {
  setObjectName("MainWindow");
  setAcceptDrops(true);

  // A notice above the documents, for what was found at start.
  notice_ = new NoticeBar(this);
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(notice_);
  column->addWidget(area_, 1);
  setCentralWidget(central);
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::SubWindowActivated);
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::ActiveDocumentChanged);

  // Shown at once, before anyone told of it looks.
  connect(follower_, &HistoryFollower::TookIn, this, &MainWindow::SyncCombo);
  connect(combo_, &ImpactComboBox::Chosen, this, &MainWindow::ComboActivated);
  statusBar_ = new StatusBar(this);
  setStatusBar(statusBar_);
  undoButton_ = new QToolButton(this);
  undoButton_->setObjectName("UndoClearButton");
  undoButton_->setAutoRaise(true);
  undoButton_->hide();
  statusBar()->addPermanentWidget(undoButton_);
  statusBar()->addPermanentWidget(comboPanel_->Label());
  statusBar()->addPermanentWidget(combo_);
  storeState_ = new QLabel(this);
  storeState_->setObjectName("storeState");
  statusBar()->addPermanentWidget(storeState_);
  ShowStoreState();
  connect(follower_, &HistoryFollower::Looked, this, &MainWindow::ShowStoreState);

  addDockWidget(Qt::BottomDockWidgetArea, report_);
  // A few lines of report; the documents have the room.
  resizeDocks({report_}, {report_->Text()->fontMetrics().lineSpacing() * 6}, Qt::Vertical);

  MakeActions();
  MakeMenus();
  undoButton_->setDefaultAction(undoClear_);
  RefreshActions();
  ActiveDocumentChanged();

  resize(800, 560);
  settings_ = std::make_unique<WindowSettings>(
      settingsFolder.isEmpty() ? QString() : settingsFolder + "/zeq-desktop.ini");
  if (QSettings* kept = settings_->Settings()) {
    restoreGeometry(kept->value("window/geometry").toByteArray());
    restoreState(kept->value("window/state").toByteArray());
    recent_->SetPaths(kept->value("recentProducts").toStringList());
    const QSignalBlocker quiet(clearLine_);
    clearLine_->setChecked(kept->value("window/clearLine").toBool());
  }
  ScreenFit::Fit(*this);

  // A desktop session that ends asks first to save what is open, and
  // starts the window again with the same products next time.
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { CommitData(); });
  connect(qApp, &QGuiApplication::saveStateRequest, this, [this](QSessionManager& manager) {
    CommitData();
    manager.setRestartCommand(RestartCommand());
    manager.setRestartHint(QSessionManager::RestartIfRunning);
  });
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Full screen may also end by the window manager's own keys.
  if (event->type() == QEvent::WindowStateChange) {
    const QSignalBlocker quiet(fullScreen_);
    fullScreen_->setChecked(isFullScreen());
  }
}

void MainWindow::ActiveDocumentChanged() {
  // Tab reaches the current document's tree only; the others are a click
  // or the Window menu's keys away.
  QMdiSubWindow* active = area_->activeSubWindow();
  for (const auto& entry : documents_)
    entry.second->View()->setFocusPolicy(entry.second == active ? Qt::StrongFocus : Qt::ClickFocus);
  UpdateTitle();
  UpdateEnabled();
  area_->Follow();
  combo_->SetIdle(documents_.empty());
  statusBar_->Line()->SetIdleText(
      documents_.empty() ? DesktopTexts::Text("Status.NoProduct", "No product is open.")
                         : QString());
}

void MainWindow::UpdateTitle() {
  // The document first, as desktop programs name their windows.
  auto* document = qobject_cast<DocumentWindow*>(area_->activeSubWindow());
  setWindowTitle(document ? document->windowTitle() + QString::fromUtf8(" \u2014 ") + ProgramTitle
                          : ProgramTitle);
}

void MainWindow::ShowError(const QString& summary, const QString& details) {
  emit ErrorShown(summary, details);
  if (!errorBoxes_)
    return;
  // Centred on the window: a parent that is not shown yet gives Qt no
  // place to centre on.
  QMessageBox box(QMessageBox::Warning, ProgramTitle, summary, QMessageBox::Ok, this);
  box.setInformativeText(details);
  box.exec();
}

MainWindow::~MainWindow() {
  // Whatever the session still tells must not reach a window that is gone.
  session_.SetObserver(nullptr);
}

void MainWindow::MakeActions() {
  using A = DesktopActions;
  actions_ = new DesktopActions(icons_, this);
  const DesktopActions& act = *actions_;
  open_ = act[A::Open];
  close_ = act[A::Close];
  closeAll_ = act[A::CloseAll];
  quit_ = act[A::Quit];
  undoClear_ = act[A::Undo];
  redoClear_ = act[A::Redo];
  impact_ = act[A::Impact];
  clearLine_ = act[A::ClearLine];
  fullScreen_ = act[A::FullScreen];
  tile_ = act[A::Tile];
  cascade_ = act[A::Cascade];
  next_ = act[A::Next];
  previous_ = act[A::Previous];
  help_ = act[A::Help];
  about_ = act[A::About];
  aboutQt_ = act[A::AboutQt];
  // Every action acts on the whole window, wherever the focus is.
  addActions({open_, close_, closeAll_, quit_, undoClear_, redoClear_, impact_, fullScreen_, tile_,
              cascade_, next_, previous_, help_, about_, aboutQt_});

  connect(open_, &QAction::triggered, this, &MainWindow::AskForProduct);
  connect(close_, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* sub = area_->activeSubWindow())
      sub->close();
  });
  connect(closeAll_, &QAction::triggered, area_, &QMdiArea::closeAllSubWindows);
  connect(undoClear_, &QAction::triggered, this, &MainWindow::UndoClear);
  connect(redoClear_, &QAction::triggered, this, &MainWindow::RedoClear);
  connect(quit_, &QAction::triggered, this, &QWidget::close);
  connect(impact_, &QAction::triggered, this, &MainWindow::RunImpact);
  clearLine_->setToolTip(DesktopTexts::Text(
      "Action.ClearLineTip", "Starts the Impact box with a line that clears its history"));
  connect(clearLine_, &QAction::toggled, this, [this](bool on) {
    // The module reads it when its tool starts.
    if (on != session_.ClearsHistory())
      statusBar()->showMessage(DesktopTexts::Text(
          "Status.ClearLineLater", "The Impact box changes when ZEQ Desktop starts again."));
  });
  connect(fullScreen_, &QAction::toggled, this, [this](bool on) {
    setWindowState(on ? windowState() | Qt::WindowFullScreen
                      : windowState() & ~Qt::WindowFullScreen);
  });
  connect(tile_, &QAction::triggered, area_, &QMdiArea::tileSubWindows);
  connect(cascade_, &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
  connect(next_, &QAction::triggered, area_, &QMdiArea::activateNextSubWindow);
  connect(previous_, &QAction::triggered, area_, &QMdiArea::activatePreviousSubWindow);
  connect(help_, &QAction::triggered, this, &MainWindow::ShowHelp);
  connect(aboutQt_, &QAction::triggered, qApp, &QApplication::aboutQt);
  connect(about_, &QAction::triggered, this,
          [this] { AboutBox::Show(this, QString::fromStdString(session_.StoreState())); });
}

void MainWindow::ShowHelp() {
  QMessageBox box(QMessageBox::Information, ProgramTitle,
                  DesktopTexts::Text("Help.Title", "Working with ZEQ Desktop"), QMessageBox::Ok,
                  this);
  box.setInformativeText(DesktopTexts::Text(
      "Help.Text",
      "Open a product (Ctrl+O, or drop its file on the window) and select components in "
      "its tree. The Impact box in the status bar (Alt+I) tells what is selected and lists "
      "the components analysed lately; choosing one selects it again. Ctrl+I analyses the "
      "selection; Ctrl+Tab goes to the next document and Ctrl+W closes it."));
  box.exec();
}

void MainWindow::MakeMenus() {
  QMenu* file = menuBar()->addMenu(DesktopTexts::Text("Menu.File", "&File"));
  file->addAction(open_);
  recentMenu_ = file->addMenu(DesktopTexts::Text("Menu.Recent", "&Recent products"));
  recent_ = new RecentProducts(recentMenu_, this);
  connect(recent_, &RecentProducts::Chosen, this,
          [this](const QString& path) { OpenProduct(path); });
  file->addSeparator();
  file->addAction(close_);
  file->addAction(closeAll_);
  file->addSeparator();
  file->addAction(quit_);
  QMenu* edit = menuBar()->addMenu(DesktopTexts::Text("Menu.Edit", "&Edit"));
  edit->addAction(undoClear_);
  edit->addAction(redoClear_);
  viewMenu_ = menuBar()->addMenu(DesktopTexts::Text("Menu.View", "&View"));
  QMenu* tools = menuBar()->addMenu(DesktopTexts::Text("Menu.Tools", "&Tools"));
  tools->addAction(impact_);
  tools->addSeparator();
  tools->addAction(clearLine_);
  windowMenu_ = menuBar()->addMenu(DesktopTexts::Text("Menu.Window", "&Window"));
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::FillWindowMenu);
  FillWindowMenu();
  QMenu* help = menuBar()->addMenu(DesktopTexts::Text("Menu.Help", "&Help"));
  help->addAction(help_);
  help->addSeparator();
  help->addAction(about_);
  help->addAction(aboutQt_);

  QToolBar* bar = addToolBar(DesktopTexts::Text("ToolBar.Main", "Main"));
  bar->setObjectName("MainToolBar");
  bar->addAction(open_);
  bar->addAction(impact_);
  // Each panel's own toggle, named as the panel, so that a closed one
  // comes back from the menu.
  QAction* toolBar = bar->toggleViewAction();
  toolBar->setText(DesktopTexts::Text("View.ToolBar", "Show &Tool Bar"));
  toolBar->setObjectName("ToolBarToggle");
  QAction* report = report_->toggleViewAction();
  report->setText(DesktopTexts::Text("View.Report", "Show Impact &Report"));
  report->setObjectName("ReportToggle");
  QAction* status = new QAction(DesktopTexts::Text("View.StatusBar", "Show &Status Bar"), this);
  status->setObjectName("StatusBarToggle");
  status->setCheckable(true);
  status->setChecked(true);
  connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
  viewMenu_->addAction(toolBar);
  viewMenu_->addAction(report);
  viewMenu_->addAction(status);
  viewMenu_->addSeparator();
  viewMenu_->addAction(fullScreen_);
}

void MainWindow::FillWindowMenu() {
  windowMenu_->clear();
  delete windowGroup_;
  windowGroup_ = new QActionGroup(this);
  windowMenu_->addAction(tile_);
  windowMenu_->addAction(cascade_);
  windowMenu_->addSeparator();
  windowMenu_->addAction(next_);
  windowMenu_->addAction(previous_);
  const QList<QMdiSubWindow*> windows = area_->subWindowList(QMdiArea::CreationOrder);
  if (!windows.isEmpty())
    windowMenu_->addSeparator();
  int number = 0;
  for (QMdiSubWindow* sub : windows) {
    // Numbered as menus of open windows are, the first nine with a key.
    ++number;
    const QString title = sub->windowTitle().replace('&', "&&");
    QAction* action = windowMenu_->addAction(
        number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
    action->setCheckable(true);
    action->setChecked(sub == area_->activeSubWindow());
    windowGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, sub] { area_->setActiveSubWindow(sub); });
  }
}

void MainWindow::RefreshActions() {
  hasTool_ = session_.HasImpactCommand();
  if (hasTool_) {
    impact_->setText(QString::fromStdString(session_.ImpactCommandText("Title", "Impact")));
    impact_->setToolTip(QString::fromStdString(
        session_.ImpactCommandText("ShortHelp", "Analyse the impact of the selected components")));
  }
  UpdateEnabled();
}

void MainWindow::UpdateEnabled() {
  // Each action is offered only where it has something to act on.
  auto* document = qobject_cast<DocumentWindow*>(area_->activeSubWindow());
  DesktopActions::State state;
  state.tool = hasTool_;
  state.current = document != nullptr;
  state.selection = document && document->HasSelection();
  state.documents = static_cast<int>(area_->subWindowList().size());
  state.undo = controller_->CanUndo();
  state.redo = controller_->CanRedo();
  actions_->Update(state);
  undoButton_->setVisible(state.undo);
}

void MainWindow::Call(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    ShowError(DesktopTexts::Text("Call.Failed", "That could not be done."),
              QString::fromUtf8(error.what()));
  }
}

bool MainWindow::StartTool() {
  // The window's setting stands for the variable the module reads at its
  // start; one the user set wins.
  // Through Qt's environment, whose lock its own threads' reads take.
  if (clearLine_->isChecked() && !qEnvironmentVariableIsSet(HostSession::ClearHistoryVariable()))
    qputenv(HostSession::ClearHistoryVariable(), "1");
  bool started = false;
  Call([&] {
    controller_->StartTool();
    started = true;
  });
  if (!started)
    statusBar()->showMessage(
        DesktopTexts::Text("Status.NoTool", "The impact tool is not available."));
  RefreshActions();
  SyncCombo();
  if (started)
    follower_->Follow();
  return started;
}

void MainWindow::AskForProduct() {
  // Where the last product came from: the next one is most often beside it.
  const QString folder = recent_->LastFolder();
  const QString path = QFileDialog::getOpenFileName(
      this, DesktopTexts::Text("Open.Title", "Open product"), folder,
      DesktopTexts::Text("Open.Filter", "Products (*.json);;All files (*)"));
  if (!path.isEmpty())
    OpenProduct(path);
}

bool MainWindow::OpenProduct(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  for (const auto& entry : documents_)
    if (entry.second->ProductPath() == full) {
      area_->setActiveSubWindow(entry.second);
      return true;
    }
  Expected<ProductFile> read = ProductFile::Read(path);
  if (!read) {
    // A product that is gone leaves the recent list; a damaged one stays,
    // to be opened again once mended.
    if (read.Cause() == Failure::Cause::Missing)
      recent_->Forget(full);
    const QString error = QString::fromStdString(read.Error());
    ShowError(DesktopTexts::Text("Open.Failed", "The product /p1 cannot be opened.",
                                 {QFileInfo(path).fileName()}),
              error);
    statusBar()->showMessage(error);
    return false;
  }
  ProductFile& product = *read;
  product.path = full;
  bool opened = false;
  Call([&] {
    const QScopedValueRollback<const ProductFile*> opening(opening_, &product);
    controller_->OpenProduct(product);
    opened = true;
  });
  SyncCombo();
  if (opened) {
    recent_->Remember(full);
    statusBar()->showMessage(DesktopTexts::Text("Status.Opened", "Opened /p1", {full}), 4000);
  }
  return opened;
}

void MainWindow::RunImpact() {
  const int reports = report_->ReportCount();
  const int warnings = warningCount_;
  Call([&] { controller_->RunImpact(); });
  SyncCombo();
  // What it analysed, also where the report panel is closed; a warning
  // that came meanwhile (a save that failed) stays in its place.
  if (warningCount_ != warnings || report_->ReportCount() == reports)
    return;
  // The command signs its report with its name, which the status bar's
  // own words replace.
  const QString& last = report_->LastReport();
  const qsizetype signed_ = last.indexOf(QStringLiteral(": "));
  statusBar()->showMessage(DesktopTexts::Text("Status.Impact", "Analysed: /p1",
                                              {signed_ < 0 ? last : last.mid(signed_ + 2)}));
}

void MainWindow::ShowWarnings(const QStringList& warnings, const QStringList& damage) {
  QStringList all = damage + warnings;
  if (!settings_->Problem().isEmpty())
    all << settings_->Problem();
  if (all.isEmpty())
    return;
  // Nothing here needs an answer: what was mended, moved aside or waited
  // for is said in the window, and the user goes on.
  notice_->Show(DesktopTexts::Text("Notice.AtStart", "Found at start:"), all);
  for (const QString& line : all)
    AppendReport(QApplication::applicationName() + ": " + line);
  emit NoticeShown(all.join('\n'));
  ShowDamage(damage);
}

void MainWindow::ShowWarning(const QString& warning, Warn::Kind kind) {
  ++warningCount_;
  statusBar()->showMessage(warning);
  // Signed as the session's own warnings are in the panel.
  AppendReport(QApplication::applicationName() + ": warning: " + warning);
  if (kind == Warn::Kind::Damage)
    ShowDamage({warning});
}

void MainWindow::ShowDamage(const QStringList& damage) {
  // What was mended or waited for needs no answer; what is lost does.
  if (!damage.isEmpty())
    ShowError(DesktopTexts::Text("Notice.Damage",
                                 "Some of what was saved was damaged and cannot be used."),
              damage.join('\n'));
}

void MainWindow::AppendReport(const QString& line) {
  report_->Append(line);
}

void MainWindow::ShowReport(const QString& line) {
  report_->AppendReport(line);
}

void MainWindow::ComboActivated(int line) {
  DesktopController::Picked picked;
  Call([&] { picked = controller_->Pick(line, *widgets_); });
  // The frame's combo is the truth: a pick it did not follow is undone.
  SyncCombo();
  ShowPicked(picked);
}

void MainWindow::ShowPicked(const DesktopController::Picked& picked) {
  const HostSession::HistoryLine& revealed = picked.revealed;
  if (revealed.isHistory) {
    const QString name = QString::fromStdString(revealed.name);
    statusBar()->showMessage(
        revealed.window.empty()
            ? DesktopTexts::Text("Status.NotShown", "No open document shows /p1.", {name})
            : DesktopTexts::Text("Status.Revealed", "/p1 selected in /p2",
                                 {name, QString::fromStdString(revealed.window)}));
    return;
  }
  if (picked.cleared > 0)
    statusBar()->showMessage(
        DesktopTexts::Text("Status.Cleared", "History cleared (/p1 entries). Undo puts them back.",
                           {QString::number(picked.cleared)}));
}

void MainWindow::UndoClear() {
  DesktopController::Restored restored;
  Call([&] { restored = controller_->Undo(); });
  SyncCombo();
  // A restore the storage could not take yet is made at the next save, and
  // the storage's own warning says so.
  if (restored.saved)
    statusBar()->showMessage(DesktopTexts::Text(
        "Status.Restored", "History restored (/p1 entries).", {QString::number(restored.count)}));
}

void MainWindow::RedoClear() {
  DesktopController::Picked picked;
  Call([&] { picked = controller_->Redo(*widgets_); });
  SyncCombo();
  ShowPicked(picked);
}

void MainWindow::ShowStoreState() {
  // Short in the status bar ("Offline, 2 changes waiting"), the server named
  // in its tool tip and the About box.
  const QString state = QString::fromStdString(session_.StoreState());
  const bool offline = state.startsWith("offline");
  const int waiting = state.lastIndexOf(", ");
  const QString count = waiting < 0 ? QString("0") : state.mid(waiting + 2).section(' ', 0, 0);
  storeState_->setText(state.isEmpty() ? QString()
                       : !offline
                           ? DesktopTexts::Text("Store.Connected", "Connected")
                           : DesktopTexts::Text("Store.Offline", "Offline: /p1 waiting", {count}));
  storeState_->setToolTip(state);
  storeState_->setVisible(!state.isEmpty());
}

void MainWindow::SyncCombo() {
  ShowStoreState();
  // Unless the frame told of a change since the lines were shown, they are
  // the combo's still: a long history is not copied once more beside them
  // only to be found the same.
  if (comboDirty_ || !comboShown_ || comboPanel_->LineCount() != session_.ComboLineCount()) {
    comboDirty_ = false;
    comboShown_ = true;
    comboPanel_->Show(session_.Combo());
  } else {
    comboPanel_->KeepLines(session_.ComboSelectedLine());
  }
  UpdateEnabled();
}

DocumentWindow* MainWindow::Document(const std::string& name) const {
  auto found = documents_.find(name);
  return found == documents_.end() ? nullptr : found->second;
}

void MainWindow::ComboChanged() {
  comboDirty_ = true;
  if (syncQueued_)
    return;
  // One repaint for all the changes of a refresh.
  syncQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    StoreWaitIndicator::AfterWait(this, [this] {
      syncQueued_ = false;
      if (comboDirty_)
        SyncCombo();
    });
  });
}

// The area follows the frame's windows with its signals held back: only
// what the user does in it is news to the session.

void MainWindow::WindowOpened(const std::string& window) {
  const std::vector<ProductFile::Component> tree =
      opening_ ? opening_->components : controller_->SessionComponents();
  auto* document = new DocumentWindow(window, opening_ ? opening_->path : QString(), tree, icons_);
  connect(document, &DocumentWindow::UserSelected, this, &MainWindow::UserSelected);
  connect(document, &DocumentWindow::CloseRequested, this, &MainWindow::CloseRequested);
  documents_[window] = document;
  area_->Place(document);
  ActiveDocumentChanged();
}

void MainWindow::WindowActivated(const std::string& window) {
  DocumentWindow* document = Document(window);
  if (!document || area_->activeSubWindow() == document)
    return;
  const QSignalBlocker following(area_);
  area_->setActiveSubWindow(document);
  ActiveDocumentChanged();
}

void MainWindow::WindowClosing(const std::string& window) {
  auto found = documents_.find(window);
  if (found == documents_.end())
    return;
  DocumentWindow* document = found->second;
  documents_.erase(found);
  document->Release();
  const QSignalBlocker following(area_);
  area_->removeSubWindow(document);
  document->deleteLater();
  ActiveDocumentChanged();
}

void MainWindow::FollowCurrentWindow() {
  const QSignalBlocker following(area_);
  area_->setActiveSubWindow(Document(session_.CurrentWindowName()));
  ActiveDocumentChanged();
}

void MainWindow::SubWindowActivated(QMdiSubWindow* sub) {
  auto* document = qobject_cast<DocumentWindow*>(sub);
  // The area also re-activates its window when the application comes back
  // to the front: only a change is the frame's.
  if (!document || document->Window().empty() || session_.CurrentWindowName() == document->Window())
    return;
  const std::string window = document->Window();
  Call([&] { controller_->Activate(window); });
  SyncCombo();
}

void MainWindow::UserSelected(DocumentWindow* selected) {
  DocumentWindow& document = *selected;
  if (document.Window().empty())
    return;
  Call([&] { controller_->Select(document.Window(), document.Selection()); });
  SyncCombo();
}

void MainWindow::CloseRequested(DocumentWindow* closing) {
  DocumentWindow& document = *closing;
  if (document.Window().empty())
    return;
  const std::string window = document.Window();
  Call([&] { controller_->Close(window); });
  FollowCurrentWindow();
  SyncCombo();
}

bool MainWindow::Screenshot(const QString& path, QString& error) {
  SyncCombo();
  if (WindowPicture::Of(*this, combo_->view()->window()).save(path, "PNG"))
    return true;
  error = path + ": the picture cannot be written";
  return false;
}

bool MainWindow::SaveSettings(QString& error) {
  QSettings* kept = settings_->Settings();
  if (!kept)
    return true;
  kept->setValue("window/geometry", saveGeometry());
  kept->setValue("window/state", saveState());
  kept->setValue("recentProducts", recent_->Paths());
  kept->setValue("window/clearLine", clearLine_->isChecked());
  return settings_->Save(error);
}

bool MainWindow::CommitData() {
  QString error;
  if (SaveSettings(error))
    return true;
  ShowWarning(error);
  return false;
}

QStringList MainWindow::RestartCommand() const {
  QStringList command{QApplication::applicationFilePath()};
  for (const auto& entry : documents_)
    if (!entry.second->ProductPath().isEmpty())
      command << entry.second->ProductPath();
  return command;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (askBeforeQuit_ && !WaitingEntriesQuestion::MayQuit(*this, session_)) {
    event->ignore();
    return;
  }
  QString error;
  if (!SaveSettings(error))
    ShowError(DesktopTexts::Text("Settings.NotSaved",
                                 "The window's place and the recent products could not be saved."),
              error);
  event->accept();
}

bool MainWindow::focusNextPrevChild(bool next) {
  QWidget* from = QApplication::focusWidget();
  return TabOrder::Move(from && isAncestorOf(from) ? from : this, next);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty())
    return;
  event->acceptProposedAction();
  for (const QString& file : files)
    OpenProduct(file);
}

QMdiArea* MainWindow::Area() const {
  return area_;
}

QPlainTextEdit* MainWindow::Report() const {
  return report_->Text();
}

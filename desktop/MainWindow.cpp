// SPDX-License-Identifier: Apache-2.0
#include "MainWindow.h"

#include "CommandError.h"
#include "DesktopTexts.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "ImpactComboBox.h"
#include "ImpactComboModel.h"
#include "RecentProducts.h"
#include "RegularFile.h"
#include "ScreenFit.h"
#include "StoreWaitIndicator.h"
#include "TabOrder.h"
#include "WaitingEntriesQuestion.h"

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
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

#include <cerrno>

#include <unistd.h>

namespace {
// Lines the open list shows at once: with more, its scroll bar shows.
constexpr int VisibleLines = 12;
// A name: the same in every language.
const QString ProgramTitle = QStringLiteral("ZEQ Desktop");

// The components the session defined so far, as the tree of a window that
// no product file describes: every one at the top.
std::vector<ProductFile::Component> SessionComponents(const HostSession& session) {
  std::vector<ProductFile::Component> tree;
  for (const std::string& id : session.ComponentIds()) {
    const HostSession::ComponentDescription description = session.DescribeComponent(id);
    ProductFile::Component item;
    item.id = id;
    item.name = description.name;
    item.hasType = description.hasType;
    item.type = description.type;
    tree.push_back(std::move(item));
  }
  return tree;
}

QString FromHost(const ZEQUnicodeString& text) {
  return QString::fromStdU16String(text.Units());
}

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
    : QMainWindow(parent), session_(session), icons_(icons), area_(new QMdiArea(this)),
      combo_(new ImpactComboBox(this)), comboModel_(new ImpactComboModel(icons, this)),
      report_(new QPlainTextEdit(this)), follower_(new HistoryFollower(session, *combo_, this)),
      waitIndicator_(new StoreWaitIndicator(*this)) {
  setObjectName("MainWindow");
  setAcceptDrops(true);
  mayQuit = [this] { return WaitingEntriesQuestion::MayQuit(*this, session_); };
  showError = [this](const QString& summary, const QString& details) {
    // Centred on the window: a parent that is not shown yet gives Qt no
    // place to centre on.
    QMessageBox box(QMessageBox::Warning, ProgramTitle, summary, QMessageBox::Ok, this);
    box.setInformativeText(details);
    box.exec();
  };

  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::SubWindowActivated);
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::ActiveDocumentChanged);

  // The impact combo: the frame's lines through a model, so that a long
  // history is placed in one step; its width does not follow its contents.
  combo_->setModel(comboModel_);
  combo_->setObjectName("ImpactCombo");
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(28);
  combo_->setMaxVisibleItems(VisibleLines);
  // A list that drops above or below the combo, as a status bar's does,
  // rather than one laid over it around the current line.
  combo_->setStyleSheet("QComboBox { combobox-popup: 0; }");
  if (auto* list = qobject_cast<QListView*>(combo_->view())) {
    list->setUniformItemSizes(true);
    // A list longer than it shows says so, as a scroll bar always there.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  comboModel_->historyToolTip = [this](int row) { return HistoryToolTip(row); };
  combo_->setAccessibleName(DesktopTexts::Text("Combo.Name", "Impact"));
  combo_->SetDescription(DesktopTexts::Text("Combo.ToolTip",
                                            "What is selected, and the components analysed for "
                                            "impact lately, most recent first"));
  // Shown at once, before anyone told of it looks.
  connect(follower_, &HistoryFollower::TookIn, this, &MainWindow::SyncCombo);
  connect(combo_, &ImpactComboBox::Chosen, this, &MainWindow::ComboActivated);
  // A visible name, whose key letter reaches the combo from anywhere.
  comboLabel_ = new QLabel(DesktopTexts::Text("Combo.Label", "&Impact:"), this);
  comboLabel_->setBuddy(combo_);
  undoButton_ = new QToolButton(this);
  undoButton_->setObjectName("UndoClearButton");
  undoButton_->setAutoRaise(true);
  undoButton_->hide();
  statusBar()->addPermanentWidget(undoButton_);
  statusBar()->addPermanentWidget(comboLabel_);
  statusBar()->addPermanentWidget(combo_);

  report_->setReadOnly(true);
  report_->setTabChangesFocus(true); // a panel to read, not a trap for Tab
  report_->setObjectName("ImpactReport");
  const QString reportTitle = DesktopTexts::Text("Report.Title", "Impact report");
  report_->setAccessibleName(reportTitle);
  auto* dock = new QDockWidget(reportTitle, this);
  dock->setObjectName("ImpactReportDock");
  dock->setWidget(report_);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  // A few lines of report; the documents have the room.
  resizeDocks({dock}, {report_->fontMetrics().lineSpacing() * 6}, Qt::Vertical);

  MakeActions();
  MakeMenus();
  undoButton_->setDefaultAction(undoClear_);
  RefreshActions();
  UpdateTitle();

  resize(800, 560);
  if (!settingsFolder.isEmpty()) {
    const QString file = settingsFolder + "/zeq-desktop.ini";
    // Anything but a regular file there would block the reads and writes
    // of the settings, or feed them without end: it is left alone, unused.
    std::string problem;
    const int fd = RegularFile::Open(QFile::encodeName(file).toStdString(), problem);
    if (fd >= 0)
      ::close(fd);
    if (fd < 0 && errno != ENOENT)
      settingsWarning_ =
          DesktopTexts::Text("Settings.NotAFile", "the window settings /p1 are not used: /p2",
                             {file, QString::fromStdString(problem)});
    else
      settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings_ && settings_->status() != QSettings::NoError) {
      // Only the window's place and the recent list are in it: the window
      // starts as new, and the damaged file is kept aside, as damaged
      // preferences are, so that saving writes a sound one.
      settings_.reset();
      const QString aside = file + ".damaged";
      QFile::remove(aside);
      settingsWarning_ =
          QFile::rename(file, aside)
              ? DesktopTexts::Text("Settings.MovedAside",
                                   "the window settings /p1 are damaged; moved aside to /p2",
                                   {file, aside})
              : DesktopTexts::Text("Settings.Damaged", "the window settings /p1 are damaged",
                                   {file});
      settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    if (settings_) {
      restoreGeometry(settings_->value("window/geometry").toByteArray());
      restoreState(settings_->value("window/state").toByteArray());
      recent_->SetPaths(settings_->value("recentProducts").toStringList());
    }
  }
  ScreenFit::Fit(*this);
}

void MainWindow::ActiveDocumentChanged() {
  // Tab reaches the current document's tree only; the others are a click
  // or the Window menu's keys away.
  QMdiSubWindow* active = area_->activeSubWindow();
  for (const auto& entry : documents_)
    entry.second->View()->setFocusPolicy(entry.second == active ? Qt::StrongFocus : Qt::ClickFocus);
  UpdateTitle();
  UpdateEnabled();
}

void MainWindow::UpdateTitle() {
  // The document first, as desktop programs name their windows.
  auto* document = qobject_cast<DocumentWindow*>(area_->activeSubWindow());
  setWindowTitle(document ? document->windowTitle() + QString::fromUtf8(" \u2014 ") + ProgramTitle
                          : ProgramTitle);
}

MainWindow::~MainWindow() {
  // Whatever the session still tells must not reach a window that is gone.
  session_.SetObserver(nullptr);
}

void MainWindow::MakeActions() {
  open_ = new QAction(QIcon(icons_.Icon("Product")),
                      DesktopTexts::Text("Action.Open", "&Open product..."), this);
  open_->setShortcut(QKeySequence::Open);
  connect(open_, &QAction::triggered, this, &MainWindow::AskForProduct);
  close_ = new QAction(DesktopTexts::Text("Action.Close", "&Close"), this);
  // Both keys desktops use, whatever the platform's theme lists; the
  // document windows' own menus carry none, so that neither is ambiguous.
  close_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
  connect(close_, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* sub = area_->activeSubWindow())
      sub->close();
  });
  closeAll_ = new QAction(DesktopTexts::Text("Action.CloseAll", "Close &All"), this);
  closeAll_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  connect(closeAll_, &QAction::triggered, area_, &QMdiArea::closeAllSubWindows);
  undoClear_ = new QAction(DesktopTexts::Text("Action.UndoClear", "&Undo Clear History"), this);
  undoClear_->setObjectName("UndoClearAction");
  undoClear_->setShortcut(QKeySequence::Undo);
  undoClear_->setEnabled(false);
  connect(undoClear_, &QAction::triggered, this, &MainWindow::UndoClear);
  quit_ = new QAction(DesktopTexts::Text("Action.Quit", "&Quit"), this);
  quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // the platform may list none
  connect(quit_, &QAction::triggered, this, &QWidget::close);
  // Its picture and a name from the start: without the tool it shows greyed
  // out; the command header names it once the tool is there.
  impact_ = new QAction(icons_.Icon("Impact"), DesktopTexts::Text("Action.Impact", "Impact"), this);
  impact_->setObjectName("ImpactAction");
  impact_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  connect(impact_, &QAction::triggered, this, &MainWindow::RunImpact);
  tile_ = new QAction(DesktopTexts::Text("Action.Tile", "&Tile"), this);
  connect(tile_, &QAction::triggered, area_, &QMdiArea::tileSubWindows);
  cascade_ = new QAction(DesktopTexts::Text("Action.Cascade", "&Cascade"), this);
  connect(cascade_, &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
  next_ = new QAction(DesktopTexts::Text("Action.Next", "Ne&xt"), this);
  next_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  connect(next_, &QAction::triggered, area_, &QMdiArea::activateNextSubWindow);
  previous_ = new QAction(DesktopTexts::Text("Action.Previous", "Pre&vious"), this);
  previous_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
  connect(previous_, &QAction::triggered, area_, &QMdiArea::activatePreviousSubWindow);
  help_ = new QAction(DesktopTexts::Text("Action.Help", "ZEQ Desktop &Help"), this);
  help_->setShortcut(QKeySequence::HelpContents);
  connect(help_, &QAction::triggered, this, [this] {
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
  });
  aboutQt_ = new QAction(DesktopTexts::Text("Action.AboutQt", "About &Qt"), this);
  connect(aboutQt_, &QAction::triggered, qApp, &QApplication::aboutQt);
  about_ = new QAction(DesktopTexts::Text("Action.About", "&About"), this);
  connect(about_, &QAction::triggered, this, [this] {
    QMessageBox::about(this, DesktopTexts::Text("About.Title", "About ZEQ Desktop"),
                       DesktopTexts::Text("About.Text",
                                          "ZEQ Desktop /p1\n\nA host for the impact tool: the "
                                          "module's combo in the status bar of a CAD/PLM "
                                          "application's document windows.",
                                          {QApplication::applicationVersion()}));
  });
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
  QMenu* tools = menuBar()->addMenu(DesktopTexts::Text("Menu.Tools", "&Tools"));
  tools->addAction(impact_);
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
  const qsizetype open = area_->subWindowList().size();
  impact_->setEnabled(hasTool_ && document && document->HasSelection());
  close_->setEnabled(document != nullptr);
  closeAll_->setEnabled(open > 0);
  tile_->setEnabled(open > 0);
  cascade_->setEnabled(open > 0);
  next_->setEnabled(open > 1);
  previous_->setEnabled(open > 1);
}

void MainWindow::Call(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    showError(DesktopTexts::Text("Call.Failed", "That could not be done."),
              QString::fromUtf8(error.what()));
  }
}

bool MainWindow::StartTool() {
  bool started = false;
  Call([&] {
    if (!session_.IsLoaded())
      session_.LoadModule();
    if (!session_.IsStarted())
      session_.StartTool();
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
  ProductFile product;
  QString error;
  if (!ProductFile::Read(path, product, error)) {
    // A product that is gone leaves the recent list; a damaged one stays,
    // to be opened again once mended.
    if (!QFileInfo::exists(full))
      recent_->Forget(full);
    showError(DesktopTexts::Text("Open.Failed", "The product /p1 cannot be opened.",
                                 {QFileInfo(path).fileName()}),
              error);
    statusBar()->showMessage(error);
    return false;
  }
  product.path = full;
  bool opened = false;
  Call([&] {
    // A component's identifier names it in every product: one already
    // known is the same component again.
    std::function<void(const std::vector<ProductFile::Component>&)> define =
        [&](const std::vector<ProductFile::Component>& tree) {
          for (const ProductFile::Component& c : tree) {
            if (!session_.HasComponent(c.id))
              session_.DefineComponent(c.id, c.name, c.hasType ? &c.type : nullptr, c.alias);
            define(c.children);
          }
        };
    define(product.components);
    // What a history line's component is revealed in.
    std::vector<std::string> shows;
    std::function<void(const std::vector<ProductFile::Component>&)> list =
        [&](const std::vector<ProductFile::Component>& tree) {
          for (const ProductFile::Component& c : tree) {
            shows.push_back(c.id);
            list(c.children);
          }
        };
    list(product.components);
    std::string name = product.name;
    for (int n = 2; session_.HasWindow(name); ++n)
      name = product.name + " (" + std::to_string(n) + ")";
    const QScopedValueRollback<const ProductFile*> opening(opening_, &product);
    HostSession::WindowSetup setup;
    setup.shows = &shows;
    session_.OpenWindow(name, setup);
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
  const int before = report_->blockCount();
  const int warnings = warningCount_;
  Call([&] { session_.RunImpact(); });
  SyncCombo();
  // What it analysed, also where the report panel is closed; a warning
  // that came meanwhile (a save that failed) stays in its place.
  if (warningCount_ != warnings)
    return;
  const QString prefix = QStringLiteral("impact: ");
  for (int i = report_->blockCount() - 1; i >= std::max(0, before - 1); --i) {
    const QString line = report_->document()->findBlockByNumber(i).text();
    if (line.startsWith(prefix)) {
      statusBar()->showMessage(
          DesktopTexts::Text("Status.Impact", "Analysed: /p1", {line.mid(prefix.size())}));
      break;
    }
  }
}

void MainWindow::ShowWarnings(const QStringList& warnings) {
  QStringList all = warnings;
  if (!settingsWarning_.isEmpty())
    all << settingsWarning_;
  if (all.isEmpty())
    return;
  statusBar()->showMessage(all.last());
  showError(DesktopTexts::Text("Warnings.Summary",
                               "Some of what was saved was not as expected at start. The "
                               "program goes on; the details say what was found and done."),
            all.join('\n'));
}

void MainWindow::ShowWarning(const QString& warning) {
  ++warningCount_;
  statusBar()->showMessage(warning);
  // Signed as the session's own warnings are in the panel.
  AppendReport(QApplication::applicationName() + ": warning: " + warning);
}

void MainWindow::AppendReport(const QString& line) {
  report_->appendPlainText(line);
}

void MainWindow::ComboActivated(int line) {
  // What a clear takes, kept so that it can be put back.
  std::optional<HistorySnapshot> taken;
  if (session_.ClearsHistory() && line == 0)
    taken = HistorySnapshot::Take();
  bool picked = false;
  Call([&] {
    session_.PickLine(line);
    picked = true;
    RevealHistoryLine(line);
  });
  // The frame's combo is the truth: a pick it did not follow is undone.
  SyncCombo();
  // Offered and counted for the lines the user saw go; the groups the combo
  // does not show come back with them.
  if (!picked || !taken || taken->Entries().empty() || comboModel_->HistoryCount() > 0)
    return;
  const int count = static_cast<int>(taken->Entries().size());
  cleared_ = std::move(taken);
  undoClear_->setEnabled(true);
  undoButton_->show();
  statusBar()->showMessage(DesktopTexts::Text("Status.Cleared",
                                              "History cleared (/p1 entries). Undo puts them back.",
                                              {QString::number(count)}));
}

void MainWindow::RevealHistoryLine(int line) {
  const HostSession::HistoryLine picked = session_.RevealHistoryLine(line);
  if (!picked.isHistory)
    return;
  const QString name = QString::fromStdString(picked.name);
  DocumentWindow* document = Document(picked.window);
  if (!document) {
    statusBar()->showMessage(
        DesktopTexts::Text("Status.NotShown", "No open document shows /p1.", {name}));
    return;
  }
  if (area_->activeSubWindow() != document)
    area_->setActiveSubWindow(document); // the frame hears it, as from a click
  if (session_.CurrentWindowName() != picked.window)
    session_.ActivateWindow(picked.window);
  const std::vector<std::string> components{picked.component};
  const std::vector<std::string> contexts = picked.context.empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{picked.context};
  // Selected in the tree where it stands there, as a click would; else in
  // the editor, as the frame holds it.
  if (document->Holds(components, contexts)) {
    document->SelectItems(components, contexts);
    document->View()->scrollTo(document->View()->currentIndex());
    UserSelected(*document);
  } else {
    document->ClearSelectionQuietly();
    session_.Select(picked.window, components, contexts);
  }
  statusBar()->showMessage(DesktopTexts::Text("Status.Revealed", "/p1 selected in /p2",
                                              {name, QString::fromStdString(picked.window)}));
}

void MainWindow::UndoClear() {
  if (!cleared_)
    return;
  const bool saved = cleared_->Restore();
  const int count = static_cast<int>(cleared_->Entries().size());
  cleared_.reset();
  undoClear_->setEnabled(false);
  undoButton_->hide();
  Call([&] { session_.RefreshCombo(); });
  SyncCombo();
  // A restore the storage could not take yet is made at the next save, and
  // the storage's own warning says so.
  if (saved)
    statusBar()->showMessage(DesktopTexts::Text(
        "Status.Restored", "History restored (/p1 entries).", {QString::number(count)}));
}

QString MainWindow::HistoryToolTip(int row) {
  if (!historyRead_) {
    historyRead_ = true;
    shownHistory_ = HistorySnapshot::Take().Entries();
  }
  // The combo lists the history most recent first, after the summary.
  const int newest = row - comboModel_->SummaryRow() - 1;
  if (newest < 0 || newest >= static_cast<int>(shownHistory_.size()))
    return {};
  const HistoryEntry& entry =
      shownHistory_[shownHistory_.size() - 1 - static_cast<std::size_t>(newest)];
  const QString name = FromHost(entry.name);
  if (name != comboModel_->index(row).data().toString())
    return {}; // the stored history moved on since the combo was placed
  QString tip = name;
  // "-" stands for a field that was empty.
  if (const QString type = FromHost(entry.type); type != "-")
    tip += '\n' + DesktopTexts::Text("Combo.TipType", "Type: /p1", {type});
  if (const QString product = FromHost(entry.contextName); product != "-")
    tip += '\n' + DesktopTexts::Text("Combo.TipProduct", "Recorded in: /p1", {product});
  return tip;
}

void MainWindow::SyncCombo() {
  comboDirty_ = false;
  ComboView combo = session_.Combo();
  historyRead_ = false;
  const bool clearLine = !combo.lines.empty() && session_.ClearsHistory();
  comboModel_->Sync(std::move(combo.lines), clearLine);
  if (combo_->currentIndex() != combo.selected)
    combo_->setCurrentIndex(combo.selected);
  if (combo.dropDownWidth > 0)
    combo_->view()->setMinimumWidth(combo_->fontMetrics().averageCharWidth() * combo.dropDownWidth +
                                    combo_->iconSize().width() + 24);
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
      opening_ ? opening_->components : SessionComponents(session_);
  auto* document = new DocumentWindow(window, opening_ ? opening_->path : QString(), tree, icons_);
  document->onUserSelection = [this](DocumentWindow& d) { UserSelected(d); };
  document->onCloseRequest = [this](DocumentWindow& d) { CloseRequested(d); };
  documents_[window] = document;
  const QSignalBlocker following(area_);
  area_->addSubWindow(document);
  // Most of the work area, each new one a title bar further down and right
  // of the one before, so that none hides another's title.
  const QSize room = area_->viewport()->size();
  const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, document) + 4;
  const int fit = std::max(1, std::min(room.width(), room.height()) / 3 / std::max(1, step));
  const int place = static_cast<int>((documents_.size() - 1) % static_cast<std::size_t>(fit));
  const QSize size(std::max(360, room.width() * 3 / 4), std::max(260, room.height() * 3 / 4));
  document->setGeometry(QRect(QPoint(place * step, place * step), size.boundedTo(room)));
  document->show();
  area_->setActiveSubWindow(document);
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
  Call([&] { session_.ActivateWindow(window); });
  SyncCombo();
}

void MainWindow::UserSelected(DocumentWindow& document) {
  if (document.Window().empty())
    return;
  std::vector<std::string> components, contexts;
  for (const DocumentWindow::Picked& picked : document.Selection()) {
    components.push_back(picked.component);
    contexts.push_back(picked.context);
  }
  // Items at the top have no context: the list ends at the last one that has.
  while (!contexts.empty() && contexts.back().empty())
    contexts.pop_back();
  Call([&] { session_.Select(document.Window(), components, contexts); });
  SyncCombo();
}

void MainWindow::CloseRequested(DocumentWindow& document) {
  if (document.Window().empty())
    return;
  const std::string window = document.Window();
  Call([&] { session_.CloseWindow(window); });
  FollowCurrentWindow();
  SyncCombo();
}

bool MainWindow::Screenshot(const QString& path, QString& error) {
  SyncCombo();
  QPixmap picture = grab();
  QWidget* popup = combo_->view()->window();
  if (popup && popup != this && popup->isVisible()) {
    // The drop-down is a window of its own: drawn in, the picture grown to
    // hold it where it reaches past the main window.
    const QRect own(QPoint(0, 0), picture.size() / picture.devicePixelRatio());
    const QRect list(mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size());
    const QRect all = own.united(list);
    QPixmap whole(all.size() * picture.devicePixelRatio());
    whole.setDevicePixelRatio(picture.devicePixelRatio());
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.drawPixmap(own.topLeft() - all.topLeft(), picture);
    painter.drawPixmap(list.topLeft() - all.topLeft(), popup->grab());
    painter.end();
    picture = whole;
  }
  if (!picture.save(path, "PNG")) {
    error = path + ": the picture cannot be written";
    return false;
  }
  return true;
}

bool MainWindow::SaveSettings(QString& error) {
  if (!settings_)
    return true;
  settings_->setValue("window/geometry", saveGeometry());
  settings_->setValue("window/state", saveState());
  settings_->setValue("recentProducts", recent_->Paths());
  settings_->sync();
  if (settings_->status() == QSettings::NoError)
    return true;
  error = settings_->fileName() + ": the window settings cannot be saved";
  return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (mayQuit && !mayQuit()) {
    event->ignore();
    return;
  }
  QString error;
  if (!SaveSettings(error))
    showError(DesktopTexts::Text("Settings.NotSaved",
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

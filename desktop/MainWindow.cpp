// SPDX-License-Identifier: Apache-2.0
#include "MainWindow.h"

#include "CommandError.h"
#include "DesktopTexts.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "ImpactComboModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int RecentCount = 8;
// A name: the same in every language.
const QString ProgramTitle = QStringLiteral("ZEQ Desktop");

// The components the session defined so far, as the tree of a window that
// no product file describes: every one at the top.
std::vector<ProductFile::Component> SessionComponents(const HostSession& session) {
  std::vector<ProductFile::Component> tree;
  for (const std::string& id : session.ComponentIds()) {
    const ComponentRegistry::Description description = session.DescribeComponent(id);
    ProductFile::Component item;
    item.id = id;
    item.name = description.name;
    item.hasType = description.hasType;
    item.type = description.type;
    tree.push_back(std::move(item));
  }
  return tree;
}
} // namespace

MainWindow::MainWindow(HostSession& session, IconLibrary& icons, const QString& settingsFolder,
                       QWidget* parent)
    : QMainWindow(parent), session_(session), icons_(icons), area_(new QMdiArea(this)),
      combo_(new QComboBox(this)), comboModel_(new ImpactComboModel(icons, this)),
      report_(new QPlainTextEdit(this)), follower_(new HistoryFollower(session, *combo_, this)) {
  setWindowTitle(ProgramTitle);
  setObjectName("MainWindow");
  showError = [this](const QString& title, const QString& text) {
    QMessageBox::warning(this, title, text);
  };

  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::SubWindowActivated);

  // The impact combo: the frame's lines through a model, so that a long
  // history is placed in one step; its width does not follow its contents.
  combo_->setModel(comboModel_);
  combo_->setObjectName("ImpactCombo");
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(28);
  combo_->setMaxVisibleItems(16);
  // A list that drops above or below the combo, as a status bar's does,
  // rather than one laid over it around the current line.
  combo_->setStyleSheet("QComboBox { combobox-popup: 0; }");
  if (auto* list = qobject_cast<QListView*>(combo_->view()))
    list->setUniformItemSizes(true);
  combo_->setAccessibleName(DesktopTexts::Text("Combo.Name", "Impact"));
  combo_->setToolTip(DesktopTexts::Text("Combo.ToolTip",
                                        "What is selected, and the components analysed for "
                                        "impact lately, most recent first"));
  // Shown at once, before anyone told of it looks.
  connect(follower_, &HistoryFollower::TookIn, this, &MainWindow::SyncCombo);
  connect(combo_, &QComboBox::activated, this, &MainWindow::ComboActivated);
  statusBar()->addPermanentWidget(combo_);

  report_->setReadOnly(true);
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
  RefreshActions();

  resize(800, 560);
  if (!settingsFolder.isEmpty()) {
    const QString file = settingsFolder + "/zeq-desktop.ini";
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings_->status() != QSettings::NoError) {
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
    restoreGeometry(settings_->value("window/geometry").toByteArray());
    restoreState(settings_->value("window/state").toByteArray());
    recent_ = settings_->value("recentProducts").toStringList();
  }
  FillRecentMenu();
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
  close_->setShortcut(QKeySequence::Close);
  connect(close_, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* sub = area_->activeSubWindow())
      sub->close();
  });
  quit_ = new QAction(DesktopTexts::Text("Action.Quit", "&Quit"), this);
  quit_->setShortcut(QKeySequence::Quit);
  connect(quit_, &QAction::triggered, this, &QWidget::close);
  // Its picture and a name from the start: without the tool it shows greyed
  // out; the command header names it once the tool is there.
  impact_ = new QAction(icons_.Icon("Impact"), DesktopTexts::Text("Action.Impact", "Impact"), this);
  impact_->setObjectName("ImpactAction");
  connect(impact_, &QAction::triggered, this, &MainWindow::RunImpact);
  tile_ = new QAction(DesktopTexts::Text("Action.Tile", "&Tile"), this);
  connect(tile_, &QAction::triggered, area_, &QMdiArea::tileSubWindows);
  cascade_ = new QAction(DesktopTexts::Text("Action.Cascade", "&Cascade"), this);
  connect(cascade_, &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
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
  file->addSeparator();
  file->addAction(close_);
  file->addSeparator();
  file->addAction(quit_);
  QMenu* tools = menuBar()->addMenu(DesktopTexts::Text("Menu.Tools", "&Tools"));
  tools->addAction(impact_);
  windowMenu_ = menuBar()->addMenu(DesktopTexts::Text("Menu.Window", "&Window"));
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::FillWindowMenu);
  FillWindowMenu();
  QMenu* help = menuBar()->addMenu(DesktopTexts::Text("Menu.Help", "&Help"));
  help->addAction(about_);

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
  const QList<QMdiSubWindow*> windows = area_->subWindowList(QMdiArea::CreationOrder);
  if (!windows.isEmpty())
    windowMenu_->addSeparator();
  for (QMdiSubWindow* sub : windows) {
    QAction* action = windowMenu_->addAction(sub->windowTitle());
    action->setCheckable(true);
    action->setChecked(sub == area_->activeSubWindow());
    windowGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, sub] { area_->setActiveSubWindow(sub); });
  }
}

void MainWindow::FillRecentMenu() {
  // The actions stay: one of them may be the one being triggered.
  while (recentActions_.size() < RecentCount) {
    QAction* action = recentMenu_->addAction(QString());
    connect(action, &QAction::triggered, this,
            [this, action] { OpenProduct(action->data().toString()); });
    recentActions_.push_back(action);
  }
  for (int i = 0; i < RecentCount; ++i) {
    QAction* action = recentActions_[static_cast<std::size_t>(i)];
    const bool used = i < recent_.size();
    action->setVisible(used);
    action->setText(used ? QFileInfo(recent_[i]).fileName() : QString());
    action->setToolTip(used ? recent_[i] : QString());
    action->setData(used ? recent_[i] : QString());
  }
  recentMenu_->setEnabled(!recent_.isEmpty());
}

void MainWindow::RememberProduct(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  recent_.removeAll(full);
  recent_.prepend(full);
  while (recent_.size() > RecentCount)
    recent_.removeLast();
  FillRecentMenu();
}

void MainWindow::RefreshActions() {
  const bool there = session_.HasImpactCommand();
  impact_->setEnabled(there);
  if (!there)
    return;
  impact_->setText(QString::fromStdString(session_.ImpactCommandText("Title", "Impact")));
  impact_->setToolTip(QString::fromStdString(session_.ImpactCommandText(
      "ShortHelp", "Analyse the impact of the selected components")));
}

void MainWindow::Call(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& error) {
    showError(ProgramTitle, QString::fromUtf8(error.what()));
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
  const QString folder = recent_.isEmpty() ? QString() : QFileInfo(recent_.first()).absolutePath();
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
    if (recent_.contains(full) && !QFileInfo::exists(full)) {
      recent_.removeAll(full);
      FillRecentMenu();
    }
    showError(DesktopTexts::Text("Open.Title", "Open product"), error);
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
    std::string name = product.name;
    for (int n = 2; session_.HasWindow(name); ++n)
      name = product.name + " (" + std::to_string(n) + ")";
    const QScopedValueRollback<const ProductFile*> opening(opening_, &product);
    session_.OpenWindow(name);
    opened = true;
  });
  SyncCombo();
  if (opened) {
    RememberProduct(full);
    statusBar()->showMessage(DesktopTexts::Text("Status.Opened", "Opened /p1", {full}), 4000);
  }
  return opened;
}

void MainWindow::RunImpact() {
  Call([&] { session_.RunImpact(); });
  SyncCombo();
}

void MainWindow::ShowWarnings(const QStringList& warnings) {
  QStringList all = warnings;
  if (!settingsWarning_.isEmpty())
    all << settingsWarning_;
  if (all.isEmpty())
    return;
  statusBar()->showMessage(all.last());
  showError(ProgramTitle, all.join('\n'));
}

void MainWindow::ShowWarning(const QString& warning) {
  statusBar()->showMessage(warning);
  // Signed as the session's own warnings are in the panel.
  AppendReport(QApplication::applicationName() + ": warning: " + warning);
}

void MainWindow::AppendReport(const QString& line) {
  report_->appendPlainText(line);
}

void MainWindow::ComboActivated(int line) {
  Call([&] { session_.Pick(line); });
  // The frame's combo is the truth: a pick it did not follow is undone.
  SyncCombo();
}

void MainWindow::SyncCombo() {
  comboDirty_ = false;
  const ComboView combo = session_.Combo();
  comboModel_->Sync(combo.lines);
  if (combo_->currentIndex() != combo.selected)
    combo_->setCurrentIndex(combo.selected);
  if (combo.dropDownWidth > 0)
    combo_->view()->setMinimumWidth(combo_->fontMetrics().averageCharWidth() *
                                        combo.dropDownWidth +
                                    combo_->iconSize().width() + 24);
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
    syncQueued_ = false;
    if (comboDirty_)
      SyncCombo();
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
  document->resize(360, 260);
  document->show();
  area_->setActiveSubWindow(document);
}

void MainWindow::WindowActivated(const std::string& window) {
  DocumentWindow* document = Document(window);
  if (!document || area_->activeSubWindow() == document)
    return;
  const QSignalBlocker following(area_);
  area_->setActiveSubWindow(document);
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
}

void MainWindow::FollowCurrentWindow() {
  const QSignalBlocker following(area_);
  area_->setActiveSubWindow(Document(session_.CurrentWindowName()));
}

void MainWindow::SubWindowActivated(QMdiSubWindow* sub) {
  auto* document = qobject_cast<DocumentWindow*>(sub);
  // The area also re-activates its window when the application comes back
  // to the front: only a change is the frame's.
  if (!document || document->Window().empty() ||
      session_.CurrentWindowName() == document->Window())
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
  settings_->setValue("recentProducts", recent_);
  settings_->sync();
  if (settings_->status() == QSettings::NoError)
    return true;
  error = settings_->fileName() + ": the window settings cannot be saved";
  return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QString error;
  if (!SaveSettings(error))
    showError(ProgramTitle, error);
  event->accept();
}

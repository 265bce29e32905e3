// SPDX-License-Identifier: Apache-2.0
// The desktop's widgets driven as a user drives them: real mouse events on
// the trees, the combo's drop-down, the document windows of the area, the
// impact action, and the message a damaged product file gets.
#include "ComboPrinter.h"
#include "CommandError.h"
#include "DesktopCommandLine.h"
#include "DesktopOutput.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostReset.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "ImpactComboBox.h"
#include "ImpactComboModel.h"
#include "JournalCommand.h"
#include "JournalInterpreter.h"
#include "MainWindow.h"
#include "NoticeBar.h"
#include "ReplayDriver.h"
#include "SessionSetup.h"
#include "SqlitePreferenceStorage.h"
#include "StatusBar.h"
#include "StatusLine.h"
#include "StoreWaitIndicator.h"
#include "WindowSettings.h"
#include "ZEQSysPreferenceRepository.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Drives the main window with synthetic mouse, key, wheel and drop events, and compares the
// combo's lines, the session's state and the stored preferences with what a user should find.
// init() and cleanup() reset the host around a test; in between, Start() makes the session and
// window, Open() loads an example product, Click() picks a tree item and Run() executes a journal
// line. Errors the window would show are gathered in errors_, and printed output in out_.
// Environment variables and a storage folder are set up before Start(), so that the session begins
// with them.
const QString Examples = ZEQ_SOURCE_DIR "/examples/";

/// One line of the combo box as the user sees it: its text, and the icon
/// name kept with it when it shows a picture.
QString Shown(QComboBox* combo, int i) {
  // The icon itself is tested, not its name: a line whose type has a name but no picture, such as
  // Gizmo in the click test, comes out as its bare text.
  const bool pictured = !combo->itemIcon(i).isNull();
  const QString icon = combo->itemData(i, ImpactComboModel::IconNameRole).toString();
  return combo->itemText(i) + (pictured ? " [" + icon + "]" : QString());
}

/// A product whose components hold each other `depth` deep.
QByteArray Nested(int depth) {
  QByteArray tree;
  // Leaves `depth` objects and their children lists open, one inside the other; the line after the
  // loop closes them.
  for (int i = 0; i < depth; ++i)
    tree += "{\"id\": \"c" + QByteArray::number(i) + "\", \"children\": [";
  // One bracket per level, then each becomes "]}": for a depth of 2, "]]" turns into "]}]}", which
  // closes the innermost children list, its component, and then the same for the outer one.
  tree += QByteArray(depth, ']').replace("]", "]}");
  return "{\"product\": \"P\", \"components\": [" + tree + "]}";
}

/// Qt's warnings while it lives, such as an ambiguous shortcut.
class QtWarnings {
public:
  // Qt has one message handler for the whole process, so the one in force is kept and put back by
  // the destructor.
  QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::Keep); }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  // Static, because Qt calls the handler as a plain function with no object to reach. The list is
  // not emptied when the object goes, so a second user in the same run would find the first one's
  // warnings in it.
  static QStringList& Kept() {
    static QStringList kept;
    return kept;
  }

private:
  static void Keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug and info messages are dropped here, neither kept nor passed on to the previous
    // handler; warnings and worse are kept.
    if (type != QtDebugMsg && type != QtInfoMsg)
      Kept() << message;
  }
  QtMessageHandler previous_;
};

/// Runs `then` on the next modal dialog once it is up, and closes it;
/// false when no dialog came up in the meantime.
class NextDialog {
public:
  // To be made before the action that opens the dialog: a modal dialog blocks its caller, and the
  // zero timer then fires inside the dialog's own event loop. The timer's function holds `this`,
  // so the object has to live until it has fired.
  explicit NextDialog(std::function<void(QWidget*)> then = {}) {
    QTimer::singleShot(0, [this, then] {
      // Null when the timer fires with no modal dialog up; seen_ then stays false, which is how
      // the test learns that the dialog did not come.
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        seen_ = true;
        if (then)
          then(dialog);
        // Ends the dialog's event loop, so that the call that opened it returns and the test can
        // go on.
        dialog->close();
      }
    });
  }
  bool Seen() const { return seen_; }

private:
  bool seen_ = false;
};

/// Another program's entry for the part `name`, committed in `other`.
bool Record(SqlitePreferenceStorage& other, const char* name) {
  ZEQPreferenceValues values;
  // Works on the values as stored at that moment and appends to them, so entries already in the
  // file stay beneath the new one.
  return other.Apply(
      [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        // The five keys are parallel lists separated by slashes, so each gets one more field; one
        // left out would shift the types or products against the names.
        for (const char* key : {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                                "MRUNameContextUUID"}) {
          const std::string field = std::string(key) == "MRUName"       ? name
                                    : std::string(key) == "MRUNameTYPE" ? "Part"
                                                                        : "-";
          // The slash is added without a look at what is there: "Bolt" becomes "Bolt/Valve", but
          // an empty list would become "/Valve", with an empty first entry. The tests therefore
          // record Bolt through the window first.
          stored[key] = ZEQPreferenceValue::OfText(stored[key].text +
                                                   ZEQUnicodeString(("/" + field).c_str()));
          changed.insert(key);
        }
      },
      values);
}

/// The key letter "&" marks in a menu text, lower-cased; none for a text
/// without one ("&&" is an ampersand).
QChar KeyLetter(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&')
      continue;
    if (text[i + 1] != '&')
      return text[i + 1].toLower();
    ++i;
  }
  return {};
}

/// "MENU: A and B share K" for each key letter two entries of `menu` (or of
/// a menu below it) share.
QStringList KeyClashes(const QString& title, const QList<QAction*>& actions) {
  QStringList clashes;
  QHash<QChar, QString> taken;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible())
      continue;
    if (action->menu())
      clashes << KeyClashes(action->text(), action->menu()->actions());
    const QChar key = KeyLetter(action->text());
    if (key.isNull())
      continue;
    if (taken.contains(key))
      clashes << title + ": " + taken[key] + " and " + action->text() + " share " + key;
    taken[key] = action->text();
  }
  return clashes;
}

// The whole box in one list, so that a single comparison covers the texts, the pictures, the order
// and the number of lines; a separator counts as an empty string.
QStringList Lines(QComboBox* combo) {
  QStringList lines;
  for (int i = 0; i < combo->count(); ++i)
    lines << Shown(combo, i);
  return lines;
}
} // namespace

class DesktopTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void OpeningAProductShowsItsTreeWithIcons();
  void ClicksInTheTreeSelectAndTheComboFollows();
  void ChoosingTheFirstLineOfTheDropDownClearsTheHistory();
  void SwitchingAndClosingWindowsAreTheFramesEvents();
  void TheImpactActionReportsAndShowsTheHistoryAtOnce();
  void ADamagedProductFileIsRefusedWithItsName();
  void TheTextsFollowTheUsersLanguage();
  void GeometryAndRecentProductsAreKeptInTheSettingsFolder();
  void AFolderOfAnotherUserGetsNoWindowSettings();
  void TheWindowsStateGoesUnderTheStateHomeUnlessASettingsFolderIsChosen_data();
  void TheWindowsStateGoesUnderTheStateHomeUnlessASettingsFolderIsChosen();
  void ASessionsEndSavesTheWindowAndRestartsItWithItsProducts();
  void AModuleThatCannotBeLoadedIsShownAndTheWindowGoesOn();
  void ALongHistoryIsPlacedInOneStepAndARefreshTouchesOneRow();
  void TheCommandLineIsReadAsZeqHostReadsIt();
  void DamagedPreferencesAreShownNamingTheFile();
  void KeysOnTheComboLeaveTheHistoryAloneAndAClearCanBeUndone();
  void EveryShortcutOfTheMenusWorksAndNoneIsAmbiguous();
  void TabReachesTheLabelledComboFromADocument();
  void EachLineOfTheDropDownSaysWhatItIs();
  void TheWindowIsNamedAndSizedForTheScreenAndItsDocuments();
  void ProductsOpenFromADropAndTheMenusListWhatIsOpen();
  void ChoosingAHistoryLineSelectsItsComponentWhereItIsShown();
  void AnUndoneClearKeepsWhatAnotherInstanceRecordedMeanwhile();
  void AnotherProgramsEntryShowsWhileIdleButNotUnderAnOpenList();
  void NoTwoEntriesOfAMenuShareAKeyInAnyLanguage();
  void TheViewMenuBringsBackEachPanelAndTheWindowKeepsItsSettings();
  void AboutTellsVersionLicenceHomePageAndAuthors();
  void TheStatusBarTellsThatTheSettingsServerIsOfflineAndWhatWaits();
  void AWaitForASilentSettingsServerCanBeCancelled_data();
  void AWaitForASilentSettingsServerCanBeCancelled();
  void AQuitWithEntriesWaitingAsksNamingThem_data();
  void AQuitWithEntriesWaitingAsksNamingThem();
  void AWaitForTheLockKeepsTheWindowAnsweringAndCanBeCancelled_data();
  void AWaitForTheLockKeepsTheWindowAnsweringAndCanBeCancelled();

private:
  /// A new session and window, as the program starts them; `settings`
  /// keeps the window's own settings.
  void Start(const QString& settings = QString(), const char* module = ZEQ_MODULE_PATH);
  // Loads one of the example products and returns its window, the existing one when the product is
  // already open. Null when the window refuses the file.
  DocumentWindow* Open(const QString& file);
  void Click(DocumentWindow* document, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Goes straight to the session, as interpreter_ is made without a front end. The widgets are not
  // driven, so a test that changes what the combo shows may have to call SyncCombo() afterwards.
  void Run(const std::string& line) { interpreter_->Execute(JournalCommand::Parse(line)); }

  std::ostringstream out_, err_;
  DesktopOutput output_{&out_, err_};
  std::shared_ptr<PreferenceBackend> storage_; // for the next session started
  std::unique_ptr<HostSession> session_;
  std::unique_ptr<JournalInterpreter> interpreter_;
  std::unique_ptr<IconLibrary> icons_;
  std::unique_ptr<MainWindow> window_;
  QStringList errors_;
  QStringList notices_; // what the window found at start, one line each
};

void DesktopTest::init() {
  zeq_test::ResetHost();
  qunsetenv("ROQNav_IG_ClearHistory");
  qunsetenv("LANGUAGE");
  qputenv("LANG", "C");
  errors_.clear();
  notices_.clear();
}

void DesktopTest::cleanup() {
  if (session_)
    session_->End();
  disconnect(&output_, nullptr, nullptr, nullptr);
  out_.str("");
  ZEQSysPreferenceRepository::SetStorageFactory({}); // back to memory
  window_.reset();
  interpreter_.reset();
  session_.reset();
  storage_.reset();
  zeq_test::ResetHost();
}

void DesktopTest::Start(const QString& settings, const char* module) {
  QVERIFY(SessionSetup::InstallResources(ZEQ_SOURCE_DIR "/resources", [](const std::string&) {}));
  session_ = std::make_unique<HostSession>(
      HostSession::Options{module, {ZEQ_PROGRAM_FOLDER}, false, storage_}, output_);
  interpreter_ = std::make_unique<JournalInterpreter>(*session_);
  icons_ = std::make_unique<IconLibrary>(ZEQ_SOURCE_DIR "/resources/icons");
  window_ = std::make_unique<MainWindow>(*session_, *icons_, settings);
  window_->SetErrorBoxes(false);
  connect(window_.get(), &MainWindow::ErrorShown, this,
          [this](const QString&, const QString& text) { errors_ << text; });
  connect(window_.get(), &MainWindow::NoticeShown, this,
          [this](const QString& lines) { notices_ << lines.split('\n'); });
  connect(&output_, &DesktopOutput::Reported, window_.get(), &MainWindow::ShowReport);
  connect(&output_, &DesktopOutput::Warned, window_.get(), &MainWindow::AppendReport);
  session_->SetObserver(window_.get());
  if (settings.isEmpty())
    window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  if (module == std::string(ZEQ_MODULE_PATH))
    QVERIFY(window_->StartTool());
}

DocumentWindow* DesktopTest::Open(const QString& file) {
  // The reason for the refusal has gone to errors_ by then.
  if (!window_->OpenProduct(Examples + file))
    return nullptr;
  // The product's window is found as the active one, so this counts on OpenProduct() bringing it
  // forward, also when it was open before.
  auto* document = qobject_cast<DocumentWindow*>(window_->Area()->activeSubWindow());
  // A known size, so that the rows Click() aims at do not depend on how the area placed the
  // window.
  if (document)
    document->resize(420, 420);
  return document;
}

void DesktopTest::Click(DocumentWindow* document, const QString& text,
                        Qt::KeyboardModifiers modifiers) {
  QTreeView* view = document->View();
  // Searches the whole tree from its first row and stops at one hit, so of two items with the same
  // name the first is clicked.
  const QModelIndexList found = view->model()->match(
      view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
  QVERIFY2(!found.isEmpty(), qPrintable(text));
  const QRect where = view->visualRect(found.first());
  // An item below a collapsed parent has no valid rectangle; this tells that case from a name that
  // is not in the tree.
  QVERIFY2(where.isValid(), qPrintable(text + " is not shown"));
  // The viewport gets the click, not the view, because visualRect() is measured in the viewport's
  // coordinates.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, where.center());
}

void DesktopTest::OpeningAProductShowsItsTreeWithIcons() {
  Start();
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  QCOMPARE(document->windowTitle(), QString("Engine"));
  const QAbstractItemModel* model = document->View()->model();
  // The product is the single root; the next checks find its seven top-level components below it.
  QCOMPARE(model->rowCount(), 1);
  const QModelIndex engine = model->index(0, 0);
  QCOMPARE(engine.data().toString(), QString("Engine"));
  QCOMPARE(model->rowCount(engine), 7);
  // Drawn from SVG: sharp at 100% and at 200%.
  const QIcon product = engine.data(Qt::DecorationRole).value<QIcon>();
  QVERIFY(!product.isNull());
  QCOMPARE(product.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
  // The second argument is the device pixel ratio: 16 by 16 at 2.0 has to give 32 by 32 real
  // pixels. A bitmap of 16 pixels would not be scaled up to that.
  QCOMPARE(product.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
  // A type without a picture (the simulation) shows none.
  const QModelIndexList crash = model->match(engine, Qt::DisplayRole, "Crash simulation", 1,
                                             Qt::MatchExactly | Qt::MatchRecursive);
  QVERIFY(!crash.isEmpty());
  QVERIFY(crash.first().data(Qt::DecorationRole).value<QIcon>().isNull());
  QCOMPARE(Lines(window_->Combo()), QStringList{"Ready for selection"});
  // Names beyond ASCII, and a component two products share.
  DocumentWindow* gearbox = Open("gearbox.json");
  QVERIFY(gearbox);
  Click(gearbox, QString::fromUtf8("歯車 (小)"));
  QCOMPARE(window_->Combo()->currentText(), QString::fromUtf8("Getriebe(歯車 (小))"));
  Click(gearbox, "Bolt");
  QCOMPARE(window_->Combo()->currentText(), QString::fromUtf8("Getriebe(Bolt)"));
  // Both products define the id "bolt", and the session's list must hold it once, not once per
  // product.
  QCOMPARE(std::count(session_->ComponentIds().begin(), session_->ComponentIds().end(), "bolt"), 1);
  // Back to the engine, whose window was opened first, before the shared parts of the frame are
  // checked.
  window_->Area()->setActiveSubWindow(document);
  QVERIFY(!window_->Combo()->accessibleName().isEmpty());
  QVERIFY(!window_->Combo()->toolTip().isEmpty());
  QVERIFY(window_->RecentMenu()->isEnabled());
  // Opening it again shows the same window.
  QVERIFY(Open("engine.json") == document);
  // Three calls of Open() for two products: the repeated one must not have added a window.
  QCOMPARE(window_->Area()->subWindowList().size(), 2);
}

void DesktopTest::ClicksInTheTreeSelectAndTheComboFollows() {
  Start();
  Run("prefs set MRUName Gadget/Pump/Report");
  Run("prefs set MRUNameTYPE Gizmo/Part/MimeType:PDF");
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  QComboBox* combo = window_->Combo();
  // An icon name without a picture shows none, and is kept all the same.
  const QStringList history{"Report [MimeType:PDF]", "Pump [Part]", "Gadget"};
  QCOMPARE(Lines(combo), QStringList{"Ready for selection"} + history);

  Click(document, "Bolt");
  QCOMPARE(combo->currentText(), QString("Engine(Bolt)"));
  QCOMPARE(combo->currentIndex(), 0);
  QCOMPARE(Lines(combo), QStringList{"Engine(Bolt)"} + history);

  Click(document, "Shaft", Qt::ControlModifier);
  Click(document, "Valve", Qt::ControlModifier);
  QCOMPARE(combo->currentText(), QString("3 element(s) selected"));
  Click(document, "Valve", Qt::ControlModifier); // and off again
  QCOMPARE(combo->currentText(), QString("2 element(s) selected"));

  // A rejected type drops the whole selection.
  Click(document, "Crash simulation", Qt::ControlModifier);
  QCOMPARE(combo->currentText(), QString("Ready for selection"));

  Click(document, "Bolt");
  Click(document, "Gasket"); // no display name at all: nothing to summarise
  QCOMPARE(combo->currentText(), QString("Ready for selection"));
  QCOMPARE(document->View()->selectionModel()->selectedRows().size(), 1);

  const QRect viewport = document->View()->viewport()->rect();
  QTest::mouseClick(document->View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(viewport.width() / 2, viewport.height() - 4));
  QVERIFY(document->View()->selectionModel()->selectedIndexes().isEmpty());
  QCOMPARE(Lines(combo), QStringList{"Ready for selection"} + history);

  std::ostringstream printed;
  ReplayDriver driver(*session_, *window_, err_);
  ComboPrinter::Print(driver.ShownCombo(), printed);
  QCOMPARE(QString::fromStdString(printed.str()),
           QString("combo: 4 lines\n* 0 \"Ready for selection\"\n"
                   "  1 \"Report\" icon=\"MimeType:PDF\"\n  2 \"Pump\" icon=\"Part\"\n"
                   "  3 \"Gadget\" icon=\"Gizmo\"\n"));
}

void DesktopTest::ChoosingTheFirstLineOfTheDropDownClearsTheHistory() {
  qputenv("ROQNav_IG_ClearHistory", "1");
  Start();
  Run("prefs set MRUName Pump/Valve");
  Run("prefs set MRUNameTYPE Part/Part");
  QVERIFY(Open("engine.json"));
  QComboBox* combo = window_->Combo();
  QCOMPARE(Lines(combo), (QStringList{"--- Click here to clear history ---", "",
                                      "Ready for selection", "Valve [Part]", "Pump [Part]"}));
  QCOMPARE(combo->currentIndex(), 2);

  combo->showPopup();
  QAbstractItemView* list = combo->view();
  QVERIFY(QTest::qWaitForWindowExposed(list->window()));
  QVERIFY(list->viewport()->minimumWidth() >= 0);
  QVERIFY(list->width() >= combo->fontMetrics().averageCharWidth() * 50);
  // The line under the mouse, then Return: a release right after the list
  // opened is not taken as a choice.
  const QRect first = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  QCOMPARE(list->currentIndex().row(), 0);
  if (list->window()->isVisible())
    QTest::keyClick(list, Qt::Key_Return);
  QVERIFY(!list->window()->isVisible());

  QCOMPARE(Lines(combo),
           (QStringList{"--- Click here to clear history ---", "", "Ready for selection"}));
  QCOMPARE(combo->currentIndex(), 2);
  Run("prefs show");
  QVERIFY(out_.str().find("MRUName = \"\"") != std::string::npos);
}

void DesktopTest::SwitchingAndClosingWindowsAreTheFramesEvents() {
  Start();
  DocumentWindow* engine = Open("engine.json");
  DocumentWindow* pump = Open("pump.json");
  QVERIFY(engine && pump);
  // The product opened last is the current one.
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Pump"));
  Click(pump, "Impeller");
  QCOMPARE(window_->Combo()->currentText(), QString("Pump(Impeller)"));

  // Clicking in the other window's tree activates it first, then selects.
  Click(engine, "Bolt");
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Engine"));
  QCOMPARE(window_->Combo()->currentText(), QString("Engine(Bolt)"));

  // Each document keeps its own selection: coming back to the pump shows Impeller again, not the
  // engine's Bolt.
  window_->Area()->setActiveSubWindow(pump);
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Pump"));
  QCOMPARE(window_->Combo()->currentText(), QString("Pump(Impeller)"));

  // Moving and resizing the windows must not be taken for the activation of another one.
  window_->Area()->tileSubWindows();
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Pump"));

  // Closing the current document makes the remaining one current, in the area and in the session
  // alike, and brings its selection back to the combo.
  pump->close();
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Engine"));
  QCOMPARE(window_->Area()->subWindowList().size(), 1);
  QCOMPARE(window_->Area()->activeSubWindow(), engine);
  QVERIFY(window_->Document("Pump") == nullptr);
  QCOMPARE(window_->Combo()->currentText(), QString("Engine(Bolt)"));
}

void DesktopTest::TheImpactActionReportsAndShowsTheHistoryAtOnce() {
  Start();
  QAction* impact = window_->ImpactAction();
  QVERIFY(!impact->text().isEmpty());
  // Offered once there is something to analyse.
  QVERIFY(!impact->isEnabled());
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  // An open product alone is not enough; the action waits for a selection.
  QVERIFY(!impact->isEnabled());
  Click(document, "Bolt");
  QVERIFY(impact->isEnabled());
  impact->trigger();
  QVERIFY(window_->Report()->toPlainText().contains("impact: 1 component: Bolt in Engine"));
  // The selection's line stays and the analysed component appears below it, without the window
  // being switched or refreshed first.
  QCOMPARE(Lines(window_->Combo()), (QStringList{"Engine(Bolt)", "Bolt [Part]"}));

  Click(document, "Service manual");
  impact->trigger();
  // The second impact goes above the first, as the history is shown newest first.
  QCOMPARE(Lines(window_->Combo()),
           (QStringList{"Engine(Service manual)", "Service manual [MimeType:PDF]", "Bolt [Part]"}));
}

void DesktopTest::ADamagedProductFileIsRefusedWithItsName() {
  Start();
  QTemporaryDir folder;
  const struct {
    const char* name;
    QByteArray bytes;
    // A part of the expected message, enough to tell which check refused the file.
    const char* says;
  } cases[] = {
      {"truncated.json", R"({"product": "Engine", "components": [)", "not a product file"},
      {"noname.json", R"({"components": []})", "needs \"product\""},
      {"noid.json", R"({"product": "P", "components": [{"name": "x"}]})", "has no \"id\""},
      {"twice.json", R"({"product": "P", "components": [{"id": "a"}, {"id": "a"}]})",
       "appears twice"},
      {"missing.json", QByteArray(), "cannot be read"},
      {"field.json", R"({"product": "P", "components": [{"id": "a", "colour": "red"}]})",
       "unknown field \"colour\""},
      {"alias.json", R"({"product": "P", "components": [{"id": "a", "alias": "no"}]})",
       "\"alias\" is not true or false"},
      {"children.json", R"({"product": "P", "components": [{"id": "a", "children": {}}]})",
       "the children of component \"a\" is not a list"},
      {"deep.json", Nested(70), "nested more than 64 deep"},
  };
  // Each case is written to its own file and opened. The last one, 70 levels deep, lies six beyond
  // the limit of 64.
  for (const auto& c : cases) {
    const QString path = folder.filePath(c.name);
    // Null, not merely empty: missing.json has a default QByteArray, so no file is made and
    // opening has to fail on a path that does not exist.
    if (!c.bytes.isNull()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    errors_.clear();
    QVERIFY2(!window_->OpenProduct(path), c.name);
    // One refusal gives one message. The list was emptied at the top of the round, so an earlier
    // case cannot make up for a missing message.
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_.first().startsWith(path + ": "), qPrintable(errors_.first()));
    QVERIFY2(errors_.first().contains(c.says), qPrintable(errors_.first()));
  }
  // Neither a FIFO, whose opening would wait for a writer, nor a device is
  // read, and none blocks the window.
  const QString fifo = folder.filePath("fifo.json"), zero = folder.filePath("zero.json");
  // Nobody opens the other end, so a plain blocking open for reading would hang here and the test
  // would not finish.
  QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A symbolic link, so the check has to look at what the link leads to. The device would supply
  // bytes without end.
  QVERIFY(QFile::link("/dev/zero", zero));
  for (const auto& [path, says] :
       {std::pair{fifo, "cannot be read: it is a FIFO, not a regular file"},
        std::pair{zero, "cannot be read: it is a device, not a regular file"}}) {
    errors_.clear();
    QVERIFY2(!window_->OpenProduct(path), qPrintable(path));
    QCOMPARE(errors_, QStringList{path + ": " + says});
  }
  QVERIFY(window_->Area()->subWindowList().isEmpty());
  // A refused product must leave nothing behind, not even the components read before the fault:
  // twice.json has a sound first "a", and still no id may remain.
  QVERIFY(session_->ComponentIds().empty());
  // Refused files are not remembered as recent products either.
  QVERIFY(!window_->RecentMenu()->isEnabled());
}

void DesktopTest::TheTextsFollowTheUsersLanguage() {
  qputenv("LANGUAGE", "fr");
  qputenv("ROQNav_IG_ClearHistory", "1");
  Start();
  QSignalSpy status(window_->statusBar(), &QStatusBar::messageChanged);
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  // The desktop's own texts too: menus, actions, the panel, the messages.
  QMenu* file = window_->menuBar()->actions().first()->menu();
  QCOMPARE(file->title(), QString("&Fichier"));
  QCOMPARE(file->actions().first()->text(), QString("&Ouvrir un produit..."));
  QCOMPARE(window_->findChild<QDockWidget*>("ImpactReportDock")->windowTitle(),
           QString("Rapport d'impact"));
  QCOMPARE(window_->findChild<QLabel*>("ComboLabel")->text(), QString("&Impact :"));
  QCOMPARE(window_->UndoClearAction()->text(), QString("&Annuler l'effacement de l'historique"));
  QVERIFY(!status.isEmpty());
  QCOMPARE(status.last().first().toString(), Examples + "engine.json ouvert");
  QCOMPARE(window_->Combo()->itemText(0),
           QString::fromUtf8("--- Cliquez ici pour effacer l'historique ---"));
  QCOMPARE(window_->Combo()->currentText(), QString::fromUtf8("Prêt pour la sélection"));
  Click(document, "Bolt");
  Click(document, "Shaft", Qt::ControlModifier);
  QCOMPARE(window_->Combo()->currentText(), QString::fromUtf8("2 élément(s) sélectionné(s)"));
  QCOMPARE(window_->ImpactAction()->toolTip(),
           QString::fromUtf8("Analyser l'impact des composants sélectionnés"));
}

void DesktopTest::GeometryAndRecentProductsAreKeptInTheSettingsFolder() {
  QTemporaryDir settings;
  Start(settings.path());
  window_->setGeometry(40, 50, 640, 480);
  QVERIFY(Open("engine.json"));
  QVERIFY(Open("pump.json"));
  QString error;
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  // Its user's only: the recent list tells what the user works on.
  QCOMPARE(QFileInfo(settings.filePath("zeq-desktop.ini")).permissions() &
               ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
           QFileDevice::Permissions());
  cleanup();
  init();

  Start(settings.path());
  // As saved, where the screen holds it (at 200% it may not: then inside it).
  const QRect screen = window_->screen()->availableGeometry();
  if (screen.width() >= 700 && screen.height() >= 560)
    QCOMPARE(window_->size(), QSize(640, 480));
  else
    QVERIFY(screen.contains(window_->frameGeometry()));
  QList<QAction*> recent;
  for (QAction* action : window_->RecentMenu()->actions())
    if (action->isVisible() && !action->data().toString().isEmpty())
      recent << action;
  QCOMPARE(recent.size(), 2);
  QCOMPARE(recent[0]->data().toString(), Examples + "pump.json");
  QCOMPARE(recent[1]->data().toString(), Examples + "engine.json");
  recent[1]->trigger(); // opens it again
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Engine"));

  // A settings file that cannot be written (a folder stands in its place):
  // saving says so, naming the file.
  QVERIFY(QFile::remove(settings.filePath("zeq-desktop.ini")));
  QVERIFY(QDir(settings.path()).mkdir("zeq-desktop.ini"));
  QVERIFY(!window_->SaveSettings(error));
  QVERIFY2(error.startsWith(settings.filePath("zeq-desktop.ini") + ": "), qPrintable(error));
  cleanup();
  init();

  // A damaged settings file: said at start, the window starts as new, the
  // file is kept aside, and saving writes a sound one.
  QVERIFY(QDir(settings.filePath("zeq-desktop.ini")).removeRecursively());
  {
    QFile file(settings.filePath("zeq-desktop.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[window\ngeometry=@ByteArray(\\x1\\xd9\n\0\xff recentProducts");
  }
  Start(settings.path());
  window_->ShowWarnings({});
  QVERIFY(errors_.isEmpty());
  QCOMPARE(notices_.size(), 1);
  QVERIFY2(notices_.first().contains(settings.filePath("zeq-desktop.ini") + " are damaged"),
           qPrintable(notices_.first()));
  QVERIFY(window_->Notice()->isVisible());
  QVERIFY(QFile::exists(settings.filePath("zeq-desktop.ini.damaged")));
  QVERIFY(!window_->RecentMenu()->isEnabled());
  QVERIFY(Open("pump.json"));
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  QCOMPARE(QSettings(settings.filePath("zeq-desktop.ini"), QSettings::IniFormat)
               .value("recentProducts")
               .toStringList(),
           QStringList{Examples + "pump.json"});
  // Damaged again: the copy put aside before is kept, the new one beside it.
  cleanup();
  init();
  {
    QFile file(settings.filePath("zeq-desktop.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[window\n\0second");
  }
  Start(settings.path());
  window_->ShowWarnings({});
  QVERIFY2(
      notices_.last().endsWith("moved aside to " + settings.filePath("zeq-desktop.ini.damaged-2")),
      qPrintable(notices_.last()));
  QFile before(settings.filePath("zeq-desktop.ini.damaged"));
  QVERIFY(before.open(QIODevice::ReadOnly));
  QVERIFY(before.readAll().contains("recentProducts"));
  errors_.clear();
  QVERIFY(Open("pump.json"));
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));

  // A recent product that is gone: chosen, it is refused and leaves the list.
  const QString gone = settings.filePath("gone.json");
  QVERIFY(QFile::copy(Examples + "engine.json", gone));
  QVERIFY(window_->OpenProduct(gone));
  window_->Area()->activeSubWindow()->close();
  QVERIFY(QFile::remove(gone));
  QAction* first = window_->RecentMenu()->actions().first();
  QCOMPARE(first->data().toString(), gone);
  first->trigger();
  QCOMPARE(errors_.size(), 1);
  QVERIFY2(errors_.last().startsWith(gone + ": cannot be read"), qPrintable(errors_.last()));
  QCOMPARE(first->data().toString(), Examples + "pump.json");
  QVERIFY(!window_->RecentMenu()->actions().at(1)->isVisible());
  cleanup();
  init();

  // A FIFO in the settings file's place: said at start, left alone, and
  // neither read nor written (either would wait for another program).
  const QString ini = settings.filePath("zeq-desktop.ini");
  QVERIFY(QFile::remove(ini));
  QCOMPARE(mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
  Start(settings.path());
  window_->ShowWarnings({});
  QCOMPARE(notices_, QStringList{"the window settings " + ini +
                                 " are not used: it is a FIFO, not a regular file"});
  QVERIFY(!window_->RecentMenu()->isEnabled());
  QVERIFY(Open("pump.json"));
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  QVERIFY(QFileInfo(ini).isFile() == false && QFileInfo::exists(ini));
}

// The recent products tell what the user works on: a folder another user
// owns (and could read or swap files in) is neither read nor written, and
// the window says so once.
void DesktopTest::AFolderOfAnotherUserGetsNoWindowSettings() {
  if (geteuid() != 0)
    QSKIP("only root can make a folder of another user");
  QTemporaryDir settings;
  const QString ini = settings.filePath("zeq-desktop.ini");
  {
    // What the folder's owner left there for the window to take in.
    QSettings planted(ini, QSettings::IniFormat);
    planted.setValue("recentProducts", QStringList{Examples + "engine.json"});
  }
  const QByteArray folder = QFile::encodeName(settings.path());
  QCOMPARE(::chmod(folder.constData(), 0777), 0);
  QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
  QFile plantedFile(ini);
  QVERIFY(plantedFile.open(QIODevice::ReadOnly));
  const QByteArray plantedBytes = plantedFile.readAll();
  plantedFile.close();

  Start(settings.path());
  window_->ShowWarnings({});
  QCOMPARE(notices_, QStringList{"the window settings " + ini +
                                 " are not kept: the folder belongs to another user (uid "
                                 "65534, mode 0777), who could read or replace them"});
  QVERIFY2(!window_->RecentMenu()->isEnabled(), "the planted recent products were read");
  QVERIFY(Open("pump.json"));
  QString error;
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  QVERIFY(window_->CommitData());
  QCOMPARE(QDir(settings.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{"zeq-desktop.ini"});
  QVERIFY(plantedFile.open(QIODevice::ReadOnly));
  QCOMPARE(plantedFile.readAll(), plantedBytes);
}

void DesktopTest::TheWindowsStateGoesUnderTheStateHomeUnlessASettingsFolderIsChosen_data() {
  QTest::addColumn<QByteArray>("stateHome"); // null: unset
  QTest::addColumn<bool>("chosen");
  QTest::addColumn<QString>("folder"); // "HOME/" and "STATE/" stand for the test's folders
  QTest::newRow("state home") << QByteArray("STATE") << false << "STATE/zeq-host";
  QTest::newRow("unset") << QByteArray() << false << "HOME/.local/state/zeq-host";
  QTest::newRow("empty") << QByteArray("") << false << "HOME/.local/state/zeq-host";
  QTest::newRow("not absolute") << QByteArray("state") << false << "HOME/.local/state/zeq-host";
  QTest::newRow("folder chosen") << QByteArray("STATE") << true << "SETTINGS";
}

void DesktopTest::TheWindowsStateGoesUnderTheStateHomeUnlessASettingsFolderIsChosen() {
  QFETCH(QByteArray, stateHome);
  QFETCH(bool, chosen);
  QFETCH(QString, folder);
  QTemporaryDir home, state, settings;
  const QByteArray homeBefore = qgetenv("HOME");
  const bool stateWasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
  const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
  auto restore = qScopeGuard([&] {
    qputenv("HOME", homeBefore);
    if (stateWasSet)
      qputenv("XDG_STATE_HOME", stateBefore);
    else
      qunsetenv("XDG_STATE_HOME");
  });
  qputenv("HOME", QFile::encodeName(home.path()));
  if (stateHome.isNull())
    qunsetenv("XDG_STATE_HOME");
  else
    qputenv("XDG_STATE_HOME", stateHome == "STATE" ? QFile::encodeName(state.path()) : stateHome);
  for (const auto& [name, path] : {std::pair{QString("HOME"), home.path()},
                                   {QString("STATE"), state.path()},
                                   {QString("SETTINGS"), settings.path()}})
    if (folder.startsWith(name))
      folder = path + folder.mid(name.size());
  QCOMPARE(WindowSettings::Folder(settings.path(), chosen), folder);
  QCOMPARE(WindowSettings::Folder(QString(), chosen), QString()); // nothing kept

  // The folder is made on the first save, and the file is its user's only.
  Start(WindowSettings::Folder(settings.path(), chosen));
  QString error;
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  const QFileInfo file(folder + "/zeq-desktop.ini");
  QVERIFY(file.isFile());
  QCOMPARE(file.permissions() &
               ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
           QFileDevice::Permissions());
}

void DesktopTest::ASessionsEndSavesTheWindowAndRestartsItWithItsProducts() {
  // What the session manager's requests call, without a session manager.
  QTemporaryDir settings;
  Start(settings.path());
  QVERIFY(Open("engine.json"));
  QVERIFY(Open("pump.json"));
  window_->setGeometry(40, 50, 640, 480);
  QVERIFY(window_->CommitData());
  QVERIFY(QFileInfo(settings.filePath("zeq-desktop.ini")).isFile());
  QStringList command = window_->RestartCommand();
  QCOMPARE(command.takeFirst(), QApplication::applicationFilePath());
  command.sort();
  QCOMPARE(command, QStringList({Examples + "engine.json", Examples + "pump.json"}));

  // A session's end waits for no one: a failure is said in the window,
  // naming the file, and no box comes.
  QVERIFY(QFile::remove(settings.filePath("zeq-desktop.ini")));
  QVERIFY(QDir(settings.path()).mkdir("zeq-desktop.ini"));
  QVERIFY(!window_->CommitData());
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  QVERIFY2(window_->Report()->toPlainText().contains(settings.filePath("zeq-desktop.ini") + ": "),
           qPrintable(window_->Report()->toPlainText()));
  QVERIFY(window_->Status()->Line()->toolTip().contains("zeq-desktop.ini"));

  // With nothing open, the window starts again empty.
  window_->Area()->closeAllSubWindows();
  QCOMPARE(window_->RestartCommand(), QStringList{QApplication::applicationFilePath()});
}

void DesktopTest::AModuleThatCannotBeLoadedIsShownAndTheWindowGoesOn() {
  Start(QString(), "/nonexistent/libZEQImmToolbarImpact.so");
  // Start() left this call out because the module's path is not the usual one.
  QVERIFY(!window_->StartTool());
  QCOMPARE(errors_.size(), 1);
  QVERIFY2(errors_.first().contains("/nonexistent/libZEQImmToolbarImpact.so"),
           qPrintable(errors_.first()));
  QVERIFY(!window_->ImpactAction()->isEnabled());
  // Not even the selection's line: what the combo shows comes from the module.
  QCOMPARE(window_->Combo()->count(), 0);
  // Products still open, without the tool.
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  Click(document, "Bolt");
  QCOMPARE(window_->Combo()->count(), 0);
}

void DesktopTest::ALongHistoryIsPlacedInOneStepAndARefreshTouchesOneRow() {
  Start();
  std::string names, types;
  // Builds lists of a thousand fields separated by slashes, "Entry 0/Entry 1/...", with types that
  // alternate between Product and Part.
  for (int i = 0; i < 1000; ++i) {
    names += (i ? "/" : "") + std::string("Entry ") + std::to_string(i);
    types += (i ? "/" : "") + std::string(i % 2 ? "Part" : "Product");
  }
  Run("prefs set MRUName \"" + names + "\"");
  Run("prefs set MRUNameTYPE \"" + types + "\"");
  QAbstractItemModel* model = window_->Combo()->model();
  // The spies are in place before the product is opened, as the combo is filled by that.
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  // A thousand entries and the selection's line.
  QCOMPARE(window_->Combo()->count(), 1001);
  QCOMPARE(inserted.size(), 1);
  // The signal's arguments are the parent, the first and the last row, so last less first plus one
  // is the number of rows. The whole list has to arrive in one signal, not in 1001.
  QCOMPARE(inserted.first().at(2).toInt() - inserted.first().at(1).toInt() + 1, 1001);
  QCOMPARE(window_->Combo()->itemText(1), QString("Entry 999"));

  // Emptied alone of the four: the counts of the others below therefore cover the first filling
  // too, which must not have changed, removed or reset anything.
  inserted.clear();
  Click(document, "Bolt");
  QCOMPARE(window_->Combo()->currentText(), QString("Engine(Bolt)"));
  // The click alters just the selection's line, row 0, so the thousand rows beneath must not be
  // announced as changed.
  QCOMPARE(changed.size(), 1);
  QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
  QCOMPARE(changed.first().at(1).toModelIndex().row(), 0);
  QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);
}

void DesktopTest::TheCommandLineIsReadAsZeqHostReadsIt() {
  const struct {
    std::vector<std::string> args;
    // Otherwise a part of the message the refusal must contain.
    const char* error; // empty: accepted
  } cases[] = {
      {{"--settings", "dir", "a.json", "b.json"}, ""},
      {{"--settings=dir", "--memory", "--resources", "res", "--module=m"}, ""},
      {{"--jour", "--mem", "-x", "--screen", "p.png", "--drop", "-", "j"}, ""},
      {{"--", "--not-an-option.json"}, ""},
      {{"--journal", "-xh"}, ""},
      {{"--m"}, "option --m is ambiguous (--memory or --module)"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-xq"}, "unknown option -q"},
      {{"--settings"}, "option --settings needs a value"},
      {{"--settings="}, "option --settings needs a value"},
      {{"--memory=yes"}, "option --memory takes no value"},
      {{"-platformx"}, "unknown option -p"},
      {{"--screenshot", "p.png"}, "go with --journal"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      DesktopCommandLine::Parse(c.args);
    } catch (const CommandError& refused) {
      error = refused.what();
    }
    // An accepted command line must leave the error empty, so a case that should pass fails on
    // whatever message it gets.
    QVERIFY2(std::string(c.error).empty() ? error.empty()
                                          : error.find(c.error) != std::string::npos,
             error.c_str());
  }
  const DesktopCommandLine line = DesktopCommandLine::Parse(
      {"--jour", "--mem", "-x", "--screen", "p.png", "--drop", "-", "j", "--", "--x"});
  // Options may be shortened as far as they stay unique: --mem is enough for --memory, while --m
  // in the table above could also be --module.
  QVERIFY(line.journal && line.memory && line.echo && line.dropDown);
  QCOMPARE(line.screenshot, std::string("p.png"));
  // "-" counts as a file, and after "--" even "--x" does. The order of the files is kept.
  QCOMPARE(line.files, (std::vector<std::string>{"-", "j", "--x"}));
  // Qt's own options, with their values, are left to Qt.
  const DesktopCommandLine qt = DesktopCommandLine::Parse(
      {"-platform", "offscreen", "a.json", "--style", "Fusion", "-reverse", "b.json"});
  // The platform is left to Qt but also noted, as the program asks for it when it decides whether
  // there is a display.
  QCOMPARE(qt.platform, std::string("offscreen"));
  // Fusion is the value of --style and must not be taken for a product file.
  QCOMPARE(qt.files, (std::vector<std::string>{"a.json", "b.json"}));
}

void DesktopTest::DamagedPreferencesAreShownNamingTheFile() {
  QTemporaryDir settings;
  const QString database = settings.filePath("ROQImpactCombo.sqlite3");
  {
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("these are not preferences\n");
  }
  // A folder open to others is a harmless fix; the damaged file is a loss.
  QVERIFY(QFile::setPermissions(
      settings.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
  // As the program does: warnings before the window is up in one message,
  // later ones in the window as they come, each by its kind.
  QStringList warnings, damage;
  std::function<void(Warn::Kind, const QString&)> tell;
  storage_ = SessionSetup::InstallStorage(
      settings.path().toStdString(), Warn::ByKind([&](Warn::Kind kind, const std::string& text) {
        if (tell)
          tell(kind, QString::fromStdString(text));
        else
          (kind == Warn::Kind::Damage ? damage : warnings) << QString::fromStdString(text);
      }));
  Start();
  window_->ShowWarnings(warnings, damage);
  tell = [this](Warn::Kind kind, const QString& text) { window_->ShowWarning(text, kind); };
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  // The damage stops the user once, naming the file; the fix does not.
  QCOMPARE(errors_.size(), 1);
  QVERIFY2(errors_.first().contains(database + " are damaged") && !errors_.first().contains("0755"),
           qPrintable(errors_.first()));
  QVERIFY2(window_->Report()->toPlainText().contains(database + " are damaged") &&
               window_->Report()->toPlainText().contains("mode 0755"),
           qPrintable(window_->Report()->toPlainText()));
  errors_.clear();
  // The file is kept aside, and the tool goes on with an empty history.
  QVERIFY(QFile::exists(database + ".damaged"));
  QCOMPARE(Lines(window_->Combo()), QStringList{"Ready for selection"});

  // Saves that fail while the user works (a folder stands where SQLite
  // writes its journal) are told in the window, without a message box.
  QVERIFY(QDir(settings.path()).mkdir("ROQImpactCombo.sqlite3-journal"));
  Click(document, "Bolt");
  window_->ImpactAction()->trigger();
  const QString unsaved = "cannot save the preferences " + database;
  QVERIFY2(window_->Report()->toPlainText().contains("warning: " + unsaved),
           qPrintable(window_->Report()->toPlainText()));
  QVERIFY(window_->statusBar()->currentMessage().startsWith(unsaved));
  QVERIFY(errors_.isEmpty());
  // The history still shows, and the end of the session says what it lost.
  QCOMPARE(Lines(window_->Combo()), (QStringList{"Engine(Bolt)", "Bolt [Part]"}));
  tell = nullptr;
  session_->End();
  // Named by the entry's name, kept on disk for the next start.
  const std::string failure = session_->SaveFailure();
  QVERIFY2(failure.find("; kept for the next start in " + settings.path().toStdString() +
                        "/ROQImpactCombo.kept: Bolt") != std::string::npos,
           failure.c_str());
}

// No server listens on port 1: refused at once, as a server that is down.
void DesktopTest::TheStatusBarTellsThatTheSettingsServerIsOfflineAndWhatWaits() {
  QTemporaryDir settings;
  std::vector<std::string> warnings;
  storage_ = SessionSetup::InstallStorage(
      settings.path().toStdString(), [&](const std::string& text) { warnings.push_back(text); },
      "host=127.0.0.1 port=1 dbname=zeq");
  Start();
  const QLabel* state = window_->findChild<QLabel*>("storeState");
  QVERIFY(state);
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  Click(document, "Bolt");
  window_->ImpactAction()->trigger();
  QCOMPARE(state->text(), QString("Offline: 1 waiting"));
  QVERIFY(state->isVisibleTo(window_.get()));
  QVERIFY2(state->toolTip().contains("127.0.0.1 port 1 database zeq, 1 change waiting"),
           qPrintable(state->toolTip()));
  QCOMPARE(warnings.size(), std::size_t(1));
  QVERIFY(warnings[0].find("working from this workstation's copy") != std::string::npos);
}

void DesktopTest::AWaitForASilentSettingsServerCanBeCancelled_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text"); // before the server's address
  QTest::addColumn<QString>("offline");
  QTest::newRow("en") << "en"
                      << "Settings server not answering"
                      << "Waiting for the settings server 127.0.0.1 port "
                      << "Offline: 1 waiting";
  QTest::newRow("de") << "de"
                      << "Einstellungsserver antwortet nicht"
                      << "Warte auf eine Antwort des Einstellungsservers 127.0.0.1 port "
                      << "Offline: 1 warten";
  QTest::newRow("fr") << "fr" << QString::fromUtf8("Le serveur de paramètres ne répond pas")
                      << QString::fromUtf8(
                             "En attente d'une réponse du serveur de paramètres 127.0.0.1 port ")
                      << "Hors ligne : 1 en attente";
}

// A server that accepts the connection and then says nothing, as a paused
// one: the wait shows the dialog in the server's own words, and Cancel ends
// it long before its bound.
void DesktopTest::AWaitForASilentSettingsServerCanBeCancelled() {
  QFETCH(QString, language);
  QFETCH(QString, title);
  QFETCH(QString, text);
  QFETCH(QString, offline);
  qputenv("LANGUAGE", language.toUtf8()); // Qt's threads read the environment under its lock
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  QVERIFY(listener >= 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  QCOMPARE(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  QTemporaryDir settings;
  // Refused at start (the port does not listen yet): offline from the copy.
  storage_ = SessionSetup::InstallStorage(
      settings.path().toStdString(), [](const std::string&) {},
      "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " dbname=zeq");
  Start();
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  QCOMPARE(listen(listener, 4), 0);
  StoreWaitIndicator& indicator = window_->WaitIndicator();
  QSignalSpy shown(&indicator, &StoreWaitIndicator::Shown);
  QString said, saidTitle;
  const QMetaObject::Connection whenShown =
      connect(&indicator, &StoreWaitIndicator::Shown, this, [&] {
        QDialog* dialog = indicator.Dialog();
        saidTitle = dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
          said += label->text() + '\n';
        QTimer::singleShot(0, this, [dialog] {
          QTest::mouseClick(
              dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
              Qt::LeftButton);
        });
      });
  QElapsedTimer timer;
  timer.start();
  Click(document, "Bolt");
  window_->ImpactAction()->trigger(); // its save connects again, and waits
  disconnect(whenShown);
  close(listener);
  QVERIFY(shown.count() >= 1);
  QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
  QCOMPARE(saidTitle, title);
  QVERIFY2(said.startsWith(text), qPrintable(said));
  QVERIFY2(said.contains(" database zeq"), qPrintable(said));
  QVERIFY2(!said.contains("the settings server the settings server"), qPrintable(said));
  QCOMPARE(Lines(window_->Combo()), (QStringList{"Engine(Bolt)", "Bolt [Part]"}));
  QCOMPARE(window_->findChild<QLabel*>("storeState")->text(), offline);
}

void DesktopTest::AnotherProgramsEntryShowsWhileIdleButNotUnderAnOpenList() {
  QTemporaryDir settings;
  storage_ = SessionSetup::InstallStorage(settings.path().toStdString(), [](const std::string&) {});
  Start();
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  Click(document, "Bolt");
  window_->ImpactAction()->trigger(); // the file exists, and holds Bolt
  QCOMPARE(Lines(window_->Combo()), (QStringList{"Engine(Bolt)", "Bolt [Part]"}));

  // Another program: a connection of its own, committing as another host.
  auto other = SqlitePreferenceStorage::Make(settings.path().toStdString(), "ROQImpactCombo",
                                             [](const std::string&) {});
  auto record = [&](const char* name) { QVERIFY(Record(*other, name)); };
  QSignalSpy tookIn(&window_->Follower(), &HistoryFollower::TookIn);
  record("Valve");
  // Idle: the event loop alone takes it in.
  QVERIFY(tookIn.wait(5000));
  QCOMPARE(Lines(window_->Combo()), (QStringList{"Engine(Bolt)", "Valve [Part]", "Bolt [Part]"}));

  // Under an open list nothing moves; the list closed, the entry comes.
  window_->Combo()->showPopup();
  QVERIFY(window_->Combo()->view()->isVisible());
  window_->Combo()->view()->setCurrentIndex(window_->Combo()->model()->index(1, 0));
  record("Pump");
  QVERIFY(!window_->Follower().Look()); // as the notification would
  QCOMPARE(Lines(window_->Combo()).size(), 3);
  QCOMPARE(window_->Combo()->view()->currentIndex().row(), 1);
  window_->Combo()->hidePopup();
  QVERIFY(tookIn.wait(5000));
  QCOMPARE(Lines(window_->Combo()),
           (QStringList{"Engine(Bolt)", "Pump [Part]", "Valve [Part]", "Bolt [Part]"}));
}

namespace {
enum class QuitAnswer { Cancel, Keep, Retry };
}
Q_DECLARE_METATYPE(QuitAnswer)

void DesktopTest::AQuitWithEntriesWaitingAsksNamingThem_data() {
  QTest::addColumn<QuitAnswer>("answer");
  QTest::newRow("cancel") << QuitAnswer::Cancel;
  QTest::newRow("keep") << QuitAnswer::Keep;
  QTest::newRow("retry") << QuitAnswer::Retry;
}

// Ctrl+Q while another program holds the store: the window stays up while
// the user is asked, the entries are named by their names and other keys
// by key.
void DesktopTest::AQuitWithEntriesWaitingAsksNamingThem() {
  QFETCH(QuitAnswer, answer);
  QTemporaryDir settings;
  const QString database = settings.filePath("ROQImpactCombo.sqlite3");
  qputenv("ZEQ_SETTINGS_WAIT_MS", "0");
  storage_ = SessionSetup::InstallStorage(settings.path().toStdString(), [](const std::string&) {});
  qunsetenv("ZEQ_SETTINGS_WAIT_MS");
  Start();
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  Click(document, "Bolt");
  window_->ImpactAction()->trigger(); // the file exists, and holds Bolt
  int held = open(QFile::encodeName(database + ".lock").constData(), O_RDWR | O_CLOEXEC);
  QVERIFY(held >= 0);
  QCOMPARE(flock(held, LOCK_EX | LOCK_NB), 0);
  Click(document, "Valve");
  window_->ImpactAction()->trigger();
  session_->WritePreference("Note", "kept");
  QCOMPARE(session_->WaitingEntries(), std::string("Valve, the key Note"));

  QString said;
  bool windowUp = false;
  NextDialog dialog([&](QWidget* box) {
    windowUp = window_->isVisible();
    for (const QLabel* label : box->findChildren<QLabel*>())
      said += label->text() + '\n';
    const char* wanted = answer == QuitAnswer::Keep    ? "Keep"
                         : answer == QuitAnswer::Retry ? "Retry"
                                                       : "Cancel";
    if (answer == QuitAnswer::Retry)
      close(held); // let go, telling nothing, as another program does
    for (QPushButton* button : box->findChildren<QPushButton*>())
      if (button->text().remove('&').contains(wanted))
        button->click();
  });
  const bool closed = window_->close();
  QVERIFY(dialog.Seen());
  QVERIFY(windowUp);
  QVERIFY2(said.contains("Not saved yet: Valve, the key Note"), qPrintable(said));
  QVERIFY2(said.contains("the settings folder " + settings.path()), qPrintable(said));
  QVERIFY2(!said.contains("MRUName"), qPrintable(said));
  QCOMPARE(closed, answer != QuitAnswer::Cancel);
  if (answer == QuitAnswer::Cancel) {
    close(held);
    return;
  }
  // Ended as the program does once the window closed, the lock still held
  // unless the retry found it free.
  session_->End();
  const QString kept = settings.filePath("ROQImpactCombo.kept");
  if (answer == QuitAnswer::Keep) {
    close(held);
    QVERIFY(session_->KeptAtEnd());
    QVERIFY(QFile::exists(kept));
    QVERIFY2(
        QString::fromStdString(session_->SaveFailure()).endsWith(kept + ": Valve, the key Note"),
        session_->SaveFailure().c_str());
  } else {
    QVERIFY2(session_->SaveFailure().empty(), session_->SaveFailure().c_str());
    QVERIFY(!QFile::exists(kept));
  }
}

namespace {
// The three ways the wait can end, one row of the test each.
enum class WaitEnd { Escape, CancelButton, LockReleased };
}
// Lets Qt Test keep the enum in its table of data; it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(WaitEnd)

void DesktopTest::AWaitForTheLockKeepsTheWindowAnsweringAndCanBeCancelled_data() {
  // The column's name must be that of the variable QFETCH makes in the test.
  QTest::addColumn<WaitEnd>("end");
  QTest::newRow("Esc") << WaitEnd::Escape;
  QTest::newRow("Cancel") << WaitEnd::CancelButton;
  QTest::newRow("released") << WaitEnd::LockReleased;
}

void DesktopTest::AWaitForTheLockKeepsTheWindowAnsweringAndCanBeCancelled() {
  QFETCH(WaitEnd, end);
  QTemporaryDir settings;
  const QString database = settings.filePath("ROQImpactCombo.sqlite3");
  // Long enough that only the user, or the lock's release, ends the wait.
  qputenv("ZEQ_SETTINGS_WAIT_MS", "60000");
  std::function<void(const QString&)> tell;
  storage_ =
      SessionSetup::InstallStorage(settings.path().toStdString(), [&](const std::string& text) {
        if (tell)
          tell(QString::fromStdString(text));
      });
  qunsetenv("ZEQ_SETTINGS_WAIT_MS");
  Start();
  tell = [this](const QString& text) { window_->ShowWarning(text); };
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  Click(document, "Bolt");
  window_->ImpactAction()->trigger(); // the file exists, and holds Bolt

  // Another program records an entry, then holds the lock.
  auto other = SqlitePreferenceStorage::Make(settings.path().toStdString(), "ROQImpactCombo",
                                             [](const std::string&) {});
  QVERIFY(Record(*other, "Pump"));
  int held = open(QFile::encodeName(database + ".lock").constData(), O_RDWR | O_CLOEXEC);
  QVERIFY(held >= 0);
  QCOMPARE(flock(held, LOCK_EX | LOCK_NB), 0);

  // Within the screen, so that nothing pushes the dialog aside.
  window_->setGeometry(window_->screen()->availableGeometry().adjusted(8, 32, -8, -8));
  StoreWaitIndicator& indicator = window_->WaitIndicator();
  QSignalSpy shown(&indicator, &StoreWaitIndicator::Shown);
  QSignalSpy ended(&indicator, &StoreWaitIndicator::Ended);
  QSignalSpy tookIn(&window_->Follower(), &HistoryFollower::TookIn);
  bool modal = false, centred = false, queuedRan = false, followerHeld = false;
  QString said, geometry;
  const QMetaObject::Connection whenShown =
      connect(&indicator, &StoreWaitIndicator::Shown, this, [&] {
        QDialog* dialog = indicator.Dialog();
        modal = QApplication::activeModalWidget() == dialog &&
                dialog->windowModality() == Qt::WindowModal;
        const QPoint centre = dialog->geometry().center();
        const QPoint middle = window_->geometry().center();
        centred = (centre - middle).manhattanLength() < 40;
        geometry = QString("dialog at %1,%2, window at %3,%4")
                       .arg(centre.x())
                       .arg(centre.y())
                       .arg(middle.x())
                       .arg(middle.y());
        for (const QLabel* label : dialog->findChildren<QLabel*>())
          said += label->text() + '\n';
        // Handled by the loop the wait runs, as any queued event is.
        QTimer::singleShot(0, this, [&, dialog] {
          queuedRan = StoreWaitIndicator::Waiting();
          // As its notification would, while the session is busy.
          followerHeld = !window_->Follower().Look() && tookIn.isEmpty();
          switch (end) {
          case WaitEnd::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
          case WaitEnd::CancelButton:
            QTest::mouseClick(
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                Qt::LeftButton);
            break;
          case WaitEnd::LockReleased:
            close(held);
            held = -1;
            break;
          }
        });
      });
  Click(document, "Shaft");
  window_->ImpactAction()->trigger();
  disconnect(whenShown);
  if (held >= 0)
    close(held);
  QCOMPARE(shown.count(), 1);
  QVERIFY(modal);
  QVERIFY2(centred, qPrintable(geometry));
  QVERIFY2(said.contains("Waiting for another program to release the preferences " + database +
                         "...\nWaited "),
           qPrintable(said));
  QVERIFY2(said.contains(" s of at most 60.0 s"), qPrintable(said));
  QVERIFY(queuedRan);
  QVERIFY(followerHeld);

  // Once the loop runs outside the wait, the dialog goes and the follower
  // takes in what came meanwhile.
  QVERIFY(ended.count() == 1 || ended.wait(5000));
  QVERIFY(!indicator.Dialog()->isVisible());
  const QStringList lines = Lines(window_->Combo());
  QVERIFY2(lines.contains("Pump [Part]"), qPrintable(lines.join(", ")));
  const QString unsaved = "cannot save the preferences " + database;
  const QString report = window_->Report()->toPlainText();
  // Nothing touched the store under the wait.
  QVERIFY2(!report.contains("being read or saved already"), qPrintable(report));
  if (end == WaitEnd::LockReleased) {
    // Saved: no failure is told (the store's note that it waits stays).
    QVERIFY2(!report.contains(unsaved), qPrintable(report));
    QVERIFY2(lines.contains("Shaft [Part]"), qPrintable(lines.join(", ")));
  } else {
    QVERIFY2(report.contains("warning: " + unsaved), qPrintable(report));
    QVERIFY2(window_->statusBar()->currentMessage().startsWith(unsaved) &&
                 window_->statusBar()->currentMessage().contains("the wait was cancelled"),
             qPrintable(window_->statusBar()->currentMessage()));
  }

  // The session goes on: with the lock free, the next impact saves at once.
  Click(document, "Valve");
  window_->ImpactAction()->trigger();
  QCOMPARE(shown.count(), 1);
  QCOMPARE(Lines(window_->Combo()).value(1), QString("Valve [Part]"));
  QCOMPARE(window_->statusBar()->currentMessage(),
           QString("Analysed: 1 component: Valve in Engine"));
}

void DesktopTest::KeysOnTheComboLeaveTheHistoryAloneAndAClearCanBeUndone() {
  qputenv("ROQNav_IG_ClearHistory", "1");
  Start();
  Run("prefs set MRUName Pump/Valve");
  Run("prefs set MRUNameTYPE Part/Part");
  // The groups the combo does not show, which a clear empties as well.
  const std::pair<std::string, std::string> hidden[] = {
      {"NoHost", "Gear"},
      {"NoHostUUID", "g"},
      {"MultiSelection", "Nut/Shaft"},
      {"MultiSelectionContextName", "Engine/Pump"}};
  auto stored = [this](const std::pair<std::string, std::string>& key) {
    return out_.str().find(key.first + " = \"" + key.second + "\"") != std::string::npos;
  };
  for (const auto& key : hidden)
    Run("prefs set " + key.first + " " + key.second);
  DocumentWindow* document = Open("engine.json");
  QVERIFY(document);
  ImpactComboBox* combo = window_->Combo();
  const QStringList before = Lines(combo);
  QCOMPARE(before.size(), 5);
  QWidget* list = combo->view();
  // Each press on the closed box, then on the list it may have opened, then
  // Esc: nothing is chosen, and nothing is stored.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    char text;
  } presses[] = {
      {Qt::Key_Home, Qt::NoModifier, 0},    {Qt::Key_End, Qt::NoModifier, 0},
      {Qt::Key_Up, Qt::NoModifier, 0},      {Qt::Key_Down, Qt::NoModifier, 0},
      {Qt::Key_PageUp, Qt::NoModifier, 0},  {Qt::Key_PageDown, Qt::NoModifier, 0},
      {Qt::Key_Minus, Qt::NoModifier, '-'}, {Qt::Key_V, Qt::NoModifier, 'v'},
      {Qt::Key_Down, Qt::AltModifier, 0},   {Qt::Key_F4, Qt::NoModifier, 0},
  };
  for (const auto& press : presses) {
    combo->setFocus();
    QTest::keyClick(combo, press.key, press.modifiers, press.text);
    if (list->window()->isVisible()) {
      QTest::keyClick(list, press.key, press.modifiers, press.text);
      QTest::keyClick(list, Qt::Key_Escape);
    }
    QVERIFY(!list->window()->isVisible());
    QCOMPARE(Lines(combo), before);
    QCOMPARE(combo->currentIndex(), 2);
  }
  out_.str("");
  Run("prefs show");
  QVERIFY(out_.str().find("MRUName = \"Pump/Valve\"") != std::string::npos);
  // The wheel neither.
  QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &wheel);
  QCOMPARE(combo->currentIndex(), 2);

  // Return in the open list on the clear line clears; the status bar says
  // so, with an Undo.
  QVERIFY(!window_->UndoClearAction()->isEnabled());
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  QTest::keyClick(list, Qt::Key_Home);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(Lines(combo).size(), 3);
  QVERIFY2(window_->statusBar()->currentMessage().contains("History cleared (2 entries)"),
           qPrintable(window_->statusBar()->currentMessage()));
  QVERIFY(window_->UndoClearAction()->isEnabled());
  out_.str("");
  Run("prefs show");
  QVERIFY(stored({"NoHost", ""}) && stored({"MultiSelection", ""}));
  // An entry recorded after the clear stays, the most recent.
  Click(document, "Bolt");
  window_->ImpactAction()->trigger();
  QCOMPARE(Lines(combo).size(), 4);
  // The keyboard back with the window once the list has closed, as a
  // window manager gives it.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QTest::keySequence(window_.get(), QKeySequence::Undo);
  QCOMPARE(Lines(combo), (QStringList{"--- Click here to clear history ---", "", "Engine(Bolt)",
                                      "Bolt [Part]", "Valve [Part]", "Pump [Part]"}));
  QVERIFY(!window_->UndoClearAction()->isEnabled());
  out_.str("");
  Run("prefs show");
  QVERIFY2(out_.str().find("MRUName = \"Pump/Valve/Bolt\"") != std::string::npos,
           out_.str().c_str());
  for (const auto& key : hidden)
    QVERIFY2(stored(key), key.first.c_str());

  // Redo makes the clear again, and Undo takes that back too.
  QVERIFY(window_->RedoClearAction()->isEnabled());
  QTest::keySequence(window_.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  QCOMPARE(Lines(combo), (QStringList{"--- Click here to clear history ---", "", "Engine(Bolt)"}));
  QVERIFY(!window_->RedoClearAction()->isEnabled());
  QTest::keySequence(window_.get(), QKeySequence::Undo);
  QCOMPARE(combo->count(), 6);
}

void DesktopTest::EveryShortcutOfTheMenusWorksAndNoneIsAmbiguous() {
  QtWarnings warnings;
  Start();
  DocumentWindow* engine = Open("engine.json");
  DocumentWindow* pump = Open("pump.json");
  DocumentWindow* gearbox = Open("gearbox.json");
  QVERIFY(engine && pump && gearbox);
  QMdiArea* area = window_->Area();
  auto current = [this] { return QString::fromStdString(session_->CurrentWindowName()); };
  auto press = [this](const QKeySequence& keys) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : window_.get(), keys);
  };
  Click(gearbox, "Bolt");
  QCOMPARE(current(), QString("Getriebe"));
  press(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  QVERIFY(current() != QString("Getriebe"));
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
  QCOMPARE(current(), QString("Getriebe"));
  // The keys of other desktop programs' documents do the same.
  press(QKeySequence(Qt::CTRL | Qt::Key_F6));
  QVERIFY(current() != QString("Getriebe"));
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
  QCOMPARE(current(), QString("Getriebe"));

  press(QKeySequence(Qt::CTRL | Qt::Key_I));
  QVERIFY(window_->Report()->toPlainText().contains("impact: 1 component: Bolt in Getriebe"));
  QVERIFY2(window_->statusBar()->currentMessage().contains("Bolt in Getriebe"),
           qPrintable(window_->statusBar()->currentMessage()));

  // Ctrl+W and Ctrl+F4 each close the current document.
  press(QKeySequence(Qt::CTRL | Qt::Key_W));
  QCOMPARE(area->subWindowList().size(), 2);
  press(QKeySequence(Qt::CTRL | Qt::Key_F4));
  QCOMPARE(area->subWindowList().size(), 1);

  // Alt+I, the label's key, reaches the combo.
  press(QKeySequence(Qt::ALT | Qt::Key_I));
  QCOMPARE(QApplication::focusWidget(), window_->Combo());

  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_O)}) {
    NextDialog dialog;
    press(keys);
    QVERIFY2(dialog.Seen(), qPrintable(keys.toString()));
    // Back from the dialog once the window has the keyboard again.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  QVERIFY(area->subWindowList().isEmpty());
  QVERIFY(!window_->ImpactAction()->isEnabled());
  press(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QVERIFY(!window_->isVisible());
  for (const QString& warning : QtWarnings::Kept())
    QVERIFY2(!warning.contains("Ambiguous"), qPrintable(warning));
}

void DesktopTest::TabReachesTheLabelledComboFromADocument() {
  Start();
  DocumentWindow* engine = Open("engine.json");
  QVERIFY(Open("pump.json") && engine);
  Click(engine, "Bolt");
  QCOMPARE(QApplication::focusWidget(), engine->View());
  int presses = 0;
  while (QApplication::focusWidget() != window_->Combo() && presses < 10) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ++presses;
  }
  QCOMPARE(QApplication::focusWidget(), window_->Combo());
  // And back with Shift+Tab, never through the other document.
  for (presses = 0; QApplication::focusWidget() != engine->View() && presses < 10; ++presses) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  }
  QCOMPARE(QApplication::focusWidget(), engine->View());
  QCOMPARE(window_->Area()->activeSubWindow(), engine);

  // A screen reader: the label names it, the description says what it is
  // for, the value is its line.
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window_->Combo());
  QVERIFY(box);
  const auto labels = box->relations(QAccessible::Label);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Impact:"));
  QVERIFY(box->text(QAccessible::Description).contains("analysed for impact"));
  QCOMPARE(box->text(QAccessible::Value), QString("Engine(Bolt)"));
  QCOMPARE(window_->findChild<QLabel*>("ComboLabel")->buddy(), window_->Combo());
}

void DesktopTest::EachLineOfTheDropDownSaysWhatItIs() {
  qputenv("ROQNav_IG_ClearHistory", "1");
  Start();
  ImpactComboBox* combo = window_->Combo();
  QAbstractItemModel* model = combo->model();
  QVERIFY(Open("engine.json"));
  // Nothing to clear: the clear line cannot be chosen; the separator never.
  QCOMPARE(model->flags(model->index(0, 0)), Qt::NoItemFlags);
  QCOMPARE(model->flags(model->index(1, 0)), Qt::NoItemFlags);
  QCOMPARE(model->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("separator"));
  // A screen reader in the open list finds nothing to say of it, nor to pick.
  combo->showPopup();
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(combo->view());
  QVERIFY(read && read->tableInterface());
  QAccessibleInterface* separator = read->tableInterface()->cellAt(1, 0);
  QVERIFY(separator);
  QVERIFY(separator->text(QAccessible::Name).isEmpty());
  QVERIFY(!separator->state().selectable);
  QCOMPARE(read->tableInterface()->cellAt(2, 0)->text(QAccessible::Name),
           QString("Ready for selection"));
  QTest::keyClick(combo->view(), Qt::Key_Escape);
  QVERIFY(model->flags(model->index(2, 0)) & Qt::ItemIsSelectable);

  // Twenty entries, of products of their own: the list scrolls, and shows
  // that it does; a line's tooltip says its type and product.
  std::string names, types, contexts;
  for (int i = 0; i < 20; ++i) {
    names += (i ? "/" : "") + std::string("Bolt");
    types += (i ? "/" : "") + std::string(i % 2 ? "Part" : "Product");
    contexts += (i ? "/" : "") + std::string("Product ") + std::to_string(i);
  }
  std::string uuids;
  for (int i = 0; i < 20; ++i)
    uuids += (i ? "/" : "") + std::to_string(i);
  Run("prefs set MRUName \"" + names + "\"");
  Run("prefs set MRUNameTYPE \"" + types + "\"");
  Run("prefs set MRUNameUUID \"" + uuids + "\"");
  Run("prefs set MRUNameContextName \"" + contexts + "\"");
  Run("prefs set-int LoadingStatus 0"); // as a writer of the history does
  Run("refresh");
  window_->SyncCombo();
  QCOMPARE(combo->count(), 23);
  QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEnabled);
  QCOMPARE(model->index(3, 0).data(Qt::ToolTipRole).toString(),
           QString("Bolt\nType: Part\nRecorded in: Product 19"));
  QCOMPARE(model->index(22, 0).data(Qt::ToolTipRole).toString(),
           QString("Bolt\nType: Product\nRecorded in: Product 0"));
  combo->showPopup();
  auto* list = qobject_cast<QAbstractItemView*>(combo->view());
  QVERIFY(QTest::qWaitForWindowExposed(list->window()));
  QVERIFY(list->verticalScrollBar()->isVisible());
  QVERIFY(list->verticalScrollBar()->maximum() > 0);
  // A screen reader hears what the eye gets from the line, its icon and its
  // tooltip; the clear line says what it does.
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(list);
  QVERIFY(open && open->tableInterface());
  const struct {
    int row;
    const char* heard;
  } spoken[] = {{0, "Clear the impact history"},
                {2, "Ready for selection"},
                {3, "Bolt, Part, recorded in Product 19"},
                {22, "Bolt, Product, recorded in Product 0"}};
  for (const auto& line : spoken)
    QCOMPARE(open->tableInterface()->cellAt(line.row, 0)->text(QAccessible::Name),
             QString(line.heard));
  QTest::keyClick(list, Qt::Key_Escape);

  // A summary longer than the box: drawn shortened, whole in the tooltip.
  const QString longName(200, QChar('W'));
  session_->DefineComponent("long", longName.toStdString(), nullptr, true);
  session_->Select("Engine", {"long"}, {"engine"});
  window_->SyncCombo();
  QVERIFY(combo->currentText().contains(longName));
  QVERIFY(combo->fontMetrics().horizontalAdvance(combo->currentText()) > combo->width());
  QVERIFY(combo->toolTip().startsWith(combo->currentText()));
}

void DesktopTest::NoTwoEntriesOfAMenuShareAKeyInAnyLanguage() {
  // English, and each language the catalogs have a folder of.
  QStringList languages{QString()};
  languages
      << QDir(ZEQ_SOURCE_DIR "/resources/catalogs").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QVERIFY(languages.size() > 1);
  for (const QString& language : languages) {
    if (!language.isEmpty())
      qputenv("LANGUAGE", language.toLocal8Bit());
    Start();
    // The Window menu with its documents, the recent list with its entries.
    QVERIFY(Open("engine.json") && Open("pump.json"));
    // The combo's label takes its key from the same window as the menu bar's.
    QAction label(window_->findChild<QLabel*>("ComboLabel")->text());
    QStringList clashes =
        KeyClashes("menu bar", window_->menuBar()->actions() + QList<QAction*>{&label});
    // Each menu as it opens, which fills the Window menu.
    for (QAction* menu : window_->menuBar()->actions()) {
      menu->menu()->popup(window_->mapToGlobal(QPoint(0, 0)));
      QVERIFY(QTest::qWaitForWindowExposed(menu->menu()));
      clashes << KeyClashes(menu->text(), menu->menu()->actions());
      menu->menu()->close();
    }
    QVERIFY2(clashes.isEmpty(),
             qPrintable((language.isEmpty() ? "en" : language) + ": " + clashes.join("; ")));
    cleanup();
    init();
  }
}

void DesktopTest::TheViewMenuBringsBackEachPanelAndTheWindowKeepsItsSettings() {
  QTemporaryDir settings;
  Start(settings.path());
  auto* report = window_->findChild<QDockWidget*>("ImpactReportDock");
  QVERIFY(report && report->isVisible());
  report->close(); // its own close button
  QVERIFY(!report->isVisible());
  // Alt+N opens the View menu, R its report entry.
  QTest::keyClick(window_.get(), Qt::Key_V, Qt::AltModifier);
  QMenu* view = window_->ViewMenu();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  QTest::keyClick(view, Qt::Key_R);
  QVERIFY(report->isVisible());
  // F11 and back.
  QTest::keySequence(window_.get(), QKeySequence(Qt::Key_F11));
  QVERIFY(window_->isFullScreen());
  QVERIFY(window_->findChild<QAction*>("FullScreenAction")->isChecked());
  QTest::keySequence(window_.get(), QKeySequence(Qt::Key_F11));
  QVERIFY(!window_->isFullScreen());

  // The clear-history line, a setting of the Tools menu: it takes effect at
  // the next start, which it says, and it is kept with the window.
  QVERIFY(!session_->ClearsHistory());
  QTest::keyClick(window_.get(), Qt::Key_T, Qt::AltModifier);
  QMenu* tools =
      window_->ClearLineAction()->associatedObjects().isEmpty()
          ? nullptr
          : qobject_cast<QMenu*>(window_->ClearLineAction()->associatedObjects().first());
  QVERIFY(tools && QTest::qWaitForWindowExposed(tools));
  QTest::keyClick(tools, Qt::Key_C);
  QVERIFY(window_->ClearLineAction()->isChecked());
  QVERIFY2(window_->statusBar()->currentMessage().contains("starts again"),
           qPrintable(window_->statusBar()->currentMessage()));
  report->close();
  QString error;
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  cleanup();
  init();

  Start(settings.path());
  QVERIFY(window_->ClearLineAction()->isChecked());
  QVERIFY(Open("engine.json"));
  QCOMPARE(window_->Combo()->itemText(0), QString("--- Click here to clear history ---"));
  // A panel the user closed stays closed, and its entry says so.
  report = window_->findChild<QDockWidget*>("ImpactReportDock");
  QVERIFY(!report->isVisible());
  QVERIFY(!window_->findChild<QAction*>("ReportToggle")->isChecked());
}

void DesktopTest::AboutTellsVersionLicenceHomePageAndAuthors() {
  QCoreApplication::setApplicationVersion("1.2.3");
  Start();
  QStringList pages;
  QString heading;
  // Alt+H, then A: the Help menu's About.
  QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
  QMenu* help = window_->menuBar()->actions().last()->menu();
  QVERIFY(QTest::qWaitForWindowExposed(help));
  NextDialog about([&](QWidget* dialog) {
    if (auto* label = dialog->findChild<QLabel*>("AboutHeading"))
      heading = label->text();
    for (const char* name : {"AboutPage", "AuthorsPage", "LicencePage"})
      if (auto* label = dialog->findChild<QLabel*>(name))
        pages << label->text();
  });
  QTest::keyClick(help, Qt::Key_A);
  QVERIFY(about.Seen());
  QVERIFY2(heading.contains("ZEQ Desktop 1.2.3"), qPrintable(heading));
  QCOMPARE(pages.size(), 3);
  // The home page where the build names one, and no made-up address without.
  const QString home = QStringLiteral(ZEQ_HOMEPAGE);
  QVERIFY2(home.isEmpty() ? !pages[0].contains("href") : pages[0].contains("href=\"" + home),
           qPrintable(pages[0]));
  QVERIFY2(pages[1].contains("developers"), qPrintable(pages[1]));
  QVERIFY2(pages[2].contains("Apache License, Version 2.0") &&
               pages[2].contains("https://www.apache.org/licenses/LICENSE-2.0"),
           qPrintable(pages[2]));
}

void DesktopTest::TheWindowIsNamedAndSizedForTheScreenAndItsDocuments() {
  Start();
  QCOMPARE(window_->windowTitle(), QString("ZEQ Desktop"));
  // OpenProduct() and not Open(), which would set a size of its own and hide the one the window
  // chose.
  QVERIFY(window_->OpenProduct(Examples + "engine.json"));
  QCOMPARE(window_->windowTitle(), QString::fromUtf8("Engine \u2014 ZEQ Desktop"));
  // Documents take most of the work area; each new one steps aside.
  const QSize room = window_->Area()->viewport()->size();
  QVERIFY(window_->Area()->subWindowList().first()->width() >= room.width() / 2);
  // Null at first, with its corner at (0, 0), so the pump must not lie in the area's corner; the
  // gearbox is then compared with the pump.
  QRect last;
  for (const char* file : {"pump.json", "gearbox.json"}) {
    QVERIFY(window_->OpenProduct(Examples + file));
    const QRect placed = window_->Area()->activeSubWindow()->geometry();
    QVERIFY(placed.topLeft() != last.topLeft());
    // Stepping aside must not push a document out of the work area.
    QVERIFY(window_->Area()->viewport()->rect().contains(placed));
    last = placed;
  }
  QCOMPARE(window_->windowTitle(), QString::fromUtf8("Getriebe \u2014 ZEQ Desktop"));

  // The first geometry, then one saved on a larger screen: inside this
  // screen, status bar and all.
  QTemporaryDir settings;
  // The first round has no settings file; the second finds a geometry far larger than the screen.
  for (const bool saved : {false, true}) {
    if (saved) {
      QSettings file(settings.filePath("zeq-desktop.ini"), QSettings::IniFormat);
      // A window that is not shown, used to write a geometry in Qt's own format.
      QMainWindow big;
      big.setGeometry(3000, 2000, 5000, 4000);
      file.setValue("window/geometry", big.saveGeometry());
    }
    // The window of the round before, or of the first half of the test, is ended here. The
    // QSettings object has gone by now and has written its file, so Start() reads it.
    cleanup();
    init();
    Start(settings.path());
    const QRect screen = window_->screen()->availableGeometry();
    const QRect frame = window_->frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    // The status bar's lower right corner is the first part to vanish when a window is too tall or
    // too wide.
    QVERIFY(screen.contains(
        window_->statusBar()->mapToGlobal(window_->statusBar()->rect().bottomRight())));
  }
}

void DesktopTest::ProductsOpenFromADropAndTheMenusListWhatIsOpen() {
  Start();
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile(Examples + "engine.json"), QUrl::fromLocalFile(Examples + "pump.json")});
  const QPoint where = window_->rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  QCOMPARE(window_->Area()->subWindowList().size(), 2);
  // Text without files is not taken.
  QMimeData text;
  text.setText("engine.json");
  QDragEnterEvent other(where, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  other.setAccepted(false);
  QApplication::sendEvent(window_.get(), &other);
  QVERIFY(!other.isAccepted());

  // The recent list, numbered, with a way to clear it.
  QList<QAction*> recent = window_->RecentMenu()->actions();
  QCOMPARE(recent.at(0)->text(), QString("&1 pump.json"));
  QCOMPARE(recent.at(1)->text(), QString("&2 engine.json"));
  QAction* clear = recent.last();
  QVERIFY(clear->isEnabled());
  clear->trigger();
  QVERIFY(!window_->RecentMenu()->isEnabled());

  // The Window menu: the documents numbered, the current one checked.
  QMenu* windows = nullptr;
  QMenu* help = nullptr;
  for (QAction* menu : window_->menuBar()->actions()) {
    if (menu->text() == "&Window")
      windows = menu->menu();
    if (menu->text() == "&Help")
      help = menu->menu();
  }
  QVERIFY(windows && help);
  emit windows->aboutToShow();
  QStringList titles;
  for (QAction* action : windows->actions())
    if (!action->isSeparator())
      titles << action->text() + (action->isChecked() ? "*" : "") +
                    (action->isEnabled() ? "" : " (off)");
  QCOMPARE(titles,
           (QStringList{"&Tile", "&Cascade", "Ne&xt", "Pre&vious", "&1 Engine", "&2 Pump*"}));
  QStringList helps;
  for (QAction* action : help->actions())
    if (!action->isSeparator())
      helps << action->text();
  QCOMPARE(helps, (QStringList{"ZEQ Desktop &Help", "&About", "About &Qt"}));

  // The window's own message box: centred on it, what happened first, then
  // the details. (A window larger than the screen would push it aside.)
  const QRect screen = window_->screen()->availableGeometry();
  window_->setGeometry(screen.adjusted(8, 32, -8, -8));
  QPoint centre;
  QString said;
  NextDialog box([&](QWidget* dialog) {
    centre = dialog->geometry().center();
    auto* message = qobject_cast<QMessageBox*>(dialog);
    said = message ? message->text() + " | " + message->informativeText() : QString();
  });
  window_->SetErrorBoxes(true);
  QVERIFY(!window_->OpenProduct(QStringLiteral("x.json"))); // there is none
  window_->SetErrorBoxes(false);
  QVERIFY(box.Seen());
  QVERIFY2(said.startsWith("The product x.json cannot be opened. | ") && said.contains("x.json"),
           qPrintable(said));
  const QPoint middle = window_->geometry().center();
  QVERIFY2((centre - middle).manhattanLength() < 40,
           qPrintable(QString("box at %1,%2, window at %3,%4")
                          .arg(centre.x())
                          .arg(centre.y())
                          .arg(middle.x())
                          .arg(middle.y())));
}

void DesktopTest::ChoosingAHistoryLineSelectsItsComponentWhereItIsShown() {
  Start();
  DocumentWindow* engine = Open("engine.json");
  QVERIFY(engine);
  Click(engine, "Bolt");
  window_->ImpactAction()->trigger();
  // Another selection than the one in the history, so that choosing Bolt has something to change.
  Click(engine, "Shaft");
  ImpactComboBox* combo = window_->Combo();
  QCOMPARE(Lines(combo), (QStringList{"Engine(Shaft)", "Bolt [Part]"}));
  // Chosen in the open list: opened with Alt+Down, the line made current,
  // then Return.
  auto choose = [&](int line) {
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = combo->view();
    QVERIFY(list->window()->isVisible());
    // Sets the highlight directly, so the line is reached without counting key presses; Return
    // then makes the choice.
    list->setCurrentIndex(list->model()->index(line, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->window()->isVisible());
  };
  choose(1);
  QCOMPARE(combo->currentText(), QString("Engine(Bolt)"));
  QCOMPARE(engine->Selection().size(), std::size_t(1));
  // The tree's selection holds the component's id, "bolt", not the name it shows.
  QCOMPARE(QString::fromStdString(engine->Selection().front().component), QString("bolt"));
  QCOMPARE(window_->statusBar()->currentMessage(), QString("Bolt selected in Engine"));

  // From a product that does not hold it: the one that does comes forward.
  DocumentWindow* pump = Open("pump.json");
  QVERIFY(pump);
  // The pump is in front and has nothing selected, so the choice has to change both the document
  // and the selection.
  QCOMPARE(window_->Area()->activeSubWindow(), pump);
  choose(1);
  QCOMPARE(window_->Area()->activeSubWindow(), engine);
  QCOMPARE(QString::fromStdString(session_->CurrentWindowName()), QString("Engine"));
  QCOMPARE(combo->currentText(), QString("Engine(Bolt)"));

  // With no document showing it, the status bar says so.
  engine->close();
  // The pump, which does not hold Bolt, is the one document left.
  QCOMPARE(window_->Area()->activeSubWindow(), pump);
  choose(1);
  QCOMPARE(window_->statusBar()->currentMessage(), QString("No open document shows Bolt."));
  // The failed choice leaves the selection's line current, not the history line that was picked.
  QCOMPARE(combo->currentText(), QString("Ready for selection"));
}

void DesktopTest::AnUndoneClearKeepsWhatAnotherInstanceRecordedMeanwhile() {
  qputenv("ROQNav_IG_ClearHistory", "1");
  QTemporaryDir settings;
  storage_ = SessionSetup::InstallStorage(settings.path().toStdString(), [](const std::string&) {});
  Start();
  DocumentWindow* engine = Open("engine.json");
  QVERIFY(engine);
  for (const char* part : {"Bolt", "Shaft"}) {
    Click(engine, part);
    window_->ImpactAction()->trigger();
  }
  Run("prefs set NoHost Gear"); // a group the combo does not show
  ImpactComboBox* combo = window_->Combo();
  QCOMPARE(combo->count(), 5);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  QTest::keyClick(combo->view(), Qt::Key_Home);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  QCOMPARE(combo->count(), 3);

  // Another zeq-host on the same settings folder records the valve meanwhile.
  auto host = [&](const QByteArray& journal) {
    QProcess process;
    process.start(ZEQ_HOST_PROGRAM, {"--settings", settings.path(), "-"});
    process.write(journal);
    process.closeWriteChannel();
    process.waitForFinished();
    return process.exitCode() == 0 ? process.readAllStandardOutput()
                                   : "failed: " + process.readAllStandardError();
  };
  QCOMPARE(host("load\nstart\ncomponent engine name=Engine type=Product\n"
                "component valve name=Valve type=Part\nwindow open E\n"
                "select E valve in engine\nimpact\nprefs set NoHost Crank\n"),
           QByteArray("impact: 1 component: Valve in Engine\n"));

  window_->UndoClearAction()->trigger();
  // Put back beneath what was recorded since, in the file as in the combo.
  const QByteArray stored = host("prefs show\n");
  QVERIFY2(stored.contains("MRUName = \"Bolt/Shaft/Valve\""), stored.constData());
  QVERIFY2(stored.contains("NoHost = \"Gear/Crank\""), stored.constData());
  QCOMPARE(Lines(combo).mid(3), (QStringList{"Valve [Part]", "Shaft [Part]", "Bolt [Part]"}));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"

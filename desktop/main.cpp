// SPDX-License-Identifier: Apache-2.0
// zeq-desktop: the desktop front end of the host. It loads the impact
// toolbar module as zeq-host does and shows its combo as a real combo box in
// the status bar of a multi-document frame, or replays journals through the
// same widgets.
#include "CommandError.h"
#include "DesktopApplication.h"
#include "DesktopCommandLine.h"
#include "DesktopOutput.h"
#include "DesktopTexts.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "MainWindow.h"
#include "OutputBuffer.h"
#include "ReplayDriver.h"
#include "SessionJournal.h"
#include "SessionSetup.h"
#include "StandardOutput.h"
#include "TextEscaper.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef ZEQ_VERSION
#define ZEQ_VERSION "unknown"
#endif

namespace {
constexpr int UserError = SessionJournal::UserError;

// Those before the window is up, shown in one message.
QStringList warnings;
QStringList damage; // of what was saved: the user must not miss it
// Those that come while the user works (preferences that could not be
// saved): shown in the window as they come.
std::function<void(Warn::Kind, const QString&)> tellWindow;

void TellWarning(Warn::Kind kind, const std::string& text) {
  std::cerr << "zeq-desktop: warning: " << TextEscaper::EscapeControls(text) << '\n';
  if (tellWindow)
    tellWindow(kind, QString::fromStdString(text));
  else
    (kind == Warn::Kind::Damage ? damage : warnings) << QString::fromStdString(text);
}

int Fail(const std::string& text) {
  std::cerr << "zeq-desktop: error: " << TextEscaper::EscapeControls(text) << '\n';
  return UserError;
}

// A failure the program cannot go on from, in the user's words with the
// technical details beneath.
void Critical(const QString& summary, const std::string& details) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("ZEQ Desktop"), summary);
  box.setInformativeText(QString::fromStdString(details));
  box.exec();
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A replay prints only what the journal asks for; Qt's own notes about the
// platform would blur the transcript.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::cerr << "zeq-desktop: Qt: " << message.toStdString() << '\n';
}

// Replays the journals through the window's widgets; then, as asked, opens
// the drop-down and takes the picture. Returns the exit status.
int Replay(const DesktopCommandLine& line, HostSession& session, MainWindow& window) {
  bool pictured = true;
  auto atEnd = [&] {
    window.SyncCombo();
    window.RefreshActions();
    if (line.dropDown) {
      // At the foot of the screen, as a main window's status bar often
      // is, the list drops upwards, over the window.
      const QRect screen = window.screen()->availableGeometry();
      window.move(window.x(), screen.bottom() + 1 - window.frameGeometry().height());
      window.Combo()->showPopup();
    }
    if (line.screenshot.empty())
      return;
    QString problem;
    if (!window.Screenshot(QString::fromStdString(line.screenshot), problem)) {
      Fail(problem.toStdString());
      pictured = false;
    }
  };
  ReplayDriver driver(session, window, std::cerr);
  SessionJournal journal(session, &driver);
  const int status = journal.Replay(line.files.empty() ? std::vector<std::string>{"-"} : line.files,
                                    line.echo, std::cin, std::cout, std::cerr, atEnd);
  return status == 0 && !pictured ? UserError : status;
}

// The window for its user, with the products asked for, until it closes.
// Returns the exit status.
int RunWindow(const DesktopCommandLine& line, QApplication& application, MainWindow& window) {
  // Once the window is up, so that what is shown is centred on it.
  QTimer::singleShot(0, &window, [&] {
    window.StartTool();
    for (const std::string& product : line.files)
      window.OpenProduct(QString::fromStdString(product));
    window.ShowWarnings(warnings, damage);
    tellWindow = [&window](Warn::Kind kind, const QString& text) {
      window.ShowWarning(text, kind);
    };
  });
  int status = application.exec();
  // What the end of the session cannot save is told once, in main.
  tellWindow = nullptr;
  QString problem;
  if (!window.SaveSettings(problem))
    status = Fail(problem.toStdString());
  return status;
}

// The session and its window, from their start to their end. Returns the
// exit status.
int RunSession(const DesktopCommandLine& line, QApplication& application,
               SessionSetup::Prepared& prepared) {
  const std::string& resources = prepared.resources;
  const std::string& settings = prepared.settings;
  HostSession::Options& options = prepared.options;
  options.guide = line.echo;

  DesktopOutput output(line.journal ? &std::cout : nullptr, std::cerr);
  HostSession session(options, output);
  IconLibrary icons(QString::fromStdString(resources + "/icons"));
  MainWindow window(
      session, icons,
      line.journal ? QString()
                   : WindowSettings::Folder(QString::fromStdString(settings),
                                            !line.settings.empty() || Set("ZEQ_SETTINGS_DIR")));
  QObject::connect(&output, &DesktopOutput::Reported, &window, &MainWindow::ShowReport);
  QObject::connect(&output, &DesktopOutput::Warned, &window, &MainWindow::AppendReport);
  session.SetObserver(&window);
  if (line.journal)
    window.SetAskBeforeQuit(false); // no one to answer
  window.show();

  int status = line.journal ? Replay(line, session, window) : RunWindow(line, application, window);
  session.End();
  std::cout.flush();
  QObject::disconnect(&output, nullptr, &window, nullptr);
  if (!session.SaveFailure().empty()) {
    std::cout.flush();
    // The user was asked already when the window closed, and chose to keep them.
    if (!line.journal && !session.KeptAtEnd())
      Critical(DesktopTexts::Text("End.NotSaved",
                                  "Some changes to the impact history could not be saved."),
               session.SaveFailure());
    Fail(session.SaveFailure());
    status = HostSession::PreferencesNotSaved;
  }
  session.SetObserver(nullptr);
  return status;
}

// The program, short of its standard output's last check. Everything runs
// inside the handlers below, the resources read at start included: no
// exception leaves the program unannounced.
int RunProgram(int argc, char** argv) try {
  DesktopCommandLine line;
  if (const SessionSetup::Answer answer = SessionSetup::AnswerCommandLine(
          "zeq-desktop", ZEQ_VERSION, argc, argv, line, std::cout, std::cerr);
      answer.exits)
    return answer.status;
  const bool display =
      !line.platform.empty() || Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  if (!display && !line.journal) {
    std::cerr << "zeq-desktop: there is no display to open the window on (DISPLAY and "
                 "WAYLAND_DISPLAY are not set).\n"
                 "Run it in a desktop session, replay a journal without one with\n"
                 "  zeq-desktop --journal FILE [--screenshot PNG]\n"
                 "or choose a platform with QT_QPA_PLATFORM (offscreen draws nowhere).\n";
    return UserError;
  }
  if (!display)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (line.journal)
    qInstallMessageHandler(QuietQt);

  QApplication application(argc, argv);
  DesktopApplication::Prepare(ZEQ_VERSION);

  SessionSetup::Prepared prepared;
  try {
    prepared = SessionSetup::Prepare(
        {line.resources, line.settings, line.module, line.memory, line.server},
        Warn::ByKind(TellWarning));
  } catch (const CommandError& problem) {
    if (!line.journal)
      Critical(DesktopTexts::Text("Start.Failed", "ZEQ Desktop cannot start."), problem.what());
    return Fail(problem.what());
  }
  try {
    return RunSession(line, application, prepared);
  } catch (const std::exception& failure) {
    tellWindow = nullptr;
    if (dynamic_cast<const std::bad_alloc*>(&failure))
      std::cerr << "zeq-desktop: error: out of memory\n";
    else
      std::cerr << "zeq-desktop: internal error: " << failure.what() << '\n';
    return 1;
  }
} catch (const std::bad_alloc&) {
  std::cerr << "zeq-desktop: error: out of memory\n";
  return 1;
} catch (const std::exception& failure) {
  std::cerr << "zeq-desktop: internal error: " << failure.what() << '\n';
  return 1;
}
} // namespace

int main(int argc, char** argv) {
  // The output keeps its own buffer, as zeq-host's does, so that a write
  // that failed (--help on a full disk) is told with its reason.
  std::ios::sync_with_stdio(false);
  OutputBuffer output(STDOUT_FILENO, isatty(STDOUT_FILENO));
  std::streambuf* const before = std::cout.rdbuf(&output);
  const int status =
      StandardOutput::Close("zeq-desktop", RunProgram(argc, argv), std::cout, std::cerr);
  std::cout.rdbuf(before);
  return status;
}

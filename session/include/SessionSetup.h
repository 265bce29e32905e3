// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_SETUP_H
#define ZEQ_HOST_SESSION_SETUP_H

#include "CommandError.h"
#include "Expected.h"
#include "HostSession.h"
#include "SessionJournal.h"
#include "StoreWaitProgress.h"
#include "TextEscaper.h"
#include "Warn.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class PreferenceBackend;

/// What a host program sets up before its session: where the preferences
/// are kept, the message catalogs and the known icons. Shared by every
/// front end, so that they read and write the same files.
class SessionSetup {
public:
  /// What a front end's command line chose; empty for the standard places.
  struct Choice {
    std::string resources;
    std::string settings;
    std::string module;
    bool memory = false; ///< preferences kept in memory only
    std::string server;  ///< a settings server's connection string; empty: none
  };

  /// What Prepare set up, for the session and the front end.
  struct Prepared {
    std::string resources;        ///< the resources folder, which exists
    std::string settings;         ///< where the preferences are kept; empty in memory
    HostSession::Options options; ///< the module and the command folders set
  };

  /// What the command line alone settled: the program goes on, or exits
  /// with `status` at once.
  struct Answer {
    bool exits = false;
    int status = 0;
  };

  /// What the command line alone settles, before any set-up: arguments that
  /// do not parse are told on `err`, with a pointer to --help (UserError);
  /// --help prints the usage and --version `program`, `version` and the
  /// VersionNotice on `out` (0). `Line` is the front end's command line,
  /// with Parse, Usage, help and version.
  template <class Line>
  static Answer AnswerCommandLine(const std::string& program, const std::string& version, int argc,
                                  char** argv, Line& line, std::ostream& out, std::ostream& err) {
    try {
      line = Line::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const CommandError& error) {
      err << program << ": error: " << TextEscaper::EscapeControls(error.what()) << '\n'
          << "Try '" << program << " --help'.\n";
      return {true, SessionJournal::UserError};
    }
    if (line.help) {
      out << Line::Usage();
      return {true, 0};
    }
    if (line.version) {
      out << program << ' ' << version << '\n' << VersionNotice();
      return {true, 0};
    }
    return {};
  }

  /// What --version prints after the program's name and version: the
  /// copyright, the licence and the warranty, in the manner of GNU programs.
  static const char* VersionNotice();

  /// The set-up every front end does before its session, in this order: the
  /// resources folder is found and must exist, the preference storage is
  /// checked and installed (unless in memory), the catalogs and icons are
  /// loaded, the module and the command folders are looked up. Throws
  /// CommandError with the one-line problem that stops the program, with
  /// nothing installed after it. What is only left out goes to `warn`.
  static Prepared Prepare(const Choice& choice, const Warn& warn);

  /// The languages the user asks for, most wanted first, as names of the
  /// resource folders that may hold their texts.
  static std::vector<std::string> Languages();
  /// The folder of the running program ("." when it cannot be told).
  static std::string ProgramFolder();
  /// `given` when not empty, else $ZEQ_SETTINGS_DIR, else
  /// $XDG_CONFIG_HOME/zeq-host, else ~/.config/zeq-host; empty when not even
  /// a home folder is known.
  static std::string SettingsFolder(const std::string& given);
  /// `given` when not empty, else $ZEQ_RESOURCES_DIR, else `standard` (the
  /// program's own, found from its folder), its ".." steps resolved.
  static std::string ResourcesFolder(const std::string& given, const std::string& standard);
  /// The folders of $ZEQ_MODULE_PATH, then `installed` (the modules folder
  /// of the installation, its ".." steps resolved), then `programFolder`
  /// (the build tree).
  static std::vector<std::string> ModuleFolders(const std::string& programFolder,
                                                const std::string& installed);
  /// `module` with a slash as given; a name, or the impact module when
  /// empty, as libNAME.so in the first of `folders` that holds it; when none
  /// does, the path in the first folder, which loading then reports.
  static std::string ModulePath(const std::string& module, const std::vector<std::string>& folders);
  /// Whether the preferences can be kept in `folder`: a failure says why
  /// not (it is not a folder, lies below a file, cannot be searched) or that
  /// $ZEQ_SETTINGS_WAIT_MS is not a wait. A folder that does not exist yet
  /// is made at the first save.
  static Expected<void> CheckStorage(const std::string& folder);
  /// Keeps the preference repositories in SQLite files in `folder`, waiting
  /// for another program's lock as $ZEQ_SETTINGS_WAIT_MS says (milliseconds);
  /// with an empty folder they stay in memory, and `warn` says so (null).
  /// Each repository's file is watched for other programs' changes (with
  /// $ZEQ_SETTINGS_WATCH=poll looked at once a second instead), and the
  /// combo's status flags stay this program's own. The backend, for the
  /// session's options.
  ///
  /// With `server` (a libpq connection string or URI), the repositories are
  /// kept on that settings server, and `folder` holds this workstation's
  /// copy of them and what the server has not taken yet.
  static std::shared_ptr<PreferenceBackend>
  InstallStorage(const std::string& folder, const Warn& warn, const std::string& server = {});
  /// `given` when not empty, else $ZEQ_SETTINGS_SERVER; empty for none.
  static std::string SettingsServer(const std::string& given);
  /// Called between the steps of every wait for another program's hold on
  /// the preference store, by every storage (installed before or after): a
  /// front end with a window keeps it painting there and lets the user
  /// cancel. An empty hook is none.
  static void SetPreferenceWaitHook(StoreWaitProgress::Hook hook);
  /// Loads the catalogs for the user's language and the icon list from
  /// `folder`; what cannot be read is warned of and left out. An icon list
  /// that is not a regular file or is too large is refused: the failure
  /// says so in one line.
  static Expected<void> InstallResources(const std::string& folder, const Warn& warn);
};

#endif

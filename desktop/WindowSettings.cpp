// SPDX-License-Identifier: Apache-2.0
#include "WindowSettings.h"

#include "DesktopTexts.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The first name beside `file` that nothing holds: a copy put aside before
// is the user's, and stays.
QString FreeAside(const QString& file) {
  for (int n = 1; n < 1000; ++n) {
    const QString candidate = file + ".damaged" + (n == 1 ? QString() : "-" + QString::number(n));
    struct stat info;
    if (lstat(QFile::encodeName(candidate).constData(), &info) != 0 && errno == ENOENT)
      return candidate;
  }
  return {};
}

// Made before the settings write it, so that it is its user's only from the
// start: a write replaces the file keeping its modes.
void MakePrivate(const QString& file) {
  const QByteArray path = QFile::encodeName(file);
  QDir().mkpath(QFileInfo(file).absolutePath());
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
  else
    ::chmod(path.constData(), 0600);
}

// Why the folder of `file` may not hold the window's settings, as the store
// refuses a settings folder: another user's (but root's closed to others'
// writes) could read or replace the recent products. Empty when it may, or
// is not there yet (it is made the user's).
QString Refusal(const QString& file) {
  const QString folder = QFileInfo(file).absolutePath();
  struct stat info;
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid == geteuid() || (info.st_uid == 0 && (info.st_mode & 022) == 0))
    return {};
  return DesktopTexts::Text(
      "Settings.OthersFolder",
      "the window settings /p1 are not kept: the folder belongs to another user (uid /p2, mode "
      "/p3), who could read or replace them",
      {file, QString::number(info.st_uid),
       QString("%1").arg(info.st_mode & 07777, 4, 8, QChar('0'))});
}
} // namespace

QString WindowSettings::Folder(const QString& settingsFolder, bool chosen) {
  // The window's place, panels and recent products are state rather than
  // settings.
  if (settingsFolder.isEmpty() || chosen)
    return settingsFolder;
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.startsWith('/'))
    return state + "/zeq-host";
  return QDir::homePath() + "/.local/state/zeq-host";
}

WindowSettings::WindowSettings(const QString& file) {
  if (file.isEmpty())
    return;
  problem_ = Refusal(file);
  if (!problem_.isEmpty())
    return; // nothing read, nothing written there
  // Anything but a regular file there would block the reads and writes of
  // the settings, or feed them without end: it is left alone, unused.
  const Expected<int> fd = RegularFile::Open(QFile::encodeName(file).toStdString());
  if (fd)
    ::close(*fd);
  else if (fd.Cause() != Failure::Cause::Missing) {
    problem_ = DesktopTexts::Text("Settings.NotAFile", "the window settings /p1 are not used: /p2",
                                  {file, QString::fromStdString(fd.Error())});
    return;
  }
  settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
  if (settings_->status() == QSettings::NoError)
    return;
  settings_.reset();
  const QString aside = FreeAside(file);
  problem_ =
      !aside.isEmpty() && QFile::rename(file, aside)
          ? DesktopTexts::Text("Settings.MovedAside",
                               "the window settings /p1 are damaged; moved aside to /p2",
                               {file, aside})
          : DesktopTexts::Text("Settings.Damaged", "the window settings /p1 are damaged", {file});
  settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

WindowSettings::~WindowSettings() = default;

bool WindowSettings::Save(QString& error) {
  if (!settings_)
    return true;
  MakePrivate(settings_->fileName());
  settings_->sync();
  if (settings_->status() == QSettings::NoError)
    return true;
  error = settings_->fileName() + ": the window settings cannot be saved";
  return false;
}

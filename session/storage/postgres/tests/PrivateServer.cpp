// SPDX-License-Identifier: Apache-2.0
#include "PrivateServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Reads from the descriptor's current offset to end of file. A read broken off by a signal is
// tried again; other read errors end the text with what has come so far.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// A temporary file, removed once open, for what a child writes.
int Scratch() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/zeq-pg-test.XXXXXX";
  const int fd = mkstemp(name.data());
  // With its name gone, the file lasts until the last descriptor on it is closed, the child's
  // copies included, so no run leaves files behind.
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
}
} // namespace

// Stops at the first problem with error_ set, so callers look at Error() before anything else.
PrivateServer::PrivateServer() {
  const char* path = std::getenv("ZEQ_PG_ENV");
  if (!path || !*path) {
    error_ = "ZEQ_PG_ENV is not set: the test needs the fixture that starts the server";
    return;
  }
  path_ = path;
  std::ifstream in(path_);
  if (!in) {
    error_ = path_ + " cannot be read: the server fixture did not start";
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=' only, so a value may hold more of them; lines without one are
    // skipped.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string value = line.substr(equals + 1);
    // Takes off one pair of quotes: "5433" in quotes becomes 5433. The size check keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    env_[line.substr(0, equals)] = value;
  }
  // Port(), PassFile() and Admin() read these with at(), which throws on a missing key.
  for (const char* key : {"PGPORT", "PGPASSFILE", "ZEQ_PG_ADMIN", "ZEQ_PG_ROLES"})
    if (!env_.count(key)) {
      error_ = path_ + " lacks " + key;
      return;
    }
  std::istringstream roles(env_["ZEQ_PG_ROLES"]);
  for (std::string role; roles >> role;)
    roles_.push_back(role);
  if (roles_.size() < 2)
    error_ = path_ + " names fewer than two roles";
}

std::string PrivateServer::Conninfo(const std::string& role, const std::string& database) const {
  return "host=127.0.0.1 port=" + Port() + " dbname=" + database + " user=" + role +
         " passfile=" + PassFile();
}

bool PrivateServer::MakeDatabase(const std::string& database, const std::string& encoding) {
  // PostgreSQL takes an encoding or locale other than the template's only with template0, and the
  // C locale goes with any encoding. FORCE ends sessions still open on an old database.
  std::string sql = "DROP DATABASE IF EXISTS " + database + " WITH (FORCE);\n" +
                    "CREATE DATABASE " + database + " ENCODING '" + encoding +
                    "' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0;\n";
  for (const std::string& role : roles_)
    sql += "GRANT CONNECT, CREATE ON DATABASE " + database + " TO " + role + ";\n";
  const Run run = Psql(Admin(), "postgres", sql);
  if (run.status != 0)
    error_ = "cannot make the database " + database + ": " + run.err;
  return run.status == 0;
}

bool PrivateServer::DropDatabase(const std::string& database) {
  return Psql(Admin(), "postgres", "DROP DATABASE IF EXISTS " + database + " WITH (FORCE);")
             .status == 0;
}

PrivateServer::Run PrivateServer::Psql(const std::string& role, const std::string& database,
                                       const std::string& sql) const {
  // Without ON_ERROR_STOP psql would go on after a failed statement and still exit with 0. The
  // other switches skip the user's psqlrc and leave bare rows in the output.
  return Spawn({ZEQ_PSQL, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                "host=127.0.0.1 port=" + Port() + " dbname=" + database + " user=" + role +
                    " passfile=" + PassFile()},
               sql);
}

PrivateServer::Run PrivateServer::Spawn(const std::vector<std::string>& argv,
                                        const std::string& input) {
  Run run;
  // Files, unlike pipes, never fill up, so the child cannot block on its output while the parent
  // only waits for it.
  const int in = Scratch(), out = Scratch(), err = Scratch();
  // The write leaves the offset at the end; unless rewound, the child would find its input empty.
  if (in < 0 || out < 0 || err < 0 ||
      write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      lseek(in, 0, SEEK_SET) != 0) {
    run.err = std::string("cannot make the child's files: ") + std::strerror(errno);
    return run;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0], args.data());
    // Reached only when execv fails, which the parent sees as status 127.
    _exit(127);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // After a failed fork or a death by signal, status stays -1.
  if (child > 0 && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  // The child's descriptors share these offsets, which now stand after its output.
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  close(in);
  close(out);
  close(err);
  return run;
}

std::map<std::string, std::string> PrivateServer::Passwords() const {
  std::map<std::string, std::string> passwords;
  std::ifstream in(PassFile());
  // host:port:database:role:password
  for (std::string line; std::getline(in, line);) {
    // Fields are found from the right: in h:1:*:amy:pw the last colon is at 9 and the one before
    // at 5, giving role amy and password pw.
    const std::size_t last = line.rfind(':');
    const std::size_t role = last == std::string::npos ? last : line.rfind(':', last - 1);
    if (role != std::string::npos)
      passwords[line.substr(role + 1, last - role - 1)] = line.substr(last + 1);
  }
  return passwords;
}

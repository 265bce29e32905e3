// SPDX-License-Identifier: Apache-2.0
#include "HostProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef ZEQ_HOST_PROGRAM
#error "ZEQ_HOST_PROGRAM must name the built zeq-host"
#endif

namespace zeq_edges {
namespace {

// No progress for this long means the host hangs; it is a guard against a
// stalled suite, not a measure of speed.
constexpr int StallMilliseconds = 60000;

// What execve needs, built before the child starts, so that it only calls
// functions that are safe there.
struct Command {
  // Owns the bytes that argv and envp point into, so a Command is used where it was built: the
  // pointers in a copy would still lead to the first object's strings.
  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string folder;

  Command(const std::vector<std::string>& args, const std::string& where, const Environment& extra,
          const std::string& program = HostProgram())
      : folder(where) {
    std::map<std::string, std::string> env;
    const char* path = std::getenv("PATH");
    env["PATH"] = path ? path : "/usr/bin:/bin";
    env["HOME"] = where;
    env["LANG"] = "C";
    env["TERM"] = "dumb";
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
      if (const char* value = std::getenv(passed))
        env[passed] = value;
    // Runs after the fixed values, so an extra entry replaces them. Only the first "=" splits:
    // "A=b=c" sets A to "b=c", and "A" alone sets it to "1".
    for (const std::string& entry : extra) {
      std::size_t equals = entry.find('=');
      env[entry.substr(0, equals)] = equals == std::string::npos ? "1" : entry.substr(equals + 1);
    }
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    const std::size_t argumentCount = storage.size();
    for (const auto& entry : env)
      storage.push_back(entry.first + "=" + entry.second);
    // Pointers are taken only now that storage is complete, since a later push_back could move the
    // strings. With a program and two arguments argumentCount is 3: entries 0 to 2 go to argv, the
    // rest to envp.
    for (std::size_t i = 0; i < storage.size(); ++i)
      (i < argumentCount ? argv : envp).push_back(storage[i].data());
    // execve and posix_spawn find the end of both arrays by a null pointer.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }

  // Runs in a forked child. execve returns only on failure, so a bad folder and a program that
  // cannot start both end as status 127. _exit leaves the exit handlers and the stdio buffers
  // copied from the test process alone.
  [[noreturn]] void Exec() const {
    if (chdir(folder.c_str()) == 0)
      execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
};

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps the original descriptors out of the program; the copies dup2 makes on 0,
    // 1 and 2 lose the flag and stay open. A host that inherited the write end of its own input
    // would never see that input end.
    if (pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe2 failed");
    read = fds[0];
    write = fds[1];
  }
};

// Setting -1 makes a second call harmless and tells the loops below that this stream is finished.
void CloseFd(int& fd) {
  if (fd >= 0)
    close(fd);
  fd = -1;
}

// Starts the host with three fresh pipes; the caller's ends come back in
// `in`, `out` and `err`. posix_spawn, not fork: copying the address space of
// a sanitized test process for each run would cost more than the run.
pid_t Spawn(const Command& command, int& in, int& out, int& err) {
  // A child that has gone makes writes to its input fail with EPIPE instead
  // of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe input, output, error;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, command.argv[0], &actions, nullptr, command.argv.data(),
                                 command.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here too: while this process held a write end of the host's
  // output, reading it would never reach the end.
  close(input.read);
  close(output.write);
  close(error.write);
  in = input.write;
  out = output.read;
  err = error.read;
  // posix_spawn returns the error number itself, hence strerror(failed) and not errno.
  if (failed) {
    CloseFd(in);
    CloseFd(out);
    CloseFd(err);
    throw std::runtime_error("cannot start " + command.storage[0] + ": " + std::strerror(failed));
  }
  return pid;
}

// Reaps the child and folds both ways of ending into one number: exit status 3 gives 3, death by
// SIGKILL (9) gives 137. -1 means that waiting itself failed.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Reads what is ready on `fd` into `into`; false at its end.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  ssize_t got;
  do
    got = read(fd, buffer, sizeof buffer);
  while (got < 0 && errno == EINTR);
  // Zero bytes is the end of the stream. EAGAIN only means nothing is ready yet, so the stream
  // counts as open; other errors count as its end.
  if (got <= 0)
    return got < 0 && errno == EAGAIN;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Feeds `input` to `in` (closed once written) while reading `out` and `err`
// to their ends. False when nothing moved for StallMilliseconds.
bool Pump(int& in, const std::string& input, int& out, std::string& outText, int& err,
          std::string& errText) {
  std::size_t written = 0;
  if (in >= 0) {
    // A blocking write of a long input could wait for a host that is itself waiting for its full
    // output pipe to be read. Non-blocking, the write takes what fits and the loop goes back to
    // reading.
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
    if (input.empty())
      CloseFd(in);
  }
  // Ends once all three descriptors are -1. poll skips negative entries, so closed streams need no
  // separate handling.
  while (in >= 0 || out >= 0 || err >= 0) {
    pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    int ready = poll(fds, 3, StallMilliseconds);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false;
    if (in >= 0 && fds[0].revents) {
      // A write may take only part: if 4096 of 10000 bytes went in, the next one starts at offset
      // 4096.
      ssize_t put = write(in, input.data() + written, input.size() - written);
      if (put > 0)
        written += static_cast<std::size_t>(put);
      // A host that quits without reading all its input ends only the feeding here; what it
      // printed is still read to the end.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
        CloseFd(in);
    }
    // Tests for any event, not just POLLIN, because a hang-up without data is how a closed pipe
    // may show.
    if (out >= 0 && fds[1].revents && !ReadSome(out, outText))
      CloseFd(out);
    if (err >= 0 && fds[2].revents && !ReadSome(err, errText))
      CloseFd(err);
  }
  return true;
}
// Waits for `fd` to have something and reads it into `into` (closing `fd`
// at its end); false when it had ended already or stayed silent too long.
bool ReadMore(int& fd, std::string& into) {
  if (fd < 0)
    return false;
  pollfd ready = {fd, POLLIN, 0};
  int count;
  while ((count = poll(&ready, 1, StallMilliseconds)) < 0 && errno == EINTR)
    ;
  if (count <= 0)
    return false;
  // Reaching the end still returns true; the next call then fails on the closed descriptor.
  // Callers therefore search what they hold once more before giving up.
  if (!ReadSome(fd, into))
    CloseFd(fd);
  return true;
}

} // namespace

const std::string& HostProgram() {
  static const std::string program = ZEQ_HOST_PROGRAM;
  return program;
}

std::vector<std::string> HostResult::ErrLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line without a line end counts, but a final line end adds no empty line: "a\n\nb\n"
  // gives "a", "" and "b".
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos)
      end = err.size();
    lines.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {
// Feeds and reads a started host to its end, and waits for it.
HostResult Collect(pid_t pid, int in, int out, int err, const std::string& input) {
  // After a stall the kill comes before the wait, which would otherwise block on the hung host;
  // the status is then 137. The descriptors are closed here because Pump leaves some open when it
  // gives up.
  HostResult result;
  if (!Pump(in, input, out, result.out, err, result.err))
    kill(pid, SIGKILL);
  CloseFd(in);
  CloseFd(out);
  CloseFd(err);
  result.status = WaitFor(pid);
  return result;
}
} // namespace

HostResult RunHost(const std::vector<std::string>& args, const std::string& input,
                   const std::string& folder, const Environment& extra) {
  Command command(args, folder, extra);
  int in, out, err;
  pid_t pid = Spawn(command, in, out, err);
  return Collect(pid, in, out, err, input);
}

HostResult RunHostPrepared(const std::vector<std::string>& args, const std::string& input,
                           const std::string& folder, const Environment& extra,
                           const std::function<bool()>& prepare) {
  return RunProgramPrepared(HostProgram(), args, input, folder, extra, prepare);
}

HostResult RunProgramPrepared(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& folder,
                              const Environment& extra, const std::function<bool()>& prepare) {
  Command command(args, folder, extra, program);
  std::signal(SIGPIPE, SIG_IGN);
  Pipe input_, output, error;
  // fork rather than Spawn, because `prepare` is a callable that has to run inside the child,
  // after its streams are in place and before the program replaces it.
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(input_.read, STDIN_FILENO);
    dup2(output.write, STDOUT_FILENO);
    dup2(error.write, STDERR_FILENO);
    if (!prepare())
      _exit(125);
    command.Exec();
  }
  close(input_.read);
  close(output.write);
  close(error.write);
  return Collect(pid, input_.write, output.read, error.read, input);
}

LiveHost::LiveHost(const std::vector<std::string>& args, const std::string& folder,
                   const Environment& extra, const std::string& program) {
  pid_ = Spawn(Command(args, folder, extra, program.empty() ? HostProgram() : program), in_, out_,
               err_);
  // A test reads standard error at its end or when it waits for a warning:
  // room for thousands of lines in between, so that a host warning at every
  // step of a long run (a store swapped under it again and again) never
  // blocks on the pipe, holding the store's lock.
  if (err_ >= 0)
    fcntl(err_, F_SETPIPE_SZ, 1 << 20);
}

// Searches all the error text read so far, so a message that arrived during an earlier call is
// found without reading again.
bool LiveHost::WaitForError(const std::string& text) {
  while (errText_.find(text) == std::string::npos)
    if (!ReadMore(err_, errText_))
      return false;
  return true;
}

LiveHost::~LiveHost() {
  // pid_ is -1 once Finish has reaped the host. The test matters: kill with -1 would signal every
  // process this one may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
}

// Blocks while the pipe is full, and true means the pipe took the text, not that the host has read
// it.
bool LiveHost::Send(const std::string& text) {
  std::size_t written = 0;
  while (in_ >= 0 && written < text.size()) {
    ssize_t put = write(in_, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    written += static_cast<std::size_t>(put);
  }
  return in_ >= 0;
}

bool LiveHost::ReadLine(std::string& line) {
  while (true) {
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (!ReadOutput())
      return false;
  }
}

bool LiveHost::ReadOutput() {
  while (out_ >= 0) {
    pollfd ready[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int count;
    while ((count = poll(ready, 2, StallMilliseconds)) < 0 && errno == EINTR)
      ;
    if (count <= 0)
      return false;
    if (ready[1].revents && !ReadSome(err_, errText_))
      CloseFd(err_);
    if (ready[0].revents) {
      if (!ReadSome(out_, pending_))
        CloseFd(out_);
      return true;
    }
  }
  return false;
}

// Only sends the signal. pid_ is kept, so Finish or the destructor still has to reap the process.
void LiveHost::Kill(int signal) {
  if (pid_ > 0)
    kill(pid_, signal);
}

void LiveHost::Stop() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGSTOP);
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
}

void LiveHost::Continue() {
  if (pid_ > 0)
    kill(pid_, SIGCONT);
}

HostResult LiveHost::Finish() {
  HostResult result;
  CloseFd(in_);
  // Text read earlier but not handed out goes in front of what Pump appends. Lines that ReadLine
  // already returned are not in the result.
  result.out = pending_;
  pending_.clear();
  result.err = errText_;
  errText_.clear();
  if (!Pump(in_, "", out_, result.out, err_, result.err))
    kill(pid_, SIGKILL);
  CloseFd(out_);
  CloseFd(err_);
  result.status = WaitFor(pid_);
  pid_ = -1;
  return result;
}

TerminalHost::TerminalHost(const std::vector<std::string>& args, const std::string& folder,
                           const Environment& extra, bool prompts) {
  Command command(args, folder, extra);
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = 200; // wide enough that no status line wraps
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0)
    throw std::runtime_error("forkpty failed");
  if (pid_ == 0)
    command.Exec();
  if (prompts)
    ReadUntilPrompt();
}

void TerminalHost::Signal(int number) {
  kill(pid_, number);
}

bool TerminalHost::InLineMode() const {
  // A pseudo-terminal's two ends share one set of settings.
  termios settings;
  return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ICANON) &&
         (settings.c_lflag & ECHO);
}

TerminalHost::~TerminalHost() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  CloseFd(master_);
}

bool TerminalHost::ReadUntilPrompt() {
  return ReadUntil("zeq> ");
}

bool TerminalHost::ReadUntil(const std::string& text) {
  while (screen_.find(text, seen_) == std::string::npos) {
    pollfd fd = {master_, POLLIN, 0};
    int ready = poll(&fd, 1, StallMilliseconds);
    if (ready < 0 && errno == EINTR)
      continue;
    // The terminal's master reports EIO once the shell has gone.
    if (ready <= 0 || !ReadSome(master_, screen_))
      return false;
  }
  // Moves past the match so that an old prompt cannot satisfy the next wait. With "zeq> x\r\nzeq>
  // " on the screen, the first call sets seen_ to 5, the second finds 8 and sets 13.
  seen_ = screen_.find(text, seen_) + text.size();
  return true;
}

bool TerminalHost::Type(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    return false;
  return ReadUntilPrompt();
}

// seen_ stops right after `text`, so a prompt shown behind it is still unread and would satisfy
// the next wait for a prompt.
bool TerminalHost::TypeUntil(const std::string& keys, const std::string& text) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    return false;
  return ReadUntil(text);
}

bool TerminalHost::Resize(int rows, int columns) {
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The terminal tells its foreground process with SIGWINCH.
  return ioctl(master_, TIOCSWINSZ, &size) == 0 && ReadUntilPrompt();
}

// Reads until the terminal closes rather than to a prompt, since the keys are expected to end the
// shell. A minute of silence kills it, and the status is then 137.
int TerminalHost::Finish(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size())) {
    while (true) {
      pollfd fd = {master_, POLLIN, 0};
      int ready = poll(&fd, 1, StallMilliseconds);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0) {
        kill(pid_, SIGKILL);
        break;
      }
      if (!ReadSome(master_, screen_))
        break;
    }
  } else {
    kill(pid_, SIGKILL);
  }
  int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

int TerminalHost::KillAfter(const std::string& keys, std::size_t bytes) {
  // Counted from what was already read: with 100 bytes on the screen and `bytes` 20, reading stops
  // at 120 or somewhat later, as one read may bring more. With 0 the loop does not run.
  const std::size_t until = screen_.size() + bytes;
  if (write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size())) {
    while (screen_.size() < until) {
      pollfd fd = {master_, POLLIN, 0};
      int ready = poll(&fd, 1, StallMilliseconds);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0 || !ReadSome(master_, screen_))
        break;
    }
  }
  // Also reached when the shell ended by itself first; the status is then its own instead of 137.
  kill(pid_, SIGKILL);
  int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

} // namespace zeq_edges

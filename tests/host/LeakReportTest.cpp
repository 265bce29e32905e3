// SPDX-License-Identifier: Apache-2.0
// The monitor counts live host objects without hiding them from the leak
// checker: a program that leaks host objects is reported by the sanitizer
// build, and one that releases them is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
struct ChildRun {
  int status = -1; // the exit status, or 128 + the signal
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the leaking program with `argument`, its outputs caught in files.
ChildRun RunLeakingProgram(const char* argument) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-leak-XXXXXX";
  if (!mkdtemp(folder.data()))
    return {};
  const std::string out = folder + "/out", err = folder + "/err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The leak checker on, whatever the test run was given.
  std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=1", "LSAN_OPTIONS="};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0 &&
        std::string(*e).rfind("LSAN_OPTIONS=", 0) != 0)
      environment.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZEQ_LEAKING_PROGRAM;
  std::string word = argument;
  char* argv[] = {program.data(), word.data(), nullptr};
  pid_t child = -1;
  ChildRun run;
  if (posix_spawn(&child, program.c_str(), &files, nullptr, argv, envp.data()) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  run.out = Slurp(out);
  run.err = Slurp(err);
  unlink(out.c_str());
  unlink(err.c_str());
  rmdir(folder.c_str());
  return run;
}

TEST(LeakReportTest, LeakedHostObjectsAreReportedAndCountedAlive) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the leak checker comes with the address sanitizer build";
#endif
  const ChildRun leaked = RunLeakingProgram("keep");
  EXPECT_EQ(leaked.out, "live 100\n") << "the monitor still counts them";
  EXPECT_NE(leaked.status, 0) << leaked.err;
  EXPECT_NE(leaked.err.find("Direct leak"), std::string::npos) << leaked.err.substr(0, 2000);
  EXPECT_NE(leaked.err.find("100 object(s) allocated from"), std::string::npos)
      << leaked.err.substr(0, 2000);

  const ChildRun released = RunLeakingProgram("release");
  EXPECT_EQ(released.out, "live 0\n");
  EXPECT_EQ(released.status, 0) << released.err;
  EXPECT_EQ(released.err.find("leak"), std::string::npos) << released.err.substr(0, 2000);
}
} // namespace

// SPDX-License-Identifier: Apache-2.0
// What a replayed journal printed reaches its reader before the session's
// end, whose saves may wait on a store another program holds.
#include "JournalReplay.h"
#include "HostReset.h"
#include "HostSession.h"
#include "JournalInterpreter.h"
#include "StreamOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

/// Keeps what was written, and apart what has been flushed of it.
class FlushedText : public std::stringbuf {
public:
  std::string flushed;

protected:
  int sync() override {
    flushed = str();
    return 0;
  }
};

std::string ModuleFolder() {
  const std::string module = ZEQ_MODULE_PATH;
  return module.substr(0, module.rfind('/'));
}

class JournalReplayTest : public ::testing::TestWithParam<const char*> {
protected:
  void TearDown() override {
    session.End();
    zeq_test::ResetHost();
  }

  const bool reset = (zeq_test::ResetHost(), true);
  FlushedText text;
  std::ostream out{&text};
  std::ostringstream err;
  StreamOutput output{out, err};
  HostSession session{HostSession::Options{ZEQ_MODULE_PATH, {ModuleFolder()}, false, nullptr},
                      output};
  JournalInterpreter interpreter{session, nullptr};
};

// With a quit and at the journal's end alike.
TEST_P(JournalReplayTest, WhatWasPrintedIsFlushedBeforeTheSessionEnds) {
  std::istringstream in(std::string("load\nstart\nwindow open doc\ncombo\n") + GetParam());
  std::string flushedAtEnd;
  const int status = JournalReplay::Run(interpreter, {"-"}, false, in, out, err,
                                        [&] { flushedAtEnd = text.flushed; });
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_NE(flushedAtEnd.find("combo: 1 line\n"), std::string::npos) << flushedAtEnd;
  EXPECT_TRUE(session.HasEnded());
}

INSTANTIATE_TEST_SUITE_P(Ends, JournalReplayTest, ::testing::Values("quit\n", ""),
                         [](const auto& info) { return *info.param ? "quit" : "end"; });

} // namespace

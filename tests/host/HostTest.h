// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_HOST_TEST_H
#define ZEQ_TESTS_HOST_TEST_H

#include "HostReset.h"

#include <gtest/gtest.h>

/// Every case starts and ends with the host as a new process has it, so that
/// state one case leaves behind (windows, entries, armed faults) cannot
/// decide another.
class HostTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }
};

#endif

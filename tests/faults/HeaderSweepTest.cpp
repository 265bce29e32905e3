// SPDX-License-Identifier: Apache-2.0
// Faults while the add-in creates the impact tool's headers and starter,
// and while impact command headers are made and copied.
#include "FaultSweep.h"
#include "ImpactTool.h"

#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQPLMToolbarImpactHeader.h"

#include <gtest/gtest.h>

using zeq_test::ImpactTool;

namespace {

ZEQCommandHeader* ImpactHeader() {
  return ZEQCommandHeader::Find("PLMToolbarImpact1");
}

/// The state a complete CreateHeaders leaves: the combo header bound to a
/// fully set impact command header.
void ExpectCompleteHeaders() {
  ZEQPLMToolbarImpactBottomToolbarHeader* prototype = ImpactTool::Prototype();
  ZEQCommandHeader* impact = ImpactHeader();
  ASSERT_NE(prototype, nullptr);
  ASSERT_NE(impact, nullptr);
  EXPECT_EQ(prototype->GetHeader(), ZEQString("PLMToolbarImpact1"));
  EXPECT_EQ(impact->GetArgument(), ZEQString("PLMImpactsOn"));
  EXPECT_EQ(impact->GetAvailabilityMask(), 32u);
  EXPECT_EQ(impact->GetCommandClassName(), ZEQString("ZEQImmImpactAddInLMCmd"));
}

class CreateHeaders : public SweepScenario {
public:
  void Arrange() override {
    ASSERT_TRUE(tool_.CreateAddin());
    // Stale flags, so that the prototype's reset is visible.
    ImpactTool::SetFlag("LoadingStatus", 1);
    ImpactTool::SetFlag("PromptStatus", 1);
  }
  void Act() override { tool_.Addin()->CreateHeaders(); }
  void Check(long fault) override {
    ZEQPLMToolbarImpactBottomToolbarHeader* prototype = ImpactTool::Prototype();
    switch (fault) {
    case 0:
      ExpectCompleteHeaders();
      break;
    case 1: // the combo header's memory: nothing at all
      EXPECT_TRUE(ZEQCommandHeader::OwnedHeaders().empty());
      EXPECT_EQ(ImpactTool::Flag("LoadingStatus"), 1);
      break;
    case 2: // the command header's memory: the prototype stands, unbound
      ASSERT_NE(prototype, nullptr);
      EXPECT_EQ(prototype->GetHeader(), ZEQString());
      EXPECT_EQ(ImpactHeader(), nullptr);
      EXPECT_EQ(ZEQCommandHeader::OwnedHeaders().size(), 1u);
      EXPECT_EQ(ImpactTool::Flag("LoadingStatus"), 0);
      EXPECT_EQ(ImpactTool::Flag("PromptStatus"), 0);
      break;
    default:
      ADD_FAILURE() << "CreateHeaders allocates two headers, not " << fault;
    }
  }

private:
  ImpactTool tool_;
};

/// After an exception: any combo header left is unbound unless the binding
/// was the last step, and a new CreateHeaders makes a complete pair.
class CreateHeadersThrowing : public CreateHeaders {
public:
  void Check(long fault) override {
    if (fault == 0)
      return CreateHeaders::Check(0);
    if (ZEQPLMToolbarImpactBottomToolbarHeader* prototype = ImpactTool::Prototype()) {
      EXPECT_EQ(prototype->GetHeader(), ZEQString()) << "bound although CreateHeaders failed";
    }
    ZEQCommandHeader::DestroyOwnedHeaders();
    CreateHeaders::Act();
    ExpectCompleteHeaders();
  }
};

class StatusBarAccess : public SweepScenario {
public:
  void Arrange() override { ASSERT_TRUE(tool_.CreateAddin()); }
  void Act() override { starter_ = tool_.Addin()->CreateStatusBarAccess(); }
  void Check(long fault) override {
    if (fault == 1) {
      EXPECT_EQ(starter_, nullptr);
      return;
    }
    if (fault != 0)
      return; // an exception: nothing was returned
    ASSERT_NE(starter_, nullptr);
    EXPECT_EQ(starter_->GetName(), ZEQString("PLMToolbarImpactMenu"));
    EXPECT_EQ(starter_->GetCommand(), ZEQString("PLMToolbarImpactHdr"));
  }
  ~StatusBarAccess() override {
    if (starter_)
      starter_->Release();
  }

private:
  ImpactTool tool_;
  ZEQCmdStarter* starter_ = nullptr;
};

/// The exported factory, then a copy of the header it made.
class ImpactHeaderCopies : public SweepScenario {
public:
  void Act() override {
    made_ = static_cast<ZEQPLMToolbarImpactHeader*>(fctCreateZEQPLMToolbarImpactHeader(nullptr));
    if (made_)
      copy_ = made_->Clone();
  }
  void Check(long fault) override {
    if (fault == 1) {
      EXPECT_EQ(made_, nullptr);
    }
    if (fault == 2) {
      ASSERT_NE(made_, nullptr);
      EXPECT_EQ(copy_, nullptr);
    }
    if (fault == 0) {
      ASSERT_NE(copy_, nullptr);
      EXPECT_EQ(copy_->GetMetaObject(), ZEQPLMToolbarImpactHeader::MetaObject());
      EXPECT_TRUE(copy_->IsCopy());
    }
  }
  ~ImpactHeaderCopies() override {
    if (copy_)
      copy_->Release();
    if (made_)
      made_->Release();
  }

private:
  ZEQPLMToolbarImpactHeader* made_ = nullptr;
  ZEQCommandHeader* copy_ = nullptr;
};

} // namespace

TEST(HeaderAllocationSweep, CreateHeadersStopsAtTheFirstHeaderWithoutMemory) {
  EXPECT_EQ(SweepAllocationFailures("CreateHeaders", Make<CreateHeaders>()), 2);
}

TEST(HeaderAllocationSweep, StatusBarAccessIsNullWithoutMemory) {
  EXPECT_EQ(SweepAllocationFailures("CreateStatusBarAccess", Make<StatusBarAccess>()), 1);
}

TEST(HeaderAllocationSweep, FactoryAndCloneGiveNullWithoutMemory) {
  EXPECT_EQ(SweepAllocationFailures("factory and Clone", Make<ImpactHeaderCopies>()), 2);
}

TEST(HeaderExceptionSweep, CreateHeadersLeavesNoHalfBuiltHeader) {
  EXPECT_GT(SweepHostExceptions("CreateHeaders", Make<CreateHeadersThrowing>()), 0);
}

TEST(HeaderExceptionSweep, StatusBarAccessLeaksNoStarter) {
  EXPECT_GT(SweepHostExceptions("CreateStatusBarAccess", Make<StatusBarAccess>()), 0);
}

TEST(HeaderExceptionSweep, FactoryAndCloneGiveBackTheirMemory) {
  EXPECT_GT(SweepHostExceptions("factory and Clone", Make<ImpactHeaderCopies>()), 0);
}

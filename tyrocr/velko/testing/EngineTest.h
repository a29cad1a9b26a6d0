// Test support: a test whose thread is set up for the engine (context,
// logger, memory manager) from SetUp to TearDown, with a memory manager in
// `mem` for the objects a test makes.
#pragma once
#include <gtest/gtest.h>

#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"

class EngineThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    mem = IMem::Create();
  }
  void TearDown() override { TYRTermVelko(); }
  IMem* mem = nullptr;
};

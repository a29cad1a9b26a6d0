// Test fixture: the calling thread set up with the default creator and a
// work area, torn down afterwards.
#pragma once
#include <gtest/gtest.h>

#include "velko/core/VelkoInit.h"

class SetUpThread : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override { TYRTermVelko(); }
};

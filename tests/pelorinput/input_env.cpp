/*
 * Starts config, then input, before any test runs.
 */
#include "input_fixture.h"

int first_startup = -1;

namespace {

struct InputEnvironment : ::testing::Environment {
  void SetUp() override {
    ASSERT_EQ(CfgStartup(), 0);
    // Not reached if the assert fails, so first_startup stays -1.
    first_startup = input_startup();
  }
};

// GoogleTest owns and deletes the environment.
[[maybe_unused]] const auto* const env = ::testing::AddGlobalTestEnvironment(new InputEnvironment);

}  // namespace

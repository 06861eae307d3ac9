#pragma once
// Every graphics test runs with its own standalone host installed as the current one, so that image counts and
// purge flags start from zero.
#include <gtest/gtest.h>

#include "engine/graphics/ImageHost.h"

namespace Vell {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { ImageHost::SetCurrent(&mHost); }
    void TearDown() override { ImageHost::SetCurrent(nullptr); }

    StandaloneImageHost mHost;
};

} // namespace Vell

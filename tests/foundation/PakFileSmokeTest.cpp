/*
 * Opens a path that exists nowhere and expects null back.
 */
#include "engine/foundation/PakInterface.h"
#include <gtest/gtest.h>

TEST(PakFile, MissingFileGivesNull) {
    EXPECT_EQ(Vell::PakOpen("/nonexistent/definitely/not/here.dat", "rb"), nullptr);
}

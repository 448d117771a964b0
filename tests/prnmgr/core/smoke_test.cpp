/*
 * Checks that the codec registry exists and is named TransStream.
 */
#include <gtest/gtest.h>

#include "prnmgr/core/pmc_codec_registry.h"

TEST(Smoke, RegistryHasTransStream) { EXPECT_STREQ(codec_registry()->name(), "TransStream"); }

#include <gtest/gtest.h>

#include "UXLSUtils.h"

TEST(XLSUtils, Placeholder) { EXPECT_EQ(CalcCRC32("abc", 3), 0xCADBBE3Du); }

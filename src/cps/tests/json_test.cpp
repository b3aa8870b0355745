/*
 * Checks that to_json keeps the key order, writes bytes as numbers and keeps empty fields as empty
 * arrays.
 */
#include <cps/cps.hpp>

#include <gtest/gtest.h>

TEST(CpsJson, KeysInOrderAndBytesAsNumbers) {
  cps::CpsCardRaw card{{77, 65, 0, 255}, {1, 2}, {{7}, {}}};
  EXPECT_EQ(cps::to_json(card).dump(),
            R"({"holder":[77,65,0,255],"professional":[1,2],"activities":[[7],[]]})");
  EXPECT_EQ(cps::to_json(cps::CpsCardRaw{}).dump(), R"({"holder":[],"professional":[],"activities":[]})");
}

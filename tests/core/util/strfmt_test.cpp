/*
 * Checks that Format matches printf for precision, zero-padded hex and a 1000-character string,
 * and that AppendFormat appends to existing text.
 */
#include "core/util/strfmt.h"

#include <gtest/gtest.h>

TEST(Format, FollowsPrintfExactly) {
  EXPECT_EQ(qv::Format("%2.2f", 5.0), "5.00");
  EXPECT_EQ(qv::Format("%04X", 0x1a), "001A");
  std::string longText(1000, 'x');
  EXPECT_EQ(qv::Format("%s!", longText.c_str()), longText + "!");
  std::string out = "a";
  qv::AppendFormat(out, "%d", 42);
  EXPECT_EQ(out, "a42");
}

// The JSON writer prints what the library's own dump prints, byte for byte: texts that need escaping
// (quotes, backslashes, control bytes, DEL), valid and invalid UTF-8, numbers at their edges, nesting, and
// output long enough to pass through the writer's buffer many times.
#include "core/tools/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Builds one document twice, call by call through CJsonWriter and as an ordered_json tree, and
// requires the two texts to be identical; ordered_json keeps keys in insertion order, so its
// member order matches the order in which the writer was given them.
TEST(JsonWriter, PrintsWhatTheLibraryDumps) {
  // Each text takes a different escaping path: nothing at all, plain ASCII, quote and backslash
  // beside a forward slash that dump leaves unescaped, control bytes with and without short
  // escapes, a NUL, multi-byte UTF-8, broken UTF-8, and one run long enough to refill the buffer.
  const std::vector<std::string> texts = {
      "",
      "Source_Capabilities",
      "quote \" and back\\slash / slash",
      std::string("tab\tnew\nline\r\x01\x1f\x7f end\b\f", 22),
      std::string("nul \0 inside", 12),
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c",  // valid UTF-8 passes unchanged
      "bad \xff\xfe and cut \xc3",                  // invalid UTF-8 is replaced
      std::string(5000, 'x') + "\"",                // longer than the writer's buffer
  };
  // Signed zero, values with no exact binary form (0.1, 3.3), small and large exponents, and NaN
  // and infinity, which the library's dump prints as null, so the writer has to print null for
  // them as well.
  const std::vector<double> doubles = {0.0,
                                       -0.0,
                                       5.0,
                                       0.1,
                                       3.3,
                                       22.5,
                                       -1.25,
                                       1e-7,
                                       1e21,
                                       123456.789,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()};
  // The writer's output and the reference tree are built side by side, so each step below has a
  // matching tree operation.
  std::string text;
  Json tree = Json::object();
  {
    // The block around the writer closes before text is read, so the comparison sees the text only
    // after the writer is gone.
    qv::CJsonWriter w(text);
    w.BeginObject();
    // Forty rounds with the 5001-byte text in each put more than 200000 bytes of that text alone
    // through the writer.
    for (int round = 0; round < 40; ++round) {
      const std::string key = "r" + std::to_string(round);
      Json entry;
      // Key returns the writer, so the value call chains straight onto it.
      w.Key(key).BeginObject();
      w.Key("texts").BeginArray();
      entry["texts"] = Json::array();
      for (const std::string& s : texts) {
        w.String(s);
        entry["texts"].push_back(s);
      }
      w.EndArray();
      w.Key("doubles").BeginArray();
      entry["doubles"] = Json::array();
      for (const double d : doubles) {
        w.Double(d);
        entry["doubles"].push_back(d);
      }
      w.EndArray();
      // The widest values of each type, -9223372036854775808 and 18446744073709551615, must come
      // out as full decimal digits, just as dump prints them.
      w.Key("min").Int(std::numeric_limits<int64_t>::min());
      entry["min"] = std::numeric_limits<int64_t>::min();
      w.Key("max").UInt(std::numeric_limits<uint64_t>::max());
      entry["max"] = std::numeric_limits<uint64_t>::max();
      w.Key("zero").Int(0);
      entry["zero"] = 0;
      w.Key("null").Null();
      entry["null"] = nullptr;
      w.Key("yes").Bool(true);
      entry["yes"] = true;
      w.Key("no").Bool(false);
      entry["no"] = false;
      // Empty containers must print as [] and {} with nothing between the brackets.
      w.Key("empty_array").BeginArray();
      w.EndArray();
      entry["empty_array"] = Json::array();
      w.Key("empty_object").BeginObject();
      w.EndObject();
      entry["empty_object"] = Json::object();
      // An array holding a filled object and an empty one checks the commas between containers
      // inside an array.
      w.Key("nested").BeginArray();
      w.BeginObject();
      w.Key("a").Int(1);
      w.EndObject();
      w.BeginObject();
      w.EndObject();
      w.EndArray();
      // The doubled braces {{"a", 1}} make an object inside the array initializer, not a nested
      // array.
      entry["nested"] = Json::array({{{"a", 1}}, Json::object()});
      w.EndObject();
      tree[key] = std::move(entry);
    }
    w.EndObject();
  }
  // An indent of -1 gives the compact form with no spaces or newlines; ensure_ascii false lets
  // valid UTF-8 through as raw bytes; replace turns invalid bytes into U+FFFD rather than
  // throwing, and the writer must do the same.
  const std::string expected = tree.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Sizes are compared first, so a mismatch stops here with a short message instead of printing
  // two texts of hundreds of kilobytes.
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_EQ(text, expected);
}

// The spaced form adds one space after each colon and each comma, and the writer appends after the
// existing "prefix " instead of replacing it.
TEST(JsonWriter, SpacedFormAndFixedNumbers) {
  std::string text = "prefix ";
  {
    qv::CJsonWriter w(text, qv::CJsonWriter::Spacing::kSpaced);
    w.BeginObject();
    w.Key("index").Int(-3);
    // Three decimals: 3.2614 becomes 3.261.
    w.Key("ui_us").Fixed(3.2614, 3);
    // NaN has no fixed form and is written as null.
    w.Key("bad").Fixed(std::nan(""), 3);
    w.Key("hex").String("00FF");
    w.EndObject();
  }
  EXPECT_EQ(text, R"(prefix {"index": -3, "ui_us": 3.261, "bad": null, "hex": "00FF"})");

  // The fixed form is printf's, halfway cases included.
  for (const double v : {0.0, -0.0005, 0.0005, 2.0625, 1e300, -7.77777}) {
    // 1e300 printed with %.3f is 301 integer digits plus ".000", 305 characters, so the buffer
    // needs room well beyond usual sizes.
    char printed[512];
    // Halfway values such as 0.0005 round according to their exact binary value, so printf's own
    // output is the expected answer rather than a written literal.
    std::snprintf(printed, sizeof printed, "%.3f", v);
    std::string fixed;
    // A temporary writer whose statement ends before fixed is compared.
    qv::CJsonWriter(fixed).Fixed(v, 3);
    EXPECT_EQ(fixed, printed) << v;
  }
}

}  // namespace

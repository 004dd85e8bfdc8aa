// The compiled catalogue against its source table, proto/error_codes.md, read
// afresh here: every listed number with its names, parameters and message, and
// no code for any number the table leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "talvor/proto/error_code.hpp"

using talvor::proto::ErrorCode;
namespace proto = talvor::proto;

namespace {

// Cells are stored trimmed and without backticks so that they compare directly with the
// catalogue's strings. The `meaning` column is not kept.
struct Row {
  unsigned number = 0;
  std::string name;
  std::string params;  // space separated, as params_of gives them
  std::string message;
};

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  // A blank string has no first character to keep; without this return, npos would be passed to
  // substr as a start, which throws.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string strip_backticks(std::string s) {
  std::erase(s, '`');
  return s;
}

// Rows are "| number | `name` | `a`, `b` or — | meaning | message |".
std::vector<Row> read_table() {
  // A fatal assertion cannot be used in a function that returns a value, so a missing variable or
  // file is only recorded here. The reading goes on from the current directory, and an empty
  // result stops the test in its caller.
  const char* root = std::getenv("TALVOR_SOURCE_DIR");
  EXPECT_NE(root, nullptr) << "TALVOR_SOURCE_DIR is not set";
  std::ifstream in(std::string(root ? root : ".") + "/proto/error_codes.md");
  EXPECT_TRUE(in.good()) << "proto/error_codes.md not found";
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    // A data row starts with a bar, a space and a digit, as in `| 181 |`, which passes over prose,
    // the heading and the dashed rule. The length is tested first so that line[2] exists.
    if (line.size() < 3 || line[0] != '|' || line[2] < '0' || line[2] > '9') continue;
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell, and the closing bar adds none because
    // getline finds nothing after it. A bar inside a message would make a sixth cell and be
    // reported.
    std::stringstream cells_in(line.substr(1));
    for (std::string cell; std::getline(cells_in, cell, '|');) cells.push_back(trim(cell));
    EXPECT_EQ(cells.size(), 5u) << line;
    if (cells.size() != 5) continue;
    Row row{static_cast<unsigned>(std::stoul(cells[0])), strip_backticks(cells[1]),
            strip_backticks(cells[2]), cells[4]};
    if (row.params == "—") row.params.clear();
    // With the backticks gone a cell reads `field, min, max`; each pass replaces one comma and
    // space, ending in `field min max`.
    for (std::size_t at; (at = row.params.find(", ")) != std::string::npos;)
      row.params.replace(at, 2, " ");
    rows.push_back(row);
  }
  return rows;
}

// "preflight_no_sha256sum" -> "PreflightNoSha256sum".
std::string debug_form(const std::string& wire) {
  std::string out;
  bool upper = true;
  for (char c : wire) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // toupper is undefined for a negative char, hence the cast. Digits pass through it unchanged.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

TEST(ErrorCatalogue, MatchesItsSourceTable) {
  const auto rows = read_table();
  ASSERT_FALSE(rows.empty());
  // The map points into `rows`, which must stay unchanged while the map is in use.
  std::map<unsigned, const Row*> by_number;
  std::map<std::string, unsigned> by_name;
  for (const Row& row : rows) {
    EXPECT_TRUE(by_number.emplace(row.number, &row).second) << "number twice: " << row.number;
    EXPECT_TRUE(by_name.emplace(row.name, row.number).second) << "name twice: " << row.name;
    EXPECT_LE(row.number, proto::max_error_code);
    EXPECT_EQ(row.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
              std::string::npos)
        << row.name;
  }
  // The loop runs over every value of a byte, not over the rows, so a compiled code that the table
  // lacks is found as well as a listed one that was not compiled.
  for (unsigned n = 0; n <= 255; ++n) {
    const auto code = proto::error_code_from_number(n);
    const auto row = by_number.find(n);
    if (row == by_number.end()) {
      EXPECT_FALSE(code.has_value()) << "number " << n << " is not in the table";
      continue;
    }
    ASSERT_TRUE(code.has_value()) << "number " << n << " is missing";
    EXPECT_EQ(static_cast<unsigned>(*code), n);
    EXPECT_EQ(proto::as_str(*code), row->second->name);
    EXPECT_EQ(proto::debug_name(*code), debug_form(row->second->name));
    EXPECT_EQ(proto::params_of(*code), row->second->params) << n;
    EXPECT_EQ(proto::message_of(*code), row->second->message) << n;
  }
}

// The loop above reaches codes by number and never names an enumerator. These lines tie the C++
// names to their numbers and wire names, which a swap of two enumerators would break.
TEST(ErrorCatalogue, NamesOfWellKnownCodes) {
  EXPECT_EQ(proto::as_str(ErrorCode::Internal), "internal");
  EXPECT_EQ(proto::as_str(ErrorCode::Refused), "refused");
  EXPECT_EQ(proto::as_str(ErrorCode::DaemonFeatureMissing), "daemon_feature_missing");
  EXPECT_EQ(static_cast<int>(ErrorCode::DaemonFeatureMissing), 181);
  EXPECT_EQ(static_cast<int>(ErrorCode::PinMismatch), 182);
  EXPECT_EQ(proto::as_str(ErrorCode::ClientInternal), "client_internal");
  EXPECT_EQ(static_cast<int>(ErrorCode::ClientInternal), 223);
  EXPECT_EQ(proto::as_str(ErrorCode::DaemonDowngrade), "daemon_downgrade");
  EXPECT_EQ(static_cast<int>(ErrorCode::DaemonDowngrade), 250);
  EXPECT_EQ(proto::params_of(ErrorCode::ParamRange), "field min max");

  std::ostringstream debug;
  debug << ErrorCode::PreflightNoSha256sum << ' ' << ErrorCode::KrConfigMissing << ' '
        << ErrorCode::ExchangeNoFunds << ' ' << ErrorCode::KrNoTake;
  EXPECT_EQ(debug.str(), "PreflightNoSha256sum KrConfigMissing ExchangeNoFunds KrNoTake");
}

TEST(ErrorCatalogue, UnlistedNumbersAreNoCode) {
  // These gaps are fixed here apart from the table, so giving one of the numbers to a new code
  // means changing this list too.
  for (unsigned n : {10u, 15u, 132u, 187u, 195u, 208u, 214u, 231u, 238u, 254u, 255u}) {
    EXPECT_FALSE(proto::error_code_from_number(n).has_value()) << n;
  }
  // A byte cast to the enumeration reads as no name rather than past the table.
  EXPECT_EQ(proto::as_str(static_cast<ErrorCode>(255)), "");
}

}  // namespace

// Which addresses leave the application for the system's programs.
#include <gtest/gtest.h>

#include "talvor/platform/opener.hpp"

using namespace talvor::platform;

namespace {

struct OpenCase {
  const char* name;
  const char* url;
  bool from_interface;
  bool from_navigation;
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class Opener : public testing::TestWithParam<OpenCase> {};

TEST_P(Opener, AllowsOnlyItsSchemes) {
  const auto& c = GetParam();
  EXPECT_EQ(may_open(c.url, LinkSource::Interface), c.from_interface);
  EXPECT_EQ(may_open(c.url, LinkSource::Navigation), c.from_navigation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Opener,
    testing::Values(OpenCase{"https", "https://example.com/a?b=c#d", true, true},
                    OpenCase{"http_upper_case", "HTTP://example.com", true, true},
                    OpenCase{"mailto", "mailto:team@example.com", true, false},
                    OpenCase{"tel", "tel:+15550100", true, false},
                    OpenCase{"file", "file:///etc/passwd", false, false},
                    OpenCase{"javascript", "javascript:alert(1)", false, false},
                    OpenCase{"custom_scheme", "ostel://cfg/abc", false, false},
                    OpenCase{"no_host", "https:///etc/passwd", false, false},
                    OpenCase{"no_slashes", "https:example.com", false, false},
                    OpenCase{"space", "https://a b", false, false},
                    OpenCase{"newline", "https://a\nb", false, false},
                    OpenCase{"empty_mailto", "mailto:", false, false},
                    OpenCase{"no_scheme", "example.com", false, false},
                    OpenCase{"option_like", "--help", false, false}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace

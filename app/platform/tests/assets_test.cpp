// The embedded interface: exactly the page, one script and one stylesheet.
#include <gtest/gtest.h>

#include "talvor/platform/app_context.hpp"
#include "talvor/platform/assets.hpp"

using namespace talvor::platform;

namespace {

// One match of each kind and a total of three leave no room for a fourth, unexpected asset.
TEST(Assets, ThePageOneScriptAndOneStylesheet) {
  int scripts = 0, styles = 0, pages = 0;
  for (std::size_t i = 0; i < embedded_asset_count; ++i) {
    const std::string_view path = embedded_assets[i].path;
    // Each comparison adds 0 or 1. The middle of the script and stylesheet names is left open, so
    // a changed name part does not break the test.
    pages += path == "/index.html";
    scripts += path.starts_with("/assets/index-") && path.ends_with(".js");
    styles += path.starts_with("/assets/index-") && path.ends_with(".css");
  }
  EXPECT_EQ(embedded_asset_count, 3u);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(styles, 1);
}

TEST(Assets, ThePageRefersToBothAndDecompresses) {
  const auto page = load_asset("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime, "text/html");
  // Finding plain markup shows that the body arrives already decompressed.
  EXPECT_NE(page->body.find("<html lang=\"ru\">"), std::string::npos);
  EXPECT_NE(page->body.find("<div id=\"app\"></div>"), std::string::npos);
  EXPECT_NE(page->body.find("<script type=\"module\" crossorigin src=\"/assets/index-"),
            std::string::npos);
  EXPECT_NE(page->body.find("user-scalable=no, viewport-fit=cover"), std::string::npos);
}

// A missing file is still a successful load, so the returned path is what tells the page from the
// asset that was asked for.
TEST(Assets, UnknownPathsFallBackToThePage) {
  const auto asset = load_asset("/no/such/file.png");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->path, "/index.html");
}

// The whole string is compared, so a changed order or space fails as well. The origin passed in
// appears once, at the end of connect-src.
TEST(ContentPolicy, DirectivesInOrder) {
  EXPECT_EQ(content_security_policy("https://site.example"),
            "default-src 'self'; img-src 'self' data: asset: talvor://localhost; font-src 'self' "
            "data:; style-src 'self' 'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: "
            "talvor://localhost https://site.example");
}

}  // namespace

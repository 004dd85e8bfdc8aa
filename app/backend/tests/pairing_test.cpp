// The pairing code: its text form, every refusal with its exact message, and
// its QR image read back by a real barcode reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "talvor/backend/base64url.hpp"
#include "talvor/backend/command_error.hpp"
#include "talvor/backend/pairing.hpp"
#include "talvor/backend/qr_svg.hpp"

using namespace talvor::backend;
using talvor::json::Secret;
namespace fs = std::filesystem;

namespace {

const std::string pin = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

struct Base64Case {
  const char* name;
  std::string bytes;
  const char* text;
  friend void PrintTo(const Base64Case& c, std::ostream* os) { *os << c.name; }
};

class Base64Url : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Url, EncodesWithoutPaddingAndDecodesBack) {
  const auto& c = GetParam();
  EXPECT_EQ(base64url_encode(c.bytes), c.text);
  EXPECT_EQ(base64url_decode(c.text), c.bytes);
}

// RFC 4648's test vectors, and the two characters that differ from plain base64.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Url,
                         testing::Values(Base64Case{"empty", "", ""}, Base64Case{"f", "f", "Zg"},
                                         Base64Case{"fo", "fo", "Zm8"},
                                         Base64Case{"foo", "foo", "Zm9v"},
                                         Base64Case{"foob", "foob", "Zm9vYg"},
                                         Base64Case{"fooba", "fooba", "Zm9vYmE"},
                                         Base64Case{"foobar", "foobar", "Zm9vYmFy"},
                                         Base64Case{"url_safe_alphabet", "\xfb\xff\xbf", "-_-_"},
                                         Base64Case{"zero_bytes", std::string(4, '\0'), "AAAAAA"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Base64Url, RefusesWhatNoEncodingProduces) {
  for (const char* text : {"Zg==", "Zg=", "Zm9v=", "Z", "Zm9vY", "Zh", "Zm9", "Zm+v", "Zm/v",
                           "Zm9 v", "Zm9\nv", "Zm\xd0\xb0v"}) {
    EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
  }
}

Pairing sample() {
  return Pairing{"203.0.113.7", 8443, pin, Secret("tok-\xc3\x84\"/")};
}

TEST(PairingCode, EncodesTheCompactObjectInUrlSafeBase64) {
  // {"h":"203.0.113.7","p":8443,"s":"9f86…","t":"tok-Ä\"/"}, encoded by another implementation.
  EXPECT_EQ(Pairing::encode(sample()).reveal(),
            "talvor1:eyJoIjoiMjAzLjAuMTEzLjciLCJwIjo4NDQzLCJzIjoiOWY4NmQwODE4ODRjN2Q2NTlhMmZlYW"
            "EwYzU1YWQwMTVhM2JmNGYxYjJiMGI4MjJjZDE1ZDZjMTViMGYwMGEwOCIsInQiOiJ0b2stw4RcIi8ifQ");
}

TEST(PairingCode, ParsesWhatItEncodes) {
  for (const Pairing& p :
       {sample(), Pairing{"vps-1.example.com", 1, std::string(64, 'F'), Secret("t")},
        Pairing{"[2001:db8::7]", 65535, pin, Secret(" spaced token ")}}) {
    EXPECT_EQ(Pairing::parse(Pairing::encode(p).reveal()), p) << p;
  }
}

TEST(PairingCode, NeverPrintsTheToken) {
  std::ostringstream out;
  out << sample() << ' ' << Pairing::encode(sample());
  EXPECT_EQ(out.str(),
            "Pairing { host: \"203.0.113.7\", port: 8443, pin: \"" + pin + "\", token: *** } ***");
}

// A code around any content text, as another device could have written it.
std::string code(std::string_view content) {
  return "talvor1:" + base64url_encode(content);
}

std::string content(std::string_view host, std::string_view port, std::string_view pin_text,
                    std::string_view token) {
  return "{\"h\":\"" + std::string(host) + "\",\"p\":" + std::string(port) + ",\"s\":\"" +
         std::string(pin_text) + "\",\"t\":\"" + std::string(token) + "\"}";
}

const std::string good = content("203.0.113.7", "8443", pin, "tok");

struct ParseCase {
  const char* name;
  std::string text;
  const char* message;  // empty when the code reads
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsOrGivesTheFirstFailingMessage) {
  const auto& c = GetParam();
  const auto parsed = Pairing::parse(c.text);
  if (std::string_view(c.message).empty()) {
    ASSERT_TRUE(parsed) << parsed.error().text();
    return;
  }
  ASSERT_FALSE(parsed);
  ASSERT_EQ(parsed.error().causes().size(), 1u);
  const auto* invalid = parsed.error().causes().front().as<PairingCodeInvalid>();
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->message, c.message);
  EXPECT_EQ(parsed.error().text(), c.message);
}

constexpr const char* not_a_code = "это не код подключения OSTEL Talvor";
constexpr const char* damaged = "код подключения повреждён";
constexpr const char* no_host = "в коде подключения нет адреса сервера";
constexpr const char* bad_host = "в коде подключения неверный адрес сервера";
constexpr const char* bad_port = "в коде подключения неверный порт";
constexpr const char* bad_pin = "в коде подключения испорчен отпечаток сертификата";
constexpr const char* no_token = "в коде подключения нет токена доступа";
constexpr const char* token_unsendable =
    "в коде подключения испорчен токен доступа: в нём управляющие символы, которые нельзя "
    "передать в запросе";
constexpr const char* token_too_long =
    "в коде подключения испорчен токен доступа: он длиннее 4096 байт";

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    testing::Values(
        ParseCase{"plain", code(good), ""},
        ParseCase{"spaces_and_a_final_line_break", "  \t" + code(good) + " \r\n", ""},
        ParseCase{"no_break_spaces_from_a_chat", "\xc2\xa0" + code(good) + "\xe3\x80\x80", ""},
        ParseCase{"a_fifth_key", code(good.substr(0, good.size() - 1) + ",\"v\":[1,{}]}"), ""},
        ParseCase{
            "white_space_inside_and_after_the_object",
            code("{ \"h\" : \"203.0.113.7\" ,\n\"p\":8443,\"s\":\"" + pin + "\",\"t\":\"tok\"}\n "),
            ""},
        ParseCase{"empty", "", not_a_code}, ParseCase{"only_white_space", " \n ", not_a_code},
        ParseCase{"prefix_alone_short", "talvor1", not_a_code},
        ParseCase{"prefix_in_capitals", "TALVOR1:" + code(good).substr(8), not_a_code},
        ParseCase{"other_version", "talvor2:" + code(good).substr(8), not_a_code},
        ParseCase{"space_inside_the_prefix", "talvor1 :" + code(good).substr(8), not_a_code},
        ParseCase{"prefix_alone", "talvor1:", damaged},
        ParseCase{"padded", code(good) + "==", damaged},
        ParseCase{"plain_base64_alphabet", "talvor1:eyJoIjo+", damaged},
        ParseCase{"space_inside", code(good).insert(20, " "), damaged},
        ParseCase{"cut_to_an_impossible_length", code(good).substr(0, 8 + 4 * 10 + 1), damaged},
        ParseCase{"not_json", code("h=1&p=2"), damaged},
        ParseCase{"array_form", code("[\"203.0.113.7\",8443,\"" + pin + "\",\"tok\"]"), damaged},
        ParseCase{"no_token_key", code("{\"h\":\"203.0.113.7\",\"p\":8443,\"s\":\"" + pin + "\"}"),
                  damaged},
        ParseCase{"repeated_key", code(good.substr(0, good.size() - 1) + ",\"p\":8444}"), damaged},
        ParseCase{"port_too_large", code(content("203.0.113.7", "65536", pin, "tok")), damaged},
        ParseCase{"port_negative", code(content("203.0.113.7", "-1", pin, "tok")), damaged},
        ParseCase{"port_as_float", code(content("203.0.113.7", "8443.0", pin, "tok")), damaged},
        ParseCase{"port_as_text", code(content("203.0.113.7", "\"8443\"", pin, "tok")), damaged},
        ParseCase{"token_as_number", code("{\"h\":\"a\",\"p\":1,\"s\":\"" + pin + "\",\"t\":7}"),
                  damaged},
        ParseCase{"text_after_the_object", code(good + "x"), damaged},
        ParseCase{"host_empty", code(content("", "8443", pin, "tok")), no_host},
        ParseCase{"host_of_three_spaces", code(content("   ", "8443", pin, "tok")), no_host},
        ParseCase{"host_empty_and_port_zero", code(content("", "0", "x", "")), no_host},
        ParseCase{"host_with_a_path", code(content("evil.example/x?", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_with_user_info", code(content("me@203.0.113.7", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_with_a_port", code(content("203.0.113.7:99", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_with_spaces_around", code(content(" 203.0.113.7", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_ipv6_without_brackets", code(content("2001:db8::7", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_with_a_line_break", code(content("a\\r\\nb", "8443", pin, "tok")),
                  bad_host},
        ParseCase{"host_name", code(content("vps-1.example.com", "8443", pin, "tok")), ""},
        ParseCase{"host_ipv6_in_brackets", code(content("[2001:db8::7]", "8443", pin, "tok")), ""},
        ParseCase{"port_zero", code(content("203.0.113.7", "0", pin, "tok")), bad_port},
        ParseCase{"port_zero_and_bad_pin", code(content("203.0.113.7", "0", "x", "tok")), bad_port},
        ParseCase{"pin_in_capitals",
                  code(content("203.0.113.7", "8443", std::string(64, 'A'), "tok")), ""},
        ParseCase{"pin_of_63_digits", code(content("203.0.113.7", "8443", pin.substr(1), "tok")),
                  bad_pin},
        ParseCase{"pin_of_65_digits", code(content("203.0.113.7", "8443", pin + "0", "tok")),
                  bad_pin},
        ParseCase{"pin_with_a_letter_beyond_f",
                  code(content("203.0.113.7", "8443", "g" + pin.substr(1), "tok")), bad_pin},
        ParseCase{"pin_empty_and_no_token", code(content("203.0.113.7", "8443", "", "")), bad_pin},
        ParseCase{"token_empty", code(content("203.0.113.7", "8443", pin, "")), no_token},
        ParseCase{"token_of_white_space", code(content("203.0.113.7", "8443", pin, " \\t ")),
                  no_token},
        ParseCase{"token_with_a_line_break",
                  code(content("203.0.113.7", "8443", pin, "tok\\r\\nX-Evil: 1")),
                  token_unsendable},
        ParseCase{"token_with_a_nul", code(content("203.0.113.7", "8443", pin, "tok\\u0000x")),
                  token_unsendable},
        ParseCase{"token_with_delete", code(content("203.0.113.7", "8443", pin, "tok\\u007f")),
                  token_unsendable},
        ParseCase{"token_with_a_tab_inside", code(content("203.0.113.7", "8443", pin, "t\\tk")),
                  ""},
        ParseCase{"token_of_4096_bytes",
                  code(content("203.0.113.7", "8443", pin, std::string(4096, 'k'))), ""},
        ParseCase{"token_of_70_kilobytes",
                  code(content("203.0.113.7", "8443", pin, std::string(70'000, 'k'))),
                  token_too_long},
        ParseCase{"host_in_hexadecimal", code(content("0x7f.1", "8443", pin, "tok")), bad_host},
        ParseCase{"host_shortened_ipv4", code(content("127.1", "8443", pin, "tok")), bad_host}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PairingCode, ReturnsTheValuesAsTheyStand) {
  const auto parsed =
      Pairing::parse(code(content("vps.example.com", "443", std::string(64, 'C'), " t ")));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (Pairing{"vps.example.com", 443, std::string(64, 'C'), Secret(" t ")}));
}

// ---------------------------------------------------------------- QR image

fs::path scratch_dir() {
  const fs::path dir = fs::temp_directory_path() / ("talvor-qr-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Standard output of a shell command whose arguments this test made itself.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Rasterises the SVG as a browser would and reads the code back with zbar.
std::string read_back(const std::string& svg) {
  const fs::path dir = scratch_dir();
  const fs::path svg_path = dir / "code.svg";
  const fs::path png_path = dir / "code.png";
  std::ofstream(svg_path) << svg;
  const std::string converted =
      run("rsvg-convert -o '" + png_path.string() + "' '" + svg_path.string() + "' 2>&1");
  EXPECT_EQ(converted, "") << "rsvg-convert (librsvg2-bin, installed by scripts/setup)";
  std::string text = run("zbarimg --raw -q -Sbinary '" + png_path.string() + "' 2>/dev/null");
  fs::remove_all(dir);
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// The image's side in pixels, from its width attribute.
int side_of(const std::string& svg) {
  const std::size_t at = svg.find("width=\"");
  return at == std::string::npos ? -1 : std::stoi(svg.substr(at + 7));
}

TEST(QrImage, AReaderGetsThePairingCodeBack) {
  const std::string text = Pairing::encode(sample()).reveal();
  const auto svg = qr_svg(text);
  ASSERT_TRUE(svg) << svg.error().text();
  EXPECT_TRUE(svg->starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << *svg;
  EXPECT_TRUE(svg->ends_with("</svg>"));
  EXPECT_EQ(read_back(*svg), text);
}

TEST(QrImage, MixedTextsReadBack) {
  for (const std::string text : {"12345678901234567890", "HTTPS://OSTEL.COM/A-B 1", "x",
                                 "код: ostel://cfg/ABCDE12345?utm=1"}) {
    const auto svg = qr_svg(text);
    ASSERT_TRUE(svg) << text;
    EXPECT_EQ(read_back(*svg), text);
  }
}

TEST(QrImage, IsAtLeast240PixelsOfWholeModules) {
  // Version 1 is 21 modules wide, 29 with the quiet zone: 9-pixel modules, 261 pixels.
  const auto small = qr_svg("x");
  ASSERT_TRUE(small);
  EXPECT_EQ(side_of(*small), 261);
  EXPECT_NE(small->find("viewBox=\"0 0 261 261\""), std::string::npos);
  EXPECT_NE(small->find("M36 36h9v9h-9z"), std::string::npos);  // the finder's corner module
  // Version 40 is 177 modules wide: 185 with the zone, 2-pixel modules.
  const auto large = qr_svg(std::string(2331, 'b'));
  ASSERT_TRUE(large);
  EXPECT_EQ(side_of(*large), 370);
}

TEST(QrImage, TooLongATextFailsWithItsContext) {
  const auto svg = qr_svg(std::string(2332, 'b'));
  ASSERT_FALSE(svg);
  EXPECT_EQ(svg.error().text(), "не удалось построить QR-код: data too long");
  EXPECT_EQ(CommandError::from_chain(svg.error()).code, "client_internal");
}

}  // namespace

// settings.json: the exact bytes written, and every damaged or partial file
// read as empty settings.
#include <gtest/gtest.h>

#include "talvor/backend/settings.hpp"

using namespace talvor::backend;

namespace {

// Two tables drive settings_text and read_settings as plain text functions, without touching a
// file. Rows of the first table run both ways: the settings must give exactly the listed bytes,
// and those bytes must read back as equal settings. Rows of the second run only from text to
// settings, so they can hold layouts the writer does not produce as well as damaged input. A
// damaged row expects a default Settings, so one bad field costs the whole file and not just that
// field.
VpsRecord sample_record() {
  return VpsRecord{"203.0.113.7", 22, 8443, "SHA256:q7bZ0Kz3", std::string(64, 'a'), "1.6.1"};
}

struct WriteCase {
  // The name becomes the test's suffix through the lambda at the end of the instantiation, so it
  // has to be unique in its table and hold only letters, digits and underscores.
  const char* name;
  Settings settings;
  const char* bytes;
  // GoogleTest finds this friend by argument lookup and prints the name where it would otherwise
  // dump the bytes of the struct.
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsFile : public testing::TestWithParam<WriteCase> {};

TEST_P(SettingsFile, IsWrittenByteForByteAndReadsBack) {
  const WriteCase& c = GetParam();
  // Comparing whole strings pins the key order, the two-space indent and the absence of a line
  // break after the last brace.
  EXPECT_EQ(settings_text(c.settings), c.bytes);
  EXPECT_EQ(read_settings(c.bytes), c.settings);
}

// An absent value is written as null, not left out. The 64 letters in the second row must match
// the string built in sample_record. The last row takes the highest port, 65535, and a host with
// quotes and Cyrillic letters: the quotes come out escaped, the letters as plain UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(
        WriteCase{"empty", Settings{}, "{\n  \"vps\": null,\n  \"cabinet_locale\": null\n}"},
        WriteCase{"record_and_language", Settings{sample_record(), "ru"},
                  "{\n"
                  "  \"vps\": {\n"
                  "    \"host\": \"203.0.113.7\",\n"
                  "    \"ssh_port\": 22,\n"
                  "    \"daemon_port\": 8443,\n"
                  "    \"host_fingerprint\": \"SHA256:q7bZ0Kz3\",\n"
                  "    \"spki_sha256\": "
                  "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n"
                  "    \"daemon_version\": \"1.6.1\"\n"
                  "  },\n"
                  "  \"cabinet_locale\": \"ru\"\n"
                  "}"},
        WriteCase{"language_only", Settings{std::nullopt, "en-GB"},
                  "{\n  \"vps\": null,\n  \"cabinet_locale\": \"en-GB\"\n}"},
        WriteCase{
            "joined_by_code_escapes_and_utf8",
            Settings{VpsRecord{"сервер.example \"x\"", 22, 65535, "", "AB", ""}, std::nullopt},
            "{\n"
            "  \"vps\": {\n"
            "    \"host\": \"сервер.example \\\"x\\\"\",\n"
            "    \"ssh_port\": 22,\n"
            "    \"daemon_port\": 65535,\n"
            "    \"host_fingerprint\": \"\",\n"
            "    \"spki_sha256\": \"AB\",\n"
            "    \"daemon_version\": \"\"\n"
            "  },\n"
            "  \"cabinet_locale\": null\n"
            "}"}),
    [](const auto& c) { return std::string(c.param.name); });

struct ReadCase {
  const char* name;
  // A std::string and not a char pointer, because one row holds 120 zero bytes, which a pointer
  // would pass on as empty text.
  std::string text;
  Settings expected;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadingSettings : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadingSettings, GivesTheSettingsOrEmptyOnes) {
  EXPECT_EQ(read_settings(GetParam().text), GetParam().expected);
}

// These constants build on each other and are initialised in the order written, so full_record has
// to stay above valid_file.
const std::string full_record =
    R"({"host":"h","ssh_port":22,"daemon_port":8443,"host_fingerprint":"f",)"
    R"("spki_sha256":"p","daemon_version":"v"})";
const std::string valid_file = R"({"vps":)" + full_record + R"(,"cabinet_locale":"ru"})";
// What valid_file means once read; rows that differ from it only in white space or unknown keys
// expect this same value.
const Settings valid_settings{VpsRecord{"h", 22, 8443, "f", "p", "v"}, "ru"};

// Missing keys at the top level are fine, but a record needs its six fields, and a bad record also
// drops a good language. Ports must be JSON integers from 0 to 65535 at most: 70000, -1 and even
// 22.0 are refused. A repeated key empties the result instead of letting one value win. valid_file
// has 137 bytes, so the cut at half, 68, falls inside the host_fingerprint key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingSettings,
    testing::Values(
        ReadCase{"whole_file", valid_file, valid_settings},
        ReadCase{"white_space_around", "\n " + valid_file + " \n", valid_settings},
        ReadCase{"empty_object", "{}", Settings{}},
        ReadCase{"vps_null_alone", R"({"vps":null})", Settings{}},
        ReadCase{"language_alone", R"({"cabinet_locale":"en"})", Settings{std::nullopt, "en"}},
        ReadCase{
            "unknown_keys_ignored",
            R"({"theme":"dark","vps":{"extra":[1],"host":"h","ssh_port":22,"daemon_port":8443,)"
            R"("host_fingerprint":"f","spki_sha256":"p","daemon_version":"v"},)"
            R"("cabinet_locale":"ru"})",
            valid_settings},
        ReadCase{"record_without_daemon_version_loses_the_language_too",
                 R"({"vps":{"host":"h","ssh_port":22,"daemon_port":8443,"host_fingerprint":"f",)"
                 R"("spki_sha256":"p"},"cabinet_locale":"ru"})",
                 Settings{}},
        ReadCase{"port_above_65535",
                 R"({"vps":{"host":"h","ssh_port":22,"daemon_port":70000,"host_fingerprint":"f",)"
                 R"("spki_sha256":"p","daemon_version":"v"}})",
                 Settings{}},
        ReadCase{"negative_port",
                 R"({"vps":{"host":"h","ssh_port":-1,"daemon_port":8443,"host_fingerprint":"f",)"
                 R"("spki_sha256":"p","daemon_version":"v"}})",
                 Settings{}},
        ReadCase{"fractional_port",
                 R"({"vps":{"host":"h","ssh_port":22.0,"daemon_port":8443,"host_fingerprint":"f",)"
                 R"("spki_sha256":"p","daemon_version":"v"}})",
                 Settings{}},
        ReadCase{"null_text_field",
                 R"({"vps":{"host":null,"ssh_port":22,"daemon_port":8443,"host_fingerprint":"f",)"
                 R"("spki_sha256":"p","daemon_version":"v"}})",
                 Settings{}},
        ReadCase{"language_not_a_string", R"({"vps":null,"cabinet_locale":7})", Settings{}},
        ReadCase{"key_twice", R"({"cabinet_locale":"ru","cabinet_locale":"en"})", Settings{}},
        ReadCase{"text_after_the_object", valid_file + " {}", Settings{}},
        ReadCase{"cut_off_mid_record", valid_file.substr(0, valid_file.size() / 2), Settings{}},
        ReadCase{"cut_off_before_the_last_brace", valid_file.substr(0, valid_file.size() - 1),
                 Settings{}},
        ReadCase{"empty_file", "", Settings{}},
        ReadCase{"zeros_from_a_lost_write", std::string(120, '\0'), Settings{}},
        ReadCase{"not_utf8", "{\"cabinet_locale\":\"\xff\"}", Settings{}},
        ReadCase{"not_an_object", "[]", Settings{}}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace

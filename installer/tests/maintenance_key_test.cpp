// The maintenance key in OpenSSH's own formats: OpenSSH's ssh-keygen reads the
// private key we write and derives the same public key from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "talvor/installer/maintenance_key.hpp"

namespace installer = talvor::installer;

namespace {

// What ssh-keygen prints for `-y` (the public key) of the private-key text,
// read from a file only its owner may read, as ssh-keygen demands.
std::string public_key_by_ssh_keygen(const std::string& private_text) {
  char path[] = "/tmp/talvor-key-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "mkstemp failed";
  fchmod(fd, 0600);
  close(fd);
  std::ofstream(path) << private_text;
  std::string out;
  FILE* pipe = popen(("ssh-keygen -y -f " + std::string(path) + " 2>&1").c_str(), "r");
  char buffer[1024];
  std::size_t n = 0;
  while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe != nullptr) pclose(pipe);
  unlink(path);
  return out;
}

TEST(MaintenanceKey, OpenSshReadsWhatWeWrite) {
  const auto key = installer::generate_maintenance_key();
  ASSERT_TRUE(key) << key.error();
  const std::string& text = key->private_key.reveal();
  EXPECT_TRUE(text.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
  EXPECT_TRUE(text.ends_with("-----END OPENSSH PRIVATE KEY-----\n"));
  EXPECT_EQ(text.find('\r'), std::string::npos);

  EXPECT_TRUE(std::regex_match(key->public_line,
                               std::regex("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5[A-Za-z0-9+/]{48} "
                                          "ostel-talvor-wizard")))
      << key->public_line;
  // ssh-keygen prints the comment too when the key has one: ours has none.
  const std::string derived = public_key_by_ssh_keygen(text);
  const std::string expected = key->public_line.substr(
      0, key->public_line.size() - std::string(" ostel-talvor-wizard").size());
  EXPECT_EQ(derived, expected + "\n");
}

TEST(MaintenanceKey, EachKeyIsNew) {
  const auto a = installer::generate_maintenance_key();
  const auto b = installer::generate_maintenance_key();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->public_line, b->public_line);
  EXPECT_NE(a->private_key, b->private_key);
}

TEST(PublicLineOf, TheStoredKeyGivesTheSameLine) {
  const auto key = installer::generate_maintenance_key();
  ASSERT_TRUE(key);
  const auto line = installer::public_line_of(key->private_key);
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(*line, key->public_line);
}

TEST(PublicLineOf, RefusesWhatIsNoKeyWithoutShowingIt) {
  const talvor::json::Secret damaged{"-----BEGIN OPENSSH PRIVATE KEY-----\nc2VjcmV0\n"};
  const auto line = installer::public_line_of(damaged);
  ASSERT_FALSE(line);
  EXPECT_TRUE(line.error().text().starts_with("parse stored ssh key: ")) << line.error();
  EXPECT_EQ(line.error().text().find("c2VjcmV0"), std::string::npos);
}

}  // namespace

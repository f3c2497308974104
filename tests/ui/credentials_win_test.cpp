// The Windows Credential Manager as the window uses it, under the user's
// own logon (under Wine too): each test writes its own target, named after
// the process, so that a password the user keeps is never touched.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "ui_statview/credentials.h"

namespace {

namespace credentials = ui_statview::credentials;
using credentials::Outcome;

class Credentials : public ::testing::Test {
 protected:
  ~Credentials() override { credentials::remove(target); }

  const std::string target =
      "Tolvexa/tolvexa-monitor-test/" + std::to_string(GetCurrentProcessId()) + "/" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(Credentials, WrittenSecretsReadBackUntilRemoved) {
  std::string got = "untouched";
  EXPECT_EQ(credentials::read(target, got), Outcome::notFound);
  EXPECT_EQ(got, "untouched");

  // Non-ASCII text and a character outside the BMP go through UTF-16 and
  // back; the last write wins; an empty secret is a secret too.
  for (const std::string& secret : std::initializer_list<std::string>{"s3cret", "密码 \xF0\x9F\x94\x91 key", std::string(), std::string(256, 'k')}) {
    ASSERT_EQ(credentials::write(target, secret), Outcome::done) << secret;
    ASSERT_EQ(credentials::read(target, got), Outcome::done) << secret;
    EXPECT_EQ(got, secret);
  }

  EXPECT_EQ(credentials::remove(target), Outcome::done);
  EXPECT_EQ(credentials::read(target, got), Outcome::notFound);
  // Already gone.
  EXPECT_EQ(credentials::remove(target), Outcome::done);
}

TEST_F(Credentials, ASecretTooLongIsRefusedAndTheOldOneKept) {
  ASSERT_EQ(credentials::write(target, "old"), Outcome::done);
  EXPECT_EQ(credentials::write(target, std::string(credentials::kMaxSecretUnits + 1, 'k')),
            Outcome::unavailable);
  std::string got;
  ASSERT_EQ(credentials::read(target, got), Outcome::done);
  EXPECT_EQ(got, "old");
}

}  // namespace

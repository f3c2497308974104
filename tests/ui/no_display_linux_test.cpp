// Started where the toolkit finds no display, the monitor says which
// display it tried and how to choose one, and ends with status 1 instead
// of aborting.
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// A display number no X server holds on this machine: neither its lock
// file nor its socket exists. A fixed number would fail on a machine that
// happens to run a server there.
std::string freeDisplay(int from) {
  for (int n = from; n < from + 1000; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0)
      return ":" + std::to_string(n);
  }
  return {};
}

TEST(NoDisplay, SaysWhatWasTriedAndHowToChoose) {
  const std::string unused = freeDisplay(97);
  const std::string other = freeDisplay(std::stoi(unused.substr(1)) + 1);
  ASSERT_FALSE(other.empty());
  const std::string triedUnused = "platform \"xcb\", DISPLAY=\"" + unused + "\"";
  const std::string triedOther = "platform \"xcb\", DISPLAY=\"" + other + "\"";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* platform;  // QT_QPA_PLATFORM; nullptr: unset
    const char* display;   // DISPLAY; nullptr: unset
    std::string tried;
  } cases[] = {
      {"no DISPLAY", {}, "xcb", nullptr, "platform \"xcb\", DISPLAY not set"},
      {"no X server there", {}, "xcb", unused.c_str(), triedUnused},
      {"the default platform", {}, nullptr, nullptr, "platform \"xcb\", DISPLAY not set"},
      {"-platform and -display", {"-platform", "xcb", "-display", other}, "offscreen", nullptr,
       triedOther},
      {"a platform not installed", {}, "no-such-platform", ":0", "platform \"no-such-platform\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvScope platform("QT_QPA_PLATFORM", c.platform);
    EnvScope display("DISPLAY", c.display);
    const testing_support::Outcome out = testing_support::run(TOLVEXA_MONITOR_PATH, c.args);
    EXPECT_EQ(out.status, 1) << out.err;
    EXPECT_NE(out.err.find("tolvexa-monitor: cannot open a window: no display (" + c.tried),
              std::string::npos)
        << out.err;
    EXPECT_NE(out.err.find("DISPLAY"), std::string::npos);
    EXPECT_NE(out.err.find("-platform"), std::string::npos);
  }
}

}  // namespace
}  // namespace ui_test

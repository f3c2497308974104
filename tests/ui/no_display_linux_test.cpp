// Started where the toolkit finds no display, the monitor says which
// display it tried and how to choose one, and ends with status 1 instead
// of aborting.
#include "child_process.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST(NoDisplay, SaysWhatWasTriedAndHowToChoose) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* platform;  // QT_QPA_PLATFORM; nullptr: unset
    const char* display;   // DISPLAY; nullptr: unset
    const char* tried;
  } cases[] = {
      {"no DISPLAY", {}, "xcb", nullptr, "platform \"xcb\", DISPLAY not set"},
      {"no X server there", {}, "xcb", ":97", "platform \"xcb\", DISPLAY=\":97\""},
      {"the default platform", {}, nullptr, nullptr, "platform \"xcb\", DISPLAY not set"},
      {"-platform and -display", {"-platform", "xcb", "-display", ":96"}, "offscreen", nullptr,
       "platform \"xcb\", DISPLAY=\":96\""},
      {"a platform not installed", {}, "no-such-platform", ":0", "platform \"no-such-platform\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvScope platform("QT_QPA_PLATFORM", c.platform);
    EnvScope display("DISPLAY", c.display);
    const testing_support::Outcome out = testing_support::run(TOLVEXA_MONITOR_PATH, c.args);
    EXPECT_EQ(out.status, 1) << out.err;
    EXPECT_NE(out.err.find("tolvexa-monitor: cannot open a window: no display (" +
                           std::string(c.tried)),
              std::string::npos)
        << out.err;
    EXPECT_NE(out.err.find("DISPLAY"), std::string::npos);
    EXPECT_NE(out.err.find("-platform"), std::string::npos);
  }
}

}  // namespace
}  // namespace ui_test

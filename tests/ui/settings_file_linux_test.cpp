// The remembered settings where a Linux user finds them: the monitor, a
// program of its own, reads the port from $XDG_CONFIG_HOME/Tolvexa/
// tolvexa-monitor.conf, [edge] port (the tests' run has a folder of its own
// there), and -t still wins over it.
#include <QDir>
#include <QFile>

#include "child_process.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST(SettingsFile, TheMonitorReadsThePortFromTheUsersConfigFile) {
  const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tolvexa";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/tolvexa-monitor.conf";
  Edge remembered, given;
  remembered.answerRows({});
  given.answerRows({});
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[edge]\nport=" + QByteArray::number(remembered.client().port) + "\n");
  }
  const struct {
    const char* name;
    std::vector<std::string> args;
    Edge& asked;
  } cases[] = {
      {"the file's port", {}, remembered},
      {"-t over the file", {"-t", std::to_string(given.client().port)}, given},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-platform", "offscreen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::size_t before = c.asked.requestCount();
    testing_support::Child monitor(TOLVEXA_MONITOR_PATH, args);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.asked.requestCount() > before; }, 10000))
        << monitor.err();
    monitor.request_stop();
    monitor.finish(5000);
  }
  QFile::remove(path);
}

// The repro of a settings file that stopped every start with
// std::bad_alloc (status 134): a value QSettings would deserialize as a
// list of 2^31 elements. The monitor starts, asks the edge, and says on
// standard error which setting it passed over.
TEST(SettingsFile, AValueThatWouldBeDeserializedDoesNotStopTheMonitor) {
  const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tolvexa";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/tolvexa-monitor.conf";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[edge]\nport=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
               "[window]\nonline_seconds=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
  }
  Edge edge;
  edge.answerRows({});
  testing_support::Child monitor(
      TOLVEXA_MONITOR_PATH, {"-platform", "offscreen", "-t", std::to_string(edge.client().port)});
  EXPECT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() > 0; }, 10000)) << monitor.err();
  monitor.request_stop();
  monitor.finish(5000);
  for (const char* setting : {"[edge] port \"@Variant(", "[window] online_seconds \"@Variant("}) {
    EXPECT_NE(monitor.err().find(setting), std::string::npos) << monitor.err();
  }
  QFile::remove(path);
}

}  // namespace
}  // namespace ui_test

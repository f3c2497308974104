#include "monitor_settings.h"

#include "peer_proxy.h"

namespace ui_statview {
namespace {

const QString kPortKey = QStringLiteral("edge/port");
const QString kOnlineKey = QStringLiteral("window/online_seconds");

}  // namespace

// QSettings' default format: the native one unless the process chose
// another (QSettings' constructor that takes only the names would take the
// native format whatever was chosen).
MonitorSettings::MonitorSettings()
    : settings_(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Tolvexa"),
                QStringLiteral("tolvexa-monitor")) {}

int MonitorSettings::intValue(const QString& key, int min, int max, int fallback) const {
  bool ok = false;
  const int value = settings_.value(key).toInt(&ok);
  return ok && value >= min && value <= max ? value : fallback;
}

int MonitorSettings::port() const { return intValue(kPortKey, 1, 65535, kDefaultPort); }

int MonitorSettings::onlineSeconds() const {
  return intValue(kOnlineKey, kMinOnlineSeconds, kMaxOnlineSeconds, kDefaultOnlineSeconds);
}

void MonitorSettings::setPort(int port) {
  settings_.setValue(kPortKey, port);
  settings_.sync();
}

void MonitorSettings::setOnlineSeconds(int seconds) {
  settings_.setValue(kOnlineKey, seconds);
  settings_.sync();
}

}  // namespace ui_statview

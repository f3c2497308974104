// The window's remembered settings, in the platform's usual place for
// QSettings (organisation "Tolvexa", application "tolvexa-monitor"): on
// Linux ~/.config/Tolvexa/tolvexa-monitor.conf, on Windows the registry
// under HKEY_CURRENT_USER\Software\Tolvexa. Read and written in QSettings'
// default format, so that a process may choose files of its own (tests do).
// The management password is never among them: it lives in the system's
// keychain (KeyStore).
#pragma once

#include <QSettings>

namespace ui_statview {

class MonitorSettings {
 public:
  static constexpr int kDefaultPort = 5644;
  // The online threshold's bounds, in seconds.
  static constexpr int kMinOnlineSeconds = 5;
  static constexpr int kMaxOnlineSeconds = 7 * 86400;

  MonitorSettings();

  // A value missing or out of range reads as its default.
  int port() const;         // [edge] port
  int onlineSeconds() const;  // [window] online_seconds
  void setPort(int port);
  void setOnlineSeconds(int seconds);

 private:
  int intValue(const QString& key, int min, int max, int fallback) const;

  mutable QSettings settings_;
};

}  // namespace ui_statview

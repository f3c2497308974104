// Where QSettings keeps a format's settings on this platform, and the
// registry read without QSettings, which would turn a stored text such as
// "@Variant(...)" into a deserialized QVariant.
#pragma once

#include <optional>

#include <QSettings>
#include <QString>

namespace ui_statview {

// Whether QSettings keeps settings of format in the registry (the native
// format on Windows) rather than in an INI file.
bool settingsInRegistry(QSettings::Format format);

// The value name under HKEY_CURRENT_USER\key ("Software\Tolvexa\...") as
// text: a string as stored, a DWORD in decimal. Nothing when absent, of
// another type, or where settingsInRegistry() is never true.
std::optional<QString> registryText(const QString& key, const QString& name);

}  // namespace ui_statview

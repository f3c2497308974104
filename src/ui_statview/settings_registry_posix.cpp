// Elsewhere than on Windows every QSettings format is a file.
#include "settings_registry.h"

namespace ui_statview {

bool settingsInRegistry(QSettings::Format) { return false; }

std::optional<QString> registryText(const QString&, const QString&) { return std::nullopt; }

}  // namespace ui_statview

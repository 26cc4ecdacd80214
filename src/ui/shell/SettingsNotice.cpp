#include "SettingsNotice.h"

namespace sorvane {

QString settingsDamageText(const std::optional<SettingsStore::Damage> &damage)
{
    if (!damage)
        return {};
    // Entries read whole were kept: "reset" alone would tell a listener still signed in that
    // everything is gone.
    return damage->keptSome ? QStringLiteral("Some of Sorvane's settings were damaged and have been reset")
                            : QStringLiteral("Sorvane's settings were damaged and have been reset");
}

SettingsNotice::SettingsNotice(QObject *parent)
    : QObject(parent), m_text(settingsDamageText(SettingsStore::shared().damage()))
{
}

} // namespace sorvane

#pragma once

#include "platform/settings/SettingsStore.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

// What the window says once at start when the settings file was found damaged: empty when it
// was not.
QString settingsDamageText(const std::optional<SettingsStore::Damage> &damage);

// QML face of the shared store's damage report.
class SettingsNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    explicit SettingsNotice(QObject *parent = nullptr);
    QString text() const { return m_text; }

private:
    const QString m_text;
};

} // namespace sorvane

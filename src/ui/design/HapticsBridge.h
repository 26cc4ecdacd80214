#pragma once

#include "platform/haptics/Haptics.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// QML face of the shared feedback generators: Haptics.light(), Haptics.selection()...
class HapticsBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Haptics)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void light() { Haptics::light(); }
    Q_INVOKABLE void medium() { Haptics::medium(); }
    Q_INVOKABLE void selection() { Haptics::selection(); }
    // The notification generator always fires its success feedback.
    Q_INVOKABLE void notification() { Haptics::notification(Haptics::Type::Success); }
};

} // namespace sorvane

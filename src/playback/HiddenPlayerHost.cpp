#include "playback/HiddenPlayerHost.h"

namespace sorvane {

HiddenPlayerHost::HiddenPlayerHost(QQuickItem *parent) : QQuickItem(parent)
{
    setImplicitSize(1, 1);
    setOpacity(0.02);
    // Nothing to draw and nothing to catch: taps pass through to what lies beneath.
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

void HiddenPlayerHost::setBridge(YouTubeBridge *bridge)
{
    if (m_bridge == bridge)
        return;
    if (m_bridge)
        disconnect(m_bridge, &QObject::destroyed, this, nullptr);
    m_bridge = bridge;
    if (bridge)
        connect(bridge, &QObject::destroyed, this, &HiddenPlayerHost::bridgeChanged);
    emit bridgeChanged();
}

} // namespace sorvane

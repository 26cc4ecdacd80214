#pragma once

#include "playback/YouTubeBridge.h"

#include <QPointer>
#include <QQuickItem>

namespace sorvane {

// The place of the hidden player in the view tree. The player page is view-less and belongs
// to the bridge (which belongs to the player), so it plays whether or not this item is
// mounted: the item is an empty 1x1, near-transparent anchor that keeps a reference to the
// bridge. Mounting, unmounting or rebuilding it never touches the page or its playback.
class HiddenPlayerHost : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(sorvane::YouTubeBridge *bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)
public:
    explicit HiddenPlayerHost(QQuickItem *parent = nullptr);

    YouTubeBridge *bridge() const { return m_bridge; }
    void setBridge(YouTubeBridge *bridge);

signals:
    void bridgeChanged();

private:
    QPointer<YouTubeBridge> m_bridge;
};

} // namespace sorvane

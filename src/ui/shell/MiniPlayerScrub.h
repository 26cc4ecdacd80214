#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

class PlayerController;

// The mini player's drag on its progress bar. While the finger is down the player is marked
// scrubbing (so the page's time reports do not move the bar) and the bar shows the finger's
// time; letting go seeks there. A drag that ends any other way (the gesture is taken away,
// the now-playing cover opens, the mini player goes away) ends the scrub without seeking, so
// the progress never stays frozen.
class MiniPlayerScrub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
    // The mini player's width: the row, insets included.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    // The finger's progress while a drag runs, the player's progress otherwise.
    Q_PROPERTY(double displayedProgress READ displayedProgress NOTIFY displayedProgressChanged)
    Q_PROPERTY(double barWidth READ barWidth NOTIFY displayedProgressChanged)
public:
    explicit MiniPlayerScrub(QObject *parent = nullptr);
    ~MiniPlayerScrub() override;

    QObject *playerObject() const;
    void setPlayer(QObject *player);
    double width() const { return m_width; }
    void setWidth(double width);
    bool active() const { return m_time.has_value(); }
    double displayedProgress() const;
    double barWidth() const;

    // The drag began or moved: the finger is at x in the row's coordinates.
    Q_INVOKABLE void changed(double x);
    // The finger left at x: seek there.
    Q_INVOKABLE void ended(double x);
    // The drag went away without a place chosen.
    Q_INVOKABLE void cancel();

signals:
    void playerChanged();
    void widthChanged();
    void activeChanged();
    void displayedProgressChanged();

private:
    double timeAt(double x) const;

    QPointer<PlayerController> m_player;
    double m_width = 0;
    std::optional<double> m_time;
};

} // namespace sorvane

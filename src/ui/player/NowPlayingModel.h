#pragma once

#include "playback/PlayerController.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The now-playing screen's own state and actions: the dismiss drag, the scrub in progress and
// the texts of its menu. Everything else the screen shows is read from the player.
class NowPlayingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
    // Vertical translation of the dismiss drag; the screen moves by max(dragOffset, 0).
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragOffsetChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY scrubChanged)
    // The finger's fraction while a scrub runs, else the player's progress.
    Q_PROPERTY(double displayedFraction READ displayedFraction NOTIFY displayedFractionChanged)
    // formatPlaybackTime of the player's position.
    Q_PROPERTY(QString elapsedLabel READ elapsedLabel NOTIFY elapsedLabelChanged)
    // The repeat control: "repeat.1" for repeat one, else "repeat"; accent unless repeat is off.
    Q_PROPERTY(QString repeatSymbol READ repeatSymbol NOTIFY repeatChanged)
    Q_PROPERTY(bool repeatActive READ repeatActive NOTIFY repeatChanged)
public:
    explicit NowPlayingModel(QObject *parent = nullptr);

    QObject *playerObject() const;
    void setPlayer(QObject *player);

    double dragOffset() const { return m_dragOffset; }
    bool isDragging() const { return m_isDragging; }
    bool isScrubbing() const { return m_scrubFraction.has_value(); }
    std::optional<double> scrubFraction() const { return m_scrubFraction; }
    double displayedFraction() const;
    QString elapsedLabel() const;
    QString repeatSymbol() const;
    bool repeatActive() const;

    // The dismiss drag, once it has passed its minimum distance.
    Q_INVOKABLE void dragChanged(double translation);
    // Past the threshold the screen asks to be closed (the offset stays); otherwise it springs
    // back to 0.
    Q_INVOKABLE void dragEnded(double translation);

    // The seek bar's drag: the first change starts the scrub, the end seeks.
    Q_INVOKABLE void scrubChanged(double fraction);
    Q_INVOKABLE void scrubEnded(double fraction);
    // A drag taken away from the bar (the window lost the pointer): no seek, the scrub just ends.
    Q_INVOKABLE void scrubCancelled();

    // Menu texts, computed when the menu opens.
    Q_INVOKABLE static QString likeLabel(bool isLiked);
    Q_INVOKABLE static QString likeSymbol(bool isLiked);
    Q_INVOKABLE static QString sleepTimerMenuLabel(const QString &remainingLabel);

signals:
    void playerChanged();
    void dragOffsetChanged();
    void isDraggingChanged();
    void scrubChanged();
    void displayedFractionChanged();
    void elapsedLabelChanged();
    void repeatChanged();
    void dismissRequested();

private:
    void setDragOffset(double offset);
    void setDragging(bool dragging);
    void setScrubFraction(std::optional<double> fraction);

    QPointer<PlayerController> m_player;
    double m_dragOffset = 0;
    bool m_isDragging = false;
    std::optional<double> m_scrubFraction;
    QString m_elapsedLabel;
};

} // namespace sorvane

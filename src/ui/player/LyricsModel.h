#pragma once

#include "playback/PlayerController.h"
#include "services/LyricsService.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The lyrics sheet's state: a look-up of the current song's lyrics when the sheet is shown,
// then synced lines (the rows of this model), plain text, or nothing. When another song
// becomes current while the sheet is open, its lyrics are looked up in turn (loading again
// meanwhile), so the lines shown are always the current song's. Follows the player's
// position to mark the line being sung and asks the view to scroll to it when it changes.
// The look-up belongs to this object: destroying it (closing the sheet) drops the answer.
// A look-up that could not reach the lyrics service is Failed, not Unavailable: the sheet
// offers to try again, and looks up again by itself for the next song or showing.
class LyricsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY phaseChanged)
    Q_PROPERTY(QString plain READ plain NOTIFY phaseChanged)
    Q_PROPERTY(QString failedText READ failedText CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
public:
    enum Phase { Loading, Synced, Plain, Unavailable, Failed };
    Q_ENUM(Phase)
    enum Role { LineIdRole = Qt::UserRole + 1, TimeRole, TextRole, SpokenRole };

    explicit LyricsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *playerObject() const;
    PlayerController *player() const { return m_player; }
    void setPlayer(QObject *player);

    Phase phase() const { return m_phase; }
    bool isLoading() const { return m_phase == Loading; }
    QString plain() const { return m_plain; }
    static QString failedText() { return QStringLiteral("Couldn't load the lyrics"); }
    const QList<LyricLine> &lines() const { return m_lines; }
    int currentIndex() const { return m_currentIndex; }

    // Starts the look-up of this showing; later calls do nothing.
    Q_INVOKABLE void load();
    // Looks the current song's lyrics up again, showing the spinner ("Try again", or the sheet
    // shown again after a failure).
    Q_INVOKABLE void retry();
    // A tap on a line: seeks to it once the song's length is known.
    Q_INVOKABLE void seek(int row);

    // What a row shows: the line, or dots for an instrumental gap.
    static QString displayText(const QString &lineText);
    // What a screen reader says for a row: the line, or "Instrumental" for a gap or a line of
    // nothing but music symbols, which a reader would spell out by their character names.
    static QString spokenText(const QString &lineText);

signals:
    void playerChanged();
    void phaseChanged();
    void currentIndexChanged();
    // The line at `row` became the one being sung: centre it. Not sent for the line that is
    // already due when the lines first appear, nor when no line is due.
    void scrollRequested(int row);

private:
    // Looks up the current song's lyrics; an answer for an earlier song is dropped.
    void fetchCurrent();
    void songChanged();
    void apply(const LyricsLookup &lookup);
    void startOver();
    void updateCurrentIndex(bool announce);

    QPointer<PlayerController> m_player;
    Phase m_phase = Loading;
    QList<LyricLine> m_lines;
    QString m_plain;
    int m_currentIndex = -1;
    bool m_loadStarted = false;
    QString m_songId;          // whose lyrics are shown or being looked up
    quint64 m_lookups = 0;     // the latest look-up's number
};

} // namespace sorvane

/*
 * Implements the lyrics sheet's list model. load starts the first look-up, songChanged and retry
 * both go through startOver, and each look-up is numbered so only the newest answer reaches apply.
 * apply chooses the phase and fills rows only for synced lyrics; updateCurrentIndex then marks the
 * line due at the player's position, asking the view to scroll only when playback time moved it,
 * not when lines or player were set.
 */
#include "LyricsModel.h"
#include "PlayerBinding.h"

#include "PlayerMath.h"
#include "playback/PlayerController.h"

namespace sorvane {

LyricsModel::LyricsModel(QObject *parent) : QAbstractListModel(parent) {}

int LyricsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LyricsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_lines.size())
        return {};
    const LyricLine &line = m_lines.at(index.row());
    switch (role) {
    case LineIdRole: return line.id;
    case TimeRole: return line.time;
    case Qt::DisplayRole:
    // DisplayRole falls through to TextRole so views using the default role also show the dots for
    // an empty line.
    case TextRole: return displayText(line.text);
    case SpokenRole: return spokenText(line.text);
    default: return {};
    }
}

QHash<int, QByteArray> LyricsModel::roleNames() const
{
    return {{LineIdRole, "lineId"}, {TimeRole, "time"}, {TextRole, "text"}, {SpokenRole, "spoken"}};
}

QString LyricsModel::displayText(const QString &lineText)
{
    return lineText.isEmpty() ? QStringLiteral("\u00B7 \u00B7 \u00B7") : lineText;
}

QString LyricsModel::spokenText(const QString &lineText)
{
    // Notes (U+2669..U+266F), the musical symbols block and the music emoji, between spaces.
    const auto musical = [](uint c) {
        // U+FE0F, the emoji presentation selector, is allowed so an emoji written with it still
        // counts; white space is allowed between symbols.
        return (c >= 0x2669 && c <= 0x266F) || (c >= 0x1D100 && c <= 0x1D1FF) || c == 0x1F3B5 || c == 0x1F3B6
               || c == 0x1F3BC || c == 0xFE0F || QChar::isSpace(char32_t(c));
    };
    // An empty line has no code points, so the loop never returns early and it too reads as
    // "Instrumental".
    for (const uint c : lineText.toUcs4())
        if (!musical(c))
            return lineText;
    return QStringLiteral("Instrumental");
}

QObject *LyricsModel::playerObject() const
{
    return m_player;
}

void LyricsModel::setPlayer(QObject *object)
{
    // bindPlayer gives false when the same player is set again; then nothing is emitted and the
    // index is left as it was.
    if (!bindPlayer(this, m_player, object, [this](PlayerController *player) {
            connect(player, &PlayerController::currentTimeChanged, this, [this] { updateCurrentIndex(true); });
            connect(player, &PlayerController::currentChanged, this, &LyricsModel::songChanged);
        }))
        return;
    emit playerChanged();
    // false: the new player's position is marked without asking the view to scroll.
    updateCurrentIndex(false);
}

void LyricsModel::load()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    fetchCurrent();
}

void LyricsModel::fetchCurrent()
{
    // The counter rises before any early return, so a pending answer for an earlier song is
    // dropped even when no song is current now.
    const quint64 lookup = ++m_lookups;
    const std::optional<Song> song = m_player ? m_player->currentSong() : std::nullopt;
    // Recording the id lets songChanged ignore a currentChanged that keeps the same song.
    m_songId = song ? song->id : QString();
    if (!song) {
        // With no song, apply runs at once on an empty look-up without calling the service.
        apply(LyricsLookup{});
        return;
    }
    LyricsService::fetch(*song, this, [this, lookup](const LyricsLookup &result) {
        // The lambda compares its captured number with the latest: look-up 3 answering after
        // look-up 4 started is ignored.
        if (lookup == m_lookups)
            apply(result);
    });
}

void LyricsModel::songChanged()
{
    const std::optional<Song> song = m_player ? m_player->currentSong() : std::nullopt;
    // Before load nothing is fetched, and a signal that leaves the same song id is not treated as
    // a change.
    if (!m_loadStarted || (song ? song->id : QString()) == m_songId)
        return;
    startOver();
}

void LyricsModel::retry()
{
    if (!m_loadStarted)
        return;
    startOver();
}

void LyricsModel::startOver()
{
    // The earlier song's lines must not stand under the new song's title.
    beginResetModel();
    m_lines.clear();
    endResetModel();
    m_plain.clear();
    m_phase = Loading;
    emit phaseChanged();
    updateCurrentIndex(false);
    fetchCurrent();
}

void LyricsModel::apply(const LyricsLookup &lookup)
{
    const std::optional<LyricsResult> &result = lookup.result;
    if (lookup.failed) {
        m_phase = Failed;
    } else if (result && result->synced && !result->synced->isEmpty()) {
        beginResetModel();
        m_lines = *result->synced;
        endResetModel();
        m_phase = Synced;
    } else if (result && result->plain) {
        m_plain = *result->plain;
        m_phase = Plain;
    } else {
        m_phase = Unavailable;
    }
    emit phaseChanged();
    // The line already due when the list appears is marked, but the list starts at its top.
    updateCurrentIndex(false);
}

void LyricsModel::updateCurrentIndex(bool announce)
{
    // Without a player the index is -1, and only an index of 0 or more is ever announced.
    const int index = m_player ? playermath::currentLyricIndex(m_lines, m_player->currentTime()) : -1;
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    if (announce && index >= 0)
        emit scrollRequested(index);
}

void LyricsModel::seek(int row)
{
    if (!m_player || row < 0 || row >= m_lines.size())
        return;
    // When lyricSeekTarget gives no target, the tap does nothing.
    if (const auto target = playermath::lyricSeekTarget(m_lines.at(row).time, m_player->duration()))
        m_player->seek(*target);
}

} // namespace sorvane

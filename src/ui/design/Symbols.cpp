/*
 * Maps dotted symbol names to codepoints of the font named by family(), and turns them into
 * one-character strings for QML text. One fixed table is the only source: table() builds a name
 * lookup from it on first use, codepoint and glyph read through that lookup, and names lists the
 * table in its written order. isDrawing tells whether a QML item draws with that font, or
 * otherwise reports the ignored flag of its attached accessibility object.
 */
#include "Symbols.h"

#include <QFont>
#include <QHash>
#include <QVariant>

namespace sorvane {
namespace {
// One table row: a dotted symbol name and the codepoint it stands for in the font.
struct Entry {
    const char *name;
    char32_t codepoint;   // Material Icons name in the comment
};

// Row order is what names() returns, and lookups go through table(), so a row added here becomes
// reachable by both with no other change. Names are read as Latin-1.
constexpr Entry kTable[] = {
    {"arrow.down", 0xe5db},                                  // arrow_downward
    {"arrow.down.circle", 0xf181},                           // arrow_circle_down
    {"arrow.down.circle.fill", 0xf000},                      // download_for_offline
    {"backward.fill", 0xe020},                               // fast_rewind
    {"bell.badge.fill", 0xe7f7},                             // notifications_active
    {"checkmark", 0xe5ca},                                   // check
    {"checkmark.circle.fill", 0xe86c},                       // check_circle
    {"checkmark.seal.fill", 0xef76},                         // verified
    {"chevron.down", 0xe5cf},                                // expand_more
    {"chevron.left", 0xe5cb},                                // chevron_left
    {"chevron.right", 0xe5cc},                               // chevron_right
    {"cloud.fill", 0xe2bd},                                  // cloud
    {"dot.radiowaves.left.and.right", 0xe51e},               // sensors
    {"ellipsis", 0xe5d3},                                    // more_horiz
    {"envelope.badge.fill", 0xf18a},                         // mark_email_unread
    {"flame.fill", 0xef55},                                  // local_fire_department
    {"forward.fill", 0xe01f},                                // fast_forward
    {"gearshape", 0xe8b8},                                   // settings
    {"heart", 0xe87e},                                       // favorite_border
    {"heart.fill", 0xe87d},                                  // favorite
    {"house.fill", 0xe88a},                                  // home
    {"list.bullet", 0xe241},                                 // format_list_bulleted
    {"lock.fill", 0xe897},                                   // lock
    {"magnifyingglass", 0xe8b6},                             // search
    {"moon.zzz", 0xf036},                                    // mode_night
    {"moon.zzz.fill", 0xef44},                               // bedtime
    {"music.note", 0xe405},                                  // music_note
    {"paintpalette.fill", 0xe40a},                           // palette
    {"pause.fill", 0xe034},                                  // pause
    {"person.2", 0xe7fc},                                    // people_outline
    {"person.fill", 0xe7fd},                                 // person
    {"play.fill", 0xe037},                                   // play_arrow
    {"plus", 0xe145},                                        // add
    {"plus.circle", 0xe148},                                 // add_circle_outline
    {"repeat", 0xe040},                                      // repeat
    {"repeat.1", 0xe041},                                    // repeat_one
    {"shuffle", 0xe043},                                     // shuffle
    {"speaker.fill", 0xe04e},                                // volume_mute
    {"speaker.wave.2.fill", 0xe050},                         // volume_up
    {"square.and.arrow.up", 0xe6b8},                         // ios_share
    {"square.grid.2x2", 0xe9b0},                             // grid_view
    {"square.stack", 0xe3e0},                                // filter_none
    {"square.stack.fill", 0xe030},                           // library_music
    {"text.line.last.and.arrowtriangle.forward", 0xe05f},    // playlist_play
    {"text.quote", 0xe244},                                  // format_quote
    {"waveform", 0xe1b8},                                    // graphic_eq
    {"wifi.exclamationmark", 0xe1da},                        // signal_wifi_off
    {"xmark", 0xe5cd},                                       // close
};

const QHash<QString, char32_t> &table()
{
    // Built once, on the first call, by a function-local static whose initialisation C++ runs only
    // once, even when first calls happen concurrently. Later calls share the same hash.
    static const QHash<QString, char32_t> map = [] {
        QHash<QString, char32_t> m;
        for (const Entry &e : kTable)
            m.insert(QString::fromLatin1(e.name), e.codepoint);
        return m;
    }();
    return map;
}
} // namespace

char32_t Symbols::codepoint(const QString &name)
{
    // An unknown name gives 0, which glyph treats as no symbol.
    return table().value(name, 0);
}

QString Symbols::glyph(const QString &name)
{
    const char32_t cp = codepoint(name);
    // An unknown name gives an empty string rather than a character for codepoint 0.
    if (!cp)
        return {};
    // With a count of one, fromUcs4 makes a single character; a codepoint above 0xFFFF would come
    // out as a surrogate pair of two QChars.
    return QString::fromUcs4(&cp, 1);
}

QStringList Symbols::names()
{
    QStringList out;
    // Read from the array, not the hash, so the list keeps table order rather than hash order.
    for (const Entry &e : kTable)
        out.append(QString::fromLatin1(e.name));
    return out;
}

bool Symbols::isDrawing(QObject *item)
{
    if (!item)
        return false;
    // An item without a font property gives an invalid variant, which fails canConvert and goes on
    // to the accessibility check.
    const QVariant font = item->property("font");
    if (font.canConvert<QFont>() && font.value<QFont>().family() == family())
        return true;
    // Accessible.ignored lives on the item's attached object; asking QML for it would make
    // one (and so a node) for every item read.
    for (const QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("ignored").toBool();
    // Reached only when the font does not match and no child is an attached accessibility object.
    // When such a child is found, the loop returns its ignored flag as is, so the first one
    // decides the result.
    return false;
}

} // namespace sorvane

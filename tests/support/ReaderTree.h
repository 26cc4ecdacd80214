#pragma once

// The accessibility tree as a screen reader gets it: Qt's own accessible interfaces over the
// Quick items (what the AT-SPI bridge serves), read offscreen. Nodes are listed from the
// window down, so a node counts only when the reader can reach it.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace sorvane::test {

struct ReaderNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    QAccessibleInterface *node = nullptr;
    QQuickItem *item = nullptr;
};

// A node a test expects the reader to hear: its role, its name, and its description when the
// test gives one.
struct HeardNode {
    QAccessible::Role role;
    QString name;
    QString description; // checked when not empty
};

// Every node the window's tree holds under `under` (the whole window when null) that is not
// reported invisible, in reading order.
inline QList<ReaderNode> readerNodes(QQuickWindow *window, const QQuickItem *under = nullptr)
{
    QList<ReaderNode> out;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || !node->isValid() || depth > 80)
            return;
        auto *item = qobject_cast<QQuickItem *>(node->object());
        const QAccessible::State state = node->state();
        if (item && !state.invisible && (!under || item == under || under->isAncestorOf(item)))
            out.append({node->role(), node->text(QAccessible::Name), node->text(QAccessible::Description), state, node, item});
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return out;
}

// The node of that role and name, or null.
inline const ReaderNode *readerNode(const QList<ReaderNode> &nodes, QAccessible::Role role, const QString &name)
{
    for (const ReaderNode &n : nodes)
        if (n.role == role && n.name == name)
            return &n;
    return nullptr;
}

inline QStringList readerNames(const QList<ReaderNode> &nodes, QAccessible::Role role)
{
    QStringList out;
    for (const ReaderNode &n : nodes)
        if (n.role == role)
            out << n.name;
    return out;
}

// What the reader says for the whole tree, one "role 'name'" a line, to tell why a look-up failed.
inline QString readerDump(const QList<ReaderNode> &nodes)
{
    QStringList lines;
    for (const ReaderNode &n : nodes)
        lines << QStringLiteral("%1 '%2'%3").arg(int(n.role)).arg(n.name, n.description.isEmpty() ? QString() : " (" + n.description + ")");
    return lines.join('\n');
}

// Words shown on screen under `root` that the reader never says: each visible text must be in
// the name or description of its own node or of a node round it. Text hidden from assistive
// technology on purpose, itself or an item round it, is left out: drawing (placeholder
// initials), or a label its control already says.
inline QStringList unheardTexts(QQuickItem *root)
{
    const auto heard = [](QQuickItem *text, const QString &words) {
        for (QQuickItem *up = text; up; up = up->parentItem()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(up);
            if (node && (node->text(QAccessible::Name).contains(words, Qt::CaseInsensitive)
                         || node->text(QAccessible::Description).contains(words, Qt::CaseInsensitive)))
                return true;
        }
        return false;
    };
    const auto drawing = [](QQuickItem *text) {
        for (QQuickItem *up = text; up; up = up->parentItem())
            for (QObject *child : up->children())
                if (child->inherits("QQuickAccessibleAttached") && child->property("ignored").toBool())
                    return true;
        return false;
    };
    QStringList out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        if (item->inherits("QQuickText") && item->width() > 0) {
            const QString words = item->property("text").toString().simplified();
            if (!words.isEmpty() && !heard(item, words) && !drawing(item))
                out << words;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

inline std::string readerList(const QStringList &texts)
{
    return ("[" + texts.join(QStringLiteral(" | ")) + "]").toStdString();
}

} // namespace sorvane::test

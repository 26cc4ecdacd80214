#pragma once

// The window as a screen reader reads it, in process: the nodes of Qt's accessibility tree
// (what the platform bridge serves over AT-SPI) and the events a reader would be sent.
#include <QAccessible>
#include <QDebug>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <optional>
#include <vector>

namespace sorvane::test {

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QAccessible::State state;
    QObject *object = nullptr;
};

// Every node under the window, in tree order; hidden (invisible) nodes left out, as a reader
// leaves them out.
inline std::vector<AccessibleNode> accessibleTree(QQuickWindow *window)
{
    std::vector<AccessibleNode> out;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || !node->isValid() || depth > 80 || node->state().invisible)
            return;
        out.push_back({node->role(), node->text(QAccessible::Name), node->state(), node->object()});
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return out;
}

inline const AccessibleNode *findNode(const std::vector<AccessibleNode> &tree, QAccessible::Role role, const QString &name)
{
    for (const AccessibleNode &n : tree)
        if (n.role == role && n.name == name)
            return &n;
    return nullptr;
}
// A node found in a tree made for the call would be gone before it is read.
const AccessibleNode *findNode(std::vector<AccessibleNode> &&tree, QAccessible::Role role, const QString &name) = delete;

// The node of that role and name as the window shows it now: a copy, read from a tree made for
// the call.
inline std::optional<AccessibleNode> nodeNow(QQuickWindow *window, QAccessible::Role role, const QString &name)
{
    const std::vector<AccessibleNode> tree = accessibleTree(window);
    const AccessibleNode *node = findNode(tree, role, name);
    return node ? std::optional<AccessibleNode>(*node) : std::nullopt;
}

} // namespace sorvane::test

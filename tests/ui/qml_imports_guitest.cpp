// Every outside QML module the app's screens import, and every type they use from one, made
// for real on the offscreen platform (popups and dialogs opened too): a runtime package that
// is missing, or that lacks a module its types load late, fails here and not on a listener's
// machine.
#include "QmlHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace sorvane::test;

namespace {

struct Import {
    QString module;
    QString qualifier; // "T" for "import QtQuick.Templates as T"
    bool operator<(const Import &o) const { return std::tie(module, qualifier) < std::tie(o.module, o.qualifier); }
};

struct Usage {
    QString type;              // as written: "Rectangle", "T.Popup"
    QList<Import> imports;     // the outside imports of a file that uses it
    QString file;
};

bool isOutside(const QString &module) { return !module.startsWith(QLatin1String("Sorvane")); }

// The app's QML documents as the binary carries them.
QStringList appDocuments()
{
    QStringList out;
    QDirIterator it(QStringLiteral(":/qt/qml/Sorvane"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    out.sort();
    return out;
}

QString importLines(const QList<Import> &imports)
{
    QString text = QStringLiteral("import QtQuick\n");
    for (const Import &i : imports)
        text += QStringLiteral("import %1%2\n").arg(i.module, i.qualifier.isEmpty() ? QString() : QStringLiteral(" as ") + i.qualifier);
    return text;
}

// Outside imports, and the type names each document writes as "Name {" (or "Q.Name {").
void scan(QSet<QString> &modules, QMap<QString, Usage> &usages)
{
    static const QRegularExpression importLine(QStringLiteral(R"(^\s*import\s+([A-Za-z][\w.]*)(?:\s+[\d.]+)?(?:\s+as\s+(\w+))?\s*$)"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression typeUse(QStringLiteral(R"((?<![\w.])((?:[A-Z]\w*\.)?[A-Z]\w*)\s*\{)"));
    static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*")"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (const QString &path : appDocuments()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        QList<Import> imports;
        for (auto m = importLine.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (isOutside(match.captured(1))) {
                imports.append(Import{match.captured(1), match.captured(2)});
                modules.insert(match.captured(1));
            }
        }
        std::sort(imports.begin(), imports.end());
        text.replace(comment, QStringLiteral(" "));
        for (auto m = typeUse.globalMatch(text); m.hasNext();) {
            const QString type = m.next().captured(1);
            if (!usages.contains(type))
                usages.insert(type, Usage{type, imports, path});
        }
    }
}

} // namespace

TEST(QmlImports, EveryOutsideModuleAndTypeTheScreensUseLoads)
{
    QSet<QString> modules;
    QMap<QString, Usage> usages;
    scan(modules, usages);
    ASSERT_TRUE(modules.contains("Qt.labs.folderlistmodel")) << "the scan found the app's documents";

    for (const QString &module : modules) {
        QmlHarness qml;
        QQmlComponent component(&qml.engine);
        component.setData(QStringLiteral("import %1\nimport QtQml\nQtObject {}\n").arg(module).toUtf8(), QUrl("qrc:/imports/Module.qml"));
        EXPECT_FALSE(component.isError()) << module.toStdString() << ": " << component.errorString().toStdString();
    }

    QStringList made;
    for (const Usage &use : std::as_const(usages)) {
        SCOPED_TRACE((use.type + " (" + use.file + ")").toStdString());
        QmlHarness qml;
        QQmlComponent component(&qml.engine);
        // A Component needs something to describe.
        const QString body = use.type == QLatin1String("Component") ? QStringLiteral("; QtObject {}") : QString();
        const QString document = importLines(use.imports)
            + QStringLiteral("Item {\n    property QtObject probe: probe\n    %1 { id: probe%2 }\n}\n").arg(use.type, body);
        component.setData(document.toUtf8(), QUrl("qrc:/imports/Probe.qml"));
        if (component.isError()) {
            // The app's own types are not outside ones; anything else is a fault.
            const QString errors = component.errorString();
            EXPECT_TRUE(errors.contains(QLatin1String("is not a type"))) << errors.toStdString();
            continue;
        }
        QObject *object = component.create();
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto *root = qobject_cast<QQuickItem *>(object);
        ASSERT_TRUE(root);
        root->setParentItem(qml.window->contentItem());
        root->setSize(qml.window->size());
        qml.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(qml.window.get()));
        QObject *probe = root->property("probe").value<QObject *>();
        ASSERT_TRUE(probe);
        // Popups and dialogs build their insides only when opened.
        const QMetaObject *meta = probe->metaObject();
        if (meta->indexOfMethod("open()") >= 0 && meta->indexOfMethod("close()") >= 0) {
            // A dialog finds its window when made; this one was made before it had one.
            if (meta->indexOfProperty("parentWindow") >= 0)
                probe->setProperty("parentWindow", QVariant::fromValue<QWindow *>(qml.window.get()));
            QMetaObject::invokeMethod(probe, "open");
            EXPECT_TRUE(waitUntil([&] { return probe->property("visible").toBool(); })) << "opens";
            QMetaObject::invokeMethod(probe, "close");
            qml.settle(50);
        }
        EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
        made.append(use.type);
        delete object;
    }
    EXPECT_TRUE(made.contains("FolderListModel")) << made.join(", ").toStdString();
}

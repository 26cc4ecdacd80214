// The photo chooser the profile sheet draws itself where the desktop has no file chooser: one
// folder at a time, folders first and then pictures only; folders open and Up goes back; a
// picture picked becomes the avatar; the keyboard walks it and Escape leaves it picking nothing;
// whole in the smallest windows (also at scale 2) and a large one, in every theme.
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "AccessibleTree.h"
#include "FocusPicture.h"
#include "Palette.h"
#include "PlayerTestPage.h"
#include "PrivateSessionBus.h"
#include "Theme.h"

#include "FakeBackend.h"

#include "platform/filechooser/FileChooserPortal.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include <QQmlContext>

#include <iostream>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The chooser's bus is made before anything connects to one; no one owns the portal's name on it.
struct WithPrivateBus {
    PrivateSessionBus bus;
};

// The listener's Pictures folder: two folders (one empty), pictures of every kind the chooser
// takes, in both cases, and files it must leave out.
const QStringList kFolders = {"Empty", "Holiday"};
const QStringList kPictures = {
    "a-photo.jpg", "B-cover.PNG", "c-a-very-long-file-name-straight-off-the-camera-2024-06-01-18-45-12.webp",
    "d.jpeg", "e.gif", "f.BMP", "g.heic", "h.Jpg", "i.png", "j.png",
};
const QStringList kLeftOut = {"notes.txt", "photo.png.txt", "song.mp3"};
const QColor kBlue(30, 60, 220);

class ChooserFixture : public WithPrivateBus, public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        FileChooserPortal::setServiceName("org.sorvane.test.NoPortalHere");
        pictures = QDir::homePath() + "/Pictures";
        QDir(pictures).removeRecursively();
        for (const QString &folder : kFolders)
            ASSERT_TRUE(QDir().mkpath(pictures + "/" + folder));
        // Each picture a colour of its own; "B-cover.PNG" the only blue one.
        const int hues[] = {0, -1, 30, 60, 90, 120, 150, 300, 330, 15};
        for (int i = 0; i < kPictures.size(); ++i) {
            QImage picture(120, 90, QImage::Format_RGB32);
            picture.fill(hues[i] < 0 ? kBlue : QColor::fromHsv(hues[i], 200, 200));
            ASSERT_TRUE(picture.save(pictures + "/" + kPictures[i], "PNG"));
        }
        QImage beach(60, 60, QImage::Format_RGB32);
        beach.fill(Qt::yellow);
        ASSERT_TRUE(beach.save(pictures + "/Holiday/beach.png"));
        for (const QString &name : kLeftOut) {
            QFile file(pictures + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
    }

    void TearDown() override
    {
        FileChooserPortal::setServiceName({});
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    // The profile screen with its editing sheet open.
    void openEditor(LibraryQmlHarness &qml)
    {
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        ASSERT_TRUE(qml.load(kProfileTabQml));
        ASSERT_TRUE(activateWindow(qml.window.get()));
        QQuickItem *button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = qml.named("editProfileButton")) && !inStackTransition(button); }));
        qml.click(button);
        QObject *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QObject *o = qml.named("nameField"); o && !sheet; o = o->parent())
                if (o->objectName() == QLatin1String("editProfileSheet"))
                    sheet = o;
            return sheet && sheet->property("opened").toBool();
        }));
        editor = sheet->property("editor").value<QObject *>();
        editSheet = sheet;
    }

    // The chooser, once it is up and at rest.
    QObject *chooserUp(LibraryQmlHarness &qml)
    {
        QObject *chooser = nullptr;
        const bool up = waitUntil([&] {
            chooser = editSheet ? editSheet->findChild<QObject *>("fallbackPhotoPicker") : nullptr;
            return chooser && chooser->property("opened").toBool() && chooser->property("offset").toReal() == 0
                && panel(chooser) && qAbs(panel(chooser)->height() - chooser->property("restingHeight").toReal()) < 1e-6
                && chooser->property("currentFolder").toUrl().isValid() && list(qml) && !rows(qml).isEmpty();
        });
        EXPECT_TRUE(up) << "the chooser did not open";
        qml.settle(50);
        return up ? chooser : nullptr;
    }

    // "Change photo" tapped, and the chooser up.
    QObject *openChooser(LibraryQmlHarness &qml)
    {
        QQuickItem *picker = qml.named("photoPicker");
        if (!picker)
            return nullptr;
        qml.click(picker);
        return chooserUp(qml);
    }

    static QQuickItem *panel(QObject *chooser)
    {
        auto *content = chooser->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }
    static QQuickItem *list(LibraryQmlHarness &qml) { return qml.named("photoPickerList"); }

    // The list's rows made now, top to bottom.
    static QList<QQuickItem *> rows(LibraryQmlHarness &qml)
    {
        QList<QQuickItem *> out = qml.items([](QQuickItem *i) { return i->objectName() == "pickerRow" && i->isVisible(); });
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        return out;
    }
    static QStringList names(LibraryQmlHarness &qml)
    {
        QStringList out;
        for (QQuickItem *row : rows(qml))
            out.append(row->property("fileName").toString());
        return out;
    }
    static QQuickItem *row(LibraryQmlHarness &qml, const QString &name)
    {
        for (QQuickItem *r : rows(qml))
            if (r->property("fileName").toString() == name)
                return r;
        return nullptr;
    }
    static QString shownFolder(LibraryQmlHarness &qml)
    {
        QQuickItem *name = qml.named("folderName");
        return name ? name->property("text").toString() : QString();
    }

    static QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

    bool focusIn(LibraryQmlHarness &qml, QQuickItem *item) const
    {
        QQuickItem *now = qml.window->activeFocusItem();
        return item && now && (now == item || item->isAncestorOf(now));
    }

    PlayerRig rig;
    QString pictures;
    QObject *editSheet = nullptr;
    QObject *editor = nullptr;
};

using PhotoChooser = ChooserFixture;

TEST_F(PhotoChooser, ListsFoldersThenPicturesAndWalksTheFolders)
{
    startSignedIn();
    LibraryQmlHarness qml(390, 1400);
    openEditor(qml);
    QObject *chooser = openChooser(qml);
    ASSERT_TRUE(chooser);

    // It starts in Pictures: the folders first, then the pictures, by name whatever their case;
    // nothing else.
    EXPECT_EQ(chooser->property("currentFolder").toUrl(), QUrl::fromLocalFile(pictures));
    EXPECT_EQ(shownFolder(qml), "Pictures");
    QStringList sorted = kPictures;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names(qml), kFolders + sorted) << names(qml).join(", ").toStdString();
    EXPECT_FALSE(qml.named("emptyFolderLine"));

    // A reader hears the sheet by its title, and each row as a button named by its file, said to
    // be a folder or an image.
    const std::vector<AccessibleNode> tree = accessibleTree(qml.window.get());
    const auto named = [&](const QString &name) {
        return std::find_if(tree.begin(), tree.end(), [&](const AccessibleNode &n) { return n.name == name && n.object == panel(chooser); })
               != tree.end();
    };
    EXPECT_TRUE(named("Choose a photo")) << "the sheet is not named by its title";
    for (const auto &[name, kind] : {std::pair<QString, QString>{"Holiday", "Folder"}, {"B-cover.PNG", "Image"}}) {
        const AccessibleNode *node = findNode(tree, QAccessible::Button, name);
        ASSERT_TRUE(node) << name.toStdString();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(node->object);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->text(QAccessible::Description), kind) << name.toStdString();
    }

    // Into a folder and back up.
    qml.click(row(qml, "Holiday"));
    ASSERT_TRUE(waitUntil([&] { return names(qml) == QStringList{"beach.png"}; })) << names(qml).join(", ").toStdString();
    EXPECT_EQ(shownFolder(qml), "Holiday");
    EXPECT_TRUE(nodeNow(qml.window.get(), QAccessible::Button, "Up to Pictures"));
    qml.click(qml.named("folderUpButton"));
    ASSERT_TRUE(waitUntil([&] { return names(qml).size() == kFolders.size() + kPictures.size(); }));
    EXPECT_EQ(shownFolder(qml), "Pictures");

    // An empty folder says so, in a line that is read out.
    qml.click(row(qml, "Empty"));
    ASSERT_TRUE(waitUntil([&] { return qml.named("emptyFolderLine") != nullptr; }));
    EXPECT_TRUE(rows(qml).isEmpty());
    EXPECT_TRUE(nodeNow(qml.window.get(), QAccessible::StaticText, qml.named("emptyFolderLine")->property("text").toString()));
    qml.click(qml.named("folderUpButton"));
    ASSERT_TRUE(waitUntil([&] { return !qml.named("emptyFolderLine") && !rows(qml).isEmpty(); }));

    // Up past home to the top of the file system, where there is nothing more above.
    for (int i = 0; i < 20 && qml.named("folderUpButton")->property("interactive").toBool(); ++i) {
        const QUrl before = chooser->property("currentFolder").toUrl();
        qml.click(qml.named("folderUpButton"));
        ASSERT_TRUE(waitUntil([&] { return chooser->property("currentFolder").toUrl() != before; }));
    }
    EXPECT_EQ(chooser->property("currentFolder").toUrl(), QUrl::fromLocalFile("/"));
    EXPECT_EQ(shownFolder(qml), "/");
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

// A picture chosen with the pointer is the one uploaded: the avatar becomes it.
TEST_F(PhotoChooser, ChoosingAPictureMakesItTheAvatar)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.installSignedIn("ann@example.com", "secret12"));
    AppState &s = startSignedIn();
    LibraryQmlHarness qml;
    openEditor(qml);
    QObject *chooser = openChooser(qml);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(row(qml, "B-cover.PNG"));
    qml.click(row(qml, "B-cover.PNG"));

    EXPECT_TRUE(waitUntil([&] { return !chooser->property("visible").toBool(); })) << "the chooser stays open";
    EXPECT_EQ(chooser->property("selectedFile").toUrl(), QUrl::fromLocalFile(pictures + "/B-cover.PNG"));
    ASSERT_TRUE(waitUntil([&] { return !s.user().avatarURL.isEmpty(); })) << "the pick was not uploaded";
    const auto stored = backend.object("avatars", backend::avatarObjectName("ann@example.com"));
    ASSERT_TRUE(stored);
    const QImage avatar = QImage::fromData(stored->bytes);
    ASSERT_FALSE(avatar.isNull());
    const QColor middle = avatar.pixelColor(avatar.width() / 2, avatar.height() / 2);
    EXPECT_LE(std::abs(middle.red() - kBlue.red()) + std::abs(middle.green() - kBlue.green()) + std::abs(middle.blue() - kBlue.blue()), 24)
        << "the avatar is " << middle.name().toStdString() << ", not the blue picture chosen";
    EXPECT_TRUE(qml.named("nameField")) << "the editing sheet stays open";
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
    FirebaseService::shared().signOut();
}

// By keyboard alone: opened from "Change photo" it takes the keyboard and Tab keeps to its
// controls; Up and Down walk the rows, Return opens a folder and Space picks a picture; Escape
// closes it picking nothing, the keyboard back on "Change photo".
TEST_F(PhotoChooser, TheKeyboardWalksItAndEscapePicksNothing)
{
    startSignedIn();
    LibraryQmlHarness qml;
    openEditor(qml);
    QQuickItem *opener = qml.named("photoPicker");
    ASSERT_TRUE(opener);
    const auto openByKeyboard = [&] {
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        return chooserUp(qml);
    };
    QObject *chooser = openByKeyboard();
    ASSERT_TRUE(chooser);
    QQuickItem *sheet = panel(chooser);
    ASSERT_TRUE(waitUntil([&] { return focusIn(qml, sheet) && qml.window->activeFocusItem() != sheet; }))
        << "the chooser did not take the keyboard";
    const auto focusedName = [&] {
        QQuickItem *now = qml.window->activeFocusItem();
        return now ? (now->objectName() == "pickerRow" ? now->property("fileName").toString() : now->objectName()) : QString();
    };
    EXPECT_EQ(focusedName(), "pickerCancelButton");

    // Tab: Cancel, Up, the list's row, round again; never off the sheet.
    QStringList stops;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        ASSERT_TRUE(focusIn(qml, sheet)) << "the keyboard left the chooser";
        stops.append(focusedName());
    }
    EXPECT_EQ(stops, (QStringList{"folderUpButton", "Empty", "pickerCancelButton", "folderUpButton", "Empty", "pickerCancelButton"}))
        << stops.join(", ").toStdString();
    QTest::keyClick(qml.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "Empty");
    EXPECT_TRUE(focusRingOf(qml.window->activeFocusItem())->isVisible());

    // The arrows go along the list; Return opens the folder, on its first row.
    QTest::keyClick(qml.window.get(), Qt::Key_Down);
    QTest::keyClick(qml.window.get(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), "a-photo.jpg");
    QTest::keyClick(qml.window.get(), Qt::Key_Up);
    EXPECT_EQ(focusedName(), "Holiday");
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shownFolder(qml) == "Holiday" && focusedName() == "beach.png"; }))
        << "the keyboard is on " << focusedName().toStdString();
    // Up by Space: the keyboard stays on Up.
    QTest::keyClick(qml.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "folderUpButton");
    QTest::keyClick(qml.window.get(), Qt::Key_Space);
    // Once listed, the first row is the list's Tab stop.
    ASSERT_TRUE(waitUntil([&] { return shownFolder(qml) == "Pictures" && row(qml, "Empty") && row(qml, "Empty")->activeFocusOnTab(); }));
    EXPECT_EQ(focusedName(), "folderUpButton");
    // Into the empty folder: the keyboard goes to Up, not nowhere.
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "Empty");
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qml.named("emptyFolderLine") && focusedName() == "folderUpButton"; }))
        << "the keyboard is on " << focusedName().toStdString();
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shownFolder(qml) == "Pictures" && !rows(qml).isEmpty(); }));

    // Escape: closed, nothing picked, the keyboard back where it was.
    QTest::keyClick(qml.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !chooser->property("visible").toBool(); })) << "Escape left it open";
    EXPECT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == opener; }))
        << "the keyboard is on " << focusedName().toStdString();
    qml.settle(200);
    EXPECT_TRUE(chooser->property("selectedFile").toUrl().isEmpty());
    EXPECT_FALSE(editor->property("isUploading").toBool());
    EXPECT_FALSE(editor->property("hasError").toBool());
    EXPECT_TRUE(editSheet->property("opened").toBool()) << "Escape closed the editing sheet too";

    // Again, and Space on a picture picks it: the editor takes it.
    ASSERT_TRUE(openByKeyboard());
    ASSERT_TRUE(waitUntil([&] { return focusedName() == "pickerCancelButton"; })) << focusedName().toStdString();
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "Empty") << "opened again, the list starts at its top";
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Down);
    ASSERT_EQ(focusedName(), "B-cover.PNG");
    QTest::keyClick(qml.window.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !chooser->property("visible").toBool(); }));
    EXPECT_EQ(chooser->property("selectedFile").toUrl(), QUrl::fromLocalFile(pictures + "/B-cover.PNG"));
    EXPECT_TRUE(waitUntil([&] { return editor->property("isUploading").toBool() || editor->property("hasUnsentPhoto").toBool(); }))
        << "the editor was not given the picture";
    EXPECT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == opener; }));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

const QSize kWindows[] = {{320, 560}, {320, 464}, {1280, 1000}};

class PhotoChooserWindows : public ChooserFixture, public ::testing::WithParamInterface<QSize> {
protected:
    // The file name drawn on a row.
    static QQuickItem *nameOn(QQuickItem *row)
    {
        const QString name = row->property("fileName").toString();
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (child->inherits("QQuickText") && child->property("text").toString() == name)
                    return child;
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(row);
    }
};

void PrintTo(const QSize &size, std::ostream *os) { *os << size.width() << "x" << size.height(); }

// Whole at every size: the bar's words side by side, the rows under the bar and inside the
// window, a long name cut short; what does not fit scrolls by wheel, drag and keyboard and
// never shows over the bar; the ground and the focus ring in every theme.
TEST_P(PhotoChooserWindows, FitsScrollsAndTakesEveryTheme)
{
    const QSize size = GetParam();
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    startSignedIn();
    LibraryQmlHarness qml(size.width(), size.height());
    openEditor(qml);
    QObject *chooser = openChooser(qml);
    ASSERT_TRUE(chooser);
    QQuickItem *sheet = panel(chooser);
    auto *view = list(qml);
    const QRectF window(QPointF(0, 0), qml.window->size());
    EXPECT_LE(qAbs(sceneRect(sheet).bottom() - window.bottom()), 0.5);

    // The bar and the place line: inside the window, nothing on anything else.
    QList<QQuickItem *> chrome = {qml.named("pickerCancelButton"), qml.named("folderUpButton"), qml.named("folderName")};
    chrome += qml.items([&](QQuickItem *i) {
        return i->inherits("QQuickText") && i->isVisible() && i->property("text").toString() == "Choose a photo" && sheet->isAncestorOf(i);
    });
    ASSERT_EQ(chrome.size(), 4);
    for (int i = 0; i < chrome.size(); ++i) {
        ASSERT_TRUE(chrome[i]);
        EXPECT_TRUE(window.contains(sceneRect(chrome[i]))) << chrome[i]->objectName().toStdString();
        for (int j = i + 1; j < chrome.size(); ++j)
            EXPECT_FALSE(sceneRect(chrome[i]).intersects(sceneRect(chrome[j])))
                << chrome[i]->objectName().toStdString() << " overlaps " << chrome[j]->objectName().toStdString();
    }
    const QRectF seen = sceneRect(view) & window;
    for (QQuickItem *c : chrome)
        EXPECT_LE(sceneRect(c).bottom(), seen.top()) << c->objectName().toStdString() << " reaches into the list";

    // Every row in sight: its name inside the window and the list, under the bar; the long
    // name cut short where it does not fit.
    for (QQuickItem *r : rows(qml)) {
        QQuickItem *text = nameOn(r);
        ASSERT_TRUE(text);
        const QRectF at = sceneRect(text);
        if (!seen.intersects(at))
            continue;
        EXPECT_TRUE(window.contains(at)) << r->property("fileName").toString().toStdString();
        EXPECT_GE(at.top(), seen.top()) << r->property("fileName").toString().toStdString() << " is under the bar";
    }
    QQuickItem *longName = nameOn(row(qml, kPictures[2]));
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->property("truncated").toBool(), size.width() < 600);
    EXPECT_LE(sceneRect(longName).right(), window.right() - 20 + 0.5);

    // The wheel to the end: the last row whole; the bar as it was.
    const QImage before = qml.grab();
    const qreal dpr = qreal(before.width()) / qml.window->width();
    const QRect barPixels = (QRectF(QPointF(0, sceneRect(sheet).top() + 12), QPointF(window.right(), seen.top() - 2)).toRect());
    const QRect barBox(QPoint(int(barPixels.left() * dpr), int(barPixels.top() * dpr)),
                       QPoint(int(barPixels.right() * dpr) - 1, int(barPixels.bottom() * dpr)));
    const auto still = [&] { return !view->property("moving").toBool(); };
    const bool scrolls = !view->property("atYEnd").toBool();
    if (size.width() < 400)
        ASSERT_TRUE(scrolls) << "this window is expected to need scrolling";
    const QPointF inList = view->mapToScene({view->width() / 2, view->height() / 2});
    wheelNotches(qml.window.get(), inList, -40);
    ASSERT_TRUE(waitUntil([&] { return view->property("atYEnd").toBool() && still(); })) << "the wheel does not scroll the list";
    QQuickItem *last = row(qml, kPictures.last());
    ASSERT_TRUE(last);
    EXPECT_TRUE(seen.contains(sceneRect(last).adjusted(0.5, 0.5, -0.5, -0.5))) << "the last row is not whole at the end";
    const QImage end = qml.grab();
    int differ = 0;
    for (int y = barBox.top(); y <= barBox.bottom(); ++y)
        for (int x = barBox.left(); x <= barBox.right(); ++x)
            differ += before.pixel(x, y) != end.pixel(x, y);
    EXPECT_EQ(differ, 0) << "scrolled rows show over the bar";

    // Back up by wheel, then down by dragging.
    wheelNotches(qml.window.get(), inList, 40);
    ASSERT_TRUE(waitUntil([&] { return view->property("atYBeginning").toBool() && still(); }));
    const QPointF from = view->mapToScene({view->width() / 2, view->height() - 6});
    QTest::mousePress(qml.window.get(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(qml.window.get(), (from - QPointF(0, i * 10)).toPoint(), 16);
    QTest::mouseRelease(qml.window.get(), Qt::LeftButton, Qt::NoModifier, (from - QPointF(0, 120)).toPoint(), 16);
    if (scrolls)
        EXPECT_TRUE(waitUntil([&] { return view->property("contentY").toReal() > 20; })) << "a drag does not scroll the list";
    ASSERT_TRUE(waitUntil(still));
    EXPECT_TRUE(chooser->property("visible").toBool()) << "the drag picked a row";

    // By keyboard: Down to the last row brings it whole into sight, Up back to the first.
    wheelNotches(qml.window.get(), inList, 40);
    ASSERT_TRUE(waitUntil([&] { return view->property("atYBeginning").toBool() && still(); }));
    for (int i = 0; i < 3 && !(qml.window->activeFocusItem() && qml.window->activeFocusItem()->objectName() == "pickerRow"); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(qml.window->activeFocusItem()->objectName(), "pickerRow");
    for (int i = 0; i < kFolders.size() + kPictures.size(); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Down);
    QQuickItem *now = qml.window->activeFocusItem();
    ASSERT_EQ(now->property("fileName").toString(), kPictures.last());
    EXPECT_TRUE(waitUntil([&] { return still() && seen.contains(sceneRect(now).adjusted(0.5, 0.5, -0.5, -0.5)); }))
        << "the row with the keyboard is out of sight";
    for (int i = 0; i < kFolders.size() + kPictures.size(); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Up);
    now = qml.window->activeFocusItem();
    ASSERT_EQ(now->property("fileName").toString(), kFolders.first());
    EXPECT_TRUE(waitUntil([&] { return still() && seen.contains(sceneRect(now).adjusted(0.5, 0.5, -0.5, -0.5)); }));

    // In every theme the sheet's ground is the theme's card colour, beside the first row's name.
    const QPoint bare = (QPointF(6, sceneRect(now).center().y()) * dpr).toPoint();
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        const QString name = SorvaneTheme::rawValue(theme);
        SCOPED_TRACE(name.toStdString());
        ThemeManager::shared().setCurrent(theme);
        const QColor ground = Palette::colorsFor(theme).card;
        QImage shot;
        EXPECT_TRUE(waitUntil([&] {
            shot = qml.grab();
            const QColor c = shot.pixelColor(bare);
            return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) <= 3;
        })) << "the ground is " << shot.pixelColor(bare).name().toStdString() << ", not " << ground.name().toStdString();
        const QString path = artifactsDir() + QStringLiteral("/photo-chooser-%1x%2-%3-x%4.png").arg(size.width()).arg(size.height()).arg(name, scale);
        EXPECT_TRUE(shot.save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }
    // The focused row's ring, 3:1 from what is round it, in every theme.
    expectRingShowsInEveryTheme(focusRingOf(now), QStringLiteral("photo-chooser-row-focus-%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, PhotoChooserWindows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The same windows as a 2x screen draws them.
TEST(PhotoChooserAtScaleTwo, HoldsToo)
{
    expectPassesAtScaleTwo(QStringLiteral("Windows/PhotoChooserWindows.*"));
}

} // namespace

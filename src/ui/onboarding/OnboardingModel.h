#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The genres picked during onboarding, each once, in the order they were picked: the first
// ones seed the library and the home screen, so the order must be the listener's.
class GenreSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)

public:
    using QObject::QObject;

    QStringList names() const { return m_names; }
    int count() const { return int(m_names.size()); }
    QString buttonTitle() const;
    Q_INVOKABLE bool contains(const QString &name) const { return m_names.contains(name); }
    // Adds the name, or removes it when it is there. No limit.
    Q_INVOKABLE void toggle(const QString &name);

signals:
    void changed();

private:
    QStringList m_names;
};

// The onboarding flow: the page on screen (0 welcome, 1 values, 2 genres, 3 notifications),
// the genre selection and the end of onboarding.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(sorvane::GenreSelection *selection READ selection CONSTANT)
    Q_PROPERTY(QStringList genres READ genres CONSTANT)
    Q_PROPERTY(QVariantList features READ features CONSTANT)

public:
    static constexpr int kPageCount = 4;

    explicit OnboardingModel(QObject *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page); // kept within the pages
    int pageCount() const { return kPageCount; }
    GenreSelection *selection() const { return m_selection; }
    static QStringList genres();
    // {symbol, title, subtitle} maps.
    static QVariantList features();

    Q_INVOKABLE void advance(int page) { setPage(page); }
    // Stores the selection (replacing any earlier list, also with an empty one), then marks
    // onboarding complete, on `appState` (AppState or any object with the properties
    // `selectedGenres` and `hasCompletedOnboarding`).
    Q_INVOKABLE void finish(QObject *appState);

signals:
    void pageChanged();

private:
    int m_page = 0;
    GenreSelection *m_selection;
};

// The value page's rows, revealed one after another: every 0.15 s the count of visible rows
// is set to the next absolute value.
class FeatureReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int visibleItems READ visibleItems NOTIFY visibleItemsChanged)

public:
    static constexpr int kStepMs = 150;

    using QObject::QObject;

    int visibleItems() const { return m_visible; }
    // Hides every row at once, then shows rows 1..count at 0, 0.15, 0.30 ... s. Earlier
    // calls still running go on; each sets an absolute count.
    Q_INVOKABLE void reveal(int count);

signals:
    void visibleItemsChanged();

private:
    void setVisible(int count);
    int m_visible = 0;
};

// The notifications page's request: asks the app's notification centre for alerts, badges and
// sounds, schedules the three reminders when allowed, then reports `done`. The request and
// the scheduling outlive the page; only the report needs it.
class NotificationsPermission : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE void enableNotifications();

signals:
    void done();
};

} // namespace sorvane

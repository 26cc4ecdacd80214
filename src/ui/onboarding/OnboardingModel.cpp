/*
 * Backs the onboarding pages: the page index and genre picks that finish writes to the app state,
 * the timed reveal of the value rows, and the notification request.
 */
#include "OnboardingModel.h"

#include "OnboardingRules.h"

#include "services/NotificationManager.h"

#include <QTimer>
#include <QVariantMap>

namespace sorvane {

QString GenreSelection::buttonTitle() const { return onboarding::genreButtonTitle(count()); }

void GenreSelection::toggle(const QString &name)
{
    // removeOne reports whether the name was there; a new name goes to the end, so the list keeps
    // the order of picking and never holds a name twice.
    if (!m_names.removeOne(name))
        m_names.append(name);
    emit changed();
}

OnboardingModel::OnboardingModel(QObject *parent) : QObject(parent), m_selection(new GenreSelection(this)) {}

void OnboardingModel::setPage(int page)
{
    // Example: 7 becomes 3 and -1 becomes 0; a clamped value equal to the current page emits
    // nothing.
    page = std::clamp(page, 0, kPageCount - 1);
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

QStringList OnboardingModel::genres() { return onboarding::onboardingGenres(); }

QVariantList OnboardingModel::features()
{
    QVariantList out;
    for (const onboarding::Feature &f : onboarding::valuePropFeatures())
        out.append(QVariantMap{{QStringLiteral("symbol"), f.symbol},
                               {QStringLiteral("title"), f.title},
                               {QStringLiteral("subtitle"), f.subtitle}});
    return out;
}

void OnboardingModel::finish(QObject *appState)
{
    if (!appState)
        return;
    // The genres first: whoever reacts to the flag (the root view) finds them stored.
    appState->setProperty("selectedGenres", m_selection->names());
    appState->setProperty("hasCompletedOnboarding", true);
}

void FeatureReveal::setVisible(int count)
{
    if (m_visible == count)
        return;
    m_visible = count;
    emit visibleItemsChanged();
}

void FeatureReveal::reveal(int count)
{
    setVisible(0);
    for (int i = 0; i < count; ++i)
        QTimer::singleShot(i * kStepMs, this, [this, i] { setVisible(i + 1); });
}

void NotificationsPermission::enableNotifications()
{
    NotificationManager &manager = NotificationManager::shared();
    // The QPointer lets the callback skip done once the page is gone, while the scheduling does
    // not depend on the page.
    const QPointer<NotificationsPermission> page(this);
    manager.center().requestAuthorization(
        NotificationCenter::Alert | NotificationCenter::Badge | NotificationCenter::Sound, &manager,
        [&manager, page](bool granted) {
            if (granted) {
                // A new listener has no streak yet: the reminder carries the no-streak texts.
                manager.scheduleStreakReminder(0);
                manager.scheduleListeningReminder();
                manager.scheduleReleasesReminder();
            }
            if (page)
                emit page->done();
        });
}

} // namespace sorvane

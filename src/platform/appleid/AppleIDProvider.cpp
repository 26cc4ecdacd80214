/*
 * Keeps the process-wide Apple ID provider in a function-local slot, creating the desktop provider
 * on first use, and makes the desktop request a deferred failure.
 */
#include "platform/appleid/AppleIDProvider.h"

#include <QTimer>

namespace sorvane {
namespace {

std::unique_ptr<AppleIDProvider> &currentSlot()
{
    static std::unique_ptr<AppleIDProvider> slot;
    return slot;
}

} // namespace

AppleIDProvider::~AppleIDProvider() = default;

AppleIDProvider &AppleIDProvider::current()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = std::make_unique<DesktopAppleIDProvider>();
    return *slot;
}

// Replacing the provider destroys the previous one, so a reference obtained from current() is good
// only until the next setCurrent.
void AppleIDProvider::setCurrent(std::unique_ptr<AppleIDProvider> provider) { currentSlot() = std::move(provider); }

void DesktopAppleIDProvider::requestCredential(const QObject *owner, Completion done)
{
    // A zero-delay single shot with the owner as context runs after this call returns, on the
    // owner's thread, and is dropped if the owner is destroyed first.
    QTimer::singleShot(0, owner, [done = std::move(done)] { done(QString::fromLatin1(kNotAvailable)); });
}

} // namespace sorvane

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace sorvane {

// What Sign in with Apple hands the app: the stable user identifier, and on the first
// authorisation only, the e-mail address and the name parts the listener chose to share.
struct AppleIDCredential {
    QString user;
    std::optional<QString> email;
    std::optional<QString> givenName;
    std::optional<QString> familyName;

    bool operator==(const AppleIDCredential &) const = default;
};

// The system's source of Apple ID credentials. A failure carries the text shown under the
// sign-in buttons; a listener who closes the system sheet is a failure too ("cancelled").
class AppleIDProvider {
public:
    using Outcome = std::variant<AppleIDCredential, QString>;
    using Completion = std::function<void(const Outcome &)>;

    virtual ~AppleIDProvider();

    // Asks the listener for a credential. The completion runs later on the owner's thread,
    // never inside this call, and not at all once the owner is gone.
    virtual void requestCredential(const QObject *owner, Completion done) = 0;

    // The provider in use: the desktop one unless another was installed (tests).
    static AppleIDProvider &current();
    static void setCurrent(std::unique_ptr<AppleIDProvider> provider);
};

// Linux has no Apple ID service: every request fails with kNotAvailable.
class DesktopAppleIDProvider final : public AppleIDProvider {
public:
    static constexpr auto kNotAvailable = "Sign in with Apple is not available on this system";
    void requestCredential(const QObject *owner, Completion done) override;
};

} // namespace sorvane

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sorvane::onboarding {

// The checks and texts of the sign-in and onboarding screens. The screens only test that an
// address looks like one (an at sign and a full stop); every cleaning step and the stricter
// address rule belong to AppState.

// Contains an "@" and a ".".
bool looksLikeEmail(const QString &text);

// Removes spaces, tabs and the other Unicode space separators from both ends; line breaks
// stay.
QString trimSpaces(const QString &text);

// Log-in: an address that looks like one and any password.
bool loginCanSubmit(const QString &email, const QString &password);

// Sign-up: a confirmation that is not empty and differs from the password. An empty
// confirmation is not a mismatch.
bool passwordsMismatch(const QString &password, const QString &confirm);

// Sign-up: a name that is not blank, an address that looks like one, a password of at least
// 8 user-perceived characters repeated exactly, and the terms accepted.
bool signUpCanSubmit(const QString &name, const QString &email, const QString &password, const QString &confirm,
                     bool agreedToTerms);

// Profile set-up: a username that is not blank.
bool profileCanContinue(const QString &username);

// The first user-perceived character of the name, upper-cased (which may give two letters);
// a bullet for an empty name.
QString profileInitial(const QString &name);

// A username made from the name that the account's username check accepts: lower-case a-z
// and 0-9 only, at most 24 characters; empty when fewer than 3 would be left.
inline constexpr int kUsernameMinLength = 3;
inline constexpr int kUsernameMaxLength = 24;
QString suggestUsername(const QString &name);

QString resetConfirmation(const QString &address);
QString resetHint();
QString verifyExplanation(const QString &address); // empty address: "your email"
QString notVerifiedMessage();
QString appleFailureMessage();

struct Feature {
    QString symbol;
    QString title;
    QString subtitle;
};

// The genre picker's fourteen names, in the picker's order.
const QStringList &onboardingGenres();
// The value page's five features.
const QList<Feature> &valuePropFeatures();

// The genre page's button: "Continue" with a selection, "Skip this step" without.
QString genreButtonTitle(int selectedCount);

} // namespace sorvane::onboarding

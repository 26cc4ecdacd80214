#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sorvane {

class AppState;

// The account operations of AppState that the profile sheets and the settings screen call,
// in the shape the screens use: an error is its description, nothing on success.
namespace AccountCalls {

using Done = std::function<void(std::optional<QString> error)>;

// Synchronous; the error of a refused edit.
std::optional<QString> updateProfile(AppState &state, const QString &name, const QString &username, const QString &bio);
// Asynchronous; `done` runs later on the main thread unless `owner` is gone by then.
void changePassword(AppState &state, const QString &password, const QObject *owner, Done done);
void logOut(AppState &state);

} // namespace AccountCalls
} // namespace sorvane

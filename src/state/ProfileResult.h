#pragma once

#include <QJSValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace sorvane {

// Why a profile or password change failed. The account errors carry the texts that the
// sign-in screens show for the same cases; a failed save carries the account store's message
// and a refused password change the backend client's.
struct ProfileError {
    enum class Kind {
        WeakPassword,
        InvalidUsername,
        UsernameTaken,
        StoreUnavailable,
        SaveFailed, // the account store could not save
        Backend,    // the backend refused or could not be reached
        Unread,     // the backend's profile has not been read: nothing here may replace it
    };

    Kind kind = Kind::StoreUnavailable;
    QString message;

    // One of the account errors with its text (SaveFailed and Backend take their message).
    static ProfileError of(Kind kind);
    static ProfileError withMessage(Kind kind, const QString &message) { return {kind, message}; }

    QString description() const { return message; }
    bool operator==(const ProfileError &) const = default;
};

// The outcome of a profile operation: done, or the failure to show under the form.
// Screens read `ok` and `error` (the failure's text, empty when done).
struct ProfileResult {
    Q_GADGET
    Q_PROPERTY(bool ok READ ok CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
public:
    std::optional<ProfileError> failure;

    ProfileResult() = default;
    ProfileResult(ProfileError error) : failure(std::move(error)) {}

    bool ok() const { return !failure; }
    QString error() const { return failure ? failure->message : QString(); }
    bool operator==(const ProfileResult &) const = default;
};

// How the upload of a picked picture ended.
enum class AvatarPictureOutcome {
    Stored,     // the new picture is the listener's avatar
    NotStored,  // made, but the upload failed (no backend session, network or server error)
    Unreadable, // the picked data could not be read, decoded or encoded
};

// Shown when a picked picture cannot be turned into an avatar.
inline QString unreadableImageText() { return QStringLiteral("Couldn't load that image"); }
// Shown when a picture was made but the backend did not store it.
inline QString uploadFailedText() { return QStringLiteral("Couldn't upload that photo"); }

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::ProfileResult)

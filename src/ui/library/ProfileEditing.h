#pragma once

#include "platform/filechooser/FileChooserPortal.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// The profile editing sheet: the three fields filled from the profile, Save through
// AppState's profile edit, and the avatar upload that starts as soon as a photo is picked.
class EditProfileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY bioChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    // A picked photo the backend did not take: Save or retryPhoto sends it again.
    Q_PROPERTY(bool hasUnsentPhoto READ hasUnsentPhoto NOTIFY hasUnsentPhotoChanged)
    Q_PROPERTY(QString initialLetter READ initialLetter NOTIFY nameChanged)
    // Where the built-in chooser starts: the listener's pictures, else home.
    Q_PROPERTY(QUrl picturesFolder READ picturesFolder CONSTANT)

public:

    explicit EditProfileModel(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString username() const { return m_username; }
    void setUsername(const QString &username);
    QString bio() const { return m_bio; }
    void setBio(const QString &bio);
    QString errorMessage() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    bool isUploading() const { return m_uploading; }
    bool hasUnsentPhoto() const { return m_unsentPhoto.has_value(); }
    QString initialLetter() const;
    static QUrl picturesFolder();

    // The fields take the profile's current name, username and bio.
    Q_INVOKABLE void prefill();
    // Saves the fields as typed; true when the sheet may close, else the error is shown. A
    // photo whose upload failed goes out again, in the background.
    Q_INVOKABLE bool save();
    // Sends the photo whose upload failed once more.
    Q_INVOKABLE void retryPhoto();
    // A photo was picked: read, converted and uploaded in the background. The work belongs to
    // the state, not to the sheet, so closing the sheet neither stops nor undoes it.
    Q_INVOKABLE void pickPhoto(const QUrl &file);
    // Opens the desktop's own file chooser, images only; a chosen file goes to pickPhoto. Where
    // the desktop has none, fallbackChooserNeeded asks the sheet for its built-in dialog.
    Q_INVOKABLE void choosePhoto(QWindow *window = nullptr);

signals:
    void fallbackChooserNeeded();
    void appStateChanged();
    void nameChanged();
    void usernameChanged();
    void bioChanged();
    void errorMessageChanged();
    void isUploadingChanged();
    void hasUnsentPhotoChanged();

private:
    void setError(const QString &message);
    void setUploading(bool uploading);
    void sendPhoto(const QByteArray &data);
    void pictureEnded(AvatarPictureOutcome outcome, const QByteArray &data);

    QPointer<AppState> m_state;
    QString m_name;
    QString m_username;
    QString m_bio;
    std::optional<QString> m_error;
    bool m_uploading = false;
    std::optional<QByteArray> m_unsentPhoto;  // the picked file's bytes, kept for another try
    FileChooserPortal m_chooser;
};

// The password change sheet: two entries that must agree and be long enough, one change at a
// time, the error's text on failure, and "done" with a success haptic when it went through.
class ChangePasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY validityChanged)
    Q_PROPERTY(bool confirmMismatch READ confirmMismatch NOTIFY validityChanged)

public:
    explicit ChangePasswordModel(QObject *parent = nullptr);

    // At least 8 user-perceived characters and both entries exactly equal.
    static bool isValid(const QString &password, const QString &confirm);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &confirm);
    bool isWorking() const { return m_working; }
    QString errorMessage() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    bool done() const { return m_done; }
    bool isValid() const { return isValid(m_password, m_confirm); }
    bool confirmMismatch() const { return !m_confirm.isEmpty() && m_confirm != m_password; }

    // The button's action. The change is not tied to the sheet: closing it lets the change
    // finish (and its success haptic play).
    Q_INVOKABLE void update();

signals:
    void appStateChanged();
    void passwordChanged();
    void confirmChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void doneChanged();
    void validityChanged();
    // The change went through; the sheet closes a moment later.
    void succeeded();

private:
    void setWorking(bool working);

    QPointer<AppState> m_state;
    QString m_password;
    QString m_confirm;
    bool m_working = false;
    std::optional<QString> m_error;
    bool m_done = false;
};

} // namespace sorvane

/*
 * Holds the two profile sheets' models. EditProfileModel edits the name, username and bio, picks a
 * photo through a portal file chooser, reads it on a worker thread and uploads it through
 * AppState; a photo the server did not store is kept so Save or retryPhoto can send it again.
 * ChangePasswordModel checks the password against its confirmation and runs the asynchronous
 * change, recording either an error or completion. Both take their AppState from QML and emit only
 * on real changes. Answers reach a sheet through a QPointer, so a sheet that closed in the
 * meantime is skipped.
 */
#include "ProfileEditing.h"

#include "AccountCalls.h"
#include "ProfileStats.h"

#include "platform/haptics/Haptics.h"

#include "state/AvatarImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace sorvane {

// ---- EditProfileModel ----

EditProfileModel::EditProfileModel(QObject *parent)
    : QObject(parent)
{
    // The portal's pick goes straight to pickPhoto. When no portal is available, the signal is
    // relayed so QML can show its own chooser.
    connect(&m_chooser, &FileChooserPortal::picked, this, &EditProfileModel::pickPhoto);
    connect(&m_chooser, &FileChooserPortal::unavailable, this, &EditProfileModel::fallbackChooserNeeded);
}

void EditProfileModel::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit appStateChanged();
}

void EditProfileModel::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void EditProfileModel::setUsername(const QString &username)
{
    if (m_username == username)
        return;
    m_username = username;
    emit usernameChanged();
}

void EditProfileModel::setBio(const QString &bio)
{
    if (m_bio == bio)
        return;
    m_bio = bio;
    emit bioChanged();
}

QString EditProfileModel::initialLetter() const { return ProfileStats::avatarInitial(m_name); }

// Copies the stored profile in through the setters, so each field that differs emits its change
// signal. Without a state nothing happens.
void EditProfileModel::prefill()
{
    if (!m_state)
        return;
    const UserProfile &user = m_state->user();
    setName(user.name);
    setUsername(user.username);
    setBio(user.bio);
}

// A kept photo is sent again first, asynchronously, and the text fields are then saved
// synchronously. The return value reports only the text edit, not the photo upload.
bool EditProfileModel::save()
{
    if (!m_state)
        return false;
    retryPhoto();
    if (const auto error = AccountCalls::updateProfile(*m_state, m_name, m_username, m_bio)) {
        setError(*error);
        return false;
    }
    return true;
}

void EditProfileModel::setError(const QString &message)
{
    if (m_error == message)
        return;
    m_error = message;
    emit errorMessageChanged();
}

void EditProfileModel::setUploading(bool uploading)
{
    if (m_uploading == uploading)
        return;
    m_uploading = uploading;
    emit isUploadingChanged();
}

void EditProfileModel::pickPhoto(const QUrl &file)
{
    // An empty URL, for example from a cancelled pick, or a missing state returns here with
    // nothing changed.
    if (file.isEmpty() || !m_state)
        return;
    // A new pick replaces one that waits for another try.
    if (std::exchange(m_unsentPhoto, std::nullopt))
        emit hasUnsentPhotoChanged();
    setUploading(true);
    AppState *state = m_state;
    const QPointer<EditProfileModel> sheet(this);
    // A URL that is not a local file gives an empty path. The worker turns that into empty bytes,
    // which are still handed on to the upload.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    // Reading a camera photo can take a frame or more: a worker reads it, and the watcher
    // belongs to the state so the work outlives the sheet.
    auto *watcher = new QFutureWatcher<QByteArray>(state);
    // The handler runs in the state's context and deletes its watcher after taking the result. The
    // upload's outcome reaches the sheet only if the sheet still exists.
    QObject::connect(watcher, &QFutureWatcherBase::finished, state, [watcher, state, sheet] {
        const QByteArray data = watcher->result();
        watcher->deleteLater();
        state->uploadAvatarImage(data, state, [sheet, data](AvatarPictureOutcome outcome) {
            if (sheet)
                sheet->pictureEnded(outcome, data);
        });
    });
    // The worker returns empty bytes when the path is empty, the file cannot be opened or the file
    // is larger than kMaxInputBytes. Otherwise it reads at most that many bytes.
    watcher->setFuture(QtConcurrent::run([path]() -> QByteArray {
        QFile picked(path);
        if (path.isEmpty() || !picked.open(QIODevice::ReadOnly) || picked.size() > AvatarImage::kMaxInputBytes)
            return {};
        return picked.read(AvatarImage::kMaxInputBytes);
    }));
}

// Uses the same upload and outcome handling as pickPhoto, but for bytes already held in memory.
void EditProfileModel::sendPhoto(const QByteArray &data)
{
    setUploading(true);
    const QPointer<EditProfileModel> sheet(this);
    m_state->uploadAvatarImage(data, m_state, [sheet, data](AvatarPictureOutcome outcome) {
        if (sheet)
            sheet->pictureEnded(outcome, data);
    });
}

// The kept bytes are taken out before sending, so hasUnsentPhoto stays false until another
// NotStored outcome keeps a photo again.
void EditProfileModel::retryPhoto()
{
    if (!m_state || !m_unsentPhoto)
        return;
    const QByteArray data = *std::exchange(m_unsentPhoto, std::nullopt);
    emit hasUnsentPhotoChanged();
    sendPhoto(data);
}

// Falls back to the home folder when the Pictures location is missing or is not a directory.
QUrl EditProfileModel::picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

void EditProfileModel::choosePhoto(QWindow *window)
{
    m_chooser.openFile(QStringLiteral("Choose a photo"), {PortalFilter{QStringLiteral("Images"), {PortalFilterRule{1, QStringLiteral("image/*")}}}},
                       window);
}

// Every outcome clears the uploading state before anything else.
void EditProfileModel::pictureEnded(AvatarPictureOutcome outcome, const QByteArray &data)
{
    setUploading(false);
    switch (outcome) {
    case AvatarPictureOutcome::Unreadable:
        setError(unreadableImageText());
        break;
    case AvatarPictureOutcome::NotStored:
        // The listener's pick is kept: Save or a retry sends it again.
        m_unsentPhoto = data;
        emit hasUnsentPhotoChanged();
        setError(uploadFailedText());
        break;
    case AvatarPictureOutcome::Stored:
        // An older pick waiting for another try would replace the new picture.
        if (std::exchange(m_unsentPhoto, std::nullopt))
            emit hasUnsentPhotoChanged();
        // The failure it reported is no longer true.
        if (m_error == uploadFailedText()) {
            m_error.reset();
            emit errorMessageChanged();
        }
        break;
    }
}

// ---- ChangePasswordModel ----

ChangePasswordModel::ChangePasswordModel(QObject *parent)
    : QObject(parent)
{
}

// Counts length with AppState::characterCount, not QString::size. A confirmation that differs
// makes the pair invalid whatever its length.
bool ChangePasswordModel::isValid(const QString &password, const QString &confirm)
{
    return AppState::characterCount(password) >= AppState::kPasswordMin && password == confirm;
}

void ChangePasswordModel::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit appStateChanged();
}

// Validity depends on both fields, so each setter also emits validityChanged.
void ChangePasswordModel::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    emit validityChanged();
}

void ChangePasswordModel::setConfirm(const QString &confirm)
{
    if (m_confirm == confirm)
        return;
    m_confirm = confirm;
    emit confirmChanged();
    emit validityChanged();
}

void ChangePasswordModel::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

// Nothing happens without a state, while a request is in flight, after success or for invalid
// input. m_done blocks any repeat once the change has gone through.
void ChangePasswordModel::update()
{
    if (!m_state || m_working || m_done || !isValid())
        return;
    if (m_error) {
        m_error.reset();
        emit errorMessageChanged();
    }
    setWorking(true);
    const QPointer<ChangePasswordModel> sheet(this);
    // The state is passed as the owner, so the answer comes as long as the state lives. The sheet
    // may be gone by then, so every use of it is guarded. After an error the sheet is idle again
    // and can retry.
    AccountCalls::changePassword(*m_state, m_password, m_state, [sheet](std::optional<QString> error) {
        if (error) {
            if (sheet) {
                sheet->m_error = *error;
                emit sheet->errorMessageChanged();
                sheet->setWorking(false);
            }
            return;
        }
        if (sheet) {
            sheet->m_done = true;
            emit sheet->doneChanged();
        }
        // The success haptic plays even when the sheet has closed. succeeded is emitted after done
        // is set.
        Haptics::notification(Haptics::Type::Success);
        if (sheet)
            emit sheet->succeeded();
    });
}

} // namespace sorvane

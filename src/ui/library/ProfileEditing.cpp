#include "ProfileEditing.h"

#include "AccountCalls.h"
#include "ProfileStats.h"

#include "platform/haptics/Haptics.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace sorvane {

// ---- AvatarPicture ----

QSizeF AvatarPicture::targetSize(const QSizeF &imageSize)
{
    const qreal longer = std::max(imageSize.width(), imageSize.height());
    if (longer <= 0)
        return {};
    const qreal f = std::min(kMaxSide / longer, qreal(1));
    return imageSize * f;
}

std::optional<QByteArray> AvatarPicture::jpegFrom(const QByteArray &data, qreal screenScale)
{
    QImage image;
    if (!image.loadFromData(data) || image.isNull())
        return std::nullopt;
    const qreal scale = screenScale > 0 ? screenScale : 1;
    const QSizeF target = targetSize(image.size()) * scale;
    const QSize pixels(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));

    QImage drawn(pixels, QImage::Format_RGB32);
    drawn.fill(Qt::white);   // JPEG has no transparency; see-through parts come out white
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!drawn.save(&buffer, "JPEG", kJpegQuality) || out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QByteArray> AvatarPicture::jpegFromFile(const QString &path, qreal screenScale)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes)
        return std::nullopt;
    return jpegFrom(data, screenScale);
}

// ---- EditProfileModel ----

EditProfileModel::EditProfileModel(QObject *parent)
    : QObject(parent)
{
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

void EditProfileModel::prefill()
{
    if (!m_state)
        return;
    const UserProfile &user = m_state->user();
    setName(user.name);
    setUsername(user.username);
    setBio(user.bio);
}

bool EditProfileModel::save()
{
    if (!m_state)
        return false;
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

void EditProfileModel::pickPhoto(const QUrl &file, qreal screenScale)
{
    if (file.isEmpty() || !m_state)
        return;
    setUploading(true);
    AppState *state = m_state;
    const QPointer<EditProfileModel> sheet(this);
    if (!file.isLocalFile()) {
        QMetaObject::invokeMethod(this, [this] { pictureEnded(false); }, Qt::QueuedConnection);
        return;
    }
    // Decoding and scaling a camera photo takes long enough to stall a frame: it runs on a
    // worker, and the watcher belongs to the state so the work outlives the sheet.
    auto *watcher = new QFutureWatcher<std::optional<QByteArray>>(state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, state, [watcher, state, sheet] {
        const std::optional<QByteArray> jpeg = watcher->result();
        watcher->deleteLater();
        if (!jpeg) {
            if (sheet)
                sheet->pictureEnded(false);
            return;
        }
        // The result of the upload is not shown: a failed one leaves the old avatar.
        AccountCalls::uploadAvatar(*state, *jpeg, state, [sheet](bool) {
            if (sheet)
                sheet->pictureEnded(true);
        });
    });
    watcher->setFuture(QtConcurrent::run(&AvatarPicture::jpegFromFile, file.toLocalFile(), screenScale));
}

void EditProfileModel::pictureEnded(bool hadPicture)
{
    setUploading(false);
    if (!hadPicture)
        setError(QString::fromLatin1(kPictureError));
}

// ---- ChangePasswordModel ----

ChangePasswordModel::ChangePasswordModel(QObject *parent)
    : QObject(parent)
{
}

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
        Haptics::notification(Haptics::Type::Success);
        if (sheet)
            emit sheet->succeeded();
    });
}

} // namespace sorvane

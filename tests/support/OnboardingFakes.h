#pragma once

// Stand-ins for the account operations of AppState, for the sign-in screens' tests: a task
// that the test settles, and a state whose operations hand such tasks out and record calls.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

namespace sorvane::test {

// Reports once, later, like the state's own tasks.
class FakeAuthTask : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY finished)
    Q_PROPERTY(bool result READ result NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY finished)
    Q_PROPERTY(bool platformFailure READ platformFailure NOTIFY finished)

public:
    using QObject::QObject;

    bool running() const { return m_running; }
    bool result() const { return m_result; }
    QString error() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    bool platformFailure() const { return m_platform; }

    void succeed(bool result = true) { settle(result, {}, false, false); }
    void fail(const QString &error) { settle(false, error, false, false); }
    void cancel() { settle(false, QStringLiteral("Sign-in was cancelled"), true, false); }
    void failOnPlatform(const QString &error) { settle(false, error, false, true); }

signals:
    void finished();

private:
    void settle(bool result, const QString &error, bool cancelled, bool platform)
    {
        m_result = result;
        m_error = error;
        m_cancelled = cancelled;
        m_platform = platform;
        QTimer::singleShot(0, this, [this] {
            m_running = false;
            emit finished();
        });
    }

    bool m_running = true;
    bool m_result = false;
    QString m_error;
    bool m_cancelled = false;
    bool m_platform = false;
};

// The account side of AppState as the sign-in screens call it. Every operation returns a new
// running task (owned by the caller's owner, like the real ones) and records its arguments.
class FakeAccountState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant pendingVerification READ pendingVerification WRITE setPendingVerification NOTIFY pendingVerificationChanged)
    Q_PROPERTY(QVariantMap user READ user NOTIFY userChanged)

public:
    using QObject::QObject;

    struct Call {
        QString operation;
        QStringList arguments;
    };
    QList<Call> calls;
    QPointer<FakeAuthTask> lastTask;
    // What completeProfile answers: an error text, empty for success.
    QString profileError;

    QVariant pendingVerification() const { return m_pending; }
    void setPendingVerification(const QVariant &v)
    {
        m_pending = v.isNull() ? QVariant() : v;
        emit pendingVerificationChanged();
    }
    QVariantMap user() const { return m_user; }
    void setUser(const QVariantMap &user)
    {
        m_user = user;
        emit userChanged();
    }

    Q_INVOKABLE QObject *logIn(const QString &email, const QString &password, QObject *owner)
    {
        return record("logIn", {email, password}, owner);
    }
    Q_INVOKABLE QObject *signUp(const QString &name, const QString &email, const QString &password, QObject *owner)
    {
        return record("signUp", {name, email, password}, owner);
    }
    Q_INVOKABLE QObject *requestPasswordReset(const QString &email, QObject *owner)
    {
        return record("requestPasswordReset", {email}, owner);
    }
    Q_INVOKABLE QObject *checkVerification(QObject *owner) { return record("checkVerification", {}, owner); }
    Q_INVOKABLE QObject *signInWithGoogle(QObject *owner) { return record("signInWithGoogle", {}, owner); }
    // Like the state: the running Google sign-in ends as cancelled.
    Q_INVOKABLE void cancelGoogleSignIn()
    {
        calls.append({QStringLiteral("cancelGoogleSignIn"), {}});
        if (lastTask && lastTask->running())
            lastTask->cancel();
    }
    Q_INVOKABLE QObject *signInWithApple(QObject *owner) { return record("signInWithApple", {}, owner); }
    Q_INVOKABLE QVariantMap completeProfile(const QString &username, const QString &bio)
    {
        calls.append({QStringLiteral("completeProfile"), {username, bio}});
        return {{QStringLiteral("ok"), profileError.isEmpty()}, {QStringLiteral("error"), profileError}};
    }

    QStringList operations() const
    {
        QStringList out;
        for (const Call &c : calls)
            out.append(c.operation);
        return out;
    }

signals:
    void pendingVerificationChanged();
    void userChanged();

private:
    QObject *record(const char *operation, const QStringList &arguments, QObject *owner)
    {
        calls.append({QString::fromLatin1(operation), arguments});
        lastTask = new FakeAuthTask(owner ? owner : this);
        return lastTask;
    }

    QVariant m_pending;
    QVariantMap m_user;
};

} // namespace sorvane::test

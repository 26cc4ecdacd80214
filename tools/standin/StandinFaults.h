#pragma once

#include "BackendCore.h"
#include "FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace sorvane::standin {

// Faults switched on per service, so a listener (or a test) can watch the app meet a failing
// outside service: down (503), a reset connection, a slow answer, a body cut short, a body that
// is not what the service sends, or the right shape with every value of the wrong JSON type;
// a rate limit (429), a captive portal's page (200), an empty body; and for the backend a
// revocation of its sessions on the server's side. A fault may also be put on one table of the
// backend alone ("users", "libraries"), leaving auth, storage and the other table healthy.
class StandinFaults {
public:
    enum class Kind {
        None, Down, Reset, Slow, Truncated, Garbage, WrongTypes,
        RateLimited, Portal, Empty,
        Revoked,     // backend only: the access tokens issued so far are refused; refresh works
        RevokedAll,  // backend only: the refresh tokens are forgotten too
    };
    // How the revoked tokens are refused (Revoked and RevokedAll): "signature" (the default),
    // "expired" (refused as expired before their time, a server clock ahead of the client's),
    // "invalid-jwt" (as "signature", with the storage service's older answer).
    using Refusal = test::BackendCore::Revocation;
    struct Fault {
        Kind kind = Kind::None;
        int delayMs = 0;   // Slow only
        Refusal refusal = Refusal::Signature;   // Revoked and RevokedAll only
    };

    // "catalogue", "chart", "metadata", "lyrics", "server", "video", "backend".
    static QStringList services();
    // The backend's tables a fault can be put on alone: "users", "libraries".
    static QStringList tables();
    // Everything a fault can be put on: services(), then tables().
    static QStringList targets();
    // The service that answers a path; empty for the stand-in's own control paths.
    static QString serviceOf(const QString &path);
    // The table a path reads or writes ("/rest/v1/users" -> "users"); empty for any other path.
    static QString tableOf(const QString &path);

    // "TARGET=KIND" with KIND one of none, down, reset, slow[:MS], truncated, garbage,
    // wrong-types, rate-limited, portal, empty, and for "backend" revoked[:HOW] and
    // revoked-all[:HOW] (HOW: signature, expired, invalid-jwt); TARGET one of targets() or
    // "all" (every target; not for the revocations). False, with the reason, for anything else.
    bool set(const QString &assignment, QString *error);
    void set(const QString &service, Fault fault);
    void clear();
    // The fault switched on for one target (a service or a table).
    Fault faultOf(const QString &target) const { return m_faults.value(target); }
    // The fault a request to `path`, answered by `service`, meets: a table's own fault when one
    // is on for the table the path names, otherwise the service's.
    Fault faultFor(const QString &service, const QString &path) const;
    // A revocation acts once, when it is switched on (StandinServices applies it); answers
    // then go on normally.
    static bool isRevocation(Kind kind) { return kind == Kind::Revoked || kind == Kind::RevokedAll; }
    QJsonObject toJson() const;

    // The answer to a request for `path`, answered by `service`, with its fault (faultFor)
    // applied; `handler` is not called when the fault means the request is not carried out
    // (down, reset, rate-limited, portal).
    test::FakeResponse answer(const QString &service, const QString &path,
                              const std::function<test::FakeResponse()> &handler) const;

private:
    QHash<QString, Fault> m_faults;
};

// A switch of its own for the player script the video site serves: once a video has played
// for a while, the page hangs for good (its script spins, the renderer stops answering) or
// its player throws and falls silent. Pages loaded while it is on get it; pages loaded once
// it is off play normally.
class StandinPlayerFault {
public:
    enum class Kind { None, Hang, Throw };
    static constexpr int kDefaultAfterMs = 3000;

    // "none", "hang[:MS]" or "throw[:MS]", MS of playing before it strikes. False, with the
    // reason, for anything else.
    bool set(const QString &text, QString *error);
    Kind kind() const { return m_kind; }
    int afterMs() const { return m_afterMs; }
    QString toText() const;
    // The setting the served script reads: null, or {"kind": ..., "afterMs": ...}.
    QByteArray scriptValue() const;

private:
    Kind m_kind = Kind::None;
    int m_afterMs = kDefaultAfterMs;
};

} // namespace sorvane::standin

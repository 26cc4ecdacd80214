#include "StandinFaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorvane::standin {
namespace {

using Kind = StandinFaults::Kind;

// Both the parser and toJson use this table, so the text here is what set accepts and what toJson
// writes. "slow" is parsed by hand in set because it carries a delay.
constexpr std::pair<Kind, const char *> kKindNames[] = {
    {Kind::None, "none"},           {Kind::Down, "down"},       {Kind::Reset, "reset"},
    {Kind::Slow, "slow"},           {Kind::Truncated, "truncated"}, {Kind::Garbage, "garbage"},
    {Kind::WrongTypes, "wrong-types"},
    {Kind::RateLimited, "rate-limited"}, {Kind::Portal, "portal"}, {Kind::Empty, "empty"},
    {Kind::Revoked, "revoked"},     {Kind::RevokedAll, "revoked-all"},
};

// The delay of a bare "slow"; "slow:MS" replaces it.
constexpr int kDefaultSlowMs = 5000;

// The HOW after "revoked:" or "revoked-all:". Signature is the default, so toJson leaves it off.
constexpr std::pair<StandinFaults::Refusal, const char *> kRefusalNames[] = {
    {StandinFaults::Refusal::Signature, "signature"},
    {StandinFaults::Refusal::Expired, "expired"},
    {StandinFaults::Refusal::InvalidJwt, "invalid-jwt"},
};

// A reverse lookup in kKindNames that gives empty text only for a kind the table lacks.
QString nameOf(Kind kind)
{
    for (const auto &[k, name] : kKindNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return {};
}

// Strings become numbers, numbers and booleans become strings; nesting is kept, so every key a
// reader looks for is there with the wrong type.
QJsonValue wrongTypes(const QJsonValue &value)
{
    switch (value.type()) {
    // Every string becomes the same number 7, so a reader expecting text finds a number whatever
    // the original said.
    case QJsonValue::String: return 7;
    // The number's text: 3.5 becomes "3.5".
    case QJsonValue::Double: return value.toVariant().toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(wrongTypes(element));
        return out;
    }
    case QJsonValue::Object: {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), wrongTypes(it.value()));
        return out;
    }
    // Null and undefined have no wrong type to swap to and pass through unchanged.
    default: return value;
    }
}

} // namespace

QStringList StandinFaults::services()
{
    return {QStringLiteral("catalogue"), QStringLiteral("chart"),  QStringLiteral("metadata"), QStringLiteral("lyrics"),
            QStringLiteral("server"),    QStringLiteral("video"), QStringLiteral("backend")};
}

QStringList StandinFaults::tables() { return {QStringLiteral("users"), QStringLiteral("libraries")}; }

QStringList StandinFaults::targets() { return services() + tables(); }

QString StandinFaults::tableOf(const QString &path)
{
    // The backend takes the whole rest of the path as the table's name, so only an exact name
    // is that table.
    static const QLatin1String prefix("/rest/v1/");
    if (!path.startsWith(prefix))
        return {};
    const QString table = path.mid(prefix.size());
    // "/rest/v1/users/1" leaves "users/1", which is not a table, so that path meets only the
    // backend's own fault.
    return tables().contains(table) ? table : QString();
}

QString StandinFaults::serviceOf(const QString &path)
{
    static const std::pair<const char *, const char *> prefixes[] = {
        {"/standin/", ""},           {"/search", "catalogue"},    {"/lookup", "catalogue"},
        {"/art/", "catalogue"},      {"/api/v2/", "chart"},       {"/ws/2/", "metadata"},
        {"/api/get", "lyrics"},      {"/api/search", "lyrics"},   {"/results", "video"},
        {"/iframe_api", "video"},    {"/auth/v1/", "backend"},    {"/rest/v1/", "backend"},
        {"/storage/v1/", "backend"},
        {"/videoplayback/", "video"},
    };
    for (const auto &[prefix, service] : prefixes)
        if (path.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(service);
    return QStringLiteral("server");   // "/api/config", "/api/youtube/candidates", "/"
}

bool StandinFaults::set(const QString &assignment, QString *error)
{
    // Every failure names the whole assignment and returns false. error may be null when the
    // caller wants only the verdict.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("bad fault \"%1\": %2").arg(assignment, why);
        return false;
    };
    const qsizetype eq = assignment.indexOf(u'=');
    // eq <= 0 also rejects an empty target, as in "=down".
    if (eq <= 0)
        return fail(QStringLiteral("expected SERVICE=KIND"));
    const QString service = assignment.left(eq).trimmed();
    // "all" passes this check without being a target itself; it fans out at the end.
    if (service != QLatin1String("all") && !targets().contains(service))
        return fail(QStringLiteral("services are all, ") + services().join(QStringLiteral(", "))
                    + QStringLiteral("; tables are ") + tables().join(QStringLiteral(", ")));
    QString kindText = assignment.mid(eq + 1).trimmed();
    Fault fault;
    if (kindText.startsWith(QLatin1String("slow"))) {
        fault.kind = Kind::Slow;
        fault.delayMs = kDefaultSlowMs;
        // Anything after "slow" must be ":MS". "slow:250" gives 250, while "slow:", "slow250",
        // "slow:-1" and "slow:600001" all fail.
        if (kindText.size() > 4) {
            bool ok = false;
            fault.delayMs = kindText.mid(5).toInt(&ok);
            if (kindText.at(4) != u':' || !ok || fault.delayMs < 0 || fault.delayMs > 600000)
                return fail(QStringLiteral("slow takes a delay in milliseconds, slow:MS (up to 600000)"));
        }
    } else {
        // "revoked:HOW" and "revoked-all:HOW" say how the tokens are refused.
        const qsizetype colon = kindText.indexOf(u':');
        // The colon is split off only for the revocations. Any other kind with a colon, such as
        // "down:5", stays whole and fails the name lookup below. "revoked-all:expired" becomes
        // kind text "revoked-all" with refusal Expired, and a bare "revoked" keeps Signature.
        if (colon > 0 && kindText.startsWith(QLatin1String("revoked"))) {
            const QString how = kindText.mid(colon + 1);
            kindText.truncate(colon);
            const auto refusal = std::find_if(std::begin(kRefusalNames), std::end(kRefusalNames),
                                              [&](const auto &r) { return how == QLatin1String(r.second); });
            if (refusal == std::end(kRefusalNames))
                return fail(QStringLiteral("a revocation's tokens are refused by signature, expired or invalid-jwt"));
            fault.refusal = refusal->first;
        }
        // Text starting with "slow" never reaches this lookup, so slow's entry in kKindNames
        // serves only nameOf.
        const auto named = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                        [&](const auto &k) { return kindText == QLatin1String(k.second); });
        if (named == std::end(kKindNames))
            return fail(QStringLiteral("faults are none, down, reset, slow[:MS], truncated, garbage, wrong-types, "
                                       "rate-limited, portal, empty, revoked[:HOW], revoked-all[:HOW]"));
        fault.kind = named->first;
        // This also rejects "all" with a revocation, because "all" is neither the backend nor a
        // table. A table name gets a hint that spells out the backend form instead.
        if (isRevocation(fault.kind) && service != QLatin1String("backend"))
            return fail(tables().contains(service)
                            ? QStringLiteral("a revocation is the whole backend's: use backend=%1").arg(assignment.mid(eq + 1).trimmed())
                            : QStringLiteral("only the backend has sessions to revoke"));
    }
    // "all" sets each service and each table alike, so "all=none" removes every switch.
    if (service == QLatin1String("all")) {
        for (const QString &s : targets())
            set(s, fault);
    } else {
        set(service, fault);
    }
    return true;
}

void StandinFaults::set(const QString &service, Fault fault)
{
    // None is stored as absence, so an explicit none and a target never set both read back as a
    // default Fault through faultOf.
    if (fault.kind == Kind::None)
        m_faults.remove(service);
    else
        m_faults.insert(service, fault);
}

void StandinFaults::clear() { m_faults.clear(); }

QJsonObject StandinFaults::toJson() const
{
    QJsonObject out;
    // Iterates targets() rather than m_faults, so unset targets appear as "none" and the output
    // always has all nine keys.
    for (const QString &service : targets()) {
        const Fault fault = faultOf(service);
        QString text = nameOf(fault.kind);
        // "slow:5000" and "revoked-all:expired" come out in the form set parses, so a reported
        // state can be fed back as it stands.
        if (fault.kind == Kind::Slow)
            text += QStringLiteral(":%1").arg(fault.delayMs);
        if (isRevocation(fault.kind) && fault.refusal != Refusal::Signature)
            for (const auto &[refusal, name] : kRefusalNames)
                if (refusal == fault.refusal)
                    text += u':' + QLatin1String(name);
        out.insert(service, text);
    }
    return out;
}

StandinFaults::Fault StandinFaults::faultFor(const QString &service, const QString &path) const
{
    // The most particular switch wins: a table's own fault over the whole backend's.
    if (service == QLatin1String("backend")) {
        const QString table = tableOf(path);
        // When the table has no switch of its own, the backend's fault applies to that table's
        // paths as well.
        if (!table.isEmpty() && m_faults.contains(table))
            return m_faults.value(table);
    }
    return faultOf(service);
}

test::FakeResponse StandinFaults::answer(const QString &service, const QString &path,
                                         const std::function<test::FakeResponse()> &handler) const
{
    Fault fault = faultFor(service, path);
    // A revocation is carried out when switched on (StandinServices::applyRevocation); the
    // answers themselves go on normally.
    if (isRevocation(fault.kind))
        fault = {};
    test::FakeResponse response;
    // These four reply in the service's place and never call handler, so none of the handler's
    // work happens.
    switch (fault.kind) {
    case Kind::Down:
        response.status = 503;
        response.body = "Service Unavailable";
        response.headers = {{"Content-Type", "text/plain"}, {"Retry-After", "30"}};
        return response;
    case Kind::Reset:
        // Only dropConnection is set; status and body stay at their defaults.
        response.dropConnection = true;
        return response;
    case Kind::RateLimited:
        // The backend's own shape; other services answer a rate limit much the same way.
        response.status = 429;
        response.body = R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})";
        response.headers = {{"Content-Type", "application/json"}, {"Retry-After", "60"}};
        return response;
    case Kind::Portal:
        // A captive portal or proxy answering in the service's place.
        response.status = 200;
        response.body = "<!DOCTYPE html><html><head><title>Sign in to continue</title></head>"
                        "<body><h1>Welcome to the guest network</h1><p>Accept the terms to browse.</p></body></html>";
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        return response;
    default: break;
    }
    // The remaining kinds (Slow, Truncated, Garbage, WrongTypes, Empty) spoil a real answer, so
    // the handler runs first and its effects take place.
    response = handler();
    switch (fault.kind) {
    // This adds to any delay the handler already set: a 200 ms answer under slow:5000 waits 5200
    // ms.
    case Kind::Slow: response.delayMs += fault.delayMs; break;
    case Kind::Truncated: response.truncate = true; break;
    case Kind::Empty: response.body.clear(); break;
    case Kind::Garbage: response.body = "<html>\x01\xff\xfe not what you asked for {[\""; break;
    case Kind::WrongTypes: {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        // A body that does not parse as JSON passes through unchanged. Arrays and objects are
        // rewritten whole and sent compact.
        if (error.error == QJsonParseError::NoError && doc.isArray())
            response.body = QJsonDocument(wrongTypes(doc.array()).toArray()).toJson(QJsonDocument::Compact);
        else if (error.error == QJsonParseError::NoError)
            response.body = QJsonDocument(wrongTypes(doc.object()).toObject()).toJson(QJsonDocument::Compact);
        break;
    }
    default: break;
    }
    return response;
}

bool StandinPlayerFault::set(const QString &text, QString *error)
{
    // "hang" and "throw" take an optional ":MS", but "none" takes none, so "none:5" fails. Nothing
    // is stored until every check passes, so a rejected text keeps the previous setting.
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    const QString name = colon < 0 ? trimmed : trimmed.left(colon);
    Kind kind = Kind::None;
    if (name == QLatin1String("hang"))
        kind = Kind::Hang;
    else if (name == QLatin1String("throw"))
        kind = Kind::Throw;
    else if (name != QLatin1String("none") || colon >= 0) {
        if (error)
            *error = QStringLiteral("bad player fault \"%1\": faults are none, hang[:MS], throw[:MS]").arg(text);
        return false;
    }
    // A bare "hang" strikes after kDefaultAfterMs, 3000 ms of playing. "none" also resets the
    // delay to that value.
    int afterMs = kDefaultAfterMs;
    if (colon >= 0) {
        bool ok = false;
        afterMs = trimmed.mid(colon + 1).toInt(&ok);
        if (!ok || afterMs < 0 || afterMs > 600000) {
            if (error)
                *error = QStringLiteral("bad player fault \"%1\": MS is a time of playing in milliseconds, up to 600000").arg(text);
            return false;
        }
    }
    m_kind = kind;
    m_afterMs = afterMs;
    return true;
}

QString StandinPlayerFault::toText() const
{
    switch (m_kind) {
    // The delay is always written, so "hang" reads back as "hang:3000", which set turns into the
    // same switch.
    case Kind::Hang: return QStringLiteral("hang:%1").arg(m_afterMs);
    case Kind::Throw: return QStringLiteral("throw:%1").arg(m_afterMs);
    case Kind::None: break;
    }
    return QStringLiteral("none");
}

QByteArray StandinPlayerFault::scriptValue() const
{
    if (m_kind == Kind::None)
        return "null";
    // Written compact, so the script gets one line such as {"afterMs":3000,"kind":"hang"}.
    const QJsonObject value{{"kind", m_kind == Kind::Hang ? "hang" : "throw"}, {"afterMs", m_afterMs}};
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

} // namespace sorvane::standin

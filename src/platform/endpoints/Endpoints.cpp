/*
 * Builds the endpoint set from compile-time values, optionally overlaid by a JSON file named by
 * the SORVANE_ENDPOINTS environment variable. The chosen set lives in a process-wide slot that is
 * filled with the built-in values on first use. A file is read whole before anything is installed,
 * so a bad file leaves the current set unchanged.
 */
#include "platform/endpoints/Endpoints.h"

#include "bundle_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorvane {
namespace {
std::optional<Endpoints> &currentSlot()
{
    static std::optional<Endpoints> e;
    return e;
}
} // namespace

Endpoints Endpoints::builtIn()
{
    // Only server and the bundle entries get compile-time values here; the other fields keep their
    // default-constructed values.
    Endpoints e;
    e.server = QStringLiteral(SORVANE_WEB_ADDRESS);
    e.bundle = {
        {"SERVER_URL", QStringLiteral(SORVANE_BUNDLE_SERVER_URL)},
        {"SUPABASE_URL", QStringLiteral(SORVANE_BUNDLE_SUPABASE_URL)},
        {"SUPABASE_ANON_KEY", QStringLiteral(SORVANE_BUNDLE_SUPABASE_ANON_KEY)},
        {"GOOGLE_OAUTH_CLIENT_ID", QStringLiteral(SORVANE_BUNDLE_GOOGLE_OAUTH_CLIENT_ID)},
    };
    return e;
}

std::optional<Endpoints> Endpoints::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read endpoints file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("endpoints file %1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    const QJsonObject obj = doc.object();
    // Starting from the built-in set means absent keys keep their built-in values: a file holding
    // only {"itunes": "..."} changes itunes and nothing else.
    Endpoints e = builtIn();
    const std::pair<const char *, QString *> fields[] = {
        {"itunes", &e.itunes}, {"chart", &e.chart}, {"musicbrainz", &e.musicbrainz}, {"lrclib", &e.lrclib},
        {"server", &e.server}, {"youtube", &e.youtube}, {"googleAuth", &e.googleAuth}, {"googleToken", &e.googleToken},
    };
    // The first key present with a non-string value ends the read with an error naming that key,
    // and the partly filled local copy is discarded.
    for (const auto &[key, target] : fields) {
        if (!obj.contains(key))
            continue;
        if (!obj.value(key).isString()) {
            if (error)
                *error = QStringLiteral("endpoints file %1: \"%2\" must be a string").arg(path, key);
            return std::nullopt;
        }
        *target = obj.value(key).toString();
    }
    if (obj.contains("bundle")) {
        if (!obj.value("bundle").isObject()) {
            if (error)
                *error = QStringLiteral("endpoints file %1: \"bundle\" must be an object").arg(path);
            return std::nullopt;
        }
        const QJsonObject b = obj.value("bundle").toObject();
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!it.value().isString()) {
                if (error)
                    *error = QStringLiteral("endpoints file %1: bundle \"%2\" must be a string").arg(path, it.key());
                return std::nullopt;
            }
            // A bundle key from the file replaces the built-in entry of the same name, and a new
            // key is added; built-in entries the file does not name stay.
            e.bundle.insert(it.key(), it.value().toString());
        }
    }
    return e;
}

const Endpoints &Endpoints::current()
{
    auto &slot = currentSlot();
    // Filled with the built-in set on first use, so current() works before loadFromEnvironment has
    // run.
    if (!slot)
        slot = builtIn();
    return *slot;
}

void Endpoints::setCurrent(const Endpoints &endpoints) { currentSlot() = endpoints; }

bool Endpoints::loadFromEnvironment(QString *error)
{
    const QString path = qEnvironmentVariable("SORVANE_ENDPOINTS");
    // An unset or empty variable installs the built-in set, replacing any set installed earlier.
    if (path.isEmpty()) {
        setCurrent(builtIn());
        return true;
    }
    auto e = fromFile(path, error);
    // On failure the error text comes from fromFile, and the current set is left as it was.
    if (!e)
        return false;
    setCurrent(*e);
    return true;
}

} // namespace sorvane

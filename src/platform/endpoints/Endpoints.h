#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace sorvane {

// Every outside address the app talks to. Built-in defaults are the real services;
// SORVANE_ENDPOINTS may name a JSON file that replaces any of them (tests, offline tools).
struct Endpoints {
    QString itunes = "https://itunes.apple.com";
    QString chart = "https://rss.applemarketingtools.com";
    QString musicbrainz = "https://musicbrainz.org";
    QString lrclib = "https://lrclib.net";
    QString server;   // the service's built-in web address (configure-time value)
    QString youtube = "https://www.youtube.com";
    QString googleAuth = "https://accounts.google.com/o/oauth2/v2/auth";
    QString googleToken = "https://oauth2.googleapis.com/token";
    // Bundle keys: "SERVER_URL", "SUPABASE_URL", "SUPABASE_ANON_KEY", "GOOGLE_OAUTH_CLIENT_ID".
    QMap<QString, QString> bundle;

    static Endpoints builtIn();

    // Reads an override file over the built-in values. Returns nothing and sets error on
    // a missing or malformed file: the override is applied whole or not at all.
    static std::optional<Endpoints> fromFile(const QString &path, QString *error);

    // The values in force. Defaults to builtIn(); main() and tests install others.
    static const Endpoints &current();
    static void setCurrent(const Endpoints &endpoints);

    // Loads SORVANE_ENDPOINTS if set. False (with error) when the named file is unusable.
    static bool loadFromEnvironment(QString *error);
};

} // namespace sorvane

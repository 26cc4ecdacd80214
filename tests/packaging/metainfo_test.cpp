// The AppStream metainfo's releases are the version sheet's notes, so software centres tell
// the same story as the app.
#include "AboutInfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

using namespace sorvane;

TEST(Metainfo, ReleasesAreTheVersionSheetsNotes)
{
    QFile file(QStringLiteral(SORVANE_METAINFO_TEMPLATE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QList<AboutInfo::Release> releases;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("release")) {
            releases.append({xml.attributes().value("version").toString(), {}});
            EXPECT_FALSE(xml.attributes().value("date").isEmpty()) << "every release has a date";
        } else if (!releases.isEmpty() && (xml.name() == QLatin1String("li") || xml.name() == QLatin1String("p"))) {
            releases.last().items.append(xml.readElementText().simplified());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(releases.size(), AboutInfo::releaseNotes().size());
    for (qsizetype i = 0; i < releases.size(); ++i) {
        EXPECT_EQ(releases[i].version, AboutInfo::releaseNotes()[i].version);
        EXPECT_EQ(releases[i].items, AboutInfo::releaseNotes()[i].items) << releases[i].version.toStdString();
    }
}

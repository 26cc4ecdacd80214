// What software centres show for the package: its newest release is the version being built.
#include "bundle_config.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QXmlStreamReader>

TEST(Metainfo, NewestReleaseIsTheProjectsVersion)
{
    // Reads the metainfo template named at build time and gathers the version and date of every
    // release element in document order.
    QFile file(QStringLiteral(SORVANE_METAINFO_TEMPLATE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QStringList versions;
    QList<QDate> dates;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("release")) {
            versions.append(xml.attributes().value("version").toString());
            // A missing or non-ISO date yields an invalid QDate, which the loop below reports
            // against its version.
            dates.append(QDate::fromString(xml.attributes().value("date").toString(), Qt::ISODate));
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(versions.isEmpty());
    // Releases are listed newest first.
    EXPECT_EQ(versions.first(), QStringLiteral(SORVANE_VERSION));
    // Dates may repeat but must never rise down the list, matching newest first.
    for (qsizetype i = 0; i < dates.size(); ++i) {
        EXPECT_TRUE(dates[i].isValid()) << versions[i].toStdString();
        if (i > 0)
            EXPECT_LE(dates[i], dates[i - 1]) << versions[i].toStdString();
    }
}

#pragma once

#include "BrowseScreenModel.h"

#include <QVariantList>

namespace sorvane {

// The radio screen: a station per genre (the chosen ones, then the built-in ones). A tap
// searches the catalogue for the genre and plays a random pick of what it finds. The search
// is not the screen's: leaving the tab does not stop it, and its result still plays, as long
// as it is the newest station asked for and the listener has started nothing else meanwhile.
class RadioModel : public BrowseScreenModel {
    Q_OBJECT
    QML_ELEMENT
    // [{name, background, accent}], in display order.
    Q_PROPERTY(QVariantList stations READ stations NOTIFY stationsChanged)
    // The genre being fetched; empty while idle (isLoading tells an empty genre name apart).
    Q_PROPERTY(QString loadingStation READ loadingStation NOTIFY loadingStationChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingStationChanged)
    // The station whose search could not reach the catalogue; empty once another is tapped.
    Q_PROPERTY(QString failedStation READ failedStation NOTIFY failedStationChanged)
    Q_PROPERTY(QString failedText READ failedText CONSTANT)
public:
    static constexpr int kSearchLimit = 25;

    using BrowseScreenModel::BrowseScreenModel;

    QVariantList stations() const;
    QStringList stationNames() const;
    QString loadingStation() const { return m_loading; }
    bool isLoading() const { return m_busy; }
    QString failedStation() const { return m_failed; }
    static QString failedText() { return QStringLiteral("Couldn't start the station. Check your connection and try again."); }

    // Ignored while any station is loading.
    Q_INVOKABLE void playStation(const QString &genre);

signals:
    void stationsChanged();
    void loadingStationChanged();
    void failedStationChanged();

protected:
    void stateAttached() override;

private:
    void setLoadingStation(const QString &genre, bool busy);
    void setFailedStation(const QString &genre);

    QString m_loading;
    QString m_failed;
    bool m_busy = false;
};

} // namespace sorvane

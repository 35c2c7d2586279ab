#pragma once

#include "MapRules.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;

namespace hlm {

class HttpTransport;
class Ribbon;
class THWDataModule;
class TTileMap;

// The map of one or more properties: the first listed property is the main
// marker, the others follow in list order; this branch's office (hidden at
// first) and an applicant's home may be shown too. Opened from the property
// window, the main marker can be dragged (or given typed coordinates) and the
// new position stored, and a picture of the map kept as the property's street
// map. A tabbed document, freed when closed.
class TGoogleMapsForm : public QWidget {
    Q_OBJECT
public:
    // CForm: the window that opened the map (only the property window may
    // edit); HList: the properties' GUIDs, the main one first; AppGUID: an
    // applicant whose home is shown, or empty. tileTransport: how tiles are
    // fetched (tests); empty: over HTTP(S).
    TGoogleMapsForm(QWidget* owner, QWidget* CForm, const QStringList& HList, const QString& AppGUID,
                    THWDataModule& dm, std::shared_ptr<HttpTransport> tileTransport = {});
    ~TGoogleMapsForm() override;

    QStringList HouseList;
    QPointer<QWidget> CallingForm;
    QString ApplicantGUID;
    bool IsHousesForm = false;
    bool MarkerChanged = false;
    bool LocationChanged = false;
    bool IsInitialized = false;

    // Reads the properties, the branch and the applicant, and places their
    // markers (done when the window is first shown).
    void LoadMarkers();
    bool SaveLocation();
    bool StoreMapImage();
    // The map reported ready: fit the markers, centre on the main one.
    void MapInitialized();

    TTileMap* Map = nullptr;
    Ribbon* ribbon = nullptr;
    QAction* aStoreMapImage = nullptr;
    QAction* aSaveLocation = nullptr;
    QAction* aUpdate = nullptr;
    QAction* aBranch = nullptr;
    QAction* aMarkers = nullptr;
    QAction* aControls = nullptr;
    QAction* aDisclaimer = nullptr;
    QLineEdit* edLatitude = nullptr;
    QLineEdit* edLongitude = nullptr;
    QLabel* lblSelLatitude = nullptr;
    QLabel* lblSelLongitude = nullptr;
    QLabel* lblSelAddress = nullptr;

    // Markers: the properties' first (main at 0), then the branch's, then the applicant's.
    int MainMarker() const { return m_houseMarkers > 0 ? 0 : -1; }
    int BranchMarker() const { return m_branchMarker; }
    int ApplicantMarker() const { return m_applicantMarker; }
    QString MainHouseGUID() const;

    void updateActions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void markerDragged(int index);
    void markerClicked(int index);
    void showSelected(int index);
    void coordinateEdited();
    void UpdateLocation();
    void lookUpApplicant(const TApplicantHome& home);

    THWDataModule& m_dm;
    bool m_loaded = false;
    int m_houseMarkers = 0;
    int m_branchMarker = -1;
    int m_applicantMarker = -1;
};

} // namespace hlm

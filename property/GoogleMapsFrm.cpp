/*
 * Shows a list of houses on a tile map, with the applicant's home and the office, and lets the
 * location of the first house be changed when the window was opened from the house details form.
 * The first showing loads the markers and then sets the view. Dragging the main marker or pressing
 * Update moves it only on the map and sets MarkerChanged; SaveLocation writes it to the database.
 * LocationChanged means something else: typed coordinates not yet applied to the marker.
 * updateActions turns both flags into enabled buttons, so code that changes either one calls it
 * afterwards.
 */
#include "GoogleMapsFrm.h"

#include "Background.h"
#include "Clock.h"
#include "DataModule.h"
#include "DbError.h"
#include "Geocode.h"
#include "HWMisc.h"
#include "InstallSettings.h"
#include "Ribbon.h"
#include "TDBWithSession.h"
#include "TileMap.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QColor kMainColour(0xC0, 0x39, 0x2B);
const QColor kOtherColour(0x29, 0x6C, 0xC4);
const QColor kApplicantColour(0x2E, 0x9E, 0x4F);
const QColor kOfficeColour(0x8E, 0x44, 0xAD);
// Where the map is centred until a marker gives it a better place.
constexpr double kDefaultLatitude = 51.509865;
constexpr double kDefaultLongitude = -0.118092;
constexpr int kDefaultZoom = 14;

const char* kDisclaimer =
    "Use of the map is subject to the terms of use of the map service, shown at the bottom right of the map. "
    "They are an agreement between the agency and the map service.\n\n"
    "The map service may change, withdraw or charge for its interface at its own discretion. The makers of "
    "Hollowmere will try to keep the map available but cannot guarantee that it will be.";

} // namespace

// The map is created before buildLayout, which connects actions to it and places it in the layout.
// updateActions comes last because it needs the map, the actions and the coordinate boxes.
TGoogleMapsForm::TGoogleMapsForm(QWidget* owner, QWidget* CForm, const QStringList& HList, const QString& AppGUID,
                                 THWDataModule& dm, std::shared_ptr<HttpTransport> tileTransport)
    : QWidget(owner)
    , HouseList(HList)
    , CallingForm(CForm)
    , ApplicantGUID(AppGUID)
    , m_dm(dm)
{
    // Closing destroys the window, so an owner must not keep using its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Google Maps"));
    // Decides whether anything can be edited or stored from here. A null CForm counts as not being
    // the house form.
    IsHousesForm = CForm && CForm->inherits("hlm::THouseDetailsForm");
    Map = new TTileMap(TTileServer::fromInstallSettings(InstallSettings(m_dm.DataFolder)), this,
                       std::move(tileTransport));
    Map->setObjectName(QStringLiteral("Map"));
    Map->setZoom(kDefaultZoom);
    Map->setCentre({kDefaultLatitude, kDefaultLongitude});
    buildLayout();
    connect(Map, &TTileMap::markerDragged, this, [this](int index) { markerDragged(index); });
    connect(Map, &TTileMap::markerClicked, this, &TGoogleMapsForm::markerClicked);
    updateActions();
}

TGoogleMapsForm::~TGoogleMapsForm() = default;

void TGoogleMapsForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Google"));
    auto action = [this](const QString& caption, const char* name, bool checkable = false) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    aStoreMapImage = action(QStringLiteral("Store Map Image"), "aStoreMapImage");
    aSaveLocation = action(QStringLiteral("Save Location"), "aSaveLocation");
    aUpdate = action(QStringLiteral("Update"), "aUpdate");
    aBranch = action(QStringLiteral("Branch"), "aBranch", true);
    aMarkers = action(QStringLiteral("Markers"), "aMarkers", true);
    aControls = action(QStringLiteral("Controls"), "aControls", true);
    aDisclaimer = action(QStringLiteral("Disclaimer"), "aDisclaimer");
    // Ticked before the signals are connected, so setting the starting state does not run the
    // handlers.
    aMarkers->setChecked(true);
    aControls->setChecked(true);
    connect(aStoreMapImage, &QAction::triggered, this, [this] { StoreMapImage(); });
    connect(aSaveLocation, &QAction::triggered, this, [this] { SaveLocation(); });
    connect(aUpdate, &QAction::triggered, this, &TGoogleMapsForm::UpdateLocation);
    connect(aBranch, &QAction::toggled, this, [this](bool on) {
        Map->setMarkerVisible(m_branchMarker, on);
        if (on && m_branchMarker >= 0)
            Map->setCentre(Map->marker(m_branchMarker).position);
    });
    // Switching all markers on would also reveal the office, so its own tick is applied again
    // afterwards.
    connect(aMarkers, &QAction::toggled, this, [this](bool on) {
        Map->setMarkersVisible(on);
        // The office keeps its own switch.
        if (on && m_branchMarker >= 0)
            Map->setMarkerVisible(m_branchMarker, aBranch->isChecked());
    });
    connect(aControls, &QAction::toggled, Map, &TTileMap::setControlsVisible);
    connect(aDisclaimer, &QAction::triggered, this,
            [this] { ShowMessageDlg(this, QString::fromLatin1(kDisclaimer), mtInformation, {mbOK}); });

    RibbonGroup* act = tab->addGroup(QStringLiteral("Action"));
    act->addLargeButton(aStoreMapImage);
    act->addLargeButton(aSaveLocation);
    RibbonGroup* coords = tab->addGroup(QStringLiteral("Coordinates"));
    auto* boxes = new QWidget(coords);
    auto* form = new QFormLayout(boxes);
    form->setContentsMargins(0, 0, 0, 0);
    // Listens to textEdited, which fires for typing but not for setText, so filling the boxes from
    // code does not count as an edit. The C locale makes the decimal sign a point, matching how
    // UpdateLocation parses the text.
    auto coordinateBox = [this, boxes](const char* name, double limit) {
        auto* edit = new QLineEdit(boxes);
        edit->setObjectName(QString::fromLatin1(name));
        auto* validator = new QDoubleValidator(-limit, limit, 8, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        edit->setMinimumWidth(110);
        connect(edit, &QLineEdit::textEdited, this, &TGoogleMapsForm::coordinateEdited);
        return edit;
    };
    edLatitude = coordinateBox("edLatitude", 90.0);
    edLongitude = coordinateBox("edLongitude", 180.0);
    form->addRow(QStringLiteral("Latitude"), edLatitude);
    form->addRow(QStringLiteral("Longitude"), edLongitude);
    coords->addWidget(boxes);
    coords->addLargeButton(aUpdate);
    // The boxes exist even when hidden, so other methods can use them without checking for null.
    coords->setVisible(IsHousesForm);
    RibbonGroup* features = tab->addGroup(QStringLiteral("Features"));
    features->addSmallButton(aBranch);
    features->addSmallButton(aMarkers);
    features->addSmallButton(aControls);
    RibbonGroup* selected = tab->addGroup(QStringLiteral("Selected Property"));
    auto* sel = new QWidget(selected);
    auto* sf = new QFormLayout(sel);
    sf->setContentsMargins(0, 0, 0, 0);
    lblSelLatitude = new QLabel(sel);
    lblSelLatitude->setObjectName(QStringLiteral("lblSelLatitude"));
    lblSelLongitude = new QLabel(sel);
    lblSelLongitude->setObjectName(QStringLiteral("lblSelLongitude"));
    lblSelAddress = new QLabel(sel);
    lblSelAddress->setObjectName(QStringLiteral("lblSelAddress"));
    sf->addRow(QStringLiteral("Latitude:"), lblSelLatitude);
    sf->addRow(QStringLiteral("Longitude:"), lblSelLongitude);
    sf->addRow(lblSelAddress);
    selected->addWidget(sel);
    ribbon->addQuickAccessButton(aDisclaimer);
    layout->addWidget(ribbon);
    layout->addWidget(Map, 1);
}

void TGoogleMapsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown many times. Loading again would put the markers back to their stored
    // places and lose a move not yet saved.
    if (m_loaded)
        return;
    m_loaded = true;
    LoadMarkers();
    MapInitialized();
}

// Houses are added first, so marker 0 is the main house and the houses fill 0 to m_houseMarkers -
// 1. The office comes after them.
void TGoogleMapsForm::LoadMarkers()
{
    Map->beginUpdate();
    Map->clearMarkers();
    m_houseMarkers = 0;
    m_branchMarker = m_applicantMarker = -1;
    // Both reads finish before a marker is made, so a database error leaves the map empty rather
    // than half filled.
    QList<TMapHouse> houses;
    std::optional<TApplicantHome> home;
    try {
        TDBWithSession session;
        home = LoadApplicantHome(session.db(), ApplicantGUID);
        houses = LoadMapHouses(session.db(), HouseList);
    } catch (const DbError& e) {
        // Balances beginUpdate on this early way out, before the message box is shown over the
        // map.
        Map->endUpdate();
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    if (home)
        lookUpApplicant(*home);
    for (const TMapHouse& h : houses) {
        TMapMarker m;
        m.position = {h.Latitude, h.Longtitude};
        m.title = h.AddressStringLower;
        m.colour = m_houseMarkers == 0 ? kMainColour : kOtherColour;
        // Only the main house can be dragged, and only when its location may be saved.
        m.draggable = m_houseMarkers == 0 && IsHousesForm;
        m.data = h.GUID;
        Map->addMarker(m);
        ++m_houseMarkers;
    }
    if (m_houseMarkers > 0) {
        setWindowTitle(houses.first().AddressStringLower);
        lblSelAddress->setText(windowTitle());
    }
    const TBranchSettings& branch = m_dm.Branch;
    // A zero in either coordinate is taken as a branch without a location, and no office marker is
    // made.
    if (branch.ThisBranchLatitude != 0 && branch.ThisBranchLongtitude != 0) {
        TMapMarker m;
        m.position = {branch.ThisBranchLatitude, branch.ThisBranchLongtitude};
        m.title = branch.ThisAddress.simplified();
        m.colour = kOfficeColour;
        // Hidden until the Branch action, which starts unticked, is switched on.
        m.visible = false;
        m_branchMarker = Map->addMarker(m);
    }
    Map->endUpdate();
    if (m_houseMarkers > 0) {
        const TGeoPoint main = Map->marker(0).position;
        lblSelLatitude->setText(CoordinateText(main.latitude));
        lblSelLongitude->setText(CoordinateText(main.longitude));
        if (IsHousesForm) {
            edLatitude->setText(CoordinateText(main.latitude));
            edLongitude->setText(CoordinateText(main.longitude));
        }
        Map->setCentre(main);
    }
    updateActions();
}

void TGoogleMapsForm::lookUpApplicant(const TApplicantHome& home)
{
    // The geocoder may be slow or stalled: it is asked on a worker, and the
    // marker added when the answer comes (if the window is still open).
    RunInBackground<TGeoPoint>(
        this,
        [postcode = home.PostCode, country = home.Country] {
            // Text that is not a number converts to 0, so a failed lookup arrives as 0, 0 and adds
            // no marker.
            QString lat, lng;
            GetPostcodeLatLong(postcode, country, lat, lng);
            return TGeoPoint{lat.toDouble(), lng.toDouble()};
        },
        [this, title = home.NameAndAddress](const TGeoPoint& place) {
            if (place.latitude == 0 && place.longitude == 0)
                return;
            TMapMarker m;
            m.position = place;
            m.title = title.simplified();
            m.colour = kApplicantColour;
            // The Markers switch may have been changed while the answer was awaited.
            m.visible = aMarkers->isChecked();
            m_applicantMarker = Map->addMarker(m);
            Map->setCentre(place);
            updateActions();
        });
}

void TGoogleMapsForm::MapInitialized()
{
    // Centred on the main marker, as close as all the markers allow.
    if (MainMarker() >= 0 && Map->markerCount() > 1 && Map->marker(1).visible) {
        QList<TGeoPoint> places;
        for (int i = 0; i < Map->markerCount(); ++i)
            places.append(Map->marker(i).position);
        Map->fitAround(Map->marker(MainMarker()).position, places);
    } else if (MainMarker() >= 0) {
        Map->setCentre(Map->marker(MainMarker()).position);
    }
    IsInitialized = true;
}

// The GUID comes from the marker's data, filled in by LoadMarkers, and is empty when there is no
// main marker.
QString TGoogleMapsForm::MainHouseGUID() const
{
    return MainMarker() >= 0 ? Map->marker(MainMarker()).data : QString();
}

void TGoogleMapsForm::markerDragged(int index)
{
    if (index != MainMarker())
        return;
    const TGeoPoint place = Map->marker(index).position;
    if (IsHousesForm) {
        edLatitude->setText(CoordinateText(place.latitude));
        edLongitude->setText(CoordinateText(place.longitude));
    }
    showSelected(index);
    // The new place is now waiting to be saved. The boxes have just been filled from the marker,
    // so nothing typed is left to apply.
    MarkerChanged = true;
    LocationChanged = false;
    updateActions();
}

void TGoogleMapsForm::markerClicked(int index)
{
    showSelected(index);
}

void TGoogleMapsForm::showSelected(int index)
{
    const TMapMarker& m = Map->marker(index);
    lblSelLatitude->setText(CoordinateText(m.position.latitude));
    lblSelLongitude->setText(CoordinateText(m.position.longitude));
    lblSelAddress->setText(m.title);
}

// Typing only makes Update available; the marker stays put until it is pressed.
void TGoogleMapsForm::coordinateEdited()
{
    LocationChanged = true;
    updateActions();
}

void TGoogleMapsForm::UpdateLocation()
{
    // The enabled state stands for all the conditions in updateActions, including that both boxes
    // hold acceptable numbers, so the conversions below can rely on it.
    if (!aUpdate->isEnabled())
        return;
    const TGeoPoint place{QLocale::c().toDouble(edLatitude->text()), QLocale::c().toDouble(edLongitude->text())};
    Map->setMarkerPosition(MainMarker(), place);
    Map->setCentre(place);
    showSelected(MainMarker());
    MarkerChanged = true;
    LocationChanged = false;
    updateActions();
}

// Returns true only when the place was written. The flag is cleared beforehand and set again on a
// database error, so the user can retry and is asked on closing. When the house no longer exists
// it stays cleared, as there is nothing left to save to.
bool TGoogleMapsForm::SaveLocation()
{
    if (!IsHousesForm || MainMarker() < 0)
        return false;
    MarkerChanged = false;
    const QString guid = MainHouseGUID();
    const TGeoPoint place = Map->marker(MainMarker()).position;
    bool stored = false;
    try {
        TDBWithSession session;
        stored = SaveHouseLocation(session.db(), guid, place.latitude, place.longitude);
    } catch (const DbError& e) {
        MarkerChanged = true;
        updateActions();
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return false;
    }
    updateActions();
    if (!stored) {
        ShowMessageDlg(this, QStringLiteral("This property has been deleted by another user."), mtWarning, {mbOK});
        return false;
    }
    return true;
}

bool TGoogleMapsForm::StoreMapImage()
{
    if (!IsHousesForm || MainMarker() < 0)
        return false;
    TWaitCursor wait;
    // Takes the map as it is drawn at this moment, with the current centre, zoom and visible
    // markers.
    const QImage picture = Map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    try {
        TDBWithSession session;
        // The hlm:: is needed because the member function of the same name hides the free one.
        hlm::StoreMapImage(session.db(), MainHouseGUID(), picture, ServerNow());
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return false;
    }
    return true;
}

void TGoogleMapsForm::updateActions()
{
    const bool any = Map->markerCount() > 0;
    aStoreMapImage->setEnabled(IsHousesForm && MainMarker() >= 0);
    aSaveLocation->setEnabled(IsHousesForm && MarkerChanged);
    // Half-typed or out-of-range numbers, such as a latitude of 95, keep Update disabled.
    aUpdate->setEnabled(IsHousesForm && MainMarker() >= 0 && LocationChanged && edLatitude->hasAcceptableInput()
                        && edLongitude->hasAcceptableInput());
    aBranch->setEnabled(m_branchMarker >= 0);
    aMarkers->setEnabled(any);
    aControls->setEnabled(any);
}

void TGoogleMapsForm::closeEvent(QCloseEvent* event)
{
    // The question is the last condition, so it appears only when a moved marker is unsaved.
    if (MarkerChanged && IsHousesForm
        && ShowMessageDlg(this,
                          QStringLiteral("The co-ordinates of this property have been changed. Do you want to save them?"),
                          mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Save"), QStringLiteral("Don't Save")})
               == mrYes)
        SaveLocation();
    // The window closes whatever the answer; an error in saving has been shown by SaveLocation by
    // then.
    event->accept();
}

} // namespace hlm

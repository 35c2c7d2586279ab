#pragma once

#include "Money.h"
#include "SqlFragment.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class QFont;

namespace hlm {

// Colours are stored as the display's own integer: blue, green and red bytes
// from the highest down (0x00BBGGRR).
QColor ColourFromStored(int value);
int StoredFromColour(const QColor& colour);

// One text area of the display: key features, advertising text, price, address.
struct CarouselTextArea {
    bool visible = true;
    QRect rect;
    QString font;
    int fontSize = 20;
    QColor colour = Qt::white;
    int alignH = 0; // 0 left, 1 right, 2 centre
    int alignV = 0; // 0 top, 1 centre, 2 bottom
};

// The one settings row of Carousel.
struct CarouselSettings {
    QColor background = Qt::black;
    QByteArray logo; // PNG
    bool logoVisible = true;
    QPoint logoPos;
    QRect image;
    int imageDepth = 600;
    bool mirrorImage = true;
    bool rotateImage = true;
    CarouselTextArea bullets, overview, price, address;
    int addressType = 2;
    bool newsVisible = true;
    int newsHeight = 36;
    QString newsFont;
    int newsFontSize = 18;
    QColor newsColour = Qt::white;
    int newsIcon = 0;
    QString newsMessage;
    QString newsFeed;
    int adFrequency = 0;
    // The filter last used.
    int statuses = 1;
    int saleOrRent = 0;
    bool onlyWebEnabled = true;
    bool inclArchived = false;
    int inclBranches = 0;
};

// Column prefixes of the four text areas, in drawing order.
inline const QStringList CarouselAreaPrefixes = {"Bullets", "Address", "Overview", "Price"};

CarouselSettings LoadCarouselSettings(QSqlDatabase& db);
// Writes every setting (the designer) or only the five filter values (closing).
void SaveCarouselSettings(QSqlDatabase& db, const CarouselSettings& settings);
void SaveCarouselFilter(QSqlDatabase& db, const CarouselSettings& settings);

// The bits of "Statuses to Include" and the sale-status values each stands for.
struct CarouselStatusChoice {
    int bit;
    QString caption;
    QList<int> statuses;
};
const QList<CarouselStatusChoice>& CarouselStatusChoices();

// A property on show.
struct CarouselProperty {
    QString houseGUID;
    QString advertisement;
    QString town; // upper case
    int saleStatus = 0;
    int saleType = 0;
    Money askPrice;
    QString userPriceDetails;
    QString bullets;
    QString county; // upper case
    QString addressString;
    QString line1, line2, street, postcode;
};

// The properties that take part: those with a main picture that has a large
// image, by the filter; branches is the mnemonics in branch-name order (the
// filter's bits count along it). Every value is bound.
SqlFragment CarouselPropertyQuery(const CarouselSettings& settings, const QStringList& branches);
QList<CarouselProperty> LoadCarouselProperties(QSqlDatabase& db, const CarouselSettings& settings,
    const QStringList& branches);
// Mnemonic and name of every branch, by name.
QList<std::pair<QString, QString>> CarouselBranches(QSqlDatabase& db);

// The address line by AddressType: 0 the full address; 1 without the house
// name or number; 2 the town; 3 town and county.
QString AssignAddressLabel(int addressType, const CarouselProperty& property);
// The price line.
QString CarouselPriceText(const CarouselProperty& property);

// Up to 20 large pictures of a property: the main one first, then the others
// in their order.
QList<QByteArray> LoadCarouselImages(QSqlDatabase& db, const QString& houseGUID);

enum class CarouselOverlay { None, UnderOffer, LetAgreed, SaleAgreed, Sold, Rented };
CarouselOverlay OverlayFor(int saleStatus, int saleType);

// The point size a text area is drawn at: from its own size down by one point
// while the word-wrapped text is taller than the area, never below 6.
int FitFontSize(const QString& text, const QFont& font, int pointSize, const QRect& area);

// Where the show is: which property, which photograph, which angle. A turn
// goes 0, 2, 4 ... below 360 degrees; at 90 and 270 (the photograph edge-on)
// the next photograph follows, or the next property after the last one.
class CarouselSequence {
public:
    CarouselSequence(int propertyCount, int firstPhotoCount);
    int property() const { return m_property; }
    int photo() const { return m_photo; }
    int angle() const { return m_angle; }
    // Moves to the next frame of a turn. True when the property changed: the
    // caller then reports the new property's photograph count.
    bool nextFrame();
    // Without turning: the next photograph or property. True as above.
    bool nextStill();
    void setPhotoCount(int count) { m_photoCount = std::max(1, count); }
    // True once after the pass over the properties starts again.
    bool takeWrapped();

private:
    bool nextPhoto();
    int m_properties;
    int m_photoCount;
    int m_property = 0;
    int m_photo = 0;
    int m_angle = 0;
    bool m_wrapped = false;
};

// The included advert shown longest ago, marked as shown now, in one
// transaction; nothing when none is included.
struct CarouselAd {
    QString guid;
    QString fileName;
    int duration = 60;
};
std::optional<CarouselAd> TakeNextAdvert(QSqlDatabase& db, const QDateTime& now);

// The advert list as the designer edits it.
struct CarouselAdRow {
    QString guid; // empty for a row not stored yet
    bool include = true;
    QString fileName;
    int duration = 60;
};
QList<CarouselAdRow> LoadCarouselAds(QSqlDatabase& db);
// Stores the rows (new ones get a GUID) and deletes the given ones, all in one
// transaction.
void SaveCarouselAds(QSqlDatabase& db, QList<CarouselAdRow>& rows, const QStringList& deleted);

// The sample property shown while the display is designed.
CarouselProperty SampleCarouselProperty();

} // namespace hlm

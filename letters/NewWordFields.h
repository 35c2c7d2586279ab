#pragma once

#include "letters/WordTemplateValues.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <optional>

namespace hlm::letters {

// The merge items of the built-in template editor: prefixed names
// ("Houses.NumBeds", "Branch.BranchTel", "Images.Floorplan_2"), 122 of them in
// the merge-item list's order. An item's value in that list is its position.
// Kinds and samples of the Houses and Branch items are those of the field
// catalogue (WordFieldCatalogue); only the picture items have a display name.
const QList<TFieldEntry>& NewWordCatalogue();
// The item of that name (exact), or none.
const TFieldEntry* NewWordEntry(const QString& name);
// Every name has a seven-character prefix: "Houses.", "Branch." or "Images.".
inline constexpr int NewWordPrefixLength = 7;

// How a name read from a template is taken: the office-suite path writes its
// branch items "Branches.X", this editor "Branch.X", and
// "Houses.AddressStringMixedCase" is the mixed-case address.
QString NormaliseNewWordName(const QString& name);

// A picture named by an older template ("Image 10", "Floorplan 1", "Image3 "):
// its item name, tested with the higher numbers first so that "Image 1" never
// takes "Image 10". Empty for a name that is no older picture name.
QString LegacyPictureName(const QString& shapeName);
// The 41 older name prefixes in the order they are tried, each with its item.
const QList<QPair<QString, QString>>& LegacyPictureNames();
// An INCLUDETEXT instruction of an older template naming accommodation,
// wcbullets, roomdesc or overview (any folder, any extension): the
// rich-text item it stands for; empty otherwise.
QString LegacyIncludeTextName(const QString& instruction);

// The sample picture of a picture item: a house under a sky, 300 x 240, with
// the item's name in white on the black band at its foot.
QImage PlaceholderPicture(const TFieldEntry& entry);
QByteArray PlaceholderPng(const TFieldEntry& entry);

// One picture of the property: its item name ("Images.MainImage",
// "Images.Floorplan_2"), caption and large picture.
struct TNewWordImage {
    QString IName;
    int ImageType = 0;
    int Order = 0;
    QString Caption;
    QByteArray LargeImage;
};
// The item name of a picture by kind and order; empty for an unknown kind.
QString ImageItemName(int imageType, int order);

// What the generated document reads of one property: its row (with its
// negotiator's initials and its branch's details) and its pictures.
struct TNewWordProperty {
    QSqlRecord Row;
    QList<TNewWordImage> Images;
    QDate Today;
    bool isEmpty() const { return Row.isEmpty(); }
};
TNewWordProperty ReadNewWordProperty(QSqlDatabase& db, const QString& houseGUID, const QDate& today);

// The sample properties of the Test action: up to ten available, sale agreed
// or available-again properties with the most pictures, by address.
struct TSampleProperty {
    QString GUID;
    QString AddressStringLower;
};
QList<TSampleProperty> SampleProperties(QSqlDatabase& db);

// What a field shows: text, or formatted text (HTML) for a rich item.
struct TNewWordValue {
    QString text;
    QString html; // set for formatted text
    bool isRich() const { return !html.isEmpty(); }
};
// The value of a DOCVARIABLE name: in design mode (no property) the item's
// sample, otherwise the property's value. Nothing for a name outside the
// catalogue, a kind without a value (Boolean, time, pictures) or a caption
// whose picture the property lacks.
std::optional<TNewWordValue> NewWordFieldValue(const QString& name, const TNewWordProperty* property);

// What the merge-item list shows of an item: its display name, else its name.
QString NewWordFieldCaption(const TFieldEntry& entry);
// What an item shows while designing: its display name, else the field
// catalogue's sample ("NO. BEDS"), else its name.
QString NewWordSampleText(const TFieldEntry& entry);

} // namespace hlm::letters

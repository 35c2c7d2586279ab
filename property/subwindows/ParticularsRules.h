// The rules of the particulars window that need no widget: the template and
// stored-document menus, what a save derives and logs, and the particulars
// document of a property (its text and main picture) made into a PDF.
#pragma once

#include "platform/core/Money.h"
#include "shell/data/TemplateEditing.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QTextDocument;
class QWidget;

namespace hlm {

class TDataSet;
class THWDataModule;
namespace db {
class Unit;
}

// --- menus -------------------------------------------------------------------------------

// A menu caption shows "&" as a shortcut mark: every "&" doubled shows the name as it is.
QString TemplateMenuCaption(const QString& name);
// The template's name from its caption ("&&" back to "&").
QString TemplateNameFromCaption(const QString& caption);

struct TWordTemplate {
    QString GUID;
    QString Name;
    int Type = 0;
};
// The Word templates in name order.
QList<TWordTemplate> ReadWordTemplates(QSqlDatabase& db);

struct TStoredDocItem {
    QString GUID;
    QString Name;
    bool IsPDF = false;
};
// The property's stored documents in name order.
QList<TStoredDocItem> ReadStoredDocs(QSqlDatabase& db, const QString& houseGUID);

// --- saving --------------------------------------------------------------------------------

// "Property Particulars updated - Rev: 3 Date: 01/06/2026".
QString ParticularsEventComment(int revision, const QDate& amendmentDate);
// Whether a save of the row logs a new version: a version of 1 or more with an
// amendment date, and the version, the draft status or the date changed.
bool ParticularsEventDue(const TDataSet& houses);
// The plain copy of the summary, when it differs.
void PrepareParticularsRow(TDataSet& houses, const QString& overviewPlain);
// Logs the new version in the property's history inside the save's unit.
void WriteParticularsLog(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, int revision,
                         const QDate& amendmentDate);

// --- the particulars document -------------------------------------------------------------

// What the particulars document shows of a property.
struct TParticularsContent {
    QString Address;       // AddressString
    QString Price;         // "£250,000", with the rent period for lettings
    QByteArray Summary;    // Overview, as stored
    QByteArray Details;    // RoomDesc, as stored
    QImage MainPicture;    // the main picture; null when there is none
    bool Draft = true;
    int Revision = 0;
    QDate AmendmentDate;
};
// Reads the property's row and its main picture.
TParticularsContent ReadParticularsContent(QSqlDatabase& db, const QString& houseGUID);
// The price as particulars show it for the sale type.
QString ParticularsPriceText(Money price, int saleType);
// Lays the particulars out in the document: the address as the heading, the
// price, the main picture, "Summary" and "Full Details" with their text.
void BuildParticularsDocument(const TParticularsContent& content, QTextDocument& doc);
// The particulars as a PDF, through the document conversion (an OpenDocument
// text made from the layout and converted by the office suite). Empty with the
// reason in *error when it cannot be made.
QByteArray MakeParticularsPDF(const TParticularsContent& content, QString* error);


} // namespace hlm

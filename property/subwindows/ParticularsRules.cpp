#include "property/subwindows/ParticularsRules.h"

#include "shell/data/DataModule.h"
#include "platform/db/Dataset.h"
#include "shell/data/DocConvert.h"
#include "shell/data/HLMTypes.h"
#include "platform/imaging/ImageFile.h"
#include "property/subwindows/PropertyTextEdit.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"
#include "platform/db/Unit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QUrl>

namespace hlm {

QString TemplateMenuCaption(const QString& name)
{
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString TemplateNameFromCaption(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QList<TWordTemplate> ReadWordTemplates(QSqlDatabase& db)
{
    QList<TWordTemplate> list;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", Name, \"Type\" FROM WordTemp ORDER BY Name"));
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    return list;
}

QList<TStoredDocItem> ReadStoredDocs(QSqlDatabase& db, const QString& houseGUID)
{
    QList<TStoredDocItem> list;
    QSqlQuery q = sql::exec(
        db, QStringLiteral("SELECT \"GUID\", StoredName, IsPDF FROM StoredDocs WHERE HouseGUID = ? ORDER BY StoredName"),
        {houseGUID});
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), !q.value(2).isNull() && q.value(2).toBool()});
    return list;
}

QString ParticularsEventComment(int revision, const QDate& amendmentDate)
{
    return QStringLiteral("Property Particulars updated - Rev: %1 Date: %2").arg(revision).arg(DateToStrUK(amendmentDate));
}

bool ParticularsEventDue(const TDataSet& houses)
{
    const TField& rev = houses.FieldByName(QStringLiteral("RevisionNo"));
    const TField& draft = houses.FieldByName(QStringLiteral("DraftDetails"));
    const TField& date = houses.FieldByName(QStringLiteral("AmendmentDate"));
    if (rev.AsInteger() < 1 || !date.AsDate().isValid())
        return false;
    const QVariant oldRev = rev.OldValue();
    const bool revChanged = oldRev.isNull() || oldRev.toLongLong() != rev.AsLargeInt();
    const QVariant oldDraft = draft.OldValue();
    const bool draftChanged = oldDraft.isNull() != draft.IsNull() || (!oldDraft.isNull() && oldDraft.toBool() != draft.AsBoolean());
    const bool dateChanged = VariantToDate(date.OldValue()) != date.AsDate();
    return revChanged || draftChanged || dateChanged;
}

void PrepareParticularsRow(TDataSet& houses, const QString& overviewPlain)
{
    TField& text = houses.FieldByName(QStringLiteral("OverviewText"));
    if (text.AsString() != overviewPlain) {
        if (overviewPlain.isEmpty())
            text.Clear();
        else
            text.SetAsString(overviewPlain);
    }
}

void WriteParticularsLog(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, int revision,
                         const QDate& amendmentDate)
{
    TEventParams e;
    e.HouseGUID = houseGUID;
    e.EventType = etProperty;
    e.Comments = ParticularsEventComment(revision, amendmentDate);
    dm.SQLStoreEvent(unit, e);
}

QString ParticularsPriceText(Money price, int saleType)
{
    const QString amount = FormatMoneyUK(price, 0);
    switch (saleType) {
    case 2:
        return amount + QStringLiteral(" per week");
    case 3:
        return amount + QStringLiteral(" per month");
    case 4:
        return amount + QStringLiteral(" per quarter");
    case 5:
        return amount + QStringLiteral(" per annum");
    default:
        return amount;
    }
}

TParticularsContent ReadParticularsContent(QSqlDatabase& db, const QString& houseGUID)
{
    TParticularsContent c;
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT AddressString, AskPrice, SaleTypeInt, Overview, RoomDesc, DraftDetails, RevisionNo, "
                       "AmendmentDate FROM Houses WHERE \"GUID\" = ?"),
        {houseGUID});
    if (r.isEmpty())
        return c;
    c.Address = r.value(0).toString();
    c.Price = ParticularsPriceText(Money::fromVariant(r.value(1)), r.value(2).toInt());
    c.Summary = r.value(3).toByteArray();
    c.Details = r.value(4).toByteArray();
    c.Draft = r.value(5).isNull() || r.value(5).toBool();
    c.Revision = r.value(6).toInt();
    c.AmendmentDate = VariantToDate(r.value(7));
    const QByteArray picture = sql::scalar(db,
                                           QStringLiteral("SELECT LargeImage FROM NewImages WHERE HouseGUID = ? AND "
                                                          "ImageType = 0 ORDER BY \"Order\" LIMIT 1"),
                                           {houseGUID})
                                   .toByteArray();
    if (!picture.isEmpty())
        c.MainPicture = imaging::ReadImageData(picture).image;
    return c;
}

void BuildParticularsDocument(const TParticularsContent& content, QTextDocument& doc)
{
    doc.clear();
    QTextCursor cursor(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat heading;
    heading.setFontPointSize(18);
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat normal;
    normal.setFontPointSize(11);
    cursor.setBlockFormat(centred);
    cursor.insertText(content.Address, heading);
    cursor.insertBlock(centred);
    QTextCharFormat price = normal;
    price.setFontPointSize(14);
    cursor.insertText(content.Price, price);
    if (!content.MainPicture.isNull()) {
        const QUrl name(QStringLiteral("particulars://main-picture"));
        doc.addResource(QTextDocument::ImageResource, name, content.MainPicture);
        QTextImageFormat image;
        image.setName(name.toString());
        // About two thirds of the page's width, keeping the picture's proportions.
        const double width = 400;
        image.setWidth(width);
        image.setHeight(width * content.MainPicture.height() / std::max(1, content.MainPicture.width()));
        QTextBlockFormat pictureBlock = centred;
        pictureBlock.setTopMargin(10);
        cursor.insertBlock(pictureBlock);
        cursor.insertImage(image);
    }
    auto section = [&](const QString& title, const QByteArray& blob) {
        QTextCharFormat sub = heading;
        sub.setFontPointSize(13);
        QTextBlockFormat spaced;
        spaced.setTopMargin(14);
        spaced.setBottomMargin(4);
        cursor.insertBlock(spaced);
        cursor.insertText(title, sub);
        cursor.insertBlock(QTextBlockFormat(), normal);
        QTextDocument body;
        LoadRichTextBlob(body, blob);
        cursor.insertFragment(QTextDocumentFragment(&body));
    };
    section(QStringLiteral("Summary"), content.Summary);
    section(QStringLiteral("Full Details"), content.Details);
}

QByteArray MakeParticularsPDF(const TParticularsContent& content, QString* error)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("No temporary folder for the particulars: ") + work.errorString();
        return {};
    }
    QTextDocument doc;
    BuildParticularsDocument(content, doc);
    const QString odt = work.filePath(QStringLiteral("Particulars.odt"));
    const QString pdf = work.filePath(QStringLiteral("Particulars.pdf"));
    QTextDocumentWriter writer(odt, "odf");
    if (!writer.write(&doc)) {
        if (error)
            *error = QStringLiteral("The particulars document cannot be written: ") + writer.device()->errorString();
        return {};
    }
    if (!ConvertDocumentToPDF(odt, pdf, error))
        return {};
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The PDF of the particulars cannot be read: ") + file.errorString();
        return {};
    }
    return file.readAll();
}

} // namespace hlm

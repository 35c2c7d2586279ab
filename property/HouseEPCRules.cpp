/*
 * Does the window-free part of the EPC work: it draws the certificate picture, decides whether
 * graph images must be stored, lists the users' initials and keeps the PDF documents. The PDF
 * functions share the table PDFDocs, where a document is found by property and kind. They take the
 * connection as a parameter and hold no state between calls.
 */
#include "HouseEPCRules.h"

#include "Sql.h"
#include "Unit.h"
#include "VQKEPC.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

namespace hlm {

QStringList CertificateAddressLines(const TEPCCertificate& cert)
{
    QStringList lines;
    // The full address is used line by line. Splitting at both CR and LF leaves an empty piece
    // between them, which SkipEmptyParts drops.
    if (cert.IncludeHouseNo) {
        for (const QString& line : cert.HouseAddress.split(QRegularExpression(QStringLiteral("[\r\n]")),
                                                           Qt::SkipEmptyParts))
            lines << line.toUpper();
        return lines;
    }
    QString street = cert.Street;
    // Removes the house number with the spaces and commas around it: "12, High Street" becomes
    // "High Street" and is printed as "HIGH STREET".
    static const QRegularExpression leadingNumber(QStringLiteral("^[ ,0-9]+"));
    street.remove(leadingNumber);
    for (const QString& part : {street, cert.Line1, cert.Line2, cert.Town, cert.PostCode})
        if (!part.isEmpty())
            lines << part.toUpper();
    return lines;
}

QImage DrawCertificate(const TEPCCertificate& cert)
{
    const QColor blue(0, 116, 188);
    QImage img(320, 250, QImage::Format_RGB32);
    img.fill(blue);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(blue);
    p.drawLine(0, 195, 320, 195);
    p.drawLine(150, 195, 150, 250);
    // A QRect made from two points includes both, so this box is 110 wide and 160 high.
    p.drawRect(QRect(QPoint(200, 20), QPoint(309, 179)));

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    p.setFont(font);
    // The text box reaches from the given point to the right and bottom edges, so longer text is
    // cut off there.
    auto textAt = [&](int x, int y, const QString& text) {
        p.drawText(QRect(x, y, 320 - x, 250 - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    textAt(210, 30, QStringLiteral("Energy Rating"));
    textAt(45, 205, QStringLiteral("Valid Until"));
    textAt(180, 205, QStringLiteral("Certificate Number"));
    if (cert.ValidUntil.isValid())
        textAt(30, 225, QLocale(QLocale::English, QLocale::UnitedKingdom).toString(cert.ValidUntil,
                                                                                   QStringLiteral("d MMMM yyyy")));
    textAt(153, 225, cert.CertNo);

    // The block starts 150 high and loses one line height per line. With a height of 18 it reaches
    // -12 after nine lines, and further lines are left out.
    QRect block(QPoint(10, 30), QPoint(189, 179));
    const QFontMetrics fm(font);
    for (const QString& line : CertificateAddressLines(cert)) {
        if (block.height() <= 0)
            break;
        p.drawText(block, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        block.setTop(block.top() + fm.height());
    }

    // The big letter comes last because it changes the font that the other texts use.
    font.setBold(true);
    font.setPixelSize(120);
    p.setFont(font);
    textAt(215, 50, EPCBands::CertificateLetter(cert.EERCurrent));
    return img;
}

bool EPCGraphsToStore(const TEPCRatings& before, const TEPCRatings& after)
{
    // With no rating of 1 or more there is nothing to draw, so clearing the ratings stores no new
    // graphs even though they changed.
    if (after.EERCurrent < 1 && after.EERPotential < 1 && after.EIRCurrent < 1 && after.EIRPotential < 1)
        return false;
    return !(before == after);
}

QStringList EPCInitialsList(QSqlDatabase& db)
{
    // UPPER makes the exclusion of the two accounts independent of letter case.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Initials FROM Users WHERE Initials IS NOT NULL AND "
                                               "Initials<>'' AND UPPER(UserName) NOT IN ('TEMPACC','ADMIN') "
                                               "ORDER BY Initials"));
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

// Selects a constant instead of the document, which avoids fetching a whole PDF just to learn that
// it exists.
bool HasPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind)
{
    return sql::scalar(db, QStringLiteral("SELECT 1 FROM PDFDocs WHERE HouseGUID=? AND PDFType=? LIMIT 1"),
                       {houseGUID, kind})
        .isValid();
}

// Gives an empty array when there is no such row.
QByteArray ReadPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind)
{
    return sql::scalar(db, QStringLiteral("SELECT PDFDoc FROM PDFDocs WHERE HouseGUID=? AND PDFType=? LIMIT 1"),
                       {houseGUID, kind})
        .toByteArray();
}

// Updates first and inserts when no row was touched, so storing again replaces the document. Both
// statements share one unit and take effect with its commit.
void StorePDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind, const QByteArray& pdf)
{
    hlm::db::Unit unit(db);
    if (sql::execAffected(db, QStringLiteral("UPDATE PDFDocs SET PDFDoc=? WHERE HouseGUID=? AND PDFType=?"),
                          {pdf, houseGUID, kind})
        == 0)
        sql::exec(db, QStringLiteral("INSERT INTO PDFDocs (HouseGUID, PDFType, PDFDoc) VALUES (?,?,?)"),
                  {houseGUID, kind, pdf});
    unit.commit();
}

void ClearPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind)
{
    sql::exec(db, QStringLiteral("DELETE FROM PDFDocs WHERE HouseGUID=? AND PDFType=?"), {houseGUID, kind});
}

} // namespace hlm

// The rules of the EPC window that need no widget: the certificate picture, when the
// graph images are stored, the EPC and HIP documents and the initials pickers.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

// PDFDocs.PDFType of the documents kept by the EPC window.
enum TEPCDocKind { pdEPC = 0, pdHIP = -2 };

struct TEPCCertificate {
    int EERCurrent = 0;
    QDate ValidUntil;
    QString CertNo;
    // With the house number: the lines of HouseAddress; without: the address parts.
    bool IncludeHouseNo = false;
    QString HouseAddress;
    QString Street, Line1, Line2, Town, PostCode;
};

// The address lines drawn on the certificate, upper case, empty ones left out. Without
// the house number, leading spaces, commas and digits are taken off the street.
QStringList CertificateAddressLines(const TEPCCertificate& cert);
// The 320 x 250 certificate summary picture.
QImage DrawCertificate(const TEPCCertificate& cert);

struct TEPCRatings {
    int EERCurrent = 0, EERPotential = 0, EIRCurrent = 0, EIRPotential = 0;
    bool NewStyle = false;
    bool operator==(const TEPCRatings&) const = default;
};

// Graph images are stored when a rating is set and a rating or the style changed.
bool EPCGraphsToStore(const TEPCRatings& before, const TEPCRatings& after);

// The initials of the real users (not TempAcc nor ADMIN), ordered.
QStringList EPCInitialsList(QSqlDatabase& db);

bool HasPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind);
QByteArray ReadPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind);
// Replaces the property's document of that kind (one transaction; a row is made when none).
void StorePDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind, const QByteArray& pdf);
void ClearPDFDoc(QSqlDatabase& db, const QString& houseGUID, int kind);

} // namespace hlm

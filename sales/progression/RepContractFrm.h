#pragma once

#include "letters/api/LetterWindows.h"
#include "shell/record/RecordReportForm.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The memorandum of sale ("Memorandum of Sale"): one page per vendor client of
// the house, the main vendor first, stating the property, agreed price, tenure,
// both parties with their conveyancing solicitors, the status and conditions of
// the sale and the branch's details. Read through a connection of its own.
//
// Printed on a printer, the memorandum records the event "Sales Memo printed"
// on the house and keeps a PDF copy in the house's letter history, once per
// print; the preview, a PDF written for e-mail and a stored document do not.
class TReportContractForm : public TRecordReportForm {
public:
    TReportContractForm(QWidget* owner, const QString& houseGUID);

    QString HouseGUID;
    bool StoringContract = false;

    // The vendor's address on the page ("Include Vendor Address").
    void ShowVendorAddress(bool show);
    // The solicitor overrides and parameters set, the query opened.
    void OpenReport();
    // OpenReport, the report to its current device (the screen preview unless
    // redirected), then closed.
    void GenerateReport();
    // The report's after-print handler: stores a copy when it went to a printer.
    void ReportAfterPrint(report::TReport& report);
};

// "Sales Memo": the memorandum previewed, from where it is printed, e-mailed
// or stored.
void PreviewSalesMemo(QWidget* owner, const QString& houseGUID, bool includeVendorAddress);
// "Email Memo": the memorandum as a new PDF file in the temporary folder,
// nothing stored or recorded; the file's name, empty when it could not be
// written. The caller deletes it when done.
QString SalesMemoPdf(QWidget* owner, const QString& houseGUID, bool includeVendorAddress);

// The vendor letter "Email Memo" offers in the communications window: the
// first standard letter for vendors whose description holds "MEMORANDUM"
// (any case); empty when there is none, and the e-mail editor is used instead.
QString VendorMemorandumLetter(QSqlDatabase& db);
// The e-mail to the vendor's solicitor with the memorandum's PDF attached,
// for the e-mail editor when there is no memorandum letter.
TMailRequest SalesMemoMail(QWidget* owner, const QString& houseGUID, const QString& houseAddress,
                           const QString& prospGUID, const QString& vendorClientGUID,
                           const QString& solicitorsEmail, const QString& pdf);

// A party's name on the memorandum: salutation, first names and surname, the
// ones present, separated by blanks.
QString MemoPartyName(const QString& salutation, const QString& firstNames, const QString& surname);
// The purchaser line: the additional applicants' names joined with ", ", then
// " and " and the main purchaser's name; the main name alone when there are no
// others; empty without a purchaser.
QString MemoPurchaserNames(const QStringList& additional, const QString& main);
// A provisional date as the memorandum prints it: only when after 1 January
// 1900, else none.
QDate MemoProvisionalDate(const QDate& d);

} // namespace hlm

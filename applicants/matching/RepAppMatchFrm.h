#pragma once

#include "platform/db/MemTable.h"
#include "platform/db/TDBWithSession.h"
#include "platform/report/Report.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The match list printed ("MATCHING PROPERTIES"): grouped by property with
// each applicant and its contact entries, or, when one applicant was matched,
// that applicant with its contact entries above one line per property. Never shown.
class TRepAppMatchForm {
public:
    // clientList: the applicant clients of the rows.
    TRepAppMatchForm(QWidget* owner, const QStringList& clientList);

    // One row per match row, filled by the matching window: ClientGUID,
    // Include, Sent, ProspName, Property, MaxPrice, Email, Mobile, PropPrice.
    TMemTable memTblApps;
    report::TReport ppReport;
    QStringList ClientList;

    // Prints the one-applicant layout or the several-applicants one to the
    // report's device (the preview unless a PDF file is named).
    void GenerateReport(bool doSingleAppReport, const QString& pdfFile = QString());

    // A contact entry as printed: its number or address, its detail in
    // brackets when it has one.
    static QString EntryText(const QString& address, const QString& detail);

private:
    struct TEntry {
        int deviceType = 0;
        QString text;
    };
    void loadEntries();
    QWidget* m_owner;
    TDBWithSession m_session;
    QHash<QString, QList<TEntry>> m_entries; // by client
};

} // namespace hlm

#pragma once

#include "platform/db/TDBWithSession.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace hlm {

class TGrid;
class TQuery;

// The bookmarked properties ("Bookmarked Properties"), dearest first, with
// their main pictures; "Print" prints them, in the order shown, as a mail-shot
// headed by the portfolio's list heading.
class TBookMarkedForm : public QDialog {
    Q_OBJECT
public:
    TBookMarkedForm(QWidget* owner, const QStringList& guids, const QString& header);
    ~TBookMarkedForm() override;

    QString Header;
    TGrid* Grid = nullptr;
    TQuery& qBookmarks() { return *m_query; }

    // Prints the rows shown; false (with a beep) when there are none.
    bool Print();
    // How the mail-shot is printed (tests send it to a PDF file); by default
    // through the report engine to its preview.
    std::function<void(const QString& header, const QStringList& guids)> PrintMailShot;

private:
    TDBWithSession m_session;
    std::unique_ptr<TQuery> m_query;
};

// Prints the properties as the mail-shot with small pictures and the banner,
// the header (when not empty) as its heading; pdfFile: a PDF instead of the preview.
void PrintPortfolioMailShot(QWidget* owner, const QString& header, const QStringList& guids,
                            const QString& pdfFile = {});

} // namespace hlm

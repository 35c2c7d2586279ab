#pragma once

#include "applicants/matching/MatchEngine.h"
#include "platform/db/MemTable.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// The match list as the results window keeps it: one row per match, in the
// order the rows were added (RecIndex), with the columns of TMatchRow.
class TMatchListTable {
public:
    TMatchListTable();

    TMemTable& table() { return m_table; }
    // Whether ticks go to the history: with store, a row's "Inc" ticked by hand
    // records its match as it is posted, unticked forgets every match event of
    // its property and applicant; a refused write keeps the tick as it was.
    void setStoring(bool store, THLMScreenType fromScreen);
    // Becomes a copy of the other list's rows with their ticks (never storing).
    void copyFrom(const TMatchListTable& other);
    // Appends the rows, ticked for inclusion and not sent.
    void append(const QList<TMatchRow>& rows);
    TMatchRow row(int index) const;
    int count() const { return m_rows; }
    // Rows ticked "Inc" and rows ticked "Sent".
    int included() const;
    int sent() const;

    // Ticks or unticks "Inc" on the rows; with storing, records the match of each
    // ticked row or forgets every match event of each unticked row, all in one
    // transaction. Rows already in that state are left alone.
    void setIncluded(const QList<int>& rows, bool include, bool store, THLMScreenType fromScreen);
    // The "Inc" header: every row takes the opposite of the first row's tick.
    void toggleAll(bool store, THLMScreenType fromScreen);
    // A letter went to the row's applicant (or is taken as gone).
    void setSent(int index, bool sent);
    // Another letter was chosen: nothing has been sent with it.
    void clearSent();

private:
    void setBool(int index, const char* field, bool value);
    void beforePost(TDataSet& ds);
    TMemTable m_table;
    bool m_store = false;
    THLMScreenType m_fromScreen = stUnused;
    bool m_bulk = false; // the rows are being set by the table itself
    int m_rows = 0;
};

// A standard letter for applicants: its description, stored document and mode.
struct TMatchLetter {
    QString desc;
    QByteArray letter;
    int letterMode = 0;
};
// The applicant letters (kind "B") but the offer letters (descriptions
// beginning "Offer"), by description.
QList<TMatchLetter> LoadMatchLetters(QSqlDatabase& db);

} // namespace hlm

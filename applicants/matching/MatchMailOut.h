#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class TMatchListTable;

// What a run over the match list sends: e-mails, text messages or printed letters.
enum class TMailOutKind { Email, Text, Print };

// What sending one row came to.
enum class TRowOutcome {
    Sent,
    NoAddress, // no usable address or number: passed over without a word
    Failed,    // tried and refused; the row stays unsent for the next run
};

struct TMailOutHooks {
    // Sends the letter merged for the row (its record index).
    std::function<TRowOutcome(int row)> send;
    // After each row visited: the part of the list done, 0..100.
    std::function<void(int percent)> progress;
    // Asked between rows: true stops the run where it is.
    std::function<bool()> stopRequested;
};

struct TMailOutResult {
    int tried = 0;
    int sent = 0;
    int skipped = 0; // marked sent because the same client had it already ("No Dupes")
    bool stopped = false;
    QStringList failed; // the addresses (or numbers) of the rows refused
};

// The run over every row in the order the rows were added: a row is taken when
// it is ticked "Inc" and not yet "Sent" (for texts, only when its applicant
// accepts texts). A row sent is ticked "Sent"; with noDupes every later row of
// the same client is ticked "Sent" too and counted as skipped. The "Sent" ticks
// are the record of the run: a run stopped or failed part way resumes with the
// rows not yet sent.
TMailOutResult RunMailOut(TMatchListTable& list, TMailOutKind kind, bool noDupes, const TMailOutHooks& hooks);

// What the user is told at the end of an e-mail or text run (a print run says
// nothing): the count sent out of those tried, the rows skipped, and the
// addresses refused.
QString MailOutSummary(TMailOutKind kind, const TMailOutResult& result);

} // namespace hlm

/*
 * Walks the match list once, hands each eligible row to a send hook and turns the outcome into
 * Sent ticks and counts, from which a closing message is made. The sending itself lies with the
 * caller's hooks, each of which may be left empty. The list is both input and record, since ticks
 * set for one row decide whether later rows are taken.
 */
#include "applicants/matching/MatchMailOut.h"

#include "applicants/matching/MatchListTable.h"

#include <cmath>

namespace hlm {

TMailOutResult RunMailOut(TMatchListTable& list, TMailOutKind kind, bool noDupes, const TMailOutHooks& hooks)
{
    TMailOutResult result;
    const int total = list.count();
    for (int i = 0; i < total; ++i) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.stopped = true;
            break;
        }
        // Read afresh on each turn, since an earlier row of the same client may have ticked this
        // one as sent.
        const TMatchRow row = list.row(i);
        const bool take = row.include && !row.sent && (kind != TMailOutKind::Text || row.allowMatchingText);
        if (take) {
            ++result.tried;
            // Without a send hook each row taken counts as refused.
            const TRowOutcome outcome = hooks.send ? hooks.send(i) : TRowOutcome::Failed;
            if (outcome == TRowOutcome::Sent) {
                ++result.sent;
                list.setSent(i, true);
                // An empty client GUID does not identify a client, so it must not spread the tick
                // to other rows without one.
                if (noDupes && !row.clientGUID.isEmpty()) {
                    for (int later = i + 1; later < total; ++later) {
                        const TMatchRow other = list.row(later);
                        if (other.clientGUID == row.clientGUID && !other.sent) {
                            list.setSent(later, true);
                            if (kind != TMailOutKind::Print)
                                ++result.skipped;
                        }
                    }
                }
            } else if (outcome == TRowOutcome::Failed) {
                result.failed << (kind == TMailOutKind::Email ? row.appEmail : row.appMobile);
            }
        }
        // Rows passed over count too: a list of three reports 33, 67 and 100.
        if (hooks.progress)
            hooks.progress(int(std::lround((i + 1) * 100.0 / total)));
    }
    return result;
}

QString MailOutSummary(TMailOutKind kind, const TMailOutResult& result)
{
    if (kind == TMailOutKind::Print)
        return {};
    // tried also holds the rows with no address, so the two counts can differ with no refusals
    // listed.
    QString text = QStringLiteral("Sent") + QLatin1Char(' ') + QString::number(result.sent) + QLatin1Char(' ') +
                   (kind == TMailOutKind::Email ? QStringLiteral("emails out of a total of")
                                                : QStringLiteral("out of a total of")) +
                   QLatin1Char(' ') + QString::number(result.tried);
    if (result.skipped > 0)
        text += QStringLiteral(". ") + QString::number(result.skipped) + QLatin1Char(' ') +
                QStringLiteral(" were skipped as the letter would have been sent to the same underlying client more "
                               "than once!");
    if (result.stopped)
        text += QStringLiteral("\n\nThe run was stopped: the rows not yet sent go with the next run.");
    if (!result.failed.isEmpty())
        text += QStringLiteral("\n\nNot sent to: ") + result.failed.join(QStringLiteral(", "));
    return text;
}

} // namespace hlm

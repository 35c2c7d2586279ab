/*
 * Keeps the report's layout and plain, unowned dataset pointers by name; looking up a missing name
 * gives null and adds nothing.
 */
#include "platform/report/Report.h"

namespace hlm::report {

TReport::TReport(TReportTemplate layout) : m_template(std::move(layout)) {}

void TReport::SetDataSet(TDataSet* dataSet, const QString& name) { m_dataSets[name] = dataSet; }

TDataSet* TReport::DataSet(const QString& name) const
{
    const auto it = m_dataSets.find(name);
    return it == m_dataSets.end() ? nullptr : it->second;
}

} // namespace hlm::report

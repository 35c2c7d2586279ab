#pragma once

#include "platform/db/GuidListTable.h"
#include "sales/lookups/LookupRules.h"

#include <QWidget>
#include <memory>

class QAction;

namespace hlm {

class TGrid;
class TQuery;
class THWDataModule;

namespace lookups {

// "Solicitors Instructed": the solicitors acting on the agency's sales, by
// firm with the number of instructions each, for the buyers, the vendors (all
// properties not archived, or those of a list) or both.
class TSolicitorsInstructedForm : public QWidget {
    Q_OBJECT
public:
    TSolicitorsInstructedForm(QWidget* owner, THWDataModule& dm, bool isA, bool isV, const QStringList& houseGUIDs);
    ~TSolicitorsInstructedForm() override;

    TGrid* SolicitorsGrid = nullptr;
    std::unique_ptr<TQuery> qSolicitors;
    QAction* aPrint = nullptr;
    void Print();

private:
    THWDataModule& m_dm;
    db::TGuidListTable m_houses{QStringLiteral("\"#SolicitorHouses\"")};
};

} // namespace lookups
} // namespace hlm

#pragma once

#include "property/subwindows/PropertyPortals.h"

#include <QWidget>
#include <memory>

class QAction;

namespace hlm {

class Ribbon;
class TGrid;
class THWDataModule;

// "Property Portals": which property on the web goes to which portal the agency
// uses, one tick column per portal with the count of its properties under it,
// printable as a landscape report. It only reads.
class TPropertyPortalsForm : public QWidget {
    Q_OBJECT
public:
    TPropertyPortalsForm(QWidget* owner, THWDataModule& dm);
    ~TPropertyPortalsForm() override;

    // Reads the portals and the properties into the grid; false (after telling
    // the user) when the agency has no portals configured: the window must close.
    bool FormCreate();

    TGrid* Grid() const { return m_grid; }
    const QList<TPortal>& PortalColumns() const { return m_portals; }
    QAction* aPrint = nullptr;
    void aPrintExecute();
    void updateActions();

    static const QString NotConfiguredText;

private:
    THWDataModule& m_dm;
    Ribbon* m_ribbon = nullptr;
    TGrid* m_grid = nullptr;
    std::unique_ptr<TMemTable> m_rows;
    QList<TPortal> m_portals;
};

// Makes the overview the main window's portal listings module.
void RegisterPortalListings();

} // namespace hlm

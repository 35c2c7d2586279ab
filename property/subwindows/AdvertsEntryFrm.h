#pragma once

#include "platform/report/Report.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QToolBar;

namespace hlm {

class TGrid;
class THWDataModule;
class TQuery;

// "Advertisements": the log of a property's advertisements, each a dated
// entry of its history with the publication it appeared in and a comment,
// added, saved, cancelled and deleted on the shared grid, and printed.
class TAdvertsEntryForm : public QDialog {
    Q_OBJECT
public:
    TAdvertsEntryForm(QWidget* owner, const QString& HGUID, THWDataModule& dm);
    ~TAdvertsEntryForm() override;

    QString HouseGUID;
    TQuery& qEvents() { return *m_qEvents; }
    TGrid* grid = nullptr;
    QToolBar* bar = nullptr;
    // The filter of the "Publication" column: everything, "(None)" or one publication.
    QComboBox* cbPublicationFilter = nullptr;
    QAction *aAdd = nullptr, *aSave = nullptr, *aCancel = nullptr, *aDelete = nullptr, *aPrint = nullptr,
            *aHelp = nullptr;

    // Where "Print" sends the list: the printer, or a PDF file (PrintFile).
    report::TDeviceType PrintDevice = report::TDeviceType::Printer;
    QString PrintFile;

    void AddExecute();
    bool SaveExecute();
    void CancelExecute();
    void DeleteExecute();
    void PrintExecute();
    // Shows all entries (empty), those without a publication ("<None>") or one publication's.
    void FilterPublication(const QString& value);
    // The publications the Publication column offers, in name order.
    QStringList Publications() const { return m_publications; }
    void updateActions();
    // Whether the window may close now: an entry being edited is saved, dropped or kept.
    bool CanClose();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool editing() const;
    void fillFilter();

    THWDataModule& m_dm;
    std::unique_ptr<TQuery> m_qEvents;
    QStringList m_publications;
};

} // namespace hlm

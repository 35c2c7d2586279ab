#pragma once

#include "sales/viewings/ViewingListRules.h"

#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;

namespace hlm {

class TGrid;
class TQuery;
class THWDataModule;

namespace viewings {

// "Viewing Book": every viewing booked (or held) in a range of dates, with the
// focused one's contact entries, comments and the vendor's viewing
// arrangements; printed as the grid or as the "VIEWING BOOK" report over
// exactly the rows the grid shows.
class TViewingBookForm : public QWidget {
    Q_OBJECT
public:
    TViewingBookForm(QWidget* owner, THWDataModule& dm);
    ~TViewingBookForm() override;

    QDateEdit* edStartDate = nullptr;
    QDateEdit* edEndDate = nullptr;
    QComboBox* cbAppliedTo = nullptr;
    QCheckBox* chkIncludeContacts = nullptr;
    QAction *aPrintGrid = nullptr, *aPrintPreview = nullptr;
    TGrid* ViewingsGrid = nullptr;
    TGrid* ContactsGrid = nullptr;
    QPlainTextEdit* edComments = nullptr;
    QPlainTextEdit* edArrangements = nullptr;
    std::unique_ptr<TQuery> qViewings;
    std::unique_ptr<TQuery> qTelephones;

    void Reload();
    // The GUIDs of the viewings the grid shows (after the user's filters), in
    // its order.
    QStringList ShownViewingGUIDs() const;
    void PrintGrid();
    // The report over the rows shown; beeps when there are none.
    void PrintPreview();
    // A double click on the applicant or property cell of a row.
    void OpenRecordOf(int sourceRow, bool property);

private:
    void buildLayout();
    void focusChanged();
    void updateActions();

    THWDataModule& m_dm;
    bool m_setting = false;
};

} // namespace viewings
} // namespace hlm

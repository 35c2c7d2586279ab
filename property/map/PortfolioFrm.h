#pragma once

#include "property/map/PortfolioRules.h"

#include <QList>
#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QTextEdit;

namespace hlm {

class Ribbon;
class THWDataModule;

// The portfolio ("Hollowmere Portfolio"): one property on the market at a
// time with its pictures, rooms, price and advertising text, paged through
// under search criteria; properties are bookmarked and given outline viewings
// on the way, listed and printed as a mail-shot, shown on the map or opened in
// the property window. A tabbed document.
class TPortfolioForm : public QWidget {
    Q_OBJECT
public:
    // HGUID: the one property to show first (empty: the default criteria).
    TPortfolioForm(QWidget* owner, const QString& HGUID, THWDataModule& dm);
    ~TPortfolioForm() override;

    QString PassedHouseGUID;
    bool FirstTime = true;
    TPortfolioCriteria Criteria;
    bool CanRegister = true;
    TPortfolioMarks Marks;
    bool Bookmarked = false;
    bool Viewed = false;
    QString ActiveRepHeader = QStringLiteral("Bookmarked Property List");

    // The applicant record's search: its criteria, no registering.
    void DoExternalSearch(Money MinPrice, Money MaxPrice, int NumBeds, int NumBaths, int NumRecept, int NumGarage,
                          const QList<bool>& PropClass, bool IsSale);
    void OpenPortfolioQuery();

    const QList<TPortfolioHouse>& Houses() const { return m_houses; }
    int CurrentRow() const { return m_row; }
    const TPortfolioHouse* Current() const;
    void MoveTo(int row);

    // The actions' work, for the ribbon and tests.
    void SearchExecute();
    void BookmarkExecute();
    void ViewingExecute();
    void ListExecute();
    void MapExecute();
    void DetailsExecute();
    // A new applicant with the search's criteria and the outline viewings.
    void RegisterExecute();

    Ribbon* ribbon = nullptr;
    QAction *aFirst = nullptr, *aPrior = nullptr, *aNext = nullptr, *aLast = nullptr;
    QAction *aMap = nullptr, *aList = nullptr, *aRegister = nullptr, *aSearch = nullptr;
    QAction *aViewing = nullptr, *aBookmark = nullptr, *aDetails = nullptr;
    QLabel* lblStatus = nullptr;
    QListWidget* lstImages = nullptr;
    QGroupBox* gbSelectedImage = nullptr;
    QLabel* imgSelected = nullptr;
    QLabel* lblBeds = nullptr;
    QLabel* lblBaths = nullptr;
    QLabel* lblRecept = nullptr;
    QLabel* lblGarages = nullptr;
    QTextEdit* memDetails = nullptr;
    QLabel* lblKeysHeld = nullptr;

    void updateActions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void showHouse();
    void showImage();
    bool askClearMarks();
    QWidget* mainWindow() const;

    THWDataModule& m_dm;
    QList<TPortfolioHouse> m_houses;
    QList<TPortfolioImage> m_images;
    int m_row = -1;
    bool m_shown = false;
};

// Makes the portfolio the Portfolio module of the main window.
void RegisterPortfolioWindow();

} // namespace hlm

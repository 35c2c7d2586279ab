#pragma once

#include "property/map/PortfolioRules.h"

#include <QDialog>

class QComboBox;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace hlm {

class THWDataModule;

// The portfolio's search criteria ("Search Criteria"): price range, minimum
// rooms, branch, sale or rent, property types, the under-offer badge, and the
// heading printed on the bookmark list.
class TSearchForm : public QDialog {
    Q_OBJECT
public:
    TSearchForm(QWidget* owner, THWDataModule& dm);

    void Load(const TPortfolioCriteria& criteria, const QString& heading);
    // The criteria as the dialog holds them (prices in whole pounds).
    TPortfolioCriteria Criteria() const;
    QString Heading() const;
    // "Clear": the default criteria.
    void Clear();

    QSpinBox* edMaxPrice = nullptr;
    QSpinBox* edMinPrice = nullptr;
    QSpinBox* seBedrooms = nullptr;
    QSpinBox* seBathrooms = nullptr;
    QSpinBox* seReceptions = nullptr;
    QSpinBox* seGarages = nullptr;
    QComboBox* cbBranch = nullptr;
    QRadioButton* rbSale = nullptr;
    QRadioButton* rbRent = nullptr;
    QListWidget* lstPropTypes = nullptr;
    QCheckBox* cbUnderOfferFlag = nullptr;
    QPlainTextEdit* memHeading = nullptr;

private:
    void tickAll(bool ticked);
    THWDataModule& m_dm;
};

} // namespace hlm

/*
 * Builds the search dialog in code and carries a TPortfolioCriteria into its controls and back
 * out. The constructor fills the branch and property-type lists from the data module, Load sets
 * the controls, and Criteria and Heading read them again. No search runs here: the buttons only
 * set the dialog's result, and the caller reads the values. Load belongs before the dialog is
 * shown, since the constructor selects neither Sale nor Rent. List entries carry their mnemonic or
 * SubID as item data, so reading back does not depend on the text displayed.
 */
#include "property/map/SearchFrm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/DialogRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Counted in QString characters, which are UTF-16 units.
constexpr int kMaxHeading = 500;

// The range is set before any value arrives, because QSpinBox otherwise stops at 99 and cuts
// larger values down. The upper limit still fits a 32-bit int, the type of the criteria's prices.
QSpinBox* priceBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 2000000000);
    box->setPrefix(QStringLiteral("\u00a3"));
    box->setGroupSeparatorShown(true);
    box->setSingleStep(10000);
    return box;
}

// A count above 100 in loaded criteria is cut to 100 and comes back from Criteria as 100.
QSpinBox* countBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 100);
    return box;
}

} // namespace

TSearchForm::TSearchForm(QWidget* owner, THWDataModule& dm)
    : QDialog(owner)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("Search Criteria"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto* criteria = new QWidget(pages);
    auto* grid = new QHBoxLayout(criteria);
    auto* form = new QFormLayout;
    grid->addLayout(form);
    edMaxPrice = priceBox(criteria, "edMaxPrice");
    edMinPrice = priceBox(criteria, "edMinPrice");
    seBedrooms = countBox(criteria, "seBedrooms");
    seBathrooms = countBox(criteria, "seBathrooms");
    seReceptions = countBox(criteria, "seReceptions");
    seGarages = countBox(criteria, "seGarages");
    cbBranch = new QComboBox(criteria);
    cbBranch->setObjectName(QStringLiteral("cbBranch"));
    // Has to stay the first entry: Load falls back to index 0 for a negative index, and Clear
    // selects index 0 to mean all branches.
    cbBranch->addItem(QStringLiteral("<All>"), QString());
    // Names and mnemonics are parallel lists, so the loop stops at the shorter one. Branch i lands
    // at combo index i + 1, after the entry for all.
    for (int i = 0; i < m_dm.Branch.BranchList.size() && i < m_dm.Branch.BranchMnemList.size(); ++i) {
        const QString mnem = m_dm.Branch.BranchMnemList[i];
        cbBranch->addItem(QStringLiteral("[%1] %2").arg(mnem, m_dm.Branch.BranchList[i]), mnem);
    }
    // The two buttons share a parent, which makes Qt treat them as exclusive: checking one
    // unchecks the other.
    rbSale = new QRadioButton(QStringLiteral("Sale"), criteria);
    rbSale->setObjectName(QStringLiteral("rbSale"));
    rbRent = new QRadioButton(QStringLiteral("Rent"), criteria);
    rbRent->setObjectName(QStringLiteral("rbRent"));
    auto* saleRent = new QHBoxLayout;
    saleRent->addWidget(rbSale);
    saleRent->addWidget(rbRent);
    cbUnderOfferFlag = new QCheckBox(QStringLiteral("Under Offer Flag"), criteria);
    cbUnderOfferFlag->setObjectName(QStringLiteral("cbUnderOfferFlag"));
    form->addRow(QStringLiteral("Max Price"), edMaxPrice);
    form->addRow(QStringLiteral("Min Price"), edMinPrice);
    form->addRow(QStringLiteral("Bedrooms"), seBedrooms);
    form->addRow(QStringLiteral("Bathrooms"), seBathrooms);
    form->addRow(QStringLiteral("Receptions"), seReceptions);
    form->addRow(QStringLiteral("Garages"), seGarages);
    form->addRow(QStringLiteral("Branch"), cbBranch);
    form->addRow(saleRent);
    form->addRow(cbUnderOfferFlag);

    auto* types = new QGroupBox(QStringLiteral("Property Types"), criteria);
    auto* tl = new QVBoxLayout(types);
    lstPropTypes = new QListWidget(types);
    lstPropTypes->setObjectName(QStringLiteral("lstPropTypes"));
    // Two columns of ticks, in name order.
    lstPropTypes->setFlow(QListView::TopToBottom);
    lstPropTypes->setWrapping(true);
    lstPropTypes->setResizeMode(QListView::Adjust);
    QList<TSubClassRow> subs = m_dm.Classifications.SubClassesOf(1);
    std::sort(subs.begin(), subs.end(), [](const TSubClassRow& a, const TSubClassRow& b) {
        return a.SubName.compare(b.SubName, Qt::CaseInsensitive) < 0;
    });
    for (const TSubClassRow& s : subs) {
        auto* item = new QListWidgetItem(s.SubName, lstPropTypes);
        // The SubID is the key of ActivePropType; Load and Criteria find a type by it, so the sort
        // order has no bearing on them.
        item->setData(Qt::UserRole, s.SubID);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The flag alone is not enough: Qt draws the tick box only once a check state has been
        // set.
        item->setCheckState(Qt::Checked);
    }
    tl->addWidget(lstPropTypes);
    auto* tickButtons = new QHBoxLayout;
    auto* tickAllButton = new QPushButton(QStringLiteral("Tick All"), types);
    auto* untickAllButton = new QPushButton(QStringLiteral("Untick All"), types);
    tickAllButton->setObjectName(QStringLiteral("btnTickAll"));
    untickAllButton->setObjectName(QStringLiteral("btnUntickAll"));
    connect(tickAllButton, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(untickAllButton, &QPushButton::clicked, this, [this] { tickAll(false); });
    tickButtons->addWidget(tickAllButton);
    tickButtons->addWidget(untickAllButton);
    tl->addLayout(tickButtons);
    grid->addWidget(types, 1);
    pages->addTab(criteria, QStringLiteral("Criteria"));

    memHeading = new QPlainTextEdit(pages);
    memHeading->setObjectName(QStringLiteral("memHeading"));
    connect(memHeading, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText fires textChanged again from inside this handler. A paste that makes 620
        // characters is cut to 500, and the nested call then finds 500 and stops. The cursor is
        // moved because setPlainText puts it back at the start.
        if (memHeading->toPlainText().size() > kMaxHeading) {
            memHeading->setPlainText(memHeading->toPlainText().left(kMaxHeading));
            memHeading->moveCursor(QTextCursor::End);
        }
    });
    pages->addTab(memHeading, QStringLiteral("List Heading"));

    auto* buttons = new QDialogButtonBox(this);
    auto* search = buttons->addButton(QStringLiteral("Search"), QDialogButtonBox::AcceptRole);
    search->setObjectName(QStringLiteral("btnSearch"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open and the click needs its own connection below.
    auto* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("btnClear"));
    auto* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, &TSearchForm::Clear);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContents(); });
    layout->addWidget(buttons);
    CentreFormOnControl(this, owner);
}

// The two extremes differ in LoadPortfolio: with nothing ticked the type condition is dropped,
// while with everything ticked the search is still limited to the SubIDs listed here.
void TSearchForm::tickAll(bool ticked)
{
    for (int i = 0; i < lstPropTypes->count(); ++i)
        lstPropTypes->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Overwrites every control, so anything typed before is lost. Numbers outside a spin box's range
// are cut to its nearest end.
void TSearchForm::Load(const TPortfolioCriteria& c, const QString& heading)
{
    edMaxPrice->setValue(c.ActiveMax);
    edMinPrice->setValue(c.ActiveMin);
    seBedrooms->setValue(c.ActiveNumBeds);
    seBathrooms->setValue(c.ActiveNumBaths);
    seReceptions->setValue(c.ActiveNumRecept);
    seGarages->setValue(c.ActiveNumGarage);
    memHeading->setPlainText(heading);
    // The index alone picks the branch; ActiveBranch is not consulted. With 5 entries an index of
    // 7 becomes 4. The entry for all keeps the count at 1 or more, so the upper bound cannot fall
    // below 0, which std::clamp requires.
    cbBranch->setCurrentIndex(std::clamp(c.ActiveBranchIndex, 0, cbBranch->count() - 1));
    (c.ActiveSale ? rbSale : rbRent)->setChecked(true);
    // A type missing from the map shows unticked, so criteria with an empty map show no ticks at
    // all.
    for (int i = 0; i < lstPropTypes->count(); ++i) {
        const int value = lstPropTypes->item(i)->data(Qt::UserRole).toInt();
        lstPropTypes->item(i)->setCheckState(c.ActivePropType.value(value, false) ? Qt::Checked : Qt::Unchecked);
    }
    cbUnderOfferFlag->setChecked(c.UnderOfferFlag);
}

TPortfolioCriteria TSearchForm::Criteria() const
{
    TPortfolioCriteria c;
    c.ActiveMax = edMaxPrice->value();
    c.ActiveMin = edMinPrice->value();
    c.ActiveNumBeds = seBedrooms->value();
    c.ActiveNumBaths = seBathrooms->value();
    c.ActiveNumRecept = seReceptions->value();
    c.ActiveNumGarage = seGarages->value();
    c.ActiveBranchIndex = cbBranch->currentIndex();
    // Index and mnemonic come from the same entry, so the two always agree in the result.
    c.ActiveBranch = cbBranch->currentData().toString();
    c.ActiveSale = rbSale->isChecked();
    // Each listed type gets an entry, false when unticked. Types that were in the loaded map but
    // are not in the list drop out.
    for (int i = 0; i < lstPropTypes->count(); ++i)
        c.ActivePropType.insert(lstPropTypes->item(i)->data(Qt::UserRole).toInt(),
                                lstPropTypes->item(i)->checkState() == Qt::Checked);
    c.UnderOfferFlag = cbUnderOfferFlag->isChecked();
    return c;
}

QString TSearchForm::Heading() const
{
    return memHeading->toPlainText();
}

// Resets the controls only and leaves the heading and the under-offer tick as they are. The result
// differs from a fresh TPortfolioCriteria, which has a maximum of 10000000 and no types ticked. A
// session default of 1 selects Sale and any other value Rent.
void TSearchForm::Clear()
{
    edMaxPrice->setValue(1000000);
    edMinPrice->setValue(0);
    for (QSpinBox* box : {seBedrooms, seBathrooms, seReceptions, seGarages})
        box->setValue(0);
    cbBranch->setCurrentIndex(0);
    (m_dm.Session.DefSaleTypeInt == 1 ? rbSale : rbRent)->setChecked(true);
    tickAll(true);
}

} // namespace hlm

// What the settings pages hold besides their bound settings: buttons, notes,
// the web-link value lists and the fields shown or editable only sometimes.
#include "options/PreferencesFrm.h"

#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "options/OptionsRules.h"
#include "shell/common/PickLists.h"
#include "options/SettingsPages.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/WaitCursor.h"
#include "sales/api/DiaryWindow.h"
#include "shell/common/ModuleRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Inserts a widget before the page's closing stretch.
void addToPage(QWidget* page, QWidget* w)
{
    // The page's QVBoxLayout must end with its stretch. Inserting at count - 1 pushes that stretch
    // down by one, so it stays last and successive calls appear in call order. With three settings
    // and the stretch (count 4) the widget lands at index 3 and the stretch moves to 4.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->insertWidget(layout->count() - 1, w);
}

// The text shown under a page's settings.
QLabel* note(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Without wrapping, a long note would be one line and force the page to that width.
    label->setWordWrap(true);
    return label;
}

} // namespace

// The key identifies the button and the caption is only what the user reads; an empty caption
// shows the key. Later code finds buttons through the map by key, so keys have to differ across
// all pages even where captions agree: "Delete" belongs to the diary page, so the templates page
// registers "Delete Template" and shows it as "Delete".
QPushButton* TPreferencesForm::addPageButton(QLayout* layout, QWidget* parent, const QString& key,
                                             const QString& caption)
{
    auto* b = new QPushButton(caption.isEmpty() ? key : caption, parent);
    // The key is copied first because remove() changes the string it is called on. "Header Delete"
    // gives the object name "btnHeaderDelete".
    b->setObjectName(QStringLiteral("btn") + QString(key).remove(QLatin1Char(' ')));
    buttons.insert(key, b);
    // Left alignment keeps the button at its own width in a vertical box, where it would otherwise
    // stretch across the page. Other kinds of layout take it without an alignment.
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addWidget(b, 0, Qt::AlignLeft);
    else
        layout->addWidget(b);
    return b;
}

// Runs once the pages and their setting editors exist, since it finds the editors by page and
// column name, and once m_admin can be read, since the HIP link and the web-link lists are set
// from its current values before the method returns.
void TPreferencesForm::addPageExtras()
{
    // Blank applicant cards are printed by the record-card report of the reports subsystem.
    QWidget* cards = Page(QStringLiteral("Applicant Card Print"));
    QPushButton* print = addPageButton(cards->layout(), cards, QStringLiteral("Print"));
    print->setEnabled(false);
    print->setToolTip(QStringLiteral("The applicant record card report is not part of this installation"));
    qobject_cast<QVBoxLayout*>(cards->layout())->addStretch();

    QWidget* applicants = Page(QStringLiteral("Applicant Options"));
    auto* gdprRow = new QWidget(applicants);
    auto* gdprLayout = new QHBoxLayout(gdprRow);
    gdprLayout->setContentsMargins(0, 8, 0, 0);
    connect(addPageButton(gdprLayout, gdprRow, QStringLiteral("Clear all applicants GDPR Settings")),
            &QPushButton::clicked, this, &TPreferencesForm::btnClearGDPRClick);
    gdprLayout->addStretch();
    addToPage(applicants, gdprRow);

    // Bank holidays and the deletion of old entries work on the diary's own store.
    QWidget* diary = Page(QStringLiteral("General Diary"));
    auto* holidays = new QWidget(diary);
    auto* holidayRow = new QHBoxLayout(holidays);
    holidayRow->setContentsMargins(0, 0, 0, 0);
    QPushButton* editHolidays = addPageButton(holidayRow, holidays, QStringLiteral("Edit Bank Holidays"));
    // Replaces the object name derived from the key, "btnEditBankHolidays"; the entry in the
    // buttons map keeps the key "Edit Bank Holidays".
    editHolidays->setObjectName(QStringLiteral("btnHolidays"));
    // The holiday editor belongs to another subsystem, so the button follows whether its request
    // is registered and cannot be clicked while nothing would answer it.
    EnableWhileRegistered(editHolidays, &Registered<THolidayEditorRequest>);
    // The editor stores what it is left with; the diary follows the change notice.
    connect(editHolidays, &QPushButton::clicked, this, [this] { OpenModal(this, THolidayEditorRequest{.owner = this}); });
    holidayRow->addStretch();
    addToPage(diary, holidays);
    auto* historic = new QGroupBox(QStringLiteral("Historic Diary Deletion"), diary);
    auto* historicRow = new QHBoxLayout(historic);
    historicRow->addWidget(new QLabel(QStringLiteral("Before Date"), historic));
    // Starts one month before the server's date rather than the workstation's. addMonths stays
    // within the shorter month: 31 March gives 28 February, or 29 in a leap year.
    auto* before = new QDateEdit(HWDataModule->ServerDate().addMonths(-1), historic);
    before->setObjectName(QStringLiteral("edBeforeDate"));
    before->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    before->setCalendarPopup(true);
    historicRow->addWidget(before);
    QPushButton* deleteOld = addPageButton(historicRow, historic, QStringLiteral("Delete"));
    deleteOld->setObjectName(QStringLiteral("btnDeleteDiary"));
    EnableWhileRegistered(deleteOld, &Registered<THistoricDiaryDeletionRequest>);
    // The lambda keeps the pointer to the date editor and reads its date at the click, so the
    // user's last choice counts and not the starting date.
    connect(deleteOld, &QPushButton::clicked, this, [this, before] { btnDeleteDiaryClick(before->date()); });
    historicRow->addStretch();
    addToPage(diary, historic);

    QWidget* fs = Page(QStringLiteral("Module Financial Services"));
    addToPage(fs, note(fs, QStringLiteral(
                               "Please note that if the referred email address is not filled in then it will be as if "
                               "the FS Module is not activated. If the Non-Referred Email Address is not filled in then "
                               "only referred emails will be sent. If the FS Module is activated then the following "
                               "fields are mandatory:\n\nMortgage Required, Referral Made, Initials and Reason for "
                               "Non-Referral (if Referral not made)\n\nApplicant: Title, Initials, Surname, Home "
                               "Telephone, Registration Date, Status, Purchase/Rent and Maximum Price to Pay.")));
    auto* fsButtons = new QWidget(fs);
    auto* fsRow = new QHBoxLayout(fsButtons);
    fsRow->setContentsMargins(0, 0, 0, 0);
    // Each entry holds the button's caption, the class ID of the list and the name ShowClasses is
    // given for it. The caption also serves as the button's key.
    const QList<std::tuple<QString, int, QString>> fsLists{
        {QStringLiteral("Feedback Options"), -26, QStringLiteral("FS Feedback")},
        {QStringLiteral("Outcome Options"), -27, QStringLiteral("FS Outcome")},
        {QStringLiteral("Non-Referral Options"), -28, QStringLiteral("FS Non-Referral")},
        {QStringLiteral("Cancellation Options"), -32, QStringLiteral("FS Cancellation")}};
    for (const auto& [caption, classID, cname] : fsLists) {
        // Copied into locals so that each click handler owns its values: fsLists is gone by the
        // time a button is clicked.
        const int id = classID;
        const QString name = cname;
        connect(addPageButton(fsRow, fsButtons, caption), &QPushButton::clicked, this,
                [this, id, name] { ShowClasses(id, id, name); });
    }
    fsRow->addStretch();
    addToPage(fs, fsButtons);

    // Technical support alone may say that every branch shares this database.
    if (auto* all = qobject_cast<QCheckBox*>(SettingEditor(Page(QStringLiteral("Company General")),
                                                           QStringLiteral("AllBranchesInOneDatabase"))))
        all->setEnabled(HWDataModule->Session.IsAdminUser());

    // The HIP link is offered only while HIPs are shown, and follows the setting at once.
    auto showHips = [this] {
        // Reads the record on each call and captures only this, so the same lambda serves now and
        // later from the change handler.
        const bool on = m_admin->FieldByName(QStringLiteral("ShowHips")).AsBoolean();
        QWidget* templates = Page(QStringLiteral("Property Templates Edit"));
        if (QWidget* hip = SettingEditor(templates, QStringLiteral("HIPLink"))) {
            hip->setVisible(on);
            // In a form layout the caption is a widget of its own; hiding the editor alone would
            // leave "HIPLink"'s label standing without a field.
            if (auto* form = qobject_cast<QFormLayout*>(hip->parentWidget()->layout()))
                if (QWidget* label = form->labelForField(hip))
                    label->setVisible(on);
        }
    };
    // The change handler runs only on changes, so the stored setting has to be applied once here.
    showHips();

    // The web links: the classes that have a name, and each class's values.
    auto* classCombo = qobject_cast<QComboBox*>(SettingEditor(Page(QStringLiteral("Options Letters")),
                                                              QStringLiteral("WebPropClass")));
    const TClassifications& classes = HWDataModule->Classifications;
    if (classCombo) {
        // Only classes 1 to 10 can be chosen, in order of their ID. The item shows the class name
        // and carries the ID as its data; a class without a name is left out.
        for (int id = 1; id <= 10; ++id) {
            if (classes.ClassHasName(id)) {
                for (const TClassRow& c : classes.memTblClasses)
                    if (c.ClassID == id)
                        classCombo->addItem(c.ClassName, id);
            }
        }
    }
    auto fillValues = [this] {
        // The chosen class decides what all three value combos offer. With a class below 1 they
        // end up empty and disabled.
        const int classID = m_admin->FieldByName(QStringLiteral("WebPropClass")).AsInteger();
        QWidget* page = Page(QStringLiteral("Options Letters"));
        for (const char* column : {"WebPropVal", "WebPropVal2", "WebPropVal3"}) {
            auto* combo = qobject_cast<QComboBox*>(SettingEditor(page, QString::fromLatin1(column)));
            if (!combo)
                continue;
            // The old items belong to the class chosen before, so they go even when no new ones
            // follow.
            combo->clear();
            combo->setEnabled(classID >= 1);
            if (classID < 1)
                continue;
            // Value 0 comes first for every class, and is the only choice when the class has no
            // pick list.
            combo->addItem(QStringLiteral("*** Any ***"), 0);
            // The class number is padded to two digits: class 4 looks up "ClassVal04Combo", class
            // 10 "ClassVal10Combo".
            const QString listName = QStringLiteral("ClassVal%1Combo").arg(classID, 2, 10, QLatin1Char('0'));
            if (const TPickList* values = HWDataModule->PickLists().Find(listName))
                for (const TPickItem& item : values->Items())
                    combo->addItem(item.Description, item.Value);
        }
        // Clearing the combos lost their selection. The reload comes after all three are filled,
        // so that the stored values can be matched to items that now exist.
        m_adminLinks->Reload();
    };
    // Fills the lists for the stored class; it runs before the change handler below is set, so
    // this first reload cannot call it.
    fillValues();
    // The handler holds copies of showHips and fillValues. They capture nothing but this, so they
    // stay valid after this method has returned. Field names are compared without regard to case.
    m_adminLinks->OnFieldChanged = [this, showHips, fillValues](const QString& field) {
        if (field.compare(QLatin1String("ShowHips"), Qt::CaseInsensitive) == 0)
            showHips();
        else if (field.compare(QLatin1String("WebPropClass"), Qt::CaseInsensitive) == 0)
            fillValues();
        else if (field.compare(QLatin1String("BannerRTF"), Qt::CaseInsensitive) == 0)
            // The main window shows a changed banner again from this time.
            m_admin->FieldByName(QStringLiteral("BannerAmendDT")).SetAsDateTime(HWDataModule->ServerNow());
    };
}

// Nothing is deleted unless the user picks "Delete", the caption given to the mbYes button; any
// other way out of the question ends here. The date in the question is the one passed on, so the
// user confirms exactly what will be applied.
void TPreferencesForm::btnDeleteDiaryClick(const QDate& before)
{
    if (ShowMessageDlg(this,
                       QStringLiteral("This will delete all non-recurring diary entries before ") + before.toString(QStringLiteral("dd/MM/yyyy")),
                       mtWarning, {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    int count = 0;
    {
        // The inner block ends the wait cursor before the result message appears, and so does the
        // same block in btnClearGDPRClick.
        TWaitCursor wait;
        // The diary's module does the work, and its answer to the request is the number of entries
        // deleted.
        count = ModuleRegistry::instance().open(THistoricDiaryDeletionRequest{before});
    }
    ShowMessageDlg(this, QStringLiteral("%1 Diary entries deleted").arg(count), mtInformation, {mbOK});
}

void TPreferencesForm::btnClearGDPRClick()
{
    // Clearing touches every applicant's client at once and cannot be undone: ask first.
    if (ShowMessageDlg(this, MsgClearGDPR, mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Clear"), QStringLiteral("Don't Clear")})
        != mrYes)
        return;
    int count = 0;
    {
        TWaitCursor wait;
        // Works on the database directly, without a module request, and returns the number of
        // clients shown in the message.
        count = ClearApplicantsGDPR(HWDataModule->dbHollowmere());
    }
    ShowMessageDlg(this, QStringLiteral("%1 clients' GDPR settings cleared").arg(count), mtInformation, {mbOK});
}

} // namespace hlm

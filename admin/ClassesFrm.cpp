/*
 * Edits classes (NewClasses) and their values (SubClasses) for the ClassID range given to
 * OpenTables, which must be called before the tables are used. The range decides what is shown:
 * one ClassID hides the class list, and the range end selects the extra columns and the meaning of
 * Map. The values table follows the current class as its master. Posts and deletions are repeated
 * in the data module's loaded classifications, because ClassesRules takes the next free ClassID
 * and SubID from there and not from the tables.
 */
#include "admin/ClassesFrm.h"

#include "shell/record/AdminListBar.h"
#include "shell/record/AdminListFrm.h"
#include "admin/ClassesRules.h"
#include "shell/common/ColourEdit.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "platform/db/Guid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"

#include <QColor>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hlm {

namespace {

enum class MapView { None, Colour, AppliesTo, Mapping };

// Map holds a different thing for different classifications: a colour, whom the value applies to,
// or a portal mapping. The choice rests on the range end alone, so the property classes are
// recognised by PropertyClassLast. Any other number hides the column.
MapView mapViewOf(int rangeEnd)
{
    switch (rangeEnd) {
    case PropertyClassLast: return MapView::Mapping;
    case -1:
    case -31: return MapView::Colour;
    case -3:
    case -4: return MapView::AppliesTo;
    default: return MapView::None;
    }
}

const QList<QPair<QString, int>>& portalMappings()
{
    static const QList<QPair<QString, int>> list = {
        {QStringLiteral("None"), 0},           {QStringLiteral("Age: Modern"), 33},
        {QStringLiteral("Age: New"), 34},      {QStringLiteral("Age: Period"), 29},
        {QStringLiteral("Age: Post-War"), 32}, {QStringLiteral("Age: Pre-War"), 31},
        {QStringLiteral("Age: Victorian"), 30}, {QStringLiteral("Garden: 1+ Acres"), 23},
        {QStringLiteral("Garden: Large"), 22}, {QStringLiteral("Garden: Small"), 21},
        {QStringLiteral("Style: Detached"), 37}, {QStringLiteral("Style: End of Terrace"), 42},
        {QStringLiteral("Style: Semi-Detached"), 38}, {QStringLiteral("Style: Terraced"), 5},
        {QStringLiteral("Style: Town House"), 6}, {QStringLiteral("Type: Apartment/Flat"), 1},
        {QStringLiteral("Type: Bungalow"), 36}, {QStringLiteral("Type: Cottage"), 2},
        {QStringLiteral("Type: House"), 35},   {QStringLiteral("Type: Maisonette"), 9}};
    return list;
}

// The shared lists themselves, by reference: changes made here are seen by everything that reads
// them through HWDataModule.
TClassifications& loaded()
{
    return HWDataModule->Classifications;
}

} // namespace

TNewClassesForm::TNewClassesForm(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("NewClassesForm"));
    setWindowTitle(QStringLiteral("Property Classifications"));
    m_classesPanel = new QWidget(this);
    barClasses = new TAdminListBar(m_classesPanel, QStringLiteral("barClasses"));
    gClasses = new TGrid(m_classesPanel);
    gClasses->setObjectName(QStringLiteral("gClasses"));
    auto* classesLayout = new QVBoxLayout(m_classesPanel);
    classesLayout->setContentsMargins(0, 0, 0, 0);
    classesLayout->addWidget(barClasses);
    classesLayout->addWidget(gClasses, 1);
    auto* values = new QWidget(this);
    barSubClasses = new TAdminListBar(values, QStringLiteral("barSubClasses"));
    barSubClasses->AskOnCancel = false;
    barSubClasses->DeleteQuestion = MsgDeleteClassEntry;
    barClasses->DeleteQuestion = MsgDeleteClassEntry;
    gSubClasses = new TGrid(values);
    gSubClasses->setObjectName(QStringLiteral("gSubClasses"));
    gSubClasses->SetSwallowInsertDelete(true);
    gClasses->SetSwallowInsertDelete(true);
    auto* valuesLayout = new QVBoxLayout(values);
    valuesLayout->setContentsMargins(0, 0, 0, 0);
    valuesLayout->addWidget(barSubClasses);
    valuesLayout->addWidget(gSubClasses, 1);
    edColour = new TColourEdit(values);
    edColour->setObjectName(QStringLiteral("edColour"));
    edColour->hide();
    valuesLayout->addWidget(edColour);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_classesPanel, 2);
    layout->addWidget(values, 3);
    resize(820, 480);

    // A limit of 0 marks a range whose classes are fixed, so nothing can be added. With a limit of
    // 5, the fifth class turns adding off.
    barClasses->CanAdd = [this] { return ClassLimit(RangeEnd) > 0 && classCount() < ClassLimit(RangeEnd); };
    barClasses->OnNewRow = [this](TDataSet& ds) { classesAfterInsert(ds); };
    // The database goes first: if DeleteClass throws, the loaded lists still hold the class. The
    // ID and GUID are read before the row disappears, and both tables are then reloaded because
    // the class's values were deleted with it.
    barClasses->DeleteRow = [this](TDataSet& ds) {
        const TWaitCursor wait;
        const int classID = ds.FieldByName(QStringLiteral("ClassID")).AsInteger();
        DeleteClass(AdminDb(), classID, ds.FieldByName(QStringLiteral("GUID")).AsString());
        RemoveClassRow(loaded(), classID);
        m_classes->Refresh();
        m_values->Refresh();
    };
    // A new value copies its ClassID and ClassGUID from the current class row, so there must be
    // one and it must not be in the middle of an edit.
    barSubClasses->CanAdd = [this] {
        return m_classes && m_classes->Active() && !m_classes->IsEmpty() && !IsEditing(m_classes.get());
    };
    barSubClasses->CanDelete = [this] { return !IsEditing(m_classes.get()); };
    barSubClasses->OnNewRow = [this](TDataSet& ds) { subClassesAfterInsert(ds); };
    barSubClasses->DeleteRow = [this](TDataSet& ds) {
        const TWaitCursor wait;
        // Both numbers are needed to find the value in the loaded lists, as a SubID is unique only
        // within its class.
        const int classID = ds.FieldByName(QStringLiteral("ClassID")).AsInteger();
        const int subID = ds.FieldByName(QStringLiteral("SubID")).AsInteger();
        DeleteClassValue(AdminDb(), classID, subID, ds.FieldByName(QStringLiteral("GUID")).AsString());
        RemoveSubClassRow(loaded(), classID, subID);
        m_values->Refresh();
    };
}

TNewClassesForm::~TNewClassesForm()
{
    // The bars and grids are child widgets, destroyed only after this class's members, so they
    // must drop their tables here. The links then go before the values table they watch, and the
    // values before m_classes, their master, which is left to the normal destruction of members.
    barSubClasses->SetDataSet(nullptr);
    barClasses->SetDataSet(nullptr);
    gSubClasses->SetDataSet(nullptr);
    gClasses->SetDataSet(nullptr);
    m_valueLinks.reset();
    m_values.reset();
}

// Gives 0 before OpenTables has run, so the bar's CanAdd can ask at any time.
int TNewClassesForm::classCount()
{
    return m_classes && m_classes->Active() ? m_classes->RecordCount() : 0;
}

void TNewClassesForm::OpenTables(int RStart, int REnd, const QString& CName)
{
    RangeStart = RStart;
    RangeEnd = REnd;
    // Equal ends mean one fixed classification, whose class row is created if need be and whose
    // class list stays hidden.
    const bool single = RStart == REnd;
    QSqlDatabase& db = AdminDb();

    // OpenTables can be called again for another range, so the widgets release the old tables
    // before these are replaced.
    barSubClasses->SetDataSet(nullptr);
    barClasses->SetDataSet(nullptr);
    gSubClasses->SetDataSet(nullptr);
    gClasses->SetDataSet(nullptr);
    // The colour editor's links watch the values table: they go before it does.
    m_valueLinks.reset();
    // The values also go before m_classes is assigned below, since that destroys the table they
    // have as master.
    m_values.reset();

    // Classes.
    TGridColumn id = TGridColumn::Field(QStringLiteral("ClassID"), QStringLiteral("ClassID"), QStringLiteral("ID"));
    id.ReadOnly = true;
    id.Width = 40;
    // Only the displayed text changes: an applicant class stored as -11 appears as 1, while the
    // field keeps -11.
    id.OnGetText = [](const QVariant& v) { return QString::number(AbsClassID(v.toInt())); };
    TGridColumn name = TGridColumn::Field(QStringLiteral("ClassName"), QStringLiteral("ClassName"),
                                          QStringLiteral("Classification Name"));
    name.Width = 180;
    gClasses->SetColumns({id, name});
    m_classes = std::make_unique<TTable>(db, QStringLiteral("NewClasses"));
    m_classes->SetName(QStringLiteral("tblNewClasses"));
    // BETWEEN finds nothing when its first bound is the larger, so the ends are sorted: a range
    // from -15 to -11 works in whichever order it is passed.
    m_classes->SetWhere(QStringLiteral("ClassID BETWEEN ? AND ?"), {std::min(RStart, REnd), std::max(RStart, REnd)});
    // Negative classes are sorted downwards so that their displayed numbers rise: -11, -12, -13
    // appear as 1, 2, 3.
    m_classes->SetIndexFieldNames(RangeEnd < 0 ? QStringLiteral("ClassID DESC") : QStringLiteral("ClassID"));
    // Set before the table is opened and the missing class is posted below, so that this row
    // reaches the loaded list too.
    m_classes->BeforePost = [](TDataSet& ds) {
        StoreClassRow(loaded(), ds.FieldByName(QStringLiteral("ClassID")).AsInteger(),
                      ds.FieldByName(QStringLiteral("ClassName")).AsString());
    };
    m_classes->Open();
    // The ID is REnd itself. classesAfterInsert would not do here, as NextClassID gives 0 for a
    // range without a class limit. The name is cut to 20 characters.
    if (single && !m_classes->Locate(QStringLiteral("ClassID"), REnd)) {
        m_classes->Append();
        m_classes->FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid());
        m_classes->FieldByName(QStringLiteral("ClassID")).SetAsInteger(REnd);
        m_classes->FieldByName(QStringLiteral("ClassName")).SetAsString(CName.left(20));
        m_classes->Post();
    }
    // The values follow the current class row, so one must be chosen even when the class list is
    // hidden.
    m_classes->First();
    gClasses->SetDataSet(m_classes.get());
    barClasses->SetDataSet(m_classes.get(), gClasses);
    m_classesPanel->setVisible(!single);

    // Values.
    TGridColumn no = TGridColumn::Field(QStringLiteral("SubID"), QStringLiteral("SubID"), QStringLiteral("No"));
    no.ReadOnly = true;
    no.Width = 40;
    TGridColumn desc = TGridColumn::Field(QStringLiteral("SubName"), QStringLiteral("SubName"),
                                          QStringLiteral("Description"));
    desc.Width = 240;
    TGridColumn def = TGridColumn::Field(QStringLiteral("Def"), QStringLiteral("Def"),
                                         REnd == -28 ? QStringLiteral("Excl") : QStringLiteral("Default"));
    // Def is shown for these three classifications only; elsewhere new values still get false in
    // it.
    def.Visible = REnd == -26 || REnd == -27 || REnd == -28;
    TGridColumn map = TGridColumn::Field(QStringLiteral("Map"), QStringLiteral("Map"));
    map.Width = 160;
    switch (mapViewOf(REnd)) {
    case MapView::None: map.Visible = false; break;
    case MapView::Colour:
        map.Caption = QStringLiteral("Colour");
        map.OnGetText = [](const QVariant& v) { return ColorFromTColor(v.toLongLong()).name(); };
        map.ReadOnly = true; // chosen with the colour button below
        break;
    case MapView::AppliesTo:
        map.Caption = QStringLiteral("Applies To");
        map.Values = AdminValues({{QStringLiteral("Both"), 0}, {QStringLiteral("Vendor"), 1},
                                  {QStringLiteral("Purchaser"), 2}});
        break;
    case MapView::Mapping:
        map.Caption = QStringLiteral("Mapping");
        map.Values = AdminValues(portalMappings());
        break;
    }
    gSubClasses->SetColumns({no, desc, def, map});
    m_values = std::make_unique<TTable>(db, QStringLiteral("SubClasses"));
    m_values->SetName(QStringLiteral("tblSubClasses"));
    m_values->SetIndexFieldNames(QStringLiteral("ClassID;SubID"));
    m_values->SetMasterSource(m_classes.get(), QStringLiteral("ClassID"), QStringLiteral("ClassID"));
    m_values->BeforePost = [this](TDataSet& ds) { subClassesBeforePost(ds); };
    m_values->Open();
    // Classification -2 is never left without a value. The row is appended directly and not
    // through the bar, so its defaults are filled in by calling subClassesAfterInsert.
    if (single && REnd == -2 && m_values->IsEmpty()) {
        m_values->Append();
        subClassesAfterInsert(*m_values);
        m_values->FieldByName(QStringLiteral("SubName")).SetAsString(QStringLiteral("Unknown"));
        m_values->Post();
    }
    gSubClasses->SetDataSet(m_values.get());
    barSubClasses->SetDataSet(m_values.get(), gSubClasses);
    // Made anew for each values table, as the links are bound to the table given to them.
    m_valueLinks = std::make_unique<TFieldLinks>(*m_values);
    m_valueLinks->LinkUser(edColour, QStringLiteral("Map"));
    edColour->setVisible(mapViewOf(REnd) == MapView::Colour);
    barClasses->UpdateActions();
}

void TNewClassesForm::aSaveExecute()
{
    // Without a class in edit there is nothing to post. Only the class row is saved here, not a
    // value being edited.
    if (!aSaveUpdate())
        return;
    try {
        HWDataModule->OptimisticPost(*m_classes);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

bool TNewClassesForm::aSaveUpdate() const
{
    return m_classes && IsEditing(m_classes.get());
}

// The number comes from the loaded list, so a class missing there would have its number given out
// again. Gaps are filled first: with -11 and -13 in use, the new class gets -12.
void TNewClassesForm::classesAfterInsert(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid());
    ds.FieldByName(QStringLiteral("ClassID")).SetAsInteger(NextClassID(loaded(), RangeStart, RangeEnd));
}

// Reads the current row of m_classes, which must be the class that is to own the value. Map starts
// at 0, which is "Both" or "None" where the column offers a choice.
void TNewClassesForm::subClassesAfterInsert(TDataSet& ds)
{
    const int classID = m_classes->FieldByName(QStringLiteral("ClassID")).AsInteger();
    ds.FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid());
    ds.FieldByName(QStringLiteral("ClassGUID")).SetAsString(m_classes->FieldByName(QStringLiteral("GUID")).AsString());
    ds.FieldByName(QStringLiteral("ClassID")).SetAsInteger(classID);
    ds.FieldByName(QStringLiteral("SubID")).SetAsInteger(NextSubID(loaded(), classID));
    ds.FieldByName(QStringLiteral("Def")).SetAsBoolean(false);
    ds.FieldByName(QStringLiteral("Map")).SetAsInteger(0);
}

// Copies the whole row into the loaded list, so the next call of NextSubID counts this number as
// used.
void TNewClassesForm::subClassesBeforePost(TDataSet& ds)
{
    TSubClassRow row;
    row.ClassID = ds.FieldByName(QStringLiteral("ClassID")).AsInteger();
    row.SubID = ds.FieldByName(QStringLiteral("SubID")).AsInteger();
    row.SubName = ds.FieldByName(QStringLiteral("SubName")).AsString();
    row.Def = ds.FieldByName(QStringLiteral("Def")).AsBoolean();
    row.Map = ds.FieldByName(QStringLiteral("Map")).AsInteger();
    StoreSubClassRow(loaded(), row);
}

} // namespace hlm

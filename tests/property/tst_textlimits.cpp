/*
 * Opens record windows and dialogs and compares the length limit of their text editors with the
 * column widths of the catalogue. For a record window, boundTexts lists the editors that have a
 * width, typeInto forces in a value one character too long, and the window's own save must then
 * refuse it with a single message and leave the stored value as it was. The dialogs are only
 * compared, since nothing is saved there. The cases share nothing but the fixture f, which
 * supplies the database, the data module and the test property.
 */
#include "AddressFrm.h"
#include "ClientFrm.h"
#include "ColumnWidths.h"
#include "DialogRunner.h"
#include "FieldLinks.h"
#include "HouseAdvertising.h"
#include "HouseValuation.h"
#include "HouseWindowFixture.h"
#include "HWMisc.h"
#include "MandatoryFrm.h"
#include "Sql.h"
#include "SqlDataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace hlm;

namespace {

// One editor bound through the shared links to a text column of the catalogue.
struct BoundText {
    QString field;
    QString table;
    int width = 0;
    // // Not owned: the editor belongs to the open window, so a BoundText must not outlive it.
    QWidget* editor = nullptr;
};

// Every editor of the links whose field is a text column of the catalogue
// with a width (CHAR(n), VARCHAR(n)).
QList<BoundText> boundTexts(TFieldLinks& links)
{
    QList<BoundText> out;
    // // The pointer form of the cast gives null for another kind of data set instead of throwing.
    // The list is then empty, which the caller treats as a failure.
    auto* ds = dynamic_cast<TSqlDataSet*>(&links.DataSet());
    if (!ds)
        return out;
    for (const QString& field : links.Fields()) {
        const int width = CatalogueTextWidth(ds->UpdateTable(), field);
        // // A width of 0 or less leaves the field out, so b.width + 1 is at least 2 characters
        // for whatever gets into the list.
        if (width > 0)
            out.append({field, ds->UpdateTable(), width, links.Editor(field)});
    }
    return out;
}

// // Finds the line edit that carries the length limit, either the editor itself or the one inside
// a combo box. The result is null for a memo and for a combo box that is not editable, and the
// caller then skips the comparison of lengths.
QLineEdit* lineOf(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line;
    auto* combo = qobject_cast<QComboBox*>(editor);
    return combo ? combo->lineEdit() : nullptr;
}

// Types a text into the editor as a user would (its limit lifted first: this
// stands for a value that comes in longer than the editor would take).
bool typeInto(QWidget* editor, const QString& text)
{
    // (An editable combo box stores a choice from its list, not what is typed.)
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // // False means that the editor can't be tried this way, not that the test failed: the
        // caller moves on to the next field.
        if (line->isReadOnly() || !line->isEnabled() || line->echoMode() != QLineEdit::Normal)
            return false;
        // // With the column's limit still on, a width of 30 would cut 31 typed characters to 30,
        // and the comparison below would return false.
        line->setMaxLength(32767);
        line->selectAll();
        line->del();
        QTest::keyClicks(line, text);
        // // Compared because a mask, a validator or a handler may change what was typed, and the
        // refusal means something only if the whole text went in.
        return line->text() == text;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        if (memo->isReadOnly())
            return false;
        memo->selectAll();
        QTest::keyClicks(memo, text);
        return memo->toPlainText() == text;
    }
    return false;
}

} // namespace

// The editors of the record windows hold what their columns hold, from the
// catalogue; a longer value is refused on saving with the program's words,
// naming the field, before the database sees it.
class TstTextLimits : public test::HouseWindowTest {
    Q_OBJECT
private slots:
    // // Qt Test calls the _data function first and then runs the test once for each row it added.
    void editorsHoldTheColumnsWidth_data();
    void editorsHoldTheColumnsWidth();
    void dialogsHoldTheColumnsWidth();
};

void TstTextLimits::editorsHoldTheColumnsWidth_data()
{
    QTest::addColumn<QString>("window");
    // The record windows whose pages bind text columns of a width.
    for (const char* window : {"property", "advertising", "valuation"})
        QTest::newRow(window) << window;
}

void TstTextLimits::editorsHoldTheColumnsWidth()
{
    QFETCH(QString, window);
    const QString house = f.addProperty(QStringLiteral("9 Width Way"), {{"SaleStatusInt", 1}, {"LeaseInt", 2}});
    // // Just one of the two windows is created. Both pointers are declared before the lambdas
    // that capture them by reference, so they outlive them, and links points into the window that
    // was opened.
    std::unique_ptr<THouseDetailsForm> property;
    std::unique_ptr<THouseRowForm> row;
    TFieldLinks* links = nullptr;
    std::function<bool()> save;
    std::function<void()> discard;
    if (window == QLatin1String("property")) {
        property = f.openWindow(house);
        links = &property->HouseLinks();
        // // Leaving the record is the property window's way to save; the other two have
        // SaveChanges. Either must return false for a refused value.
        save = [&property] { return property->CanLeaveRecord(); };
        discard = [&property] { property->DiscardRecord(); };
    } else {
        const QString vendor = vendorClientOf(house);
        if (window == QLatin1String("advertising"))
            row = std::make_unique<THouseAdvertisingForm>(nullptr, nullptr, house, false, f.dm());
        else
            row = std::make_unique<THouseValuationForm>(nullptr, nullptr, house, vendor, false, f.dm());
        row->show();
        // // Lets the events caused by show() be delivered before the links and editors are used.
        QCoreApplication::processEvents();
        links = &row->links();
        save = [&row] { return row->SaveChanges(); };
        // // Undoing takes two steps here, first on the data set and then on the links, where the
        // property window has one call for it.
        discard = [&row] {
            row->qHouses().Cancel();
            row->links().Reload();
        };
    }
    const QList<BoundText> bound = boundTexts(*links);
    QVERIFY(!bound.isEmpty());
    int refused = 0;
    for (const BoundText& b : bound) {
        const QString where = b.table + QLatin1Char('.') + b.field;
        QVERIFY2(b.editor, qPrintable(where));
        // // This has to come before typeInto, which raises the limit to 32767 and leaves it
        // there.
        if (QLineEdit* line = lineOf(b.editor))
            QVERIFY2(line->maxLength() == b.width, qPrintable(where + QStringLiteral(": %1").arg(line->maxLength())));
        // One character more, typed through the links, is refused when saved.
        if (!b.editor->isEnabled() || !typeInto(b.editor, QString(b.width + 1, QLatin1Char('w'))))
            continue;
        // // Read before the save, for comparison afterwards. Houses is keyed by its own GUID, any
        // other bound table by HouseGUID.
        const QVariant stored = sql::scalar(f.db(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                         .arg(b.field, b.table,
                                                              b.table == QLatin1String("Houses")
                                                                  ? QStringLiteral("\"GUID\"")
                                                                  : QStringLiteral("HouseGUID")),
                                            {house});
        // // A new runner for each field, so that seen() holds the messages of this one save. The
        // answer is queued before save() because the dialog opens inside that call.
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        QVERIFY2(!save(), qPrintable(where));
        QCOMPARE(runner.faults(), 0);
        QVERIFY2(runner.seen().size() == 1, qPrintable(where));
        const QString told = runner.seen().first().text;
        // // For a column of 30, 31 characters were typed and the message must say "it holds at
        // most 30 characters."
        QVERIFY2(told.contains(QStringLiteral("is too long: it holds at most %1 characters.").arg(b.width)),
                 qPrintable(where + QStringLiteral(": ") + told));
        // // The field's name stands in front of " is too long", so a message that starts with "
        // is" has lost its name.
        QVERIFY2(!told.startsWith(QStringLiteral(" is")), qPrintable(where));
        // Nothing reached the database.
        QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                         .arg(b.field, b.table,
                                              b.table == QLatin1String("Houses") ? QStringLiteral("\"GUID\"")
                                                                                 : QStringLiteral("HouseGUID")),
                             {house}),
                 stored);
        // // Without this the long value would stay in the record, and the next save could be
        // refused because of this field instead of the one being tried.
        discard();
        ++refused;
    }
    // // Fields that can't be typed into are skipped above, so without this check a window where
    // all were skipped would pass.
    QVERIFY(refused > 0);
}

// Dialogs that hand their values on to columns take the widths from the catalogue too.
void TstTextLimits::dialogsHoldTheColumnsWidth()
{
    TAddressForm address(nullptr, TAddressFormSettings{});
    const QList<std::pair<QLineEdit*, const char*>> lines{
        {address.edHouseNameNo, "Address_HouseNo"}, {address.edStreet, "Address_Street"},
        {address.edLine1, "Address_Line1"},         {address.edLine2, "Address_Line2"},
        {address.cbTown->lineEdit(), "Address_Town"}, {address.cbCounty->lineEdit(), "Address_County"},
        {address.cbCountry->lineEdit(), "Address_Country"}};
    // // One dialog serves three tables, so each of the seven editors is compared three times. The
    // test thus also fails when Houses, Clients and Branches disagree on the width of an address
    // column.
    for (const auto& [line, column] : lines) {
        for (const char* table : {"Houses", "Clients", "Branches"})
            QCOMPARE(line->maxLength(), CatalogueTextWidth(table, QLatin1String(column)));
    }
    TClientForm client(nullptr, nullptr, nullptr, QString(), 0, false, false, false);
    for (const auto& [line, column] :
         QList<std::pair<QLineEdit*, const char*>>{{client.edSurname, "Surname"},
                                                   {client.edInitials, "Initials"},
                                                   {client.edFirstNames, "FirstNames"},
                                                   {client.edGreeting, "Greeting"},
                                                   {client.edCompany, "Company"},
                                                   {client.cbTitle->lineEdit(), "Salutation"}})
        QCOMPARE(line->maxLength(), CatalogueTextWidth(QStringLiteral("Clients"), QLatin1String(column)));
    TMandatoryForm company(nullptr);
    // // Each entry names its table, as this dialog fills columns of both Admin and Branches.
    for (const auto& [line, table, column] : QList<std::tuple<QLineEdit*, const char*, const char*>>{
             {company.edCompanyName, "Admin", "CompanyName"},
             {company.edBranchName, "Branches", "BranchName"},
             {company.edTelNo, "Branches", "BranchTel"},
             {company.edEmail, "Branches", "BranchEmail"},
             {company.edStreet, "Branches", "Address_Street"},
             {company.edPostcode, "Branches", "Address_PostCode"}})
        QCOMPARE(line->maxLength(), CatalogueTextWidth(QLatin1String(table), QLatin1String(column)));
}

// // The .moc file has to be included here because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TstTextLimits)
#include "tst_textlimits.moc"

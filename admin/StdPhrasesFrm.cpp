/*
 * Lists the phrases with a plain-text preview of their stored HTML, and edits the HTML through a
 * separate editor. The bar's action and a double-click on the preview both lead to EditPhraseText,
 * which carries the field through a temporary QTextEdit and posts the result.
 */
#include "admin/StdPhrasesFrm.h"

#include "shell/record/AdminListBar.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWRichEdit.h"

#include <QAction>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace hlm {

TStdPhrasesForm::TStdPhrasesForm(QWidget* parent) : TAdminListForm(parent, QStringLiteral("Standard Phrases"))
{
    setObjectName(QStringLiteral("StdPhrasesForm"));
    auto table = std::make_unique<TTable>(AdminDb(), QStringLiteral("Phrases"));
    table->SetIndexFieldNames(QStringLiteral("PhraseName"));
    TGridColumn name = TGridColumn::Field(QStringLiteral("PhraseName"), QStringLiteral("PhraseName"), QStringLiteral("Name"));
    name.Width = 160;
    TGridColumn phrase = TGridColumn::Field(QStringLiteral("Phrase"), QStringLiteral("Phrase"), QStringLiteral("Phrase"));
    phrase.Width = 360;
    // The cell shows stripped text, so typing into it would replace the formatting with plain
    // text.
    phrase.ReadOnly = true;
    // Turns markup into one line: "<p>Dear <b>Sir</b></p>" shows as "Dear Sir", and line breaks
    // become single spaces.
    phrase.OnGetText = [](const QVariant& v) {
        return QTextDocumentFragment::fromHtml(v.toString()).toPlainText().simplified();
    };
    SetList(std::move(table), {name, phrase});
    grid->SetSwallowInsertDelete(false);
    bar->addSeparator();
    aEditPhrase = bar->addAction(QStringLiteral("..."), this, &TStdPhrasesForm::EditPhraseText);
    aEditPhrase->setToolTip(QStringLiteral("Edit the phrase"));
    connect(grid->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Column 1 is Phrase by the order passed to SetList; the two must change together.
        if (index.column() == 1)
            EditPhraseText();
    });
}

void TStdPhrasesForm::EditPhraseText()
{
    TDataSet* ds = DataSet();
    if (!ds || ds->IsEmpty())
        return;
    QTextEdit field;
    field.setHtml(ds->FieldByName(QStringLiteral("Phrase")).AsString());
    EditRichTextField(this, &field, QStringLiteral("Standard Phrases"), false);
    grid->BeginUpdate();
    try {
        // A row already in editing stays so, and its pending changes are posted together with the
        // phrase.
        if (ds->State() == dsBrowse)
            ds->Edit();
        ds->FieldByName(QStringLiteral("Phrase")).SetAsString(field.toHtml());
        HWDataModule->OptimisticPost(*ds);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    grid->EndUpdate();
}

} // namespace hlm

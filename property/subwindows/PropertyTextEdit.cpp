/*
 * Builds the formatted-text editors of one window and keeps them in m_edits, so that settings and
 * reloads reach them together. Call AddGroup for each editor first and Configure afterwards, since
 * Configure only touches the editors already in the list. The focus signal records the editor last
 * used in m_active, which InsertEntry writes to.
 */
#include "property/subwindows/PropertyTextEdit.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "property/HouseRowForm.h"
#include "shell/common/HWRichEdit.h"
#include "shell/data/Settings.h"

#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

TPropertyTextEditors::TPropertyTextEditors(QWidget* window) : QObject(window), m_window(window) {}

// The field name also forms the object names: "grp", "ed" and "btn" before it. The edit argument
// may be null.
QGroupBox* TPropertyTextEditors::AddGroup(const QString& caption, TDataSet& ds, const QString& field,
                                          TPropertyTextEdit** edit)
{
    auto* group = new QGroupBox(caption, m_window);
    group->setObjectName(QStringLiteral("grp") + field);
    auto* layout = new QVBoxLayout(group);
    auto* editor = new TPropertyTextEdit(group);
    editor->setObjectName(QStringLiteral("ed") + field);
    editor->Bind(ds, field);
    layout->addWidget(editor, 1);
    connect(editor, &TPropertyTextEdit::focused, this, [this, editor] { m_active = editor; });
    editor->OnInsertEntry = [this](const QString& name) { InsertEntry(name); };
    // Reads m_readOnly when clicked, so a later Configure still takes effect.
    AddGroupButton(group, QStringLiteral("Edit ") + caption,
                   [this, editor, caption] { EditRichTextField(m_window, editor, caption, m_readOnly); })
        ->setObjectName(QStringLiteral("btn") + field);
    m_edits.append(editor);
    if (edit)
        *edit = editor;
    return group;
}

// The phrases are read once and shared by the editors; calling again refreshes them. Read-only
// editors get no spell checker.
void TPropertyTextEditors::Configure(QSqlDatabase& db, const TAdminSettings& settings, TSpellChecker* spell,
                                     bool readOnly, std::function<void()> changed)
{
    m_readOnly = readOnly;
    const QStringList phrases = sql::firstColumn(db, QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
    for (TPropertyTextEdit* e : m_edits) {
        e->setReadOnly(readOnly);
        e->UseMetricConv = settings.UseMetricConv;
        e->setCapitalise(settings.CapitaliseFields);
        e->PhraseNames = phrases;
        e->OnUserChange = changed;
        if (spell && !readOnly)
            e->SetSpellChecker(spell);
    }
}

// m_active is a QPointer and turns null when its editor is deleted.
void TPropertyTextEditors::InsertEntry(const QString& name)
{
    if (m_active && !m_active->isReadOnly())
        InsertSymbolOrPhrase(name, m_active);
}

void TPropertyTextEditors::Reload()
{
    for (TPropertyTextEdit* e : m_edits)
        e->Reload();
}

} // namespace hlm

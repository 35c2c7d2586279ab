// The formatted-text editors of the advertising and particulars windows, each
// in a group with the button that opens it in the pop-up editor.
#pragma once

#include "shell/common/PropertyTextEdit.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QGroupBox;
class QSqlDatabase;

namespace hlm {

class TDataSet;
struct TAdminSettings;
class TSpellChecker;

// The formatted-text editors of one window: each in a group of its own with
// the button that edits it in the pop-up editor, typing with the agency's
// settings, and the editor last used, into which the pop-up menu's fractions,
// bullets and phrases go.
class TPropertyTextEditors : public QObject {
    Q_OBJECT
public:
    explicit TPropertyTextEditors(QWidget* window);

    // A group captioned so, holding an editor bound to the dataset's field.
    QGroupBox* AddGroup(const QString& caption, TDataSet& ds, const QString& field, TPropertyTextEdit** edit);
    // Measurements, capitals and the phrases of the database for every editor;
    // live spelling from spell (null: none); read-only in the archive.
    // changed runs after each change the user makes.
    void Configure(QSqlDatabase& db, const TAdminSettings& settings, TSpellChecker* spell, bool readOnly,
                   std::function<void()> changed);
    // Puts a fraction, a bullet or a phrase into the editor last used; nothing without one.
    void InsertEntry(const QString& name);
    // Shows the current row's texts again.
    void Reload();
    QTextEdit* ActiveMemo() const { return m_active; }

private:
    QWidget* m_window;
    QList<TPropertyTextEdit*> m_edits;
    QPointer<QTextEdit> m_active;
    bool m_readOnly = false;
};

} // namespace hlm

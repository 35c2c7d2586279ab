// The one editor of formatted text in a column: measurements converted as they
// are typed, sentences capitalised, live spelling, and the pop-up menu of
// fractions, bullets and standard phrases. Also how such a text is kept in its
// column.
#pragma once

#include "platform/text/SpellChecker.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <functional>

class QMenu;

namespace hlm {

class TDataSet;


// The column's bytes as the editor's document: stored text is HTML in UTF-8;
// anything else (plain text of older rows) is shown as plain text.
void LoadRichTextBlob(QTextDocument& doc, const QByteArray& blob);
// The document as the column keeps it: null for an empty document, else its HTML.
QByteArray RichTextBlob(const QTextDocument& doc);

// The word typed just before position (a run of characters that are not white
// space; quotes, apostrophes and full stops belong to the word, so 12'6" and
// 3.5m stay one word), and where it starts.
QString WordBefore(const QString& text, int position, int* start = nullptr);
// The word with its metric or imperial equivalent appended when it is a
// measurement (two characters or more, ending in ", ', M or m with a digit
// before that), else empty.
QString MetricConversionOf(const QString& word, bool useMetricConv);
// Whether a letter typed after this text starts a sentence: at the start, or
// after a full stop, "!" or "?" and white space, or at a new paragraph.
bool StartsSentence(const QString& textBefore);

class TPropertyTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TPropertyTextEdit(QWidget* parent = nullptr);

    bool UseMetricConv = false;
    bool Capitalise = false;
    // The phrase names the pop-up menu offers after the fractions and "Bullet".
    QStringList PhraseNames;
    // What a chosen menu entry does (the window inserts into its active editor).
    std::function<void(const QString& name)> OnInsertEntry;
    // Live spelling from the checker (null: none).
    void SetSpellChecker(TSpellChecker* spell);
    // The pop-up menu for a point of the viewport: spelling choices, the
    // fractions, "Bullet" and the phrases, then the editor's own entries.
    QMenu* createPopupMenu(const QPoint& viewportPos);

    // Binds the editor to a column of the dataset: shows the current row's text
    // (Reload), and a change the user makes puts the row into edit and writes
    // the column at once. OnUserChange runs after each such write.
    void Bind(TDataSet& ds, const QString& field);
    void Reload();
    std::function<void()> OnUserChange;
    // The dataset and column it is bound to; null when it is not bound.
    TDataSet* BoundDataSet() const { return m_ds; }
    QString BoundField() const { return m_field; }

signals:
    void focused();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void convertWordBeforeCursor();
    void writeBack();
    QPointer<TSpellChecker> m_spell;
    TDataSet* m_ds = nullptr;
    QString m_field;
    bool m_loading = false;
};

} // namespace hlm

// The one editor of formatted text in a column: measurements converted as they
// are typed, sentences capitalised, live spelling, and the pop-up menu of
// fractions, bullets and standard phrases. Also how such a text is kept in its
// column.
#pragma once

#include "shell/common/RichTextEdit.h"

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
class TPropertyTextEdit : public TRichTextEdit {
    Q_OBJECT
public:
    explicit TPropertyTextEdit(QWidget* parent = nullptr);

    bool UseMetricConv = false;
    // The phrase names the pop-up menu offers after the fractions and "Bullet".
    QStringList PhraseNames;
    // What a chosen menu entry does (the window inserts into its active editor).
    std::function<void(const QString& name)> OnInsertEntry;
    // Sentences start with a capital letter as they are typed.
    void setCapitalise(bool on) { setCapitals(on ? Capitals::SentenceStart : Capitals::None); }

    // Binds the editor to a column of the dataset: shows the current row's text
    // (Reload), and a change the user makes puts the row into edit and writes
    // the column at once. OnUserChange runs after each such write.
    void Bind(TDataSet& ds, const QString& field);
    void Reload();
    std::function<void()> OnUserChange;
    // The dataset and column it is bound to; null when it is not bound.
    TDataSet* BoundDataSet() const { return m_ds; }
    QString BoundField() const { return m_field; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The fractions, "Bullet" and the phrases.
    void addPopupEntries(QMenu* menu, const QPoint& viewportPos) override;

private:
    void convertWordBeforeCursor();
    void writeBack();
    TDataSet* m_ds = nullptr;
    QString m_field;
    bool m_loading = false;
};

} // namespace hlm

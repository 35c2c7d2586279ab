/*
 * Edits one dataset column as rich text and stores each change at once. Bind and Reload bring the
 * current row's bytes into the document; after that contentsChanged drives writeBack, which writes
 * the whole document to the column. m_loading keeps the first path from setting off the second. A
 * typed space goes through the base class first, and then the word before it may be replaced by
 * its converted form, which reaches the column the same way.
 */
#include "shell/common/PropertyTextEdit.h"

#include "platform/db/Dataset.h"
#include "platform/text/HWText.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace hlm {

void LoadRichTextBlob(QTextDocument& doc, const QByteArray& blob)
{
    const QString text = QString::fromUtf8(blob);
    if (Qt::mightBeRichText(text))
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    doc.setModified(false);
}

QByteArray RichTextBlob(const QTextDocument& doc)
{
    // Even an empty document yields HTML markup, so without this check a cleared text would be
    // stored as a non-empty value.
    if (doc.isEmpty())
        return {};
    return doc.toHtml().toUtf8();
}

QString WordBefore(const QString& text, int position, int* start)
{
    // A position outside the text is moved to its nearest end. In Hall 12'6" position 10 gives the
    // word 12'6" and start 5.
    int begin = std::clamp(position, 0, int(text.size()));
    const int end = begin;
    while (begin > 0 && !text.at(begin - 1).isSpace() && text.at(begin - 1) != QChar::ParagraphSeparator)
        --begin;
    if (start)
        *start = begin;
    return text.mid(begin, end - begin);
}

QString MetricConversionOf(const QString& word, bool useMetricConv)
{
    // The digit is looked for at size - 2, so a shorter word must be turned away first.
    if (!useMetricConv || word.size() < 2)
        return {};
    const QChar last = word.back();
    const bool unit = last == QLatin1Char('"') || last == QLatin1Char('\'') || last == QLatin1Char('M')
                      || last == QLatin1Char('m');
    if (!unit || !word.at(word.size() - 2).isDigit())
        return {};
    return AppendMetricConversion(word, true);
}

TPropertyTextEdit::TPropertyTextEdit(QWidget* parent) : TRichTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChanged, this, &TPropertyTextEdit::writeBack);
}

void TPropertyTextEdit::Bind(TDataSet& ds, const QString& field)
{
    m_ds = &ds;
    m_field = field;
    // No connection to the dataset is made, so Reload has to be called when the current row
    // changes, and the dataset must outlive the binding.
    Reload();
}

void TPropertyTextEdit::Reload()
{
    if (!m_ds)
        return;
    m_loading = true;
    const QByteArray blob = m_ds->Active() && m_ds->RecordCount() > 0 ? m_ds->FieldByName(m_field).AsBytes()
                                                                       : QByteArray();
    LoadRichTextBlob(*document(), blob);
    m_loading = false;
}

void TPropertyTextEdit::writeBack()
{
    if (m_loading || !m_ds || isReadOnly() || !m_ds->Active() || m_ds->RecordCount() == 0)
        return;
    // A row already being edited or inserted stays in that state.
    if (m_ds->State() == dsBrowse)
        m_ds->Edit();
    m_ds->FieldByName(m_field).SetAsBytes(RichTextBlob(*document()));
    if (OnUserChange)
        OnUserChange();
}

void TPropertyTextEdit::keyPressEvent(QKeyEvent* e)
{
    TRichTextEdit::keyPressEvent(e);
    if (UseMetricConv && !isReadOnly() && e->key() == Qt::Key_Space)
        convertWordBeforeCursor();
}

void TPropertyTextEdit::convertWordBeforeCursor()
{
    // The word is the one the space just ended; a failed conversion keeps the text.
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    // Less one for the space just typed: with "Hall 10' " the cursor is at 9, inBlock is 8 and the
    // word 10' starts at 5.
    const int inBlock = c.position() - block.position() - 1;
    if (inBlock < 1)
        return;
    int start = 0;
    const QString word = WordBefore(block.text(), inBlock, &start);
    const QString converted = MetricConversionOf(word, UseMetricConv);
    if (converted.isEmpty())
        return;
    QTextCursor replace(document());
    replace.setPosition(block.position() + start);
    replace.setPosition(block.position() + inBlock, QTextCursor::KeepAnchor);
    replace.insertText(converted);
}

void TPropertyTextEdit::addPopupEntries(QMenu* menu, const QPoint&)
{
    QStringList entries{QStringLiteral("\u00BC"), QStringLiteral("\u00BD"), QStringLiteral("\u00BE"),
                        QStringLiteral("Bullet")};
    entries += PhraseNames;
    for (const QString& name : entries) {
        QAction* a = menu->addAction(name);
        a->setEnabled(!isReadOnly());
        // The name is captured by value because the loop's list is gone by the time the entry is
        // clicked.
        connect(a, &QAction::triggered, this, [this, name] {
            if (OnInsertEntry)
                OnInsertEntry(name);
        });
    }
}

} // namespace hlm

#include "shell/common/CheckListEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>

namespace hlm {

TCheckListEdit::TCheckListEdit(TCheckListStore store, QWidget* parent) : QWidget(parent), m_store(store)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(2);
}

void TCheckListEdit::setItems(const QList<QPair<QString, int>>& items, int columns)
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_ids.clear();
    columns = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* box = new QCheckBox(items.at(i).first, this);
        m_grid->addWidget(box, i / columns, i % columns);
        m_boxes.append(box);
        m_ids.append(items.at(i).second);
        connect(box, &QCheckBox::clicked, this, &TCheckListEdit::valueChanged);
    }
}

void TCheckListEdit::setItemEnabled(int index, bool enabled)
{
    if (QCheckBox* b = box(index))
        b->setEnabled(enabled);
}

QVariant TCheckListEdit::value() const
{
    switch (m_store) {
    case TCheckListStore::Bits: {
        qint64 bits = m_otherBits;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                bits |= qint64(1) << i;
        }
        return bits;
    }
    case TCheckListStore::IndexText: {
        QStringList ids;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                ids << QString::number(m_ids.at(i));
        }
        return QString(QLatin1Char(';') + ids.join(QLatin1Char(',')));
    }
    case TCheckListStore::TaggedIds: {
        QString text;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                text += QLatin1Char('#') + QString::number(m_ids.at(i)) + QStringLiteral("#,");
        }
        return text;
    }
    }
    return {};
}

void TCheckListEdit::setValue(const QVariant& value)
{
    const QSignalBlocker block(this);
    switch (m_store) {
    case TCheckListStore::Bits: {
        const qint64 bits = value.toLongLong();
        qint64 mine = 0;
        for (int i = 0; i < m_boxes.size(); ++i) {
            mine |= qint64(1) << i;
            m_boxes.at(i)->setChecked(bits & (qint64(1) << i));
        }
        m_otherBits = bits & ~mine;
        break;
    }
    case TCheckListStore::IndexText: {
        QList<int> ticked;
        for (const QString& part : value.toString().mid(1).split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            if (ok)
                ticked << id;
        }
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes.at(i)->setChecked(ticked.contains(m_ids.at(i)));
        break;
    }
    case TCheckListStore::TaggedIds: {
        const QString text = value.toString();
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes.at(i)->setChecked(text.contains(QLatin1Char('#') + QString::number(m_ids.at(i)) + QLatin1Char('#')));
        break;
    }
    }
}

QString TCheckListEdit::tickedText(const QString& emptyText) const
{
    QStringList names;
    for (QCheckBox* b : m_boxes) {
        if (b->isChecked())
            names << b->text();
    }
    return names.isEmpty() ? emptyText : names.join(QStringLiteral(", "));
}

} // namespace hlm

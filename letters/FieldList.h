#pragma once

#include <QListWidget>

namespace hlm::letters {

// The merge fields of the letter kind as labels beside the letter: a label
// dragged onto the letter puts its field where it is dropped; Enter or a
// double click puts it at the letter's cursor.
class TFieldList : public QListWidget {
    Q_OBJECT
public:
    explicit TFieldList(QWidget* parent = nullptr);
    void SetNames(const QStringList& names);

signals:
    void fieldChosen(const QString& name);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

} // namespace hlm::letters

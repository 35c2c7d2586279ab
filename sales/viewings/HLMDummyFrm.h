#pragma once

#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>

class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace hlm {

class TSchedulerView;
struct TSchedulerResource;

namespace viewings {

// "Viewing Date Selector": the diary's day, users side by side, in which the
// user picks the date and time of a new viewing: a click on a time slot (or
// the day and time typed below) chooses, "Select" or a double click takes it.
class THLMDummyForm : public QDialog {
    Q_OBJECT
public:
    THLMDummyForm(QWidget* owner, QSqlDatabase& db, const QList<TSchedulerResource>& users,
                  const QList<QPixmap>& images, const QDate& day);

    TSchedulerView* Scheduler = nullptr;
    QDateEdit* edDay = nullptr;
    QTimeEdit* edTime = nullptr;
    QPushButton* btnSelect = nullptr;
    // Invalid until a slot was chosen.
    QDateTime NewViewingDateTime;

    // A slot chosen (as a click on it does).
    void Choose(const QDateTime& start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDay(const QDate& day);
    QSqlDatabase& m_db;
    bool m_setting = false;
};

} // namespace viewings
} // namespace hlm

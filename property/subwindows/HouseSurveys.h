#pragma once

#include "property/subwindows/HouseSurveysRules.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QToolButton;

namespace hlm {

class Ribbon;
class TDayAgenda;
class TFieldLinks;
class TGrid;
class TQuery;
class THWDataModule;

// "Surveys": the surveys of one property by surveying firms, each with its
// proposed, alternate and final appointments, the confirmations, the
// surveyor's valuation, notes and the user who accompanies the surveyor.
// Saving a survey logs a new final appointment in the property's history and
// keeps the survey's diary appointment, together with the row.
class THouseSurveysForm : public QWidget {
    Q_OBJECT
public:
    THouseSurveysForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                      const QString& HAddress, bool UseArch, THWDataModule& dm);
    ~THouseSurveysForm() override;

    QPointer<QWidget> ParentForm;
    QString ThisHouseGUID, VendorClientGUID, HouseAddress;
    bool UseArchive = false;

    TQuery& qSurveys() { return *m_qSurveys; }
    TQuery* qSurveyTelephones() const { return m_telephones.get(); }
    TGrid* SurveysGrid = nullptr;
    TGrid* SurveyTelephones = nullptr;
    TDayAgenda* Agenda = nullptr;
    QComboBox* cbSurveyorRef = nullptr;
    QComboBox* cbAccompaniedBy = nullptr;
    QToolButton* btnNewSurveyor = nullptr; // only for users with administrator rights
    QGroupBox* grpAppointments = nullptr;
    QAction *aSave = nullptr, *aCancel = nullptr, *aSurveysAdd = nullptr, *aSurveysSave = nullptr,
            *aSurveysCancel = nullptr, *aSurveysDelete = nullptr;

    bool editing() const;
    void aSurveysAddExecute();
    // Posts the survey being edited with what belongs to it; false when nothing was kept.
    bool aSurveysSaveExecute();
    void aSurveysCancelExecute();
    void aSurveysDeleteExecute();
    void NewSurveyorButtonClick();
    void ShowAppointmentsFor(const QDate& day);
    void updateActions();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void buildLayout();
    void reloadFirms();
    void qSurveysAfterScroll();
    void reloadContacts();
    QString firmText(const QString& surveyorGUID) const;

    THWDataModule& m_dm;
    std::unique_ptr<TQuery> m_qSurveys;
    // Sets the new-surveyor button as the survey rows and the registry stand.
    std::function<void()> m_newSurveyorState;
    std::unique_ptr<TQuery> m_telephones;
    std::unique_ptr<TFieldLinks> m_links;
    QList<TSurveyorItem> m_firms;
    bool m_showing = false;
};

} // namespace hlm

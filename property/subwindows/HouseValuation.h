#pragma once

#include "property/HouseRowForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTextEdit;

namespace hlm {

class TDayAgenda;

// "Valuation": the market appraisal of one property: the appointment (date,
// time, valuer, cancelled), the estimate, the outcome, comments and
// directions for the valuer. Saving keeps the valuation's diary appointment,
// logs the appointment made or cancelled and writes the valuation activities,
// all in one transaction; it prints the valuation form and the floor-plan
// template.
class THouseValuationForm : public THouseRowForm {
    Q_OBJECT
public:
    THouseValuationForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                        THWDataModule& dm);
    ~THouseValuationForm() override;

    bool SaveAborted = false;
    QAction *aValuationTemplate = nullptr, *aFloorplanTemplate = nullptr, *aDirections = nullptr;
    QComboBox* cbValuer = nullptr;
    QCheckBox* cbCancelled = nullptr;
    QTextEdit* edDirections = nullptr;
    QGroupBox* grpAppointments = nullptr;
    QGroupBox* grpDirections = nullptr;
    TDayAgenda* Agenda = nullptr;

    void aValuationTemplateExecute();
    void aFloorplanTemplateExecute();
    void EditDirections();
    void updateActions() override;

protected:
    bool postRow() override;
    void rowReloaded() override;

private:
    void buildLayout();
    void loadDirections();
    void directionsChanged();
    void showAgendaForRow();
    bool m_loadingDirections = false;
};

} // namespace hlm

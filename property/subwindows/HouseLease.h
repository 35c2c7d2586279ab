#pragma once

#include "property/HouseRowForm.h"

class QComboBox;
class QToolButton;

namespace hlm {

class TGrid;

// "Lease": the lease of a leasehold property: the agent who manages it and
// that agent's contact entries, commencement, ground rent, insurances,
// maintenance charge, term, sitting tenants and notes.
class THouseLeaseForm : public THouseRowForm {
    Q_OBJECT
public:
    THouseLeaseForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                    THWDataModule& dm);
    ~THouseLeaseForm() override;

    QComboBox* cbLeaseEstateAgentGUID = nullptr;
    // Only for users with administrator rights: a new estate agent.
    QToolButton* btnNewAgent = nullptr;
    TGrid* LeaseTelephones = nullptr;
    TQuery* qLeaseTelephones() const { return m_telephones.get(); }

    // Reads the agent look-up list again, keeping the chosen agent.
    void ReloadAgents();
    void NewAgentButtonClick();
    // The contact entries of the chosen agent's client.
    void AgentChanged();

protected:
    void rowReloaded() override;

private:
    void buildLayout();
    std::unique_ptr<TQuery> m_telephones;
};

} // namespace hlm

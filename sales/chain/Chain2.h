#pragma once

#include "contacts/api/ClientWindow.h"
#include "platform/db/ChangeSet.h"
#include "platform/db/SqlDataset.h"
#include "sales/chain/ChainRules.h"

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace hlm {

class Ribbon;
class TChainMilestonesFrame;
class TGrid;
class THWDataModule;
class TTreeChart;

// "Chain": the chain of one sale as two trees, "Chain Down" (the buyer's own
// sale and below) and "Chain Up" (where the vendor is buying), with the
// focused node's parties, notes and contact entries, and, where the
// administrator shows them, a page of every node's sales-progression
// milestones side by side. Nodes are added and deleted at once, each in its
// own transaction; milestone dates are saved together with Save (and when the
// window closes).
class TChain2Form : public QWidget, public TClientFormOwner {
    Q_OBJECT
public:
    TChain2Form(QWidget* owner, THWDataModule& dm, const QString& PGUID, const QString& HGUID);
    ~TChain2Form() override;

    QString HouseGUID;
    QString ProspGUID;
    bool IsSale = false;
    bool CanDisplayMilestones = false;
    bool IsOurProp = false;
    bool IsOurApp = false;
    bool ChainChanged = false;
    bool HasChanged() const;
    TClientOwnerKind ClientOwnerKind() const override { return TClientOwnerKind::Chain; }

    // The tree with the focus (the chain down at first) and its rows.
    bool CurrentChainIsDown() const { return m_downCurrent; }
    TTreeChart* CurrentChain() const;
    const QList<TChainNode>& CurrentNodes() const { return m_downCurrent ? m_down : m_up; }
    // The selected node of the current tree; null when none.
    const TChainNode* SelectedNode() const;
    // Makes a tree current, as entering it does.
    void EnterChain(bool down);

    TTreeChart* oChainDown = nullptr;
    TTreeChart* oChainUp = nullptr;
    TChainMilestonesFrame* Milestones = nullptr;
    QTabWidget* Pages = nullptr;
    QWidget* tabMilestones = nullptr;
    QWidget* tabChain = nullptr;
    QGroupBox* grpChainDown = nullptr;
    QGroupBox* grpChainUp = nullptr;
    QLineEdit* edVendorName = nullptr;
    QPlainTextEdit* edChainAddress = nullptr;
    QLineEdit* edSolicitorName = nullptr;
    QLineEdit* edSolicitorCompany = nullptr;
    QPlainTextEdit* edSolicitorAddress = nullptr;
    QLineEdit* edAgentName = nullptr;
    QLineEdit* edAgentCompany = nullptr;
    QPlainTextEdit* edAgentAddress = nullptr;
    QToolButton* btnClientAddress = nullptr;
    QToolButton* btnSolicitorAddress = nullptr;
    QToolButton* btnAgentAddress = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    TGrid* ContactsGrid = nullptr;
    std::unique_ptr<TQuery> qTelephones;

    QAction *aAddExistingProperty = nullptr, *aAddNode = nullptr, *aAddExistingApplicant = nullptr,
            *aAddClient = nullptr, *aDeleteNode = nullptr, *aPrintChain = nullptr;
    QAction* aSalesChasing = nullptr;
    QAction *aViewProperty = nullptr, *aViewApplicant = nullptr, *aHideDownChain = nullptr, *aHideUpChain = nullptr;
    QAction *aCancelMilestoneChanges = nullptr, *aRefreshMilestones = nullptr, *aPrintMilestones = nullptr,
            *aSaveMilestones = nullptr;
    Ribbon* ribbon() const { return m_ribbon; }

    // The handlers, for the actions and for tests alike.
    void LoadChain();
    bool SaveMilestones();
    // Adds the chosen property, applicant or client under the selected node.
    void AddExistingProperty(const QString& houseGUID);
    void AddExistingApplicant(const QString& prospGUID);
    void AddClient(const QString& clientGUID);
    void DeleteNode();
    // Reads both trees again, keeping the selections.
    void ReloadTrees();
    void UpdateActions();
    // The chain report of what the window shows (to the preview unless set up
    // otherwise by the caller through prepare).
    void PrintChain(const std::function<void(class TRepChainForm&)>& prepare = {});
    void PrintMilestones();
    // The details of the focused node: its names, addresses and contact entries.
    void qChainDownAfterScroll();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildActions();
    void buildRibbon();
    void addNode(const std::function<QList<int>(db::Unit&, int parentKey)>& write);
    void saveNotes();
    void openClient(const QString& clientGUID, int category, const QString& banner);
    void openSalesProgression(const QString& houseGUID, const QString& text);
    bool pageChanging(int index);
    void changesArrived(const db::ChangeSet& changes);
    void toggleTree(QGroupBox* group, QAction* action);

    THWDataModule& m_dm;
    Ribbon* m_ribbon = nullptr;
    QList<TChainNode> m_down;
    QList<TChainNode> m_up;
    bool m_downCurrent = true;
    QString m_notesGUID; // the node the notes editor shows
    QString m_solicitorClient;
    QString m_agentClient;
    int m_page = 0;
    bool m_closing = false;
};

// Adds the chain window to the module registry.
void RegisterChainWindow();

} // namespace hlm

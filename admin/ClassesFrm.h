#pragma once

#include "admin/api/AdminModules.h"
#include "platform/db/SqlDataset.h"

#include <QWidget>
#include <memory>

class QWidget;

namespace hlm {

class TAdminListBar;
class TColourEdit;
class TFieldLinks;
class TGrid;

// "Property Classifications": the one editor of every user-defined pick list,
// the classes of a ClassID range and their values. Deleting a class or a value
// clears the records that refer to it. The loaded classifications of the data
// module are kept in step, as the next free numbers come from them.
class TNewClassesForm : public QWidget, public IClassificationsWindow {
    Q_OBJECT
public:
    explicit TNewClassesForm(QWidget* owner = nullptr);
    ~TNewClassesForm() override;

    // Prepares the columns for the range, opens the classes and values of the
    // ClassIDs from RStart to REnd and, for a single classification, makes its
    // class row (named CName) when it is missing.
    void OpenTables(int RStart, int REnd, const QString& CName) override;

    // The host's Save: posts a class being edited or added, telling the user
    // when another user changed it meanwhile.
    void aSaveExecute();
    bool aSaveUpdate() const;

    int RangeStart = 0;
    int RangeEnd = 0;
    TAdminListBar* barClasses = nullptr;
    TAdminListBar* barSubClasses = nullptr;
    TGrid* gClasses = nullptr;
    TGrid* gSubClasses = nullptr;
    // The colour of a value, for the classifications whose values are colours.
    TColourEdit* edColour = nullptr;
    TTable& tblNewClasses() { return *m_classes; }
    TTable& tblSubClasses() { return *m_values; }

private:
    void classesAfterInsert(TDataSet& ds);
    void subClassesAfterInsert(TDataSet& ds);
    void subClassesBeforePost(TDataSet& ds);
    int classCount();

    QWidget* m_classesPanel = nullptr;
    std::unique_ptr<TTable> m_classes;
    std::unique_ptr<TTable> m_values;
    std::unique_ptr<TFieldLinks> m_valueLinks; // after m_values: goes before it
};

} // namespace hlm

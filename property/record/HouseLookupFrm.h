#pragma once

#include "property/record/HouseLookup.h"

#include "shell/record/LookupForm.h"

#include <QStringList>
#include <memory>
#include <optional>

class QPushButton;

namespace hlm {

class TGrid;
class TQuery;

// "Property List": the modal list from which the user picks one or more
// properties for another record (an offer, a viewing, a contact's property).
// The caller says which properties are listed and in what order as criteria,
// opens the list, shows the window and reads the chosen GUIDs:
//
//   THouseLookupForm f(this);
//   THouseLookupRequest r;
//   r.criteria.root().children.push_back(FilterNode::condition("Archived", FilterOp::Equal, {false}));
//   f.Open(r);
//   if (RunModal(f) == QDialog::Accepted) use(*f.HouseList);
class THouseLookupForm : public TLookupForm {
    Q_OBJECT
public:
    explicit THouseLookupForm(QWidget* owner);
    ~THouseLookupForm() override;

    // Reads the properties the request names; a query error or criteria that do
    // not fit the list's columns reach the caller (EDataSetError / std::exception).
    void Open(const THouseLookupRequest& request);

    // The chosen properties' GUIDs in the order they were chosen, after OK.
    std::optional<QStringList>& HouseList = Chosen;

    TGrid* HouseGrid() const { return LookupGrid(); }
    TQuery* sQuery() const { return m_query.get(); }
    QPushButton* btnPrint = nullptr;
    static constexpr int HelpContext = 1992;

    // "Print List": the list as the grid shows it, to the preview.
    void PrintClick();

private:
    TGrid* m_grid = nullptr;
    std::unique_ptr<TQuery> m_query;
};

} // namespace hlm

#pragma once

#include "GridColumn.h"

#include <QIcon>
#include <QMap>
#include <QString>

namespace hlm {

class TPickList;

// A numbered set of small pictures shared by grids and forms. The pictures are
// drawn by the program itself, each at 16 and 32 pixels. Needs a running
// QGuiApplication.
class TImageList {
public:
    TImageList() = default;
    explicit TImageList(const QString& name) : m_name(name) {}

    QString Name() const { return m_name; }
    // One past the highest index in use.
    int Count() const { return m_icons.isEmpty() ? 0 : m_icons.lastKey() + 1; }
    // The picture at the index; a null icon for none.
    QIcon Icon(int index) const { return m_icons.value(index); }
    void Set(int index, const QIcon& icon) { m_icons.insert(index, icon); }

private:
    QString m_name;
    QMap<int, QIcon> m_icons;
};

// Pictures of the record navigators.
enum TNavImage { niFirst, niPrior, niNext, niLast, niInsert, niDelete, niEdit, niPost, niCancel, niRefresh };

// The navigator buttons, in TNavImage order.
const TImageList& NavImageList();
// The contact entry kinds, at DeviceType - 1: phone, mobile, fax, e-mail, pager, DX, web.
const TImageList& ImageList();
// The preferred contact times 1 to 6 ("Morning only", "Afternoon only", "Day time
// only", "Evening only", "Other (see notes)", "No Limit") at 0 to 5, and the same
// marked with a star for the preferred entry at 6 to 11 (times 11 to 16).
const TImageList& TimeImageList();

// The file kinds at the indexes FileExtImageIndex gives: 17 PDF, 135
// spreadsheet, 19 word-processor document, 6 letter, 62 text, 76 mail,
// 11 picture, 136 archive, 40 anything else.
const TImageList& FileTypeImageList();

// The list whose pictures a shared pick list shows (by the items' image index);
// null for lists drawn without one of these pictures.
const TImageList* PickListImages(const QString& pickListName);
// The picture of the item with that value; a null icon when there is none.
QIcon PickListIcon(const TPickList& list, const QVariant& value);
// A shared pick list as a grid column's value list: its descriptions, values and
// pictures, read when the grid asks (so a refilled list shows at once).
// The list must outlive the grid.
TGridValueList GridValueList(const TPickList& list);

} // namespace hlm

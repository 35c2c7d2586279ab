// The property window's image strip: its rules (plain functions the tests call)
// and the panel the window places on its "Property" page. The documents kept
// with a property are the shared record documents (shell/record/RecordDocs.h).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QTreeWidget;

namespace hlm {

// --- image strip ---------------------------------------------------------------------------

struct TStripImage {
    QString GUID;
    QByteArray SmallImage;
    QString Caption;
};
// The property's main and additional pictures that have a thumbnail, by kind and order.
QList<TStripImage> ReadImageStrip(QSqlDatabase& db, const QString& houseGUID);
// "2 of 5"; empty without cards.
QString ImageCounterText(int position, int count);

// The strip: one card at a time, First/Previous/Next/Last, the counter, and
// "Images" opening the image manager (OpenImages, set by the window).
class TPropertyImageStrip : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyImageStrip(QWidget* parent = nullptr);
    // Reads the property's pictures again (empty GUID: none).
    void DisplayImages(const QString& houseGUID);
    int Count() const;
    int Position() const; // 1-based, 0 without cards
    void updateActions();

    std::function<void()> OpenImages;
    QListWidget* gImages = nullptr;
    QLabel* lblImageCount = nullptr;
    QLabel* lblNoImages = nullptr; // shown instead of the strip when it is empty
    QAction *aImages = nullptr, *aImgFirst = nullptr, *aImgPrev = nullptr, *aImgNext = nullptr, *aImgLast = nullptr;

private:
    void go(int row);
};

} // namespace hlm

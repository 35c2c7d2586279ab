// The property window's image strip and the documents kept with a property: their
// rules (plain functions the tests call) and the two panels the window places on
// its "Property" and "Docs" pages.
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

// --- documents -----------------------------------------------------------------------------

struct TPropertyDocument {
    QString GUID;
    QString FileName;
};
// The property's documents with a name.
QList<TPropertyDocument> ReadPropertyDocuments(QSqlDatabase& db, const QString& houseGUID);
// Stores the file's bytes under its name without any folder; throws on a file that
// cannot be read or a failed write.
TPropertyDocument AddPropertyDocument(QSqlDatabase& db, const QString& houseGUID, const QString& path);
void DeletePropertyDocument(QSqlDatabase& db, const QString& documentGUID);
// A stored name the program may show or hand to the desktop: PDFs, office, text,
// mail and picture documents; never programs, scripts, links or archives.
bool IsViewableDocumentName(const QString& fileName);

// The "Docs" list: add, delete and open (through the document viewers) the files
// kept with the property.
class TPropertyDocsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyDocsPanel(QWidget* parent = nullptr);
    void LoadDocuments(const QString& houseGUID);
    void SetArchive(bool archive);
    void OpenDocument(int row);
    void updateActions();

    QTreeWidget* gDocs = nullptr;
    QAction *aDocsAdd = nullptr, *aDocsDelete = nullptr;

private:
    void add();
    void remove();
    QString m_house;
    bool m_archive = false;
};

} // namespace hlm

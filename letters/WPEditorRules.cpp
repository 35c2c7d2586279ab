/*
 * Holds the rules of the standard letter editor that need no window: texts for letter modes and
 * captions, the page of a new letter, descriptions for copies and imports, and the queries behind
 * them. Most are plain functions of their arguments. DuplicateStandardLetter writes to the
 * database through a unit, and DefinedClassIDs reads the classes already held in HWDataModule.
 */
#include "letters/WPEditorRules.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "shell/data/DataModule.h"

#include <QFileInfo>
#include <cmath>

namespace hlm::letters {

const QList<TLetterModeItem>& LetterModeItems()
{
    // The position in this list is the bit number in LetterMode: the fifth entry is bit 4, value
    // 16, the same as NewLetterMode. Moving an entry would change what existing values mean.
    static const QList<TLetterModeItem> items{
        {QStringLiteral("Exclude Email Header"), QStringLiteral("Hd")},
        {QStringLiteral("Exclude Email Footer"), QStringLiteral("Ft")},
        {QStringLiteral("Don't save details in client communications"), QStringLiteral("Sv")},
        {QStringLiteral("Exclude this letter from updating clients review status"), QStringLiteral("Rvw")},
        {QStringLiteral("Don't save any images"), QStringLiteral("Img")},
    };
    return items;
}

QString LetterModeText(int letterMode)
{
    QStringList chosen;
    for (int i = 0; i < LetterModeItems().size(); ++i) {
        // A mode of 5 has bits 0 and 2 set and gives "Hd,Sv". Bits beyond the list are ignored.
        if (letterMode & (1 << i))
            chosen << LetterModeItems().at(i).shortText;
    }
    return chosen.join(QLatin1Char(','));
}

bool IsHeaderOrFooter(QChar kind)
{
    return kind == QLatin1Char('H') || kind == QLatin1Char('F');
}

QString WPEditorCaption(QChar kind)
{
    QString word;
    // A character outside Latin-1 becomes 0 here and falls to the default word, as do lower-case
    // letters.
    switch (kind.toLatin1()) {
    case 'H': word = QStringLiteral("Header"); break;
    case 'F': word = QStringLiteral("Footer"); break;
    case 'V': word = QStringLiteral("Vendor"); break;
    case 'B': word = QStringLiteral("Applicant"); break;
    default: word = QStringLiteral("Marketing"); break;
    }
    return QStringLiteral("Standard Letter Editor - ") + word;
}

LetterPageSetup NewLetterPage(QChar kind, double top, double bottom, double left, double right)
{
    LetterPageSetup page;
    // 0.75 inch gives 0.75 * 1440 = 1080 twips.
    const auto twips = [&](double inches) { return IsHeaderOrFooter(kind) ? 0 : int(std::lround(inches * 1440.0)); };
    page.marginTop = twips(top);
    page.marginBottom = twips(bottom);
    page.marginLeft = twips(left);
    page.marginRight = twips(right);
    return page;
}

QString DuplicateDescription(const QString& desc)
{
    QString copy = QStringLiteral("Copy of ") + desc.trimmed();
    // The prefix takes 8 characters, so descriptions of up to 42 fit whole.
    if (copy.size() > LetterDescWidth)
        copy = copy.left(LetterDescWidth - 3) + QStringLiteral("...");
    return copy;
}

QString ImportDescription(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Without the lower bound a name shorter than four characters would give left() a negative
    // count, which returns the whole name.
    return name.left(std::max<qsizetype>(0, name.size() - 4)).left(LetterDescWidth);
}

QString DuplicateStandardLetter(QSqlDatabase& db, const QString& letterGUID, const QString& newDesc)
{
    const QString guid = NewGuid();
    db::Unit unit(db);
    // The values are bound in the order of the question marks: new GUID, description, then the
    // source letter. The letter itself is copied inside the database.
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO StandardLetters (\"GUID\", \"Desc\", CustomerType, Letter)"
                             " SELECT ?, ?, CustomerType, Letter FROM StandardLetters WHERE \"GUID\" = ?"),
              {guid, newDesc, letterGUID});
    unit.wrote(QStringLiteral("StandardLetters"), guid);
    unit.commit();
    return guid;
}

QList<int> DefinedClassIDs()
{
    QList<int> ids;
    for (const TClassRow& c : HWDataModule->Classifications.memTblClasses) {
        if (!c.ClassName.isEmpty())
            ids << c.ClassID;
    }
    return ids;
}

QStringList PhraseNames(QSqlDatabase& db)
{
    return sql::firstColumn(db, QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
}

} // namespace hlm::letters

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QFormLayout;
class QVBoxLayout;
class QWidget;

namespace hlm {

class TFieldLinks;
class TPickLists;

// How a setting is edited.
enum class TSettingKind {
    YesNo,     // the shared "No"/"Yes" list
    Check,     // a check box
    Text,      // one line, limited to the column's width
    Digits,    // one line of digits only
    Memo,      // several lines
    Spin,      // a whole number between Min and Max in steps of Step
    Decimal,   // a number shown with Decimals places
    List,      // fixed items (Items: text and stored value)
    PickList,  // a shared pick list of the data module, by name
    Bits,      // check boxes stored as one integer, item n being bit n
    IndexText, // check boxes stored as ";" and the ticked items' numbers
    Portals,   // check boxes of the portals, stored as "#CUID#," each
    Colour,    // a colour picker (0x00BBGGRR)
    Folder,    // a folder name with a picker button
    Picture,   // a picture with a file button, stored as PNG or JPEG bytes
    Secret,    // a credential: never shown, stored sealed
    Font,      // a font family name
    Document,  // a stored formatted document shown read-only, edited in a pop-up
};

// One setting: a column of the row a page edits and how it is edited.
struct TSettingDef {
    QString Column;
    QString Caption;
    TSettingKind Kind = TSettingKind::YesNo;
    QString Group;             // the captioned box it sits in; empty for none
    int Min = 0, Max = 0, Step = 1, Decimals = 0;
    QString Suffix;            // shown after a number ("%", " Minutes")
    QList<QPair<QString, QVariant>> Items; // List, Bits and IndexText
    QString PickList;          // PickList: the shared list's name
    int Columns = 1;           // check boxes laid out in this many columns
    QList<int> LockedItems;    // check boxes shown but not changeable here
    // A check list shown closed as a drop-down: what it says when nothing is
    // ticked, and the short texts it shows for the ticked items (empty: their captions).
    QString EmptyText;
    QStringList ShortTexts;
    QString Hint;
    QString Format;            // Picture: "PNG" or "JPG"
    QString Table = QStringLiteral("Admin");
};

// A settings page of the options window: its name and its settings.
struct TSettingsPageDef {
    QString Name;
    QList<TSettingDef> Settings;
};

// The pages whose settings are plain columns, in the order of the window's pages.
const QList<TSettingsPageDef>& SettingsPages();
const TSettingsPageDef* FindSettingsPage(const QString& name);
// Every setting of every page; each column appears once.
QList<TSettingDef> AllSettings();

// The page made for a definition: the editors, each named after its column,
// laid out under their captions and bound through links; more widgets may be
// added to the layout. portals: the portals offered (caption, CUID).
struct TBuiltPage {
    QWidget* Page = nullptr;
    QVBoxLayout* Layout = nullptr;
};
TBuiltPage BuildSettingsPage(const TSettingsPageDef& def, TFieldLinks& links, const TPickLists& lists,
                             const QList<QPair<QString, int>>& portals, QWidget* parent);

// The editor of a setting on a built page (named after its column).
QWidget* SettingEditor(QWidget* page, const QString& column);

} // namespace hlm

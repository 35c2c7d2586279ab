/*
 * Turns a catalogue of setting definitions into editing pages for one data row. The catalogue is
 * built once and shared; BuildSettingsPage walks a page's definitions in order, and makeEditor
 * picks a widget for each kind and binds it to its column through the TFieldLinks passed in. After
 * that, values travel between row and editor through the links alone. Each editor carries its
 * column as object name, which is how SettingEditor finds it again.
 */
#include "options/SettingsPages.h"

#include "shell/common/CheckListEdit.h"
#include "shell/common/ColourEdit.h"
#include "platform/security/CredentialStore.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/FileChooser.h"
#include "shell/common/PickLists.h"
#include "options/PictureEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hlm {

namespace {

using K = TSettingKind;

// The pages and their settings, as the setting lines of the catalogue declare them.
QList<TSettingsPageDef> makePages()
{
#include "SettingPages.inc"
}

// The shared list, or a short stand-in while the module that fills it is missing.
const TPickList* sharedList(const TPickLists& lists, const QString& name, TPickList& standIn)
{
    // A list that exists but is still empty counts as missing, so an editor is not left without
    // choices.
    const TPickList* found = lists.Find(name);
    if (found && found->Count() > 0)
        return found;
    standIn.Clear();
    if (name == QLatin1String("DefDiaryColors")) {
        standIn.Add(QStringLiteral("Default"), 536870912);
    } else if (name == QLatin1String("DefAlarmMinutesBefore")) {
        // Only the wording changes with size, the value stays in minutes: 30 reads "30 minutes",
        // 240 reads "4 hours" and 1440 reads "1 day".
        for (int m : {0, 5, 10, 15, 30, 60, 120, 240, 1440})
            standIn.Add(m < 60 ? QStringLiteral("%1 minutes").arg(m)
                               : (m < 1440 ? QStringLiteral("%1 hours").arg(m / 60) : QStringLiteral("1 day")),
                        m);
    }
    return &standIn;
}

// Passed to LinkCredential as the function that seals the text. The key file is looked up at each
// call, so it follows the data module present then, not the one present when the page was built.
QString sealSetting(const QString& plain)
{
    return ProtectCredential(plain, InstallationKeyFile(HWDataModule ? HWDataModule->DataFolder : QString()));
}

// Returns the widget to put into the layout, which for a folder is a box around the editor and not
// the editor itself. Every widget gets a parent, so Qt frees them with the page.
QWidget* makeEditor(const TSettingDef& d, TFieldLinks& links, const TPickLists& lists,
                    const QList<QPair<QString, int>>& portals, QWidget* parent)
{
    TDataSet& ds = links.DataSet();
    // Null when the row has no such column; the length limits below are then left out.
    const TField* field = ds.FindField(d.Column);
    QWidget* editor = nullptr;
    QWidget* shown = nullptr; // what goes into the layout when it differs
    switch (d.Kind) {
    case K::YesNo:
    case K::List:
    case K::PickList: {
        auto* combo = new QComboBox(parent);
        if (d.Kind == K::YesNo) {
            combo->addItem(QStringLiteral("No"), false);
            combo->addItem(QStringLiteral("Yes"), true);
        } else if (d.Kind == K::List) {
            for (const auto& [text, value] : d.Items)
                combo->addItem(text, value);
        } else {
            TPickList standIn(QStringLiteral("standIn"));
            TFieldLinks::FillCombo(combo, *sharedList(lists, d.PickList, standIn), false);
        }
        // Linked after filling, so that the entries are there when a column value has to be
        // matched to one.
        links.Link(combo, d.Column);
        editor = combo;
        break;
    }
    case K::Check: {
        auto* check = new QCheckBox(parent);
        links.Link(check, d.Column);
        editor = check;
        break;
    }
    case K::Text:
    case K::Digits: {
        auto* edit = new QLineEdit(parent);
        // Without a known size the edit keeps Qt's own limit of 32767 characters.
        if (field && field->DataType() == ftString && field->Size() > 0)
            edit->setMaxLength(field->Size());
        edit->setMinimumWidth(d.Kind == K::Digits ? 120 : 380);
        // The pattern also accepts an empty line, so a number can be cleared. A validator filters
        // what the user enters, not text set by code, so a stored value with other characters
        // still shows.
        if (d.Kind == K::Digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        links.Link(edit, d.Column);
        editor = edit;
        break;
    }
    case K::Secret: {
        auto* edit = new QLineEdit(parent);
        // Limits the text typed, not the sealed form that sealSetting makes of it.
        edit->setMaxLength(20);
        edit->setMinimumWidth(200);
        links.LinkCredential(edit, d.Column, sealSetting);
        editor = edit;
        break;
    }
    case K::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setFixedSize(380, 70);
        // Tab moves to the next field, except in this one template, where it types a tab
        // character.
        memo->setTabChangesFocus(d.Column != QLatin1String("TenancyTemplate"));
        links.Link(memo, d.Column);
        editor = memo;
        break;
    }
    case K::Spin: {
        auto* s = new QSpinBox(parent);
        // Must come before the link: a spin box forces values into its range, and with Qt's
        // default of 0 to 99 a stored 120 would turn into 99.
        s->setRange(d.Min, d.Max);
        s->setSingleStep(d.Step);
        s->setSuffix(d.Suffix);
        s->setFixedWidth(120);
        links.Link(s, d.Column);
        editor = s;
        break;
    }
    case K::Decimal: {
        auto* s = new QDoubleSpinBox(parent);
        s->setRange(d.Min, d.Max);
        // Also needed before the link, since a value is rounded to these places when it is set:
        // with one decimal, 17.26 becomes 17.3.
        s->setDecimals(d.Decimals);
        s->setSuffix(d.Suffix);
        s->setSingleStep(0.1);
        s->setFixedWidth(120);
        links.LinkUser(s, d.Column);
        editor = s;
        break;
    }
    case K::Bits:
    case K::IndexText:
    case K::Portals: {
        // The three kinds share one widget and differ in the stored form and in where the items
        // come from: portals are handed in by the caller, the others are fixed in the definition.
        const TCheckListStore store = d.Kind == K::Bits        ? TCheckListStore::Bits
                                      : d.Kind == K::IndexText ? TCheckListStore::IndexText
                                                               : TCheckListStore::TaggedIds;
        auto* checks = new TCheckListEdit(store, parent);
        QList<QPair<QString, int>> items;
        if (d.Kind == K::Portals) {
            items = portals;
        } else {
            for (const auto& [text, value] : d.Items)
                items.append({text, value.toInt()});
        }
        checks->setItems(items, d.Columns);
        // Items can be locked only once setItems has made them.
        for (int locked : d.LockedItems)
            checks->setItemEnabled(locked, false);
        // EmptyText doubles as the switch for the drop-down form; without it ShortTexts has no
        // effect.
        if (!d.EmptyText.isEmpty())
            checks->setDropDown(d.EmptyText, d.ShortTexts);
        links.LinkUser(checks, d.Column);
        editor = checks;
        break;
    }
    case K::Colour: {
        auto* c = new TColourEdit(parent);
        links.LinkUser(c, d.Column);
        editor = c;
        break;
    }
    case K::Folder: {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(box);
        edit->setMinimumWidth(380);
        if (field && field->Size() > 0)
            edit->setMaxLength(field->Size());
        auto* button = new QPushButton(QStringLiteral("..."), box);
        button->setFixedWidth(30);
        row->addWidget(edit);
        row->addWidget(button);
        // The edit is the connection's context, so the captured pointer cannot outlive it. A
        // cancelled choice comes back empty and leaves the old folder in place.
        QObject::connect(button, &QPushButton::clicked, edit, [edit] {
            const QString folder = ChooseFolder(edit, QStringLiteral("Choose Folder"), edit->text());
            if (!folder.isEmpty())
                edit->setText(folder);
        });
        links.Link(edit, d.Column);
        editor = edit;
        shown = box;
        break;
    }
    case K::Picture: {
        auto* p = new TPictureEdit(d.Format, parent);
        links.LinkUser(p, d.Column);
        editor = p;
        break;
    }
    case K::Font: {
        auto* combo = new QComboBox(parent);
        // Has to precede the link, because a combo box has no line edit until it is editable. It
        // also lets a font be named that is not installed on this machine.
        combo->setEditable(true);
        combo->addItems(QFontDatabase::families());
        // What is typed and what is chosen both arrive as the line's text.
        links.Link(combo->lineEdit(), d.Column);
        editor = combo;
        break;
    }
    case K::Document: {
        auto* doc = new TDocumentEdit(parent);
        links.LinkUser(doc, d.Column);
        editor = doc;
        break;
    }
    }
    // The name goes to the real editor, never to the surrounding box, which gets the column name
    // plus "Box"; a lookup by column therefore reaches the widget that holds the value.
    editor->setObjectName(d.Column);
    if (!d.Hint.isEmpty())
        editor->setToolTip(d.Hint);
    if (shown)
        shown->setObjectName(d.Column + QStringLiteral("Box"));
    return shown ? shown : editor;
}

} // namespace

const QList<TSettingsPageDef>& SettingsPages()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    static const QList<TSettingsPageDef> pages = makePages();
    return pages;
}

// The name must match exactly, including upper and lower case.
const TSettingsPageDef* FindSettingsPage(const QString& name)
{
    for (const TSettingsPageDef& p : SettingsPages()) {
        if (p.Name == name)
            return &p;
    }
    return nullptr;
}

QList<TSettingDef> AllSettings()
{
    QList<TSettingDef> all;
    for (const TSettingsPageDef& p : SettingsPages())
        all << p.Settings;
    return all;
}

TBuiltPage BuildSettingsPage(const TSettingsPageDef& def, TFieldLinks& links, const TPickLists& lists,
                             const QList<QPair<QString, int>>& portals, QWidget* parent)
{
    TBuiltPage built;
    built.Page = new QWidget(parent);
    built.Page->setObjectName(def.Name);
    built.Layout = new QVBoxLayout(built.Page);
    QFormLayout* form = nullptr;
    QWidget* holder = built.Page;
    QString group;
    for (const TSettingDef& d : def.Settings) {
        // A new form starts whenever the group differs from the previous setting's, so settings of
        // one group must stand next to each other: groups A, A, B, A give three boxes, two of them
        // titled A.
        if (!form || d.Group != group) {
            group = d.Group;
            holder = built.Page;
            if (!group.isEmpty()) {
                auto* box = new QGroupBox(group, built.Page);
                // Boxes are named too, and SettingEditor searches by name alone, so a group must
                // not be called like a column.
                box->setObjectName(group);
                built.Layout->addWidget(box);
                holder = box;
                form = new QFormLayout(box);
            } else {
                form = new QFormLayout;
                built.Layout->addLayout(form);
            }
            form->setLabelAlignment(Qt::AlignLeft);
            // Keeps the widths chosen in makeEditor instead of stretching the editors across the
            // window.
            form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        }
        QWidget* editor = makeEditor(d, links, lists, portals, holder);
        // The captions are shown as they are written: "&" is no shortcut here.
        auto* label = new QLabel(QString(d.Caption).replace(QLatin1Char('&'), QStringLiteral("&&")), holder);
        label->setWordWrap(d.Caption.size() > 60);
        label->setBuddy(editor);
        form->addRow(label, editor);
    }
    // Pushes the settings to the top. Widgets appended later land below this stretch, at the
    // bottom of the page.
    built.Layout->addStretch();
    return built;
}

QWidget* SettingEditor(QWidget* page, const QString& column)
{
    // The search goes through all levels, so editors inside group boxes are found as well.
    return page ? page->findChild<QWidget*>(column) : nullptr;
}

} // namespace hlm

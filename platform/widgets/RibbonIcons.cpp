/*
 * Picks an icon for a command from the words of its caption and loads it from the program's
 * resources. CommandIcon() chains two steps: CommandIconName() breaks the caption into lower-case
 * words and walks the Rules table for a theme name, then BuiltInIcon() gathers the image files of
 * that name into one icon and keeps it. The order of the table decides for captions that match
 * several rows, and the cache in BuiltInIcon() is the only state that changes.
 */
#include "RibbonIcons.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace hlm {

namespace {

// Words are compared whole, after CommandIconName() has cleaned the caption, so a word listed here
// must be plain a-z and 0-9; one with a capital or an apostrophe could never match.
struct Rule {
    const char* words; // any of these words, lower case, separated by spaces
    const char* icon;
};

// In order: the first rule with a word of the caption wins, so the words that
// say most about a command ("preview" before "print", "exit" before "save")
// come first.
constexpr Rule Rules[] = {
    {"preview", "document-print-preview"},
    {"print printing", "document-print"},
    {"exit close quit logout", "system-log-out"},
    {"save post store", "document-save"},
    {"cancel stop discard abort", "process-stop"},
    {"undo revert restore", "edit-undo"},
    {"delete remove clear erase unlink withdraw", "edit-delete"},
    {"clone copy duplicate", "edit-copy"},
    {"paste", "edit-paste"},
    {"filter filters criteria", "edit-find-replace"},
    {"find search lookup look match matches matching locate", "edit-find"},
    {"refresh reload recalculate rebuild regenerate", "view-refresh"},
    {"password lock unlock key keys security secure", "system-lock-screen"},
    {"sms text texts", "internet-group-chat"},
    {"email emails mail mailshot send sent", "mail-message-new"},
    {"upload download exchange sync synchronise transfer feed feeds ftp", "network-transmit-receive"},
    {"web website portal portals rightmove zoopla internet online url", "internet-web-browser"},
    {"map maps position geocode location street", "internet-web-browser"},
    {"picture pictures image images photo photos gallery media carousel slideshow thumbnail", "image-x-generic"},
    {"camera capture scan", "camera-photo"},
    {"paint draw drawing colour colours rotate resample crop brightness", "applications-graphics"},
    {"diary calendar appointment appointments", "x-office-calendar"},
    {"viewing viewings valuations book booking reminder reminders", "appointment-new"},
    {"chart charts dashboard graph stats statistics ytd activity performance targets target", "utilities-system-monitor"},
    {"report reports export excel xlsx csv spreadsheet generate schedule list", "x-office-spreadsheet"},
    {"letter letters document documents particulars brochure pdf word template templates merge", "x-office-document"},
    {"note notes memo comment comments history log", "text-x-generic"},
    {"advert adverts advertising marketing newspaper newspapers publication publications press", "internet-news-reader"},
    {"price prices offer offers money valuation valuations commission fee fees sale sales sold rent payment", "accessories-calculator"},
    {"survey surveys epc inspection details detail properties property readiness", "document-properties"},
    {"home house houses", "go-home"},
    {"vendor vendors applicant applicants client clients landlord landlords tenant tenants person people", "x-office-address-book"},
    {"solicitor solicitors agent agents surveyor surveyors contact contacts professional professionals", "contact-new"},
    {"user users negotiator negotiators staff", "system-users"},
    {"archive archived archives", "package-x-generic"},
    {"option options preferences settings setup configure admin administration", "preferences-system"},
    {"skin skins theme style", "preferences-desktop-theme"},
    {"cascade window windows tile arrange", "preferences-system-windows"},
    {"fullscreen full screen", "view-fullscreen"},
    {"help faq how contents troubleshooting support", "help-browser"},
    {"about info information version whats", "dialog-information"},
    {"bug error errors problem warning", "dialog-warning"},
    {"link links linked chain", "emblem-symbolic-link"},
    {"open load import browse", "document-open"},
    {"folder folders files file", "folder"},
    {"first", "go-first"},
    {"previous prior back", "go-previous"},
    {"next forward", "go-next"},
    {"last", "go-last"},
    {"new add create insert", "list-add"},
    {"edit amend change modify", "accessories-text-editor"},
};

const QString FallbackIcon = QStringLiteral("applications-other");

} // namespace

QIcon BuiltInIcon(const QString& name)
{
    // Shared by all callers and without a lock, so calls belong on one thread. Names with no file
    // are kept too, as null icons, which spares asking the resources for them again.
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QIcon icon;
    // Both sizes go into one icon, and Qt picks the one that suits the size drawn. A missing file
    // is skipped; with neither present the icon stays null.
    for (const char* size : {"16", "32"}) {
        const QString path = QStringLiteral(":/icons/%1/%2.png").arg(QLatin1String(size), name);
        if (QFile::exists(path))
            icon.addFile(path);
    }
    cache.insert(name, icon);
    return icon;
}

QString CommandIconName(const QString& caption)
{
    static const QRegularExpression split(QStringLiteral("[^a-z0-9]+"));
    QString text = caption.toLower();
    // The mnemonic mark goes before splitting, or "E&xit" would fall apart into "e" and "xit". The
    // apostrophe goes for the same reason: "What's" becomes "whats", a word the table lists.
    text.remove(QLatin1Char('&'));
    text.remove(QLatin1Char('\''));
    const QStringList words = text.split(split, Qt::SkipEmptyParts);
    // Rows outside, words inside: the row's place in the table decides, not the word's place in
    // the caption. "New Email" starts with "new", yet the "email" row stands higher, so it gets
    // mail-message-new. A word listed twice, such as "valuations", belongs to the earlier row.
    for (const Rule& rule : Rules) {
        const QStringList ruleWords = QString::fromLatin1(rule.words).split(QLatin1Char(' '));
        for (const QString& w : words) {
            if (ruleWords.contains(w))
                return QString::fromLatin1(rule.icon);
        }
    }
    // An empty caption, or one of symbols alone, ends here as well, since it leaves no words to
    // test.
    return FallbackIcon;
}

QIcon CommandIcon(const QString& caption)
{
    return BuiltInIcon(CommandIconName(caption));
}

} // namespace hlm

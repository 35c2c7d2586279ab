// The data module's spell checker, thesaurus, shared editors and styles.
#include "shell/data/DataModule.h"

#include "platform/system/Clock.h"
#include "platform/widgets/HWMisc.h"
#include "platform/text/HWText.h"
#include "shell/common/LiteRegistry.h"
#include "platform/text/SpellHighlighter.h"

#include <QDir>
#include <QThread>
#include <QTextEdit>

namespace hlm {

namespace {

// Ends in a backslash because spellingUserKey appends the user's name directly.
const QString kSpellingKey = QStringLiteral("SOFTWARE\\HLM\\Spelling\\");
const QString kLiveSpelling = QStringLiteral("LiveSpelling");

// The OS account's name, usable as one file name.
QString osUser(const QString& given)
{
    // Tries the given name, then USER, then USERNAME. The result names both a dictionary file and
    // a registry key, so an unusable name becomes "user"; "." and ".." are refused because they
    // mean folders.
    QString name = given.trimmed();
    if (name.isEmpty())
        name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    if (!IsValidFileName(name) || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("user");
    return name;
}

} // namespace

TSpellChecker& THWDataModule::AddictSpell()
{
    // Made on first use and then kept, so callers can hold the address; the background loading
    // swaps the engine inside it, not the object.
    if (!m_addictSpell)
        m_addictSpell = std::make_unique<TSpellChecker>();
    return *m_addictSpell;
}

TThesaurus& THWDataModule::AddictThesaurus()
{
    if (!m_addictThesaurus)
        m_addictThesaurus = std::make_unique<TThesaurus>();
    return *m_addictThesaurus;
}

QString THWDataModule::spellingUserKey() const
{
    return kSpellingKey + m_spellingUser;
}

// The part common to both ways of setting up: it works out the folders and reads the user's
// switch, but opens no dictionary.
void THWDataModule::prepareSpelling(const QString& osUserName, QStringList* dictionaryFolders,
                                    QStringList* thesaurusFolders)
{
    // Must come before the registry is read, as spellingUserKey is built from it.
    m_spellingUser = osUser(osUserName);
    QString ownFolder;
    if (!DataFolder.isEmpty()) {
        ownFolder = QDir(DataFolder).filePath(QStringLiteral("Dictionaries"));
        QDir().mkpath(ownFolder);
    }
    QStringList folders = TSpellChecker::DefaultDictionaryFolders();
    QStringList thesauri = TThesaurus::DefaultFolders();
    if (!ownFolder.isEmpty()) {
        folders.prepend(ownFolder);
        thesauri.prepend(ownFolder);
    }
    TSpellChecker& spell = AddictSpell();
    // User "jo" gets "jo_sp.adl", so several users can share the folder. Without a data folder no
    // user dictionary is set.
    if (!ownFolder.isEmpty())
        spell.SetUserDictionary(QDir(ownFolder).filePath(m_spellingUser + QStringLiteral("_sp.adl")));
    *dictionaryFolders = folders;
    *thesaurusFolders = thesauri;

    // On unless the user switched it off: a missing key or value leaves it on, and only a stored
    // "0" turns it off.
    bool live = true;
    if (HKEY key = OpenRegKey(HKEY_CURRENT_USER, spellingUserKey(), KEY_READ)) {
        if (RegValueExists(key, kLiveSpelling))
            live = ReadRegString(key, kLiveSpelling) != QLatin1String("0");
        CloseRegKey(key);
    }
    spell.SetLiveSpelling(live);
}

// Loads on the calling thread and returns when both are open; SetupSpellingInBackground does the
// same work without the wait.
void THWDataModule::SetupSpelling(const QString& osUserName)
{
    QStringList dictionaries, thesauri;
    prepareSpelling(osUserName, &dictionaries, &thesauri);
    AddictSpell().OpenDictionary(dictionaries);
    AddictThesaurus().Open(thesauri);
}

void THWDataModule::SetupSpellingInBackground(const QString& osUserName)
{
    QStringList dictionaries, thesauri;
    prepareSpelling(osUserName, &dictionaries, &thesauri);
    struct Loaded {
        std::unique_ptr<TSpellEngine> engine;
        QString problem;
        TThesaurus thesaurus;
    };
    // Owned jointly by the worker and the hand-over. It needs no lock, since the worker writes it
    // before finishing and the hand-over reads it only afterwards.
    auto loaded = std::make_shared<Loaded>();
    // Set before the worker starts, so that ReportSpellingProblem stays silent until the hand-over
    // clears it.
    m_spellingLoading = true;
    // The worker captures copies and the shared result but not this module, so it can run on after
    // the module is gone.
    QThread* worker = QThread::create([loaded, dictionaries, thesauri] {
        loaded->engine = TSpellChecker::LoadDictionary(dictionaries, QStringLiteral("en_GB"), &loaded->problem);
        loaded->thesaurus.Open(thesauri);
    });
    // The hand-over runs on this module's thread once the worker is done; a module
    // gone by then never gets it, and what was loaded goes with the worker.
    connect(
        worker, &QThread::finished, this,
        [this, loaded] {
            m_spellingLoading = false;
            AddictSpell().SetEngine(std::move(loaded->engine), loaded->problem);
            AddictThesaurus() = std::move(loaded->thesaurus);
            emit SpellingLoaded();
        },
        Qt::QueuedConnection);
    // The thread object has no parent to delete it, so it deletes itself once finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

bool THWDataModule::ReportSpellingProblem(QWidget* owner)
{
    // While the dictionary is still loading there is nothing to tell yet.
    if (!AdminSettings.DoSpellChecking || m_spellingLoading)
        return false;
    const QString problem = AddictSpell().TakeProblemNotice();
    if (problem.isEmpty())
        return false;
    const QString msg =
        QStringLiteral("Spell checking is switched off: no British English dictionary could be loaded.\n") + problem;
    ShowMessageDlg(owner, msg, mtInformation, {mbOK});
    return true;
}

void THWDataModule::SetLiveSpelling(bool on)
{
    AddictSpell().SetLiveSpelling(on);
    // The switch can be used before any set-up; without a name here, the setting would go under a
    // key that belongs to no user.
    if (m_spellingUser.isEmpty())
        m_spellingUser = osUser({});
    if (HKEY key = CreateRegKey(HKEY_CURRENT_USER, spellingUserKey(), false)) {
        // prepareSpelling reads this back at the next set-up and compares it with "0", so the two
        // must keep the same text.
        WriteRegString(key, kLiveSpelling, on ? QStringLiteral("1") : QStringLiteral("0"));
        CloseRegKey(key);
    }
}

TEditorContext THWDataModule::EditorContext()
{
    TEditorContext c;
    // Null tells the editors that spell checking is off in the settings.
    c.Spell = AdminSettings.DoSpellChecking ? &AddictSpell() : nullptr;
    // A function rather than a date, so an editor left open past midnight gets the new day.
    c.Today = [] { return hlm::ServerDate(); };
    return c;
}

QWidget* THWDataModule::CreateSharedEditor(const QString& name, QWidget* parent)
{
    return CreateEditorByName(name, parent, EditorContext());
}

void THWDataModule::GenericGridSpellCheckInitEdit(QWidget* edit)
{
    auto* rich = qobject_cast<QTextEdit*>(edit);
    if (!AdminSettings.DoSpellChecking || !rich)
        return;
    // Live spelling moves along with the editing: the former editor's document is let go before
    // the new one is attached.
    if (FLastLiveEdit && FLastLiveEdit != rich)
        DetachLiveSpelling(FLastLiveEdit->document());
    AttachLiveSpelling(rich->document(), &AddictSpell());
    FLastLiveEdit = rich;
}

} // namespace hlm

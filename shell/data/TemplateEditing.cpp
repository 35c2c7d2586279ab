/*
 * Keeps two replaceable hooks in function-local statics and decides between the built-in editor
 * and the office suite. A setter moves the old hook out before storing the new one, so the caller
 * can put it back later. An empty hook means none is installed.
 */
#include "shell/data/TemplateEditing.h"

#include "shell/common/InstalledSoftware.h"
#include "shell/data/DataModule.h"

namespace hlm {

namespace {

ParticularsTemplateHandler& templateHandler()
{
    // Made on first use, so a handler can be installed whatever the initialisation order of other
    // files.
    static ParticularsTemplateHandler handler;
    return handler;
}

StoredDocConverter& docConverter()
{
    static StoredDocConverter converter;
    return converter;
}

} // namespace

bool UseBuiltInTemplateEditor()
{
    // Without a data module the setting is passed over and the LibreOffice lookup alone decides.
    if (HWDataModule && !HWDataModule->AdminSettings.UseWordForTemplates)
        return true;
    return LibreOfficeProgram().isEmpty();
}

ParticularsTemplateHandler SetParticularsTemplateHandler(ParticularsTemplateHandler handler)
{
    ParticularsTemplateHandler previous = std::move(templateHandler());
    templateHandler() = std::move(handler);
    return previous;
}

const ParticularsTemplateHandler& CurrentParticularsTemplateHandler()
{
    return templateHandler();
}

StoredDocConverter SetStoredDocConverter(StoredDocConverter converter)
{
    StoredDocConverter previous = std::move(docConverter());
    docConverter() = std::move(converter);
    return previous;
}

const StoredDocConverter& CurrentStoredDocConverter()
{
    return docConverter();
}

} // namespace hlm

#pragma once

#include "shell/common/ModuleRegistry.h"

#include <QString>

class QObject;
class QWidget;

namespace hlm {

// What a window may ask of the main window it sits in. Windows reach the main
// window only through this; the main window implements it.
class IFrame {
public:
    virtual ~IFrame() = default;

    // Shows a window the caller made as a tabbed document, freed when its tab closes.
    virtual void showDocument(QWidget* window) = 0;
    // Opens a registered module as a tabbed document (the window; null when
    // the module is missing or declines) or modally (the dialog's result;
    // mrNone when the module is missing).
    virtual QWidget* openDocument(const QString& module, ModuleRequest request) = 0;
    virtual int openModal(const QString& module, ModuleRequest request) = 0;

    // The recent-records lists: "H" properties, "P" applicants.
    virtual void addRecentRecord(const QString& kind, const QString& guid) = 0;
    virtual void removeRecentRecord(const QString& kind, const QString& guid) = 0;
    // The record the Properties action opens on next.
    virtual void setLastProperty(const QString& guid) = 0;
    // The applicant the Applicants action opens on next.
    virtual void setLastApplicant(const QString& guid) = 0;

    // Whether any property or applicant exists; actions that need them follow.
    virtual void setPropertiesExist(bool exist) = 0;
    virtual bool applicantsExist() const = 0;
    virtual void setApplicantsExist(bool exist) = 0;

    // While set, a window made into a document keeps its ribbon tab to itself
    // instead of merging it into the main window's ribbon.
    virtual void setDontMerge(bool dontMerge) = 0;

    // The hidden global diary window; null when there is none.
    virtual QWidget* diaryWindow() const = 0;
};

// The object itself when it is the frame; null otherwise.
IFrame* AsFrame(QObject* object);
// The frame a window sits in: the window itself or the nearest of its owners
// that is one; null when there is none, as for a window tested on its own.
IFrame* FrameOf(QObject* from);

} // namespace hlm

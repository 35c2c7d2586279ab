#pragma once

#include "platform/widgets/WaitCursor.h"
#include "shell/common/ModuleRegistry.h"

#include <QString>
#include <QWidget>
#include <type_traits>

class QObject;
class QWidget;

namespace hlm {

struct TMailSentAlert;

// What a window may ask of the main window it sits in. Windows reach the main
// window only through this; the main window implements it.
class IFrame {
public:
    virtual ~IFrame() = default;

    // Shows a window the caller made as a tabbed document, freed when its tab closes.
    virtual void showDocument(QWidget* window) = 0;

    // The recent-records lists: "H" properties, "P" applicants.
    virtual void addRecentRecord(const QString& kind, const QString& guid) = 0;
    virtual void removeRecentRecord(const QString& kind, const QString& guid) = 0;
    // The record the Properties action opens on next.
    virtual void setLastProperty(const QString& guid) = 0;
    // The applicant the Applicants action opens on next (a frame that opens no
    // applicants keeps none).
    virtual void setLastApplicant(const QString& guid) { (void)guid; }

    // Whether any property or applicant exists; actions that need them follow.
    virtual void setPropertiesExist(bool exist) = 0;
    virtual bool applicantsExist() const = 0;
    virtual void setApplicantsExist(bool exist) { (void)exist; }

    // While set, a window made into a document keeps its ribbon tab to itself
    // instead of merging it into the main window's ribbon.
    virtual void setDontMerge(bool dontMerge) = 0;

    // The hidden global diary window; null when there is none.
    virtual QWidget* diaryWindow() const = 0;

    // The "Email Sent" alert for a mail just sent.
    virtual void showMailSentAlert(const TMailSentAlert& alert) { (void)alert; }

    // Whether a viewings window is open, and whether a property window shows
    // the property: the diary leaves their appointments alone meanwhile.
    virtual bool viewingsWindowOpen() const { return false; }
    virtual bool propertyWindowOpen(const QString& /*houseGUID*/) const { return false; }
};

// The object itself when it is the frame; null otherwise.
IFrame* AsFrame(QObject* object);
// The frame a window sits in: the window itself or the nearest of its owners
// that is one; null when there is none, as for a window tested on its own.
IFrame* FrameOf(QObject* from);
// The same frame as a widget.
QWidget* FrameWidgetOf(QObject* from);

// Shows a window made for a document: a tabbed document of frame, or a window
// of its own where there is none. Gives the window back.
QWidget* ShowMadeDocument(QWidget* frame, QWidget* window);

// Opens the window of a request as a tabbed document of the frame that from
// sits in, with that frame as its owner; where there is none, as a window of
// its own over the request's owner (from when none is given). The window; null
// when the request's window is not added to the registry or declines.
template <class Request>
QWidget* OpenDocument(QWidget* from, Request request)
{
    static_assert(std::is_same_v<typename Request::Result, QWidget*>);
    QWidget* frame = FrameWidgetOf(from);
    request.owner = frame ? frame : request.owner ? request.owner : from;
    QWidget* window = nullptr;
    {
        TWaitCursor busy;
        window = ModuleRegistry::instance().open(request);
    }
    return ShowMadeDocument(frame, window);
}

} // namespace hlm

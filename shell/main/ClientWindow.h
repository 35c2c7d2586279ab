#pragma once

#include <QString>

namespace hlm {

// What a record window reads from the client window (modules::Client) after it
// closed: the client chosen or saved, the reference of a client made there
// (empty when none was made), and the client's name and address on one line.
// When the user asked to go to an existing property of the chosen client
// instead, GoToInstead is set and IsArchived tells whether that property is
// archived. The client window implements this beside QDialog.
class IClientWindow {
public:
    virtual ~IClientWindow() = default;
    virtual QString ClientGUID() const = 0;
    virtual QString NewClientRef() const = 0;
    virtual QString NameAndAddressString() const = 0;
    virtual bool GoToInstead() const = 0;
    virtual bool IsArchived() const = 0;
};

} // namespace hlm

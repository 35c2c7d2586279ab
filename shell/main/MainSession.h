#pragma once

#include "Main.h"

namespace hlm {

class THWDataModule;

// The main window's view of the logged-in user, this branch and the
// administrator's settings, once the data module has loaded them.
TMainSession MainSessionFrom(const THWDataModule& dm);

// The support request's sender side: this branch's address and mail server
// with the user's own logon, the company and the user; the support address
// from the installation. The password is the data module's usable one.
TSupportSettings SupportSettingsFrom(const THWDataModule& dm, const TMakerInfo& maker);

} // namespace hlm

/*
 * Copies values out of the data module into two plain structures, one for the main window and one
 * for support requests, so their users need not know the data module. Both functions only read it,
 * so they must run after its settings are loaded.
 */
#include "MainSession.h"

#include "DataModule.h"

namespace hlm {

TMainSession MainSessionFrom(const THWDataModule& dm)
{
    const THLMSession& user = dm.Session;
    TMainSession s;
    s.LoginUserName = user.LoginUserName;
    // The NoUserGUID marker becomes an empty string, so users of the structure can test for a
    // missing login with isEmpty().
    s.LoginGUID = user.LoginGUID == NoUserGUID ? QString() : user.LoginGUID;
    s.UserFullName = user.UserFullName;
    s.AdminAccessRights = user.AdminAccessRights;
    s.PMAccess = user.PMAccess;
    s.PLAccess = user.PLAccess;
    s.DefSaleTypeInt = dm.DefSaleTypeInt;
    s.CanViewYTDStats = dm.CanViewYTDStats;
    s.QueuesMail = dm.SendEmailsInThreads;
    s.ThisBranch = dm.ThisBranch;
    s.ThisEmail = dm.ThisEmail;
    s.CompanyName = dm.CompanyName;
    s.EMailServer = dm.EMailServer;
    s.PMActive = dm.PMActive;
    s.PLActive = dm.PLActive;
    // Only the fact that all four gateway settings are filled in is passed on, not the values; one
    // empty setting makes it false. UploadAccountSet below follows the same rule with three.
    s.TextGatewaySet = !dm.TMUserName.isEmpty() && !dm.TMPassword.isEmpty() && !dm.TMIP.isEmpty() && !dm.TMOA.isEmpty();
    s.BoardErector = dm.BoardErector;
    s.BoardErectorEmail = dm.BoardErectorEmail;
    s.HLMWebDoUpload = dm.HLMWebDoUpload;
    s.UploadAccountSet =
        !dm.HLMWebIPName.isEmpty() && !dm.HLMWebUserName.isEmpty() && !dm.HLMWebPasswordName.isEmpty();
    return s;
}

TSupportSettings SupportSettingsFrom(const THWDataModule& dm, const TMakerInfo& maker)
{
    TSupportSettings s;
    s.ThisEmail = dm.ThisEmail;
    s.CompanyName = dm.CompanyName;
    s.ThisBranch = dm.ThisBranch;
    s.UserFullName = dm.Session.UserFullName;
    s.SupportAddress = maker.SupportEmail;
    s.Server.host = dm.EMailServer;
    s.Server.port = dm.SMTPPort;
    s.Server.loginName = dm.ValidatedEmailUsername;
    s.Server.password = dm.ValidatedEmailPassword;
    s.Server.encryptionMethod = dm.ValidatedEncryptionMethod;
    s.DebugEmails = dm.DebugEmails;
    s.DebugFolder = dm.Session.MyTempFolder;
    return s;
}

} // namespace hlm

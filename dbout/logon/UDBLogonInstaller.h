// UDBLogonInstaller.h — fills the command line's logon services with the database output's
// logon: the two unattended logon roads through the logon of a database object factory, and
// the option's check, session-file section, type name and command-line text.
#pragma once
#include <functional>

#include "UDBLogonServices.h"

class TDBLogon;

// `logonOf` gives the logon owned by a database object factory. The SQL-script service is
// left as it is.
void InstallDBLogonServices(std::function<TDBLogon&(IDBObjectFactory&)> logonOf);

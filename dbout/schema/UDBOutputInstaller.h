// UDBOutputInstaller.h — plugs the database output into the application at start-up: the DBF
// provider and classes, the makers of the database object factories and the command line's
// logon and SQL-script services.
#pragma once

// Safe to call more than once.
void InstallDBOutput();

// Program-wide values of the shell and the common services. Plain variables,
// read and written on the user-interface thread only.
#pragma once

#include <QImage>
#include <QString>

extern QString CurrentVersion;   // "a.b.c.d" of the running program
extern QString BuildDate;        // Solar build date yyyy/mm/dd
extern bool InternetAvailable;
extern QString LatestVersion;    // body of the maker's version file, when read
extern QString CompanyName;      // setting cFullName, read once at start-up
extern QString TodayDate;        // Solar date of the start, yyyy/mm/dd
extern bool DimBehindDialogs;
extern bool AskBackupOnExit;
extern QImage CompanyLogoImage;  // empty when there is no logo

// The program's title, for the boxes that name the program. Never the
// application's display name: on X11 that is appended to every window's caption.
QString ProgramTitle();

// The version compiled into this program ("a.b.c.d"), and its build date as Solar text.
QString ProgramVersionText();
QString ProgramBuildDateText();

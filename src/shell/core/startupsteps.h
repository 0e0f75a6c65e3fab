// The start-up of Pelarin without its windows: version texts, first-run folders,
// screen fonts, the database, company-name and loading steps, the caption texts
// and the regional-settings check. The splash window and the main window call
// these in order; every step that can fail throws ZvError.
#pragma once

#include "common/connectionsettings.h"

#include <QDir>
#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace Startup {

// CurrentVersion and BuildDate from the version compiled into the program.
void FillVersionTexts();

// First start of an installation: EmptyDB becomes DB and DefaultFiles becomes
// Files, each only when the target does not exist yet. Looked up in the given
// folder (the process's working folder). A failed rename is not reported.
void FirstRunRenames(const QDir &workingFolder = QDir::current());

// Settings step of the worker: version texts, then the first-run renames.
void SettingsStep();
// Opens SQLConn on what DB/Connection.ini names: DB/Pelarin.db below the
// program folder (the default) or the shop's server; on a server that asks for
// a password libpq's password file does not give (or one it refuses), the
// prompt asks for it, again after a wrong one, until the server takes it (kept
// in memory for this run only, never written or logged) or the user cancels
// (ZvError of class Abort: the program ends without an error), and the lists
// start following other stations' changes.
void DatabaseStep();
// The question for the server's password: the text the user typed, or nothing
// when he cancels; wrongBefore when the server refused the one typed before.
// Set by the splash window.
using PasswordPrompt = std::function<std::optional<QString>(const ServerAddress &server, bool wrongBefore)>;
void SetServerPasswordPrompt(PasswordPrompt prompt);
// CompanyName from the setting cFullName (empty when missing).
void CompanyNameStep();
// Any clear password still stored replaced by its digest (the first start of an
// installation: the shipped administrator's), the company logo into
// CompanyLogoImage, and TodayDate from the clock. A logo that
// is not a picture is recorded in Error.log and left out; start-up goes on.
void LoadingStep();

// Screen fonts: face name and file pairs, in the order they are tried.
struct FontPair {
  QString face;
  QString file;
};
const QList<FontPair> &ScreenFontPairs();
enum class FontResult { FolderMissing, NothingAdded, Added };
// Adds, for the life of the process, every listed font whose face is not known
// yet and whose file is in the folder. Failures of single files are ignored.
FontResult InstallScreenFonts(const QString &fontFolder);
// Tools/Font below the program folder.
QString ScreenFontFolder();

// "Zoveve Dizoruriz Izezor - Ver.<CurrentVersion> - <BuildDate>".
QString MainWindowCaption();
// " امروز : " and TodayDate.
QString TodayPaneText();

// Regional settings of the process. The program needs a UTF-8 code set, the
// Persian (Iran) locale for its texts, "/" in dates and "." as the decimal point.
struct RegionalSettings {
  bool readable = true;
  QString codeset;       // the C library's code set ("UTF-8")
  QString localeName;    // the default QLocale (informational)
  QString dateSeparator; // of that locale's short date ("/")
  QString decimalPoint;  // of the C library's numbers (".")
};
// Sets in this process what the program needs: the Persian (Iran) QLocale, the
// C library's "." decimal point, and UTF-8 characters when the session names no
// real locale (C, POSIX or one not installed). A session that asks for a
// non-UTF-8 code set keeps it: the rest of the system uses it too, so only the
// system's regional settings can change it. Called once at the start.
void ApplyProcessRegionalSettings();
RegionalSettings ReadRegionalSettings();
bool IsRegionCompatible(const RegionalSettings &settings);
// The script that fixes the regional settings (Tools/SetPersianRegion.sh).
QString RegionalFixScriptPath();
// Ask about the fix only when the settings are not compatible, the question was
// not answered with a started fix before, and the script is there.
bool ShouldAskRegionalFix(bool compatible, const QString &regionalFixAsked, bool scriptExists);
// Runs the script with administrator rights (pkexec), working folder = the
// program folder, with the session's locale name as its argument. False when it
// could not be started.
bool StartRegionalFix();
QString RegionalFixQuestion();
QString RegionalFixFailedText();
// Name of the per-user value that remembers a started fix.
inline const char *const kRegionalFixAsked = "RegionalFixAsked";

} // namespace Startup

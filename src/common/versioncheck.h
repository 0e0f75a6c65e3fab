// The maker's version file: is the computer online, and what does the file say.
// Pelarin asks at start-up (nothing is asked while no update server is
// configured; the request runs while the program goes on); Novarel reads the
// same file before it downloads.
#pragma once

class QNetworkReply;

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace VersionCheck {

// Path of the version file on the maker's file server.
inline const char *const kVersionFilePath = "/app/Zerovan/Pelarin/version.txt";
// Per-user settings (TLib::GetSetting) that override the defaults below.
inline const char *const kServerSetting = "UpdateServer";
inline const char *const kTimeoutSetting = "UpdateTimeoutMs";
inline const char *const kDefaultServer = "https://updates.invalid";
inline const int kDefaultTimeoutMs = 3000;

// The server address (setting or default) with the version file's path.
QUrl VersionFileUrl();
// The time-out in milliseconds (setting when it is a positive number, or the default).
int TimeoutMs();

// A version text is a few characters: more than this is no version file, and is
// never read further (a server sending without end must not fill the memory).
inline const qint64 kMaxVersionFileBytes = 4096;

struct Answer {
  bool answered = false; // a complete HTTP answer arrived in time
  int status = 0;        // its HTTP status
  QByteArray body;
  bool tooLarge = false; // answered, but with more than kMaxVersionFileBytes (body empty)
};
// Waits on the reply with a local event loop for at most timeoutMs; a reply
// still running then is aborted. True when it finished in time.
bool WaitForReply(QNetworkReply *reply, int timeoutMs);

// GET of the url, waited on with a local event loop; a request still running
// after timeoutMs is aborted and counts as no answer. At most
// kMaxVersionFileBytes are read.
Answer Fetch(const QUrl &url, int timeoutMs);

// Whether the computer reports a connection. Without a reachability backend the
// answer is yes and the request's time-out decides.
bool IsOnline();

// The version text of the file's body: UTF-8, without a byte-order mark and
// without blanks or line breaks around it.
QString VersionFileText(const QByteArray &body);

// Asks the server: on a 200 answer its text (VersionFileText) becomes LatestVersion; true when
// LatestVersion is newer than CurrentVersion. Every failure gives false.
bool FetchAndCompare(const QUrl &url, int timeoutMs);

// True when the UpdateServer setting names a server other than the shipped
// placeholder: without one no check is made and no connection attempted.
bool IsConfigured();

// The check, waited on: false without asking when no server is configured;
// otherwise InternetAvailable from IsOnline(), then, when online,
// FetchAndCompare with the configured server and time-out.
bool CheckForNewerVersion();

// The start-up check without waiting: when a server is configured and the
// computer is online, the request is sent and `done` is called later on the
// receiver's thread (not after the receiver is gone) with whether a newer
// version is out (LatestVersion set as FetchAndCompare does). False when no
// request was sent (no server configured, offline).
bool StartCheck(QObject *receiver, std::function<void(bool newer)> done);

} // namespace VersionCheck

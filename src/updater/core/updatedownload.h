// Downloads of the updater: one HTTP GET into a file, written under a
// temporary name beside it and renamed only when the whole answer arrived.
#pragma once

#include <QString>
#include <QUrl>

namespace UpdateDownload {

struct Options {
  int idleTimeoutMs = 30000;       // no byte for this long ends the download
  int totalTimeoutMs = 30 * 60000; // the whole download
  qint64 maxBytes = 512LL << 20;   // a larger answer is refused
};

struct Result {
  bool ok = false;
  int status = 0;       // HTTP status, 0 when there was no answer
  qint64 bytes = 0;     // bytes written on success
  QString errorText;    // why it failed, for the log
};

// Fetches url into targetPath. Only status 200 with a complete body (as long
// as its Content-Length says) within the size cap and the time-outs counts;
// redirects never lead from https to http. Any failure leaves no file at
// targetPath (a stale one is removed first) and no temporary file.
Result Fetch(const QUrl &url, const QString &targetPath, const Options &options = Options());

} // namespace UpdateDownload

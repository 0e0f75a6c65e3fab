// The update sequence of the updater Novarel, without its window: checks the
// maker's version file and, when a newer version is out, backs up, downloads
// the archive and its signature, verifies, extracts into an emptied folder,
// checks the new program's version and installs all or nothing (with the
// database upgrade). Run by the window and by `Novarel --unattended`.
#pragma once

#include "common/safeextract.h"
#include "updater/core/updatedownload.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace UpdateSequence {

struct Options {
  QString root;                // the program folder
  QByteArray publicKey;        // the key signatures must verify against
  bool checkOnline = true;     // ask the system whether it is online first
  int versionTimeoutMs = 15000;
  int lockWaitMs = 60000;      // how long to wait for Pelarin to close
  int lockPollMs = 250;
  UpdateDownload::Options download;
  // Each entry also needs its proportionate reserve (SafeExtract::ReserveFor).
  SafeExtract::Limits limits = {512ll << 20, 2ll << 30, 1ll << 20};
};

struct Hooks {
  std::function<void(const QString &line)> log;
  // The question after a failed backup; null answers no.
  std::function<bool(const QString &question)> askContinue;
  // The closing information box after a good update; may be null.
  std::function<void(const QString &text)> inform;
  // Called while waiting, so a window can repaint; may be null.
  std::function<void()> idle;
};

enum class Outcome {
  Current, // nothing to do: the installation is up to date
  Updated, // installed (or pending upgrade scripts run)
  Failed,  // stopped; the installation is as it was
  // The version file's server could not be reached or answered with an error
  // (no answer, a status other than 200, a body larger than a version text).
  ServerUnavailable
};

Outcome Run(const Options &options, const Hooks &hooks);

// Addresses on the server: the version file and the archive (its signature is
// the archive's address + ".sig").
QString VersionFileUrl(const QString &server, const QString &dbName);
QString ArchiveUrl(const QString &server, const QString &dbName);

} // namespace UpdateSequence

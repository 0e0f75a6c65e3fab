// An installation of version 1.0.0.0 in a temporary program folder, a maker's
// update folder of version 1.1.0.0, and a loopback server that publishes it
// (version file, archive, signature) the way the maker's server does.
#pragma once

#include "core/loopbackhttp.h"
#include "core/testdb.h"
#include "updater/core/updatesequence.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

class NovarelFixture {
public:
  NovarelFixture();
  ~NovarelFixture();

  QString root() const { return m_installation.folder(); }
  QString updateFolder() const { return m_update.path(); }
  LoopbackHttp &server() { return m_server; }

  // Writes a file of the maker's update folder (folders made as needed).
  void writeUpdateFile(const QString &relative, const QByteArray &data, bool executable = false);
  // Packs the update folder into an archive, signs it with the test key and
  // publishes it with the version text; returns the archive's bytes.
  QByteArray publish(const QString &announced = QStringLiteral("1.1.0.0"));
  // Publishes given archive bytes and signature text as they are.
  void publishRaw(const QString &announced, const QByteArray &archive, const QByteArray &signature);
  // The test key's signature text of the bytes.
  static QByteArray sign(const QByteArray &archive);
  // Paths on the server.
  static QString archivePath();

  // Runs the update sequence as the unattended updater does (no questions
  // unless answerBackup), collecting its log.
  UpdateSequence::Outcome run(QStringList *log = nullptr, bool answerBackup = false);
  UpdateSequence::Options options() const;

  // The installation's files (without DB, BackUp and Download), path -> bytes.
  QMap<QString, QByteArray> installedFiles() const;
  // Schema and DBVersion of the program database (read on a connection of its own).
  QString databaseState() const;
  // Files below root whose names show an install left midway.
  QStringList leftovers() const;

  static QByteArray programBytes(const QString &what, const QString &version);
  // A built program without its debugging sections (as it ships), so copies and
  // runs of it stay small and short; the file as it is when strip is missing.
  static QByteArray shippedProgram(const QString &path);
  static QString settingsText(const QString &server, const QString &note);

private:
  TestDb m_installation{false};
  QTemporaryDir m_update;
  QTemporaryDir m_work;
  LoopbackHttp m_server{LoopbackHttp::Mode::Reply};
};

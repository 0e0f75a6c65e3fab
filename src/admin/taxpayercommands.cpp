/*
 * Runs the tax commands: making a tax ID, showing an invoice's packet, storing the key, queueing
 * invoices, and sending or asking about the queue. The sub-command is the second argument, and
 * handlers receive just what follows it. Numbers pass one strict parser, and passwords are taken
 * out of the list before the remaining arguments are counted. Handlers that need the shop's
 * database open it through one helper and close the shared connection on both the normal and the
 * ZvError path. Exit code 2 stands for a wrong command line or a refused taxid value, 1 for work
 * that failed.
 */
#include "taxpayercommands.h"

#include "common/connection.h"
#include "common/zverror.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/core/taxqueue.h"
#include "taxpayers/core/taxsender.h"
#include "taxpayers/core/taxpacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace AdminTaxpayers {

namespace {

// For a value that is well placed but not acceptable: it names the value instead of printing the
// usage lines, yet exits with 2 just as they do.
int refuse(const QString &text) {
  QTextStream(stderr) << "taxpayers: " << text << "\n";
  return 2;
}

int usage() {
  QTextStream err(stderr);
  for (const QString &line : Usage().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    err << "usage: pelarin-admin [--folder DIR] " << line << "\n";
  return 2;
}

// A whole decimal number of ASCII digits (an optional minus), as the command line gives it.
bool wholeNumber(const QString &text, qint64 *value) {
  // The pattern keeps out what toLongLong would accept by itself, such as a leading plus sign or
  // blanks.
  static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,19}$"));
  if (!form.match(text).hasMatch())
    return false;
  // Nineteen digits can still be too large: 9999999999999999999 matches the pattern but is above
  // 9223372036854775807, so ok turns false. The value is written only once the pattern has
  // matched, so callers must look at the result first.
  bool ok = false;
  *value = text.toLongLong(&ok);
  return ok;
}

// Works without the shop's database: the ID is made from the three arguments alone.
int taxId(const QStringList &args) {
  if (args.size() != 3)
    return usage();
  // Lower-case input is accepted by raising it first; the refusal below still quotes what was
  // typed.
  const QString memory = args.at(0).toUpper();
  if (!Taxpayers::IsMemoryIdValid(memory))
    return refuse(QStringLiteral("memory ID must be 6 characters of 1-9 and A D E F G H K M N O P R T W X Y Z: %1")
                      .arg(args.at(0)));
  qint64 ms = 0, serial = 0;
  // The parser allows a minus sign, so negative times are turned down here, with the same message
  // as text that is no number.
  if (!wholeNumber(args.at(1), &ms) || ms < 0)
    return refuse(QStringLiteral("time must be a non-negative number of milliseconds since 1970: %1").arg(args.at(1)));
  if (!wholeNumber(args.at(2), &serial) || serial < 0 || serial > Taxpayers::kMaxSerial)
    return refuse(QStringLiteral("serial must be a number from 0 to %1: %2").arg(Taxpayers::kMaxSerial).arg(args.at(2)));
  // An empty result means the day count does not fit. Five hex digits end at FFFFF, which is
  // 1048575 days.
  const auto id = Taxpayers::MakeTaxId(memory, ms, serial);
  if (!id)
    return refuse(QStringLiteral("time beyond the tax ID's five hex digits of days: %1").arg(args.at(1)));
  QTextStream(stdout) << *id << "\n";
  return 0;
}

// Opens the shop's database as the program folder names it (its file, or its
// server); false after saying why when the file is missing. Throws ZvError.
bool openShop(const QString &folder, const char *command) {
  const QString database = TConnectionForm::defaultDatabasePath(folder);
  // The file is looked for only when the engine is SQLite; a server shop may have no such file.
  // The check comes before create(), so a false result leaves no connection for the caller to
  // close.
  if (ConnectionFile::read(folder).engine == DbEngine::SQLite && !QFileInfo::exists(database)) {
    QTextStream(stderr) << command << ": no database at " << QDir::toNativeSeparators(database) << "\n";
    return false;
  }
  TConnectionForm::create();
  TConnectionForm::openProgramFolder(folder);
  return true;
}

// Expects one positive invoice number. The result is held in a local, so the connection can be
// closed before the packet or its problems are printed.
int packet(const QStringList &args, const QString &folder) {
  qint64 factorId = 0;
  if (args.size() != 1 || !wholeNumber(args.at(0), &factorId) || factorId <= 0)
    return usage();
  try {
    if (!openShop(folder, "taxpayers"))
      return 1;
    const Taxpayers::PacketResult result = Taxpayers::InvoicePacket(factorId);
    TConnectionForm::destroy();
    if (!result.ok()) {
      // Problems are printed one a line without the "taxpayers:" prefix, and no JSON is written in
      // that case.
      QTextStream err(stderr);
      for (const QString &problem : result.problems)
        err << problem << "\n";
      return 1;
    }
    QTextStream(stdout) << QString::fromUtf8(Taxpayers::PacketJson(result.packet)) << "\n";
    return 0;
  } catch (const ZvError &error) {
    TConnectionForm::destroy();
    QTextStream(stderr) << "taxpayers: " << error.message() << "\n";
    return 1;
  }
}

// Official sales saved before the tax system was set up, onto the queue.
int enqueue(const QStringList &args, const QString &folder) {
  // The whole list is parsed before the database is opened, so a bad number queues nothing: "12 x
  // 15" ends in the usage line with 12 not queued either.
  QList<qint64> ids;
  for (const QString &arg : args) {
    qint64 id = 0;
    if (!wholeNumber(arg, &id) || id <= 0)
      return usage();
    ids << id;
  }
  if (ids.isEmpty())
    return usage();
  int failed = 0;
  try {
    if (!openShop(folder, "enqueue"))
      return 1;
    // A refused invoice is reported and counted, and the loop goes on with the next. A ZvError
    // instead ends the run; numbers handled before it have already been passed to Enqueue.
    for (const qint64 id : ids) {
      QString problem;
      if (!Taxpayers::Enqueue(id, &problem)) {
        QTextStream(stderr) << "enqueue: " << id << ": " << problem << "\n";
        ++failed;
        continue;
      }
      // Read back after queueing to show the tax ID and status as they now stand; both print as
      // empty text if no entry is found.
      const auto entry = Taxpayers::EntryOf(id);
      QTextStream(stdout) << "enqueue: " << id << " " << (entry ? entry->TaxId : QString()) << " "
                          << (entry ? entry->Status : QString()) << "\n";
    }
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    TConnectionForm::destroy();
    QTextStream(stderr) << "enqueue: " << error.message() << "\n";
    return 1;
  }
  // One refusal among several is enough for exit code 1, even though the others were queued.
  return failed == 0 ? 0 : 1;
}

// The key's password as the command line gives it: --password-file FILE (a
// file of the user's own, mode 0600) or --password-stdin (the first line of
// the standard input: the program hands the password to its background run
// through a pipe, so it is never on a disk). Takes the option out of args.
// False after saying why when the option is wrong or the file is refused.
bool takePassword(QStringList *args, const char *command, QByteArray *password) {
  // Both positions are looked up before anything is removed, since a removal would shift the
  // other. With neither option the password stays as the caller gave it and the result is still
  // true.
  const qsizetype fileAt = args->indexOf(QLatin1String("--password-file"));
  const qsizetype stdinAt = args->indexOf(QLatin1String("--password-stdin"));
  if (fileAt >= 0 && stdinAt >= 0) {
    QTextStream(stderr) << command << ": --password-file and --password-stdin cannot go together\n";
    return false;
  }
  if (fileAt >= 0) {
    if (fileAt + 1 >= args->size()) {
      QTextStream(stderr) << command << ": --password-file needs the name of the file\n";
      return false;
    }
    // The checks on the file are made by ReadPasswordFile, which gives no value and a reason when
    // it refuses.
    QString why;
    const auto read = Taxpayers::ReadPasswordFile(args->at(fileAt + 1), &why);
    if (!read) {
      QTextStream(stderr) << command << ": password file refused: " << why << "\n";
      return false;
    }
    *password = *read;
    // Takes out the option and its file name together, so callers can count what is left as plain
    // operands.
    args->remove(fileAt, 2);
  } else if (stdinAt >= 0) {
    // QFile is opened on the existing stdin handle, which it does not close when it goes away.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
      QTextStream(stderr) << command << ": cannot read the standard input\n";
      return false;
    }
    *password = in.readLine(4096);
    // Strips the line ending, whether LF or CR LF, since it would otherwise count as part of the
    // password. Blanks at either end are kept.
    while (password->endsWith('\n') || password->endsWith('\r'))
      password->chop(1);
    args->remove(stdinAt);
  }
  return true;
}

// send: sends what waits and asks about what is in progress; status: asks only.
// One line per queue entry of the last 30 days: TAXID STATUS [first error].
int sendOrStatus(QStringList args, const QString &folder, bool send) {
  QByteArray password;
  // A faulty password option exits with 1, its reason already printed; stray arguments after that
  // give the usage lines and 2.
  if (!takePassword(&args, "taxpayers", &password))
    return 1;
  if (!args.isEmpty())
    return usage();
  try {
    if (!openShop(folder, "taxpayers"))
      return 1;
    Taxpayers::QtTaxTransport transport;
    // The send flag is all that separates the two commands here. The run's outcome is kept in a
    // local, so the connection can be closed before it is examined.
    const Taxpayers::SendRun run = Taxpayers::RunQueue(folder, transport, send, password);
    TConnectionForm::destroy();
    // Key problems are answered before any queue line is printed, so these two cases write nothing
    // to standard output.
    if (run.keyProblem == Taxpayers::KeyProblem::NeedsPassword) {
      QTextStream(stderr) << "taxpayers: the key is protected by a password: run it with --password-file FILE "
                             "(FILE holding the password, chmod 600), or keep the key without a password "
                             "(settings, the tax system page)\n";
      return 1;
    }
    if (run.keyProblem == Taxpayers::KeyProblem::WrongPassword) {
      QTextStream(stderr) << "taxpayers: the password given does not open the key\n";
      return 1;
    }
    QTextStream out(stdout);
    for (const Taxpayers::QueueLine &line : run.lines)
      out << line.text() << "\n";
    // Queue lines are printed even when the service was not reached; the reason goes to standard
    // error. The exit code rests on anyFailed() alone.
    if (!run.reached)
      QTextStream(stderr) << "taxpayers: " << run.why << "\n";
    return run.anyFailed() ? 1 : 0;
  } catch (const ZvError &error) {
    TConnectionForm::destroy();
    QTextStream(stderr) << "taxpayers: " << error.message() << "\n";
    return 1;
  }
}

int setKey(QStringList args, const QString &folder) {
  // The password option may stand before, between or after the two files: once it is out, exactly
  // the key and the certificate must remain, in that order.
  QByteArray password;
  if (!takePassword(&args, "set-key", &password))
    return 1;
  if (args.size() != 2)
    return usage();
  // An empty text means success; anything else is the reason for the failure. The shop's database
  // is not opened for this.
  const QString why = Taxpayers::StoreKeyAndCertificate(QFileInfo(args.at(0)).absoluteFilePath(),
                                                        QFileInfo(args.at(1)).absoluteFilePath(), folder, password);
  if (!why.isEmpty()) {
    QTextStream(stderr) << "set-key: " << why << "\n";
    return 1;
  }
  QTextStream(stdout) << "set-key: key and certificate stored in "
                      << QDir::toNativeSeparators(Taxpayers::PrivateFolder(folder)) << "\n";
  return 0;
}

} // namespace

bool Handles(const QString &command) { return command == QLatin1String("taxpayers"); }

// The text ends with a newline, so a split leaves an empty last part, which usage() skips.
QString Usage() {
  return QStringLiteral(
      "taxpayers taxid MEMORY UNIX_MS SERIAL\ntaxpayers packet FACTORID\n"
      "taxpayers set-key KEYFILE CERTFILE [--password-file FILE | --password-stdin]\n"
      "taxpayers enqueue FACTORID...\ntaxpayers send [--password-file FILE | --password-stdin]\n"
      "taxpayers status [--password-file FILE | --password-stdin]\n");
}

// args still starts with "taxpayers", so the sub-command is at index 1 and mid(2) passes on its
// operands. If it is missing, value(1) is empty and the usage lines follow.
int Run(const QStringList &args, const QString &programFolder) {
  const QString sub = args.value(1);
  if (sub == QLatin1String("taxid"))
    return taxId(args.mid(2));
  if (sub == QLatin1String("packet"))
    return packet(args.mid(2), programFolder);
  if (sub == QLatin1String("send") || sub == QLatin1String("status"))
    return sendOrStatus(args.mid(2), programFolder, sub == QLatin1String("send"));
  if (sub == QLatin1String("enqueue"))
    return enqueue(args.mid(2), programFolder);
  if (sub == QLatin1String("set-key"))
    return setKey(args.mid(2), programFolder);
  return usage();
}

} // namespace AdminTaxpayers

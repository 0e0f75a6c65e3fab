// pelarin-admin: the command-line companion kept in the program folder.
//   pelarin-admin [--folder DIR] invoice-pdf FACTOR_ID FILE.pdf
// prints one invoice through its template into a PDF, with the program folder's
// database and templates; backup, verify and restore (backupcommands.h) let a
// shop schedule its backups. One line of result; exit 0 on success, 1 on
// failure, 2 on a wrong command line.
#include "backupcommands.h"
#include "taxpayercommands.h"
#include "servercommands.h"
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/zverror.h"
#include "invoices/core/invoiceprint_job.h"
#include "maintenance/core/folderrecovery.h"
#include "maintenance/core/runninglock.h"
#include "report/core/reportpaint.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

int usage() {
  QTextStream err(stderr);
  err << "usage: pelarin-admin [--folder DIR] invoice-pdf FACTOR_ID FILE.pdf\n";
  for (const QString &line : (AdminBackup::Usage() + AdminTaxpayers::Usage()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    err << "       pelarin-admin [--folder DIR] " << line << "\n";
  for (const QString &line : AdminServer::Usage().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    err << "       pelarin-admin [--folder DIR] " << line << "\n";
  return 2;
}

int fail(const QString &message) {
  QTextStream(stderr) << "invoice-pdf: " << message << "\n";
  return 1;
}

// The result is one line: Qt's own notes (font and platform set-up) are not shown.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtFatalMsg)
    QTextStream(stderr) << message << "\n";
}

} // namespace

int main(int argc, char **argv) {
  // Fonts and PDF need a GUI application, never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietMessages);
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  // --folder DIR is taken before or after the command.
  const qsizetype folderAt = args.indexOf(QLatin1String("--folder"));
  if (folderAt >= 0) {
    if (folderAt + 1 >= args.size())
      return usage();
    ProgramFolder::setPath(QFileInfo(args.at(folderAt + 1)).absoluteFilePath());
    args.remove(folderAt, 2);
  }
  const QString folder = ProgramFolder::path();
  // A restore or an update stopped midway is finished before anything is read;
  // while Pelarin or Novarel holds the folder, that one has done it.
  {
    RunningLock::Holder lock;
    if (lock.acquire(folder)) {
      const FolderRecovery::Result recovered = FolderRecovery::Run(folder);
      if (!recovered.ok) {
        QTextStream(stderr) << "pelarin-admin: a stopped update or restore could not be finished: "
                            << recovered.errorText << "\n";
        return 1;
      }
    }
  }
  if (!args.isEmpty() && AdminBackup::Handles(args.first()))
    return AdminBackup::Run(args, folder);
  if (!args.isEmpty() && AdminTaxpayers::Handles(args.first()))
    return AdminTaxpayers::Run(args, folder);
  if (!args.isEmpty() && AdminServer::Handles(args.first()))
    return AdminServer::Run(args, folder);
  if (args.size() != 3 || args.first() != QLatin1String("invoice-pdf"))
    return usage();
  bool ok = false;
  const qint64 factorId = args.at(1).toLongLong(&ok);
  if (!ok || factorId <= 0)
    return usage();
  const QString pdfPath = QFileInfo(args.at(2)).absoluteFilePath();

  const QString database = TConnectionForm::defaultDatabasePath(folder);
  try {
    const bool server = ConnectionFile::read(folder).engine == DbEngine::PostgreSQL;
    if (!server && !QFileInfo::exists(database))
      return fail(QStringLiteral("no database at %1").arg(QDir::toNativeSeparators(database)));
    TConnectionForm::create();
    TConnectionForm::openProgramFolder(folder);
    if (!Report::installReportFonts(QDir(folder).filePath(QStringLiteral("Tools/Font"))))
      Report::installReportFonts(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tools/Font")));
    TodayDate = TLib::ZvMiladyToShamsiStr(Clock::now());
    QString message;
    const bool written = InvoicePrint::WriteInvoicePdf(factorId, folder, TodayDate, pdfPath, &message);
    TConnectionForm::destroy();
    if (!written)
      return fail(message);
    QTextStream(stdout) << "invoice-pdf: " << message << "\n";
    return 0;
  } catch (const ZvError &error) {
    TConnectionForm::destroy();
    return fail(error.message());
  }
}

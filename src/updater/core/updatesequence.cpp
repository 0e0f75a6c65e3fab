/*
 * Works through one update run in a Runner, whose steps each log their own reason for stopping and
 * answer with a bool or an Outcome, so callers simply return. run() first repairs the folder, then
 * fills the shared state in order: settings, installed version, database connection and version.
 * The version file then decides between update(), which replaces the program, and upgradeOnly(),
 * which runs pending database scripts. Both take the program lock and back up before they change
 * the installation. The lock and the connection are members, so they last across the steps.
 */
#include "updater/core/updatesequence.h"

#include "common/clock.h"
#include "common/connection.h"
#include "common/versioncompare.h"
#include "common/zverror.h"
#include "maintenance/core/folderrecovery.h"
#include "maintenance/core/runninglock.h"
#include "maintenance/core/updatestart.h"
#include "common/versioncheck.h"
#include "updater/core/dbupgrade.h"
#include "updater/core/fileversion.h"
#include "updater/core/novarelsettings.h"
#include "updater/core/updateinstall.h"
#include "updater/core/updaterbackup.h"
#include "updater/core/updatesignature.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace UpdateSequence {

namespace {

// Serves a single run. It keeps references to the options and hooks, so both must outlive it, as
// the parameters of Run() do.
class Runner {
public:
  Runner(const Options &options, const Hooks &hooks) : m_options(options), m_hooks(hooks), m_root(options.root) {}
  ~Runner() {
    // The destructor's body runs before the members are destroyed, so the connection is closed
    // while m_lock still exists.
    if (m_opened)
      TConnectionForm::close();
  }

  Outcome run();

private:
  void log(const QString &line) {
    // Calling an empty std::function throws, so without a log hook the line is dropped.
    if (m_hooks.log)
      m_hooks.log(line);
  }
  void log(const QStringList &lines) {
    for (const QString &line : lines)
      log(line);
  }
  // Depends on m_settings.dbName, so it is meaningful only after run() has read the settings.
  QString programPath() const {
    return m_root.filePath(m_settings.dbName + QLatin1String(UpdateStart::kProgramSuffix));
  }
  bool ConnectDB();
  bool takeLock();
  bool recover();
  bool backUp();
  Outcome upgradeOnly();
  Outcome update(const QString &versionText);
  void removeDownloads();
  // The common ending of both successful paths; the unattended run sets no inform hook and gets
  // the log line only.
  Outcome succeeded() {
    log(QStringLiteral("بروزرسانی با موفقیت انجام شد"));
    if (m_hooks.inform)
      m_hooks.inform(QStringLiteral("بروزرسانی با موفقیت به اتمام رسید"));
    return Outcome::Updated;
  }

  const Options &m_options;
  const Hooks &m_hooks;
  const QDir m_root;
  NovarelSettings::Values m_settings;
  QString m_appVersion;
  // Filled by ConnectDB() and used by upgradeOnly() to pick the scripts that are still due.
  double m_dbVersion = 0;
  bool m_opened = false;
  RunningLock::Holder m_lock;
  // This and m_extractFolder stay empty until update() has a download folder; removeDownloads()
  // relies on that.
  QString m_archive;
  QString m_extractFolder;
};

// A ZvError from any step inside the try becomes two log lines and false; other exceptions pass
// through to the caller.
bool Runner::ConnectDB() {
  try {
    TConnectionForm::create();
    // A shop on a server upgrades the server database (DB/Connection.ini).
    if (ConnectionFile::read(m_root.path()).engine == DbEngine::PostgreSQL)
      TConnectionForm::openProgramFolder(m_root.path());
    else
      TConnectionForm::open(m_settings.dbPath);
    // Set before the version is read: if ReadDbVersion throws, the destructor still closes the
    // connection that was opened.
    m_opened = true;
    m_dbVersion = DbUpgrade::ReadDbVersion(true);
  } catch (const ZvError &error) {
    log(QStringLiteral("اتصال به پایگاه داده نرم‌افزار انجام نشد"));
    log(error.message());
    return false;
  }
  log(QStringLiteral("اتصال به پایگاه داده با موفقیت انجام شد"));
  return true;
}

// Pelarin holds the lock while it runs; its files are replaced only after it
// has closed.
bool Runner::takeLock() {
  // recover() may have kept the lock after finishing a stopped update, so a second call must not
  // try to acquire it again.
  if (m_lock.held())
    return true;
  QDeadlineTimer deadline(m_options.lockWaitMs);
  bool waiting = false;
  // The lock is tried before the deadline is looked at, so even a wait of 0 ms gets a free lock.
  // With the defaults of 60000 and 250 ms there are about 240 tries before giving up.
  while (!m_lock.acquire(m_root.path())) {
    if (deadline.hasExpired()) {
      log(QStringLiteral("Pelarin هنوز باز است؛ بروزرسانی انجام نشد. Pelarin را ببندید و دوباره تلاش کنید."));
      return false;
    }
    if (!waiting)
      log(QStringLiteral("در انتظار بسته شدن Pelarin..."));
    waiting = true;
    if (m_hooks.idle)
      m_hooks.idle();
    // The lower bound of 1 prevents a busy loop at 0, and keeps a negative value from turning into
    // a sleep of weeks when converted to unsigned: -1 would become 4294967295 ms.
    QThread::msleep(quint32(qMax(1, m_options.lockPollMs)));
  }
  return true;
}

// Before anything of the folder is read: a stopped update or restore is
// finished (waiting for the lock), and leftovers are removed when the lock is free.
bool Runner::recover() {
  // Decides how hard to try for the lock: unfinished work must be completed, so it waits, while
  // mere leftovers are worth one attempt and no delay.
  const bool pending = FolderRecovery::Pending(m_root.path());
  if (pending) {
    if (!takeLock())
      return false;
  } else if (!m_lock.acquire(m_root.path())) {
    return true; // Pelarin is still running: it removes the leftovers itself
  }
  const FolderRecovery::Result result = FolderRecovery::Run(m_root.path());
  log(result.log);
  if (!result.ok) {
    // The error may already be among the logged lines; it is added only when it is not, so it
    // appears once.
    if (!result.errorText.isEmpty() && !result.log.contains(result.errorText))
      log(result.errorText);
    return false;
  }
  // A run that finds nothing to install then does not hold the lock during its checks. After
  // pending work it stays held, and takeLock() returns at once.
  if (!pending)
    m_lock.release(); // taken again when something is replaced
  return true;
}

// The size of applicationPath chooses the kind of backup. The time is taken once, so both archives
// of a full backup share one stamp. Without an askContinue hook a failed backup ends the run.
bool Runner::backUp() {
  log(QStringLiteral("آغاز پشتیبان‌گیری..."));
  UpdaterBackup::Context context;
  context.root = m_root.path();
  context.dbName = m_settings.dbName;
  context.dbPath = m_settings.dbPath;
  context.now = Clock::now();
  return UpdaterBackup::Run(context, m_settings.applicationPath, [this](const QString &line) { log(line); },
                            m_hooks.askContinue);
}

// The program is current but the update database holds scripts the database
// has not had yet.
Outcome Runner::upgradeOnly() {
  const QString updateDb = m_root.filePath(QStringLiteral("Update/DB.sqlite"));
  bool pending = false;
  // A missing update database means no pending scripts and leads to Current, not to a failure.
  if (QFileInfo::exists(updateDb)) {
    try {
      pending = !DbUpgrade::PendingScripts(updateDb, m_dbVersion, m_appVersion).isEmpty();
    } catch (const ZvError &error) {
      log(QStringLiteral("اتصال به جدول بروزرسانی پایگاه داده برقرار نشد"));
      log(error.message());
      return Outcome::Failed;
    }
  }
  if (!pending) {
    log(QStringLiteral("نرم‌افزار شما کاملا بروز است و نیازی به بروزرسانی ندارد"));
    return Outcome::Current;
  }
  // The order matters: the backup starts only once the lock is held, and the scripts run only when
  // backUp() lets the run go on.
  if (!takeLock() || !backUp())
    return Outcome::Failed;
  const DbUpgrade::Result upgrade = DbUpgrade::RunUpgrade(updateDb, m_appVersion);
  log(upgrade.log);
  if (!upgrade.ok)
    return Outcome::Failed;
  return succeeded();
}

void Runner::removeDownloads() {
  // An empty name must be skipped: QDir of an empty path is the current directory, which the
  // recursive removal below would delete.
  if (!m_archive.isEmpty()) {
    QFile::remove(m_archive);
    QFile::remove(m_archive + QStringLiteral(".sig"));
  }
  if (!m_extractFolder.isEmpty()) {
    // Removing recursively through a link would empty the folder it points to, so the link itself
    // is removed.
    if (QFileInfo(m_extractFolder).isSymLink())
      QFile::remove(m_extractFolder);
    else
      QDir(m_extractFolder).removeRecursively();
  }
}

Outcome Runner::update(const QString &versionText) {
  // Without a key nothing can verify: stop before the backup and the download.
  if (m_options.publicKey.size() != 32) {
    log(QStringLiteral("امضای فایل بروزرسانی معتبر نیست؛ بروزرسانی انجام نشد"));
    log(UpdateSignature::CheckText(UpdateSignature::Check::NoKey));
    return Outcome::Failed;
  }
  // The lock is kept through the download and the installation, so Pelarin does not run between
  // the backup and the replacement of its files.
  if (!takeLock() || !backUp())
    return Outcome::Failed;
  log(QStringLiteral("آغاز بروزرسانی به نسخه ") + versionText);
  const QString download = m_root.filePath(QStringLiteral("Download"));
  // A linked download folder is refused because the files written and the folders deleted below
  // would be those of the link's target. mkpath also succeeds when the folder exists.
  if (QFileInfo(download).isSymLink() || !QDir().mkpath(download)) {
    log(QStringLiteral("پوشه دانلود ساخته نشد"));
    log(QDir::toNativeSeparators(download));
    return Outcome::Failed;
  }
  // For the name Pelarin these are Download/Pelarin.zip, with its signature in
  // Download/Pelarin.zip.sig, and the folder Download/Pelarin.
  m_archive = QDir(download).filePath(m_settings.dbName + QStringLiteral(".zip"));
  m_extractFolder = QDir(download).filePath(m_settings.dbName);

  log(QStringLiteral("آغاز دانلود فایل بروزرسانی"));
  const QString archiveUrl = ArchiveUrl(m_settings.server, m_settings.dbName);
  UpdateDownload::Result fetched = UpdateDownload::Fetch(QUrl(archiveUrl), m_archive, m_options.download);
  if (fetched.ok) {
    UpdateDownload::Options small = m_options.download;
    small.maxBytes = 4096; // a signature is 128 hex digits
    fetched = UpdateDownload::Fetch(QUrl(archiveUrl + QStringLiteral(".sig")), m_archive + QStringLiteral(".sig"), small);
  }
  // Holds the result of the last fetch tried, so the error text is the archive's or, if that
  // arrived, the signature's.
  if (!fetched.ok) {
    log(QStringLiteral("دانلود فایل بروزرسانی انجام نشد"));
    log(fetched.errorText);
    removeDownloads();
    return Outcome::Failed;
  }
  // Verification comes before the archive is opened, so the extractor does not parse a file whose
  // signature fails.
  const UpdateSignature::Check check =
      UpdateSignature::VerifyFile(m_archive, m_archive + QStringLiteral(".sig"), m_options.publicKey);
  if (check != UpdateSignature::Check::Good) {
    removeDownloads();
    log(QStringLiteral("امضای فایل بروزرسانی معتبر نیست؛ فایل دانلودشده حذف شد"));
    log(UpdateSignature::CheckText(check));
    return Outcome::Failed;
  }
  log(QStringLiteral("امضای فایل بروزرسانی تأیید شد"));

  log(QStringLiteral("آغاز اکسترکت فایل بروزرسانی..."));
  // Leftovers of an earlier run are never installed.
  if (QFileInfo(m_extractFolder).isSymLink())
    QFile::remove(m_extractFolder);
  else if (QFileInfo::exists(m_extractFolder) && !QDir(m_extractFolder).removeRecursively()) {
    log(QStringLiteral("در اکسترکت فایل دانلود شده مشکلی به وجود آمده است"));
    log(QStringLiteral("Cannot empty %1").arg(QDir::toNativeSeparators(m_extractFolder)));
    return Outcome::Failed;
  }
  SafeExtract::Archive archive;
  // If opening fails, the room check and the extraction are skipped and the common failure branch
  // below logs the text.
  SafeExtract::Result extracted = archive.open(m_archive);
  if (extracted.ok()) {
    // The extracted files and their staged copies beside the installation, with a reserve.
    qint64 stated = 0;
    for (const SafeExtract::Entry &entry : archive.entries())
      stated += entry.size;
    // Each file exists twice for a while, hence the factor: entries of 300 MiB in total ask for
    // 600 MiB. Dividing by 1 << 20 below turns bytes into MiB for the message.
    const SafeExtract::Room room = SafeExtract::RoomFor(download, 2 * stated);
    if (!room.enough) {
      log(QStringLiteral("فضای کافی برای بروزرسانی روی دیسک وجود ندارد؛ فضای لازم %1 مگابایت و فضای آزاد %2 مگابایت است")
              .arg(QString::number(double(room.needed) / (1 << 20), 'f', 1),
                   QString::number(double(room.free) / (1 << 20), 'f', 1)));
      log(QStringLiteral("Not enough free space in %1: %2").arg(QDir::toNativeSeparators(download), SafeExtract::RoomText(room)));
      removeDownloads();
      return Outcome::Failed;
    }
  }
  if (extracted.ok() && QDir().mkpath(m_extractFolder))
    extracted = archive.extractAll(m_extractFolder, m_options.limits);
  if (!extracted.ok()) {
    log(QStringLiteral("در اکسترکت فایل دانلود شده مشکلی به وجود آمده است"));
    log(extracted.text);
    removeDownloads();
    return Outcome::Failed;
  }
  log(QStringLiteral("فایل دانلود شده با موفقیت اکسترکت شد"));

  // The signed archive must bring the version it was announced as, and a newer one.
  const QString newVersion =
      FileVersion::Read(QDir(m_extractFolder).filePath(m_settings.dbName + QLatin1String(UpdateStart::kProgramSuffix)));
  bool comparable = false;
  // A good signature does not tell which version was signed. With 2.0 installed and 2.1 announced,
  // a signed archive holding 1.9 or 2.2 is rejected here. The texts must be identical, so 2.1 and
  // 2.1.0 do not match either.
  const bool newer = IsNewerVersion(newVersion, m_appVersion, &comparable);
  if (newVersion.isEmpty() || newVersion != versionText || !comparable || !newer) {
    log(QStringLiteral("نسخه فایل بروزرسانی با نسخه اعلام‌شده یکسان یا از نسخه نصب‌شده جدیدتر نیست؛ بروزرسانی انجام نشد"));
    log(QStringLiteral("Announced %1, archive %2, installed %3")
            .arg(versionText, newVersion.isEmpty() ? QStringLiteral("none") : newVersion, m_appVersion));
    removeDownloads();
    return Outcome::Failed;
  }

  UpdateInstall::Options install;
  install.root = m_root.path();
  install.extractFolder = m_extractFolder;
  install.dbName = m_settings.dbName;
  install.newVersion = newVersion;
  install.dbPath = m_settings.dbPath;
  const UpdateInstall::Result installed = UpdateInstall::Install(install);
  log(installed.log);
  // The downloads go whether or not the installation succeeded; a later run fetches them again.
  removeDownloads();
  if (!installed.ok)
    return Outcome::Failed;
  return succeeded();
}

Outcome Runner::run() {
  if (!recover())
    return Outcome::Failed;
  if (m_options.checkOnline) {
    if (!VersionCheck::IsOnline()) {
      log(QStringLiteral("اتصال به اینترنت برقرار نیست؛ بروزرسانی انجام نشد"));
      return Outcome::Failed;
    }
    log(QStringLiteral("اتصال به اینترنت برقرار است"));
  }
  QStringList lines;
  QString error;
  if (!NovarelSettings::Read(m_root.path(), &m_settings, &lines, &error)) {
    log(QStringLiteral("در خواندن فایل تنظیمات خطایی رخ داده است"));
    log(error);
    return Outcome::Failed;
  }
  log(lines);
  // A missing key ends the run here, after the lines that name it.
  if (m_settings.dbName.isEmpty() || m_settings.applicationPath.isEmpty())
    return Outcome::Failed;
  // Comes after the check for an empty dbName, which is part of the program's path. The result is
  // the baseline for both version comparisons.
  m_appVersion = FileVersion::Read(programPath());
  if (m_appVersion.isEmpty()) {
    log(QStringLiteral("نسخه برنامه اصلی خوانده نشد"));
    log(QDir::toNativeSeparators(programPath()));
    return Outcome::Failed;
  }
  if (!ConnectDB())
    return Outcome::Failed;

  const QString url = VersionFileUrl(m_settings.server, m_settings.dbName);
  const VersionCheck::Answer answer = VersionCheck::Fetch(QUrl(url), m_options.versionTimeoutMs);
  // Only this step yields ServerUnavailable; a failed archive download later counts as Failed. The
  // message tests for an answer first, since a status means nothing without one.
  if (!answer.answered || answer.status != 200 || answer.tooLarge) {
    log(QStringLiteral("خطا در دسترسی به وب سرویس بروزرسانی"));
    log(!answer.answered ? QStringLiteral("No answer from %1").arg(url)
        : answer.tooLarge ? QStringLiteral("%1 answered with more than %2 bytes").arg(url).arg(VersionCheck::kMaxVersionFileBytes)
                          : QStringLiteral("%1 answered with status %2").arg(url).arg(answer.status));
    return Outcome::ServerUnavailable;
  }
  log(QStringLiteral("اطلاعات بروزرسانی‌های موجود از وب سرویس دریافت شد"));
  const QString versionText = VersionCheck::VersionFileText(answer.body);
  // Starts as true because an empty text skips the comparison: it then counts as no newer version
  // and leads to upgradeOnly(), while a text that cannot be compared fails.
  bool comparable = true;
  const bool newer = !versionText.isEmpty() && IsNewerVersion(versionText, m_appVersion, &comparable);
  if (!comparable) {
    log(QStringLiteral("متن نسخه دریافت‌شده معتبر نیست"));
    // The body can be something else entirely, such as a web page sent with status 200, so at most
    // 80 characters are logged.
    log(versionText.left(80));
    return Outcome::Failed;
  }
  // With 2.1 installed, an announced 2.2 goes to update(); 2.1 or 2.0 goes to upgradeOnly().
  return newer ? update(versionText) : upgradeOnly();
}

} // namespace

QString VersionFileUrl(const QString &server, const QString &dbName) {
  return server + QStringLiteral("/app/Zerovan/") + dbName + QStringLiteral("/version.txt");
}

// Unlike the version file's address, this one lower-cases the name: Pelarin gives
// Pelarin/version.txt there but pelarin/update/pelarin.zip here. The server text is joined as it
// is, without adjusting slashes.
QString ArchiveUrl(const QString &server, const QString &dbName) {
  const QString name = dbName.toLower();
  return server + QStringLiteral("/app/Zerovan/") + name + QStringLiteral("/update/") + name + QStringLiteral(".zip");
}

Outcome Run(const Options &options, const Hooks &hooks) {
  Runner runner(options, hooks);
  return runner.run();
}

} // namespace UpdateSequence

/*
 * Shows the station's connection file as a settings page, tries the server it describes and writes
 * the file back. The constructor builds the widgets, connects the engine choice and then calls
 * load(). The value of the engine combo, "SQLite" or "PostgreSQL", decides which fields are
 * enabled and which engine is stored. test() and save() both read the widgets directly, so an
 * address can be tried before it is stored; save() leaves the password field out of what it
 * writes.
 */
#include "maintenance/connectionpage.h"

#include "common/connectionsettings.h"
#include "common/programfolder.h"
#include "common/serverdatabase.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLineEdit *leftToRight(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // Addresses and names of the server read left to right.
  edit->setLayoutDirection(Qt::LeftToRight);
  // AlignAbsolute keeps left as the left side whatever the layout direction, where a plain
  // AlignLeft may be mirrored.
  edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  return edit;
}

} // namespace

// The test action is kept because showEngine() switches it along with the server fields; the save
// action is only handed to its button.
TConnectionPage::TConnectionPage(QAction *test, QAction *save, QWidget *parent) : QWidget(parent), m_test(test) {
  setObjectName(QStringLiteral("ConnectionPage"));
  m_engine = new ZvCombo(this);
  m_engine->setObjectName(QStringLiteral("EngineCombo"));
  // The second argument is the value that load(), save() and showEngine() work with, so the shown
  // text can change without touching them.
  m_engine->addValueItem(QStringLiteral("فایل همین رایانه (یک ایستگاه)"), QStringLiteral("SQLite"));
  m_engine->addValueItem(QStringLiteral("سرور پایگاه داده (چند ایستگاه)"), QStringLiteral("PostgreSQL"));
  m_host = leftToRight(this, "HostEdit");
  m_port = new QSpinBox(this);
  m_port->setObjectName(QStringLiteral("PortEdit"));
  // The spin box clamps what load() gives it: a stored 0 shows as 1, and 70000 as 65535.
  m_port->setRange(1, 65535);
  m_port->setLayoutDirection(Qt::LeftToRight); // a number
  m_database = leftToRight(this, "DatabaseEdit");
  m_user = leftToRight(this, "UserEdit");
  m_sslMode = new ZvCombo(this);
  m_sslMode->setObjectName(QStringLiteral("SslModeCombo"));
  // PostgreSQL's own sslmode words, used untranslated as both text and value.
  for (const char *mode : {"prefer", "require", "verify-ca", "verify-full", "allow", "disable"})
    m_sslMode->addValueItem(QString::fromLatin1(mode), QString::fromLatin1(mode));
  m_password = leftToRight(this, "PasswordEdit");
  m_password->setEchoMode(QLineEdit::Password);
  m_answer = new QLabel(this);
  m_answer->setObjectName(QStringLiteral("ConnectionAnswer"));
  m_answer->setWordWrap(true);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("محل اطلاعات :"), m_engine);
  form->addRow(QStringLiteral("نشانی سرور :"), m_host);
  form->addRow(QStringLiteral("درگاه :"), m_port);
  form->addRow(QStringLiteral("پایگاه داده :"), m_database);
  form->addRow(QStringLiteral("کاربر :"), m_user);
  form->addRow(QStringLiteral("رمزنگاری اتصال :"), m_sslMode);
  form->addRow(QStringLiteral("رمز (فقط برای آزمون) :"), m_password);
  auto *note = new QLabel(QStringLiteral("رمز در هیچ پرونده‌ای ذخیره نمی‌شود: آن را در ‎~/.pgpass‎ بگذارید یا هنگام شروع "
                                         "برنامه وارد کنید. تغییر محل اطلاعات از شروع بعدی برنامه اثر می‌کند."),
                          this);
  note->setObjectName(QStringLiteral("ConnectionNote"));
  note->setWordWrap(true);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(EditorParts::commandButton(this, test));
  buttons->addWidget(EditorParts::commandButton(this, save));
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(m_answer);
  layout->addStretch();
  layout->addLayout(buttons);
  // Connected once all the widgets exist, because showEngine() touches them.
  connect(m_engine, &QComboBox::currentIndexChanged, this, &TConnectionPage::showEngine);
  load();
}

// When the file cannot be read, the settings keep their default values: the page shows those, with
// the reason in the answer label.
void TConnectionPage::load() {
  ConnectionSettings settings;
  try {
    settings = ConnectionFile::read(ProgramFolder::path());
  } catch (const ZvError &e) {
    m_answer->setText(e.message());
  }
  m_engine->setValue(settings.engine == DbEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
  m_host->setText(settings.server.host);
  m_port->setValue(settings.server.port);
  m_database->setText(settings.server.database);
  m_user->setText(settings.server.user);
  m_sslMode->setValue(settings.server.sslMode);
  // Called directly because currentIndexChanged is silent when setValue() leaves the index as it
  // was; the fields would then keep the wrong state.
  showEngine();
}

// Disabled fields keep their text, so switching to the local file and back loses nothing typed.
void TConnectionPage::showEngine() {
  const bool server = m_engine->value() == QLatin1String("PostgreSQL");
  for (QWidget *w : std::initializer_list<QWidget *>{m_host, m_port, m_database, m_user, m_sslMode, m_password})
    w->setEnabled(server);
  if (m_test)
    m_test->setEnabled(server);
}

bool TConnectionPage::test() {
  ServerAddress address;
  address.host = m_host->text().trimmed();
  address.port = m_port->value();
  address.database = m_database->text().trimmed();
  address.user = m_user->text().trimmed();
  address.sslMode = m_sslMode->value();
  // Taken as typed, unlike the trimmed fields above: a space can be part of a password.
  address.password = m_password->text();
  const ServerDatabase::Check check = ServerDatabase::TestConnection(address);
  m_answer->setText(check.text);
  return check.ok;
}

// The server fields are written with either engine, so a station set to the local file still
// remembers its server.
bool TConnectionPage::save() {
  ConnectionSettings settings;
  settings.engine = m_engine->value() == QLatin1String("PostgreSQL") ? DbEngine::PostgreSQL : DbEngine::SQLite;
  settings.server.host = m_host->text().trimmed();
  settings.server.port = m_port->value();
  settings.server.database = m_database->text().trimmed();
  settings.server.user = m_user->text().trimmed();
  settings.server.sslMode = m_sslMode->value();
  // Checked after trimming: a database name of two spaces counts as empty and is refused for
  // PostgreSQL, while SQLite stores it without asking. An empty host passes.
  if (settings.engine == DbEngine::PostgreSQL && (settings.server.database.isEmpty() || settings.server.user.isEmpty())) {
    TLib::Message(QStringLiteral("نام پایگاه داده و کاربر سرور را وارد کنید."), ZvMsgType::Warning, ZvMsgButton::Ok);
    return false;
  }
  try {
    ConnectionFile::write(ProgramFolder::path(), settings);
  } catch (const ZvError &e) {
    TLib::Message(QStringLiteral("تنظیم اتصال ذخیره نشد: ") + e.message(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  m_answer->setText(QStringLiteral("ذخیره شد؛ از شروع بعدی برنامه اثر می‌کند."));
  return true;
}

// The settings window: the business's particulars printed on invoices, its
// logo, the backup question at exit, the tax rate and the tax system's IDs. Every save button
// stores at once; closing stores nothing.
#pragma once

#include <QDialog>
#include <QImage>

class QAction;
class QCheckBox;
class TCounterSettingsPage;
class QLabel;
class QTabWidget;
class TTaxSettingsPage;
class ZvCombo;
class ZvEdit;
enum class ZvEditType;

class TSettingForm : public QDialog {
  Q_OBJECT
public:
  explicit TSettingForm(QWidget *parent = nullptr);

  int errorCounter() const { return errorCounter_; }

public slots:
  // "ذخیره" of each page; true when stored.
  bool saveParticulars();
  bool saveGeneral();
  bool saveTax();
  bool saveTaxpayers(); // the page "سامانه مودیان"
  void loadLogo();
  void deleteLogo();
  // "بازگشت": the program's logo is read again, then the window closes.
  void goBack();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildParticularsPage();
  QWidget *buildLogoPage();
  QWidget *buildGeneralPage();
  void load();
  void disableUnreadPages();
  void applyKind();
  void fillCities();
  void showLogo(const QImage &image);
  void check(ZvEdit *edit, ZvEditType kind, bool required);
  void checkSheba();

  QTabWidget *m_pages = nullptr;
  ZvEdit *m_fullName = nullptr;
  ZvCombo *m_kind = nullptr;
  QLabel *m_nationalCodeLabel = nullptr;
  ZvEdit *m_nationalCode = nullptr;
  ZvEdit *m_sabtNo = nullptr;
  ZvEdit *m_codeEghtesadi = nullptr;
  ZvEdit *m_mobile = nullptr;
  ZvEdit *m_phone = nullptr;
  ZvEdit *m_sheba = nullptr;
  ZvEdit *m_cartNo = nullptr;
  ZvCombo *m_ostan = nullptr;
  ZvCombo *m_city = nullptr;
  ZvEdit *m_codePosti = nullptr;
  ZvEdit *m_address = nullptr;
  QLabel *m_logo = nullptr;
  QCheckBox *m_askBackup = nullptr;
  ZvEdit *m_tax = nullptr;
  QAction *m_save = nullptr;
  QAction *m_loadLogo = nullptr;
  QAction *m_deleteLogo = nullptr;
  QAction *m_saveGeneral = nullptr;
  QAction *m_saveTax = nullptr;
  QAction *m_saveTaxpayers = nullptr;
  QAction *m_saveCounter = nullptr;
  TCounterSettingsPage *m_counter = nullptr;
  TTaxSettingsPage *m_taxpayers = nullptr;
  QAction *m_back = nullptr;
  QImage m_logoImage;
  int errorCounter_ = 0;
  bool m_particularsRead = true;
  bool m_settingsRead = true;
};

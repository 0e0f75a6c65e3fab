// The program's about box: name, version, build date and credits. A click
// anywhere or Esc closes it.
#pragma once

#include "maintenance/aboutbox.h"

class TAboutSoftwareForm : public TAboutBox {
  Q_OBJECT
public:
  explicit TAboutSoftwareForm(QWidget *parent = nullptr);
};

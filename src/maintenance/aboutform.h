// The maker's about box. A click anywhere or Esc closes it.
#pragma once

#include "maintenance/aboutbox.h"

class TAboutForm : public TAboutBox {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget *parent = nullptr);
};

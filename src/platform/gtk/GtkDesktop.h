/*
 * Desktop actions carried out on GTK.
 */
#pragma once

#include "platform/Desktop.h"

namespace tilewick {

class GtkDesktop : public Desktop {
 public:
  void openInDefaultHandler(const std::string& url) override;
};

}  // namespace tilewick

// The desktop application: the GTK window around the backend.
#include "talvor/backend/run.hpp"
#include "talvor/platform/gtk_framework.hpp"

int main() {
  talvor::platform::GtkFramework framework({TALVOR_ACCOUNT_SITE_ORIGIN, nullptr});
  return talvor::backend::run(framework);
}

// The desktop application: the GTK window around the backend.
#include "talvor/backend/run.hpp"
#include "talvor/platform/gtk_framework.hpp"

int main(int argc, char** argv) {
  talvor::platform::GtkFramework framework({
      .account_site_origin = TALVOR_ACCOUNT_SITE_ORIGIN,
      .arguments = {argv, argv + argc},
  });
  return talvor::backend::run(framework);
}

// The stand-in server program as the installer uploads it (see server_program.hpp).
// Without ZUDIZIV_BIND it serves on loopback only.

#include <cstdlib>
#include <iostream>

#include "server_program.hpp"

int main(int argc, char** argv) {
  const char* data_dir = std::getenv("ZUDIZIV_DATA_DIR");
  const char* bind = std::getenv("ZUDIZIV_BIND");
  const talvor::standin::ProgramEnvironment environment{data_dir ? data_dir : "",
                                                        bind ? bind : "127.0.0.1:8443"};
  return talvor::standin::run_server_program(argc, argv, environment, std::cout, std::cerr);
}

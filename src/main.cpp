#include <cstdio>
#include <cstdlib>

#include "desktop/run.hpp"

int main(int argc, char** argv) {
  const int code = desktop::run(argc, argv);
  // Every change is already in the database; background tasks still waiting
  // on the network must not hold the process open once the window is gone.
  std::fflush(nullptr);
  std::_Exit(code);
}

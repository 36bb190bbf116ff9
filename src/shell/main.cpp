// The agent's executable: everything it does is in the shell library.
#include "platform/CoreDumps.h"
#include "shell/AppStartup.h"

int main(int argc, char** argv) {
  // Before anything holds a password: a dump would carry it out of the process.
  (void)platform::DisableCoreDumps();
  return tessaly::RunAgent(argc, argv);
}

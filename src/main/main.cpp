// The Plimsy program: the drawing application in its window, and its command-line uses
// (main/command_line.h lists them).
#include "main/command_line.h"

int main(int argc, char** argv) {
  return plimsy::RunPlimsy(argc, argv);
}

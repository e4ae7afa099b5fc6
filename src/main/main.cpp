// The Plimsy program: the drawing application in its window, and its command-line uses
// (app/application.h lists them).
#include "app/application.h"

int main(int argc, char** argv) {
  return plimsy::RunPlimsy(argc, argv);
}

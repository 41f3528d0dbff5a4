// emu63: the TQ63 simulator.
#include "host/shell/SimWindow.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }

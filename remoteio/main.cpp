// vl500: the remote-I/O simulator, one rack per process.
#include "remoteio/VL500App.h"

int main(int argc, char** argv) { return vl500::CVL500App::Run(argc, argv); }

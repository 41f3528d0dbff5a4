// The host's answers to the device: the plant plug-in step, the PC clock, a
// fatal stop and a random seed; the peer, option C and rack operations go to
// their owners' files.
#pragma once

// Installs the host's services for the device (SetHostServices).
void InstallShellHostServices();

// A plant plug-in that records its calls, for the host's binding tests.
// FAKE_NO_OUTPUT builds it without KvxGetOutput.
#include <cstring>
#include <string>

#include "interfaces/KvxPlugin.h"

// Stands in for a real plant plug-in and computes nothing. Each Kvx call appends an entry to one
// shared log, so a test can compare the order of the host's calls as a single string. Parameters
// and inputs are kept for reading back, and outputs are whatever the test set.
struct CPlant {
  int channels;
};

namespace {
std::string g_log;
CPlant g_plant{1};
int g_createNull = 0;
KvxPara g_para{};
KvxInput g_input{};
KvxOutput g_output{12.3456789, 42.0};
}  // namespace

extern "C" {
// The pointer is valid only until the next call that changes the log, so callers copy or compare
// it at once.
KVX_API const char* FakeKvxLog() { return g_log.c_str(); }
KVX_API void FakeKvxReset(int createNull) {
  // The stored parameters, input and output survive a reset.
  g_log.clear();
  g_createNull = createNull;
}
KVX_API void FakeKvxSetOutput(double pv, double position) { g_output = {pv, position}; }
KVX_API KvxPara FakeKvxLastPara() { return g_para; }
KVX_API KvxInput FakeKvxLastInput() { return g_input; }

KVX_API void KvxSetRegistry(const char* key, const char* profile) {
  g_log += std::string("registry(") + key + "," + profile + ") ";
}
KVX_API CPlant* KvxCreate(int count, int mode) {
  g_log += "create(" + std::to_string(count) + "," + std::to_string(mode) + ") ";
  // The plant is a static object, so KvxDestroy has nothing to free.
  return g_createNull ? nullptr : &g_plant;
}
KVX_API void KvxDestroy(CPlant*) { g_log += "destroy "; }
KVX_API void KvxSetLanguage(CPlant*, int language) { g_log += "language(" + std::to_string(language) + ") "; }
KVX_API int KvxSettingsDialog(CPlant*, void*, int mode) {
  g_log += "dialog(" + std::to_string(mode) + ") ";
  return 1;
}
KVX_API void KvxSetPara(CPlant*, int, const KvxPara* para) {
  g_log += "para ";
  g_para = *para;
}
KVX_API void KvxSetInput(CPlant*, int, const KvxInput* input) {
  g_log += "input ";
  g_input = *input;
}
#ifndef FAKE_NO_OUTPUT
KVX_API void KvxGetOutput(CPlant*, int, KvxOutput* output) {
  g_log += "output ";
  *output = g_output;
}
#endif
KVX_API int KvxCycle(CPlant*, int) {
  g_log += "cycle ";
  return 1;
}
}

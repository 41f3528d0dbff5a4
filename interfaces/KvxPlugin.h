/* Kvx: the plant-model plug-in's interface.
 *
 * A plug-in library ("KalvxG.so", "KalvxE.so", "KalvxF.so": one per user-
 * interface language) simulates the plant a controller works on: 1..32
 * independent channels, each turning two drive signals into a process value
 * and an actuator position, one KvxCycle call per cycle. The host finds the
 * nine functions below by name (dlsym of KVX_ENTRY_NAMES) and calls them on
 * its GUI thread; a handle is never used from two threads at once.
 *
 * Records, owned by the caller and copied by value on every call (the plug-in
 * keeps no pointer to them). Doubles are IEEE 64-bit, ints 32-bit signed,
 * fields without gaps, little-endian:
 *
 *   KvxPara (40 bytes)            KvxInput (24 bytes)     KvxOutput (16 bytes)
 *   off  field       start-up     off  field              off  field
 *    0   direction   1             0   up                  0   processValue
 *    4   stepping    0             4   down                8   position
 *    8   travelTime  60.0          8   input1
 *   16   cycleTime   0.1          16   input2
 *   24   rangeStart  0.0
 *   32   rangeEnd    1200.0
 *
 *   direction   1 direct action, 0 reverse (model type 1 only)
 *   stepping    1 three-point stepping actuator with travelTime (s from 0
 *               to 100 %); any other value: continuous drives
 *   cycleTime   simulated seconds per KvxCycle; a change re-initialises
 *               the model
 *   up, down    stepping: 1 while driven open / closed; continuous: each
 *               adds 100 % to drive 1 / drive 2
 *   input1/2    continuous drives in % (heating / cooling side)
 *   position    actuator position in % (stepping mode; otherwise the last
 *               value, 0 after the model was set up)
 *
 * Functions (channel numbers count from 0):
 *
 *   KvxSetRegistry(key, profile)   stored schemes live below "Software\<key>\
 *                                  <profile>" of the plug-in's store; texts
 *                                  UTF-8; a null text keeps the old value
 *   KvxCreate(count, mode)         a plant of count (1..32) channels, set up
 *                                  from the last used stored schemes; mode 0:
 *                                  model type 1 only, else all nine types;
 *                                  null for a bad count or short memory
 *   KvxDestroy(plant)              frees the plant; null is ignored
 *   KvxSetLanguage(plant, lang)    0 German, 1 English, 2 French (another
 *                                  number outside 0..9 keeps the texts);
 *                                  reloads the texts and sets every channel
 *                                  back to its defaults
 *   KvxSettingsDialog(plant, parent, disturbMode)
 *                                  the modal settings dialog over all
 *                                  channels (KVX_DIALOG_MODEL or
 *                                  KVX_DIALOG_DISTURB); parent is the host's
 *                                  QWidget* or null; 1 after OK, else 0; the
 *                                  host's timer keeps calling KvxCycle
 *                                  meanwhile
 *   KvxSetPara(plant, ch, para)    copies the record into the channel
 *   KvxSetInput(plant, ch, input)  copies the record into the channel
 *   KvxCycle(plant, ch)            one model step with the last records; 1
 *                                  after a step, 0 when none ran
 *   KvxGetOutput(plant, ch, out)   copies the channel's output to the caller
 *
 * A channel outside 0..count-1 or a null plant makes a function do nothing:
 * no record is read or written, no step runs, results are 0. Per cycle the
 * host calls KvxSetInput, KvxSetPara, KvxCycle, KvxGetOutput in this order.
 * No function lets an exception out.
 */
#ifndef KVX_PLUGIN_H
#define KVX_PLUGIN_H

#include <stdint.h>

#if defined(__GNUC__)
#define KVX_API __attribute__((visibility("default")))
#else
#define KVX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  KVX_MAX_CHANNELS = 32,
  KVX_DIALOG_MODEL = 0,   /* disturbMode: model parameters */
  KVX_DIALOG_DISTURB = 1, /* disturbMode: disturbance parameters */
  KVX_ENTRY_COUNT = 9
};

typedef struct KvxPara {
  int32_t direction;
  int32_t stepping;
  double travelTime;
  double cycleTime;
  double rangeStart;
  double rangeEnd;
} KvxPara;

typedef struct KvxInput {
  int32_t up;
  int32_t down;
  double input1;
  double input2;
} KvxInput;

typedef struct KvxOutput {
  double processValue;
  double position;
} KvxOutput;

/* The plant handle: created and freed only by the plug-in. */
typedef struct CPlant CPlant;

KVX_API void KvxSetRegistry(const char* registryKey, const char* profileName);
KVX_API CPlant* KvxCreate(int channelCount, int mode);
KVX_API void KvxDestroy(CPlant* plant);
KVX_API void KvxSetLanguage(CPlant* plant, int language);
KVX_API int KvxSettingsDialog(CPlant* plant, void* parent, int disturbMode);
KVX_API void KvxSetPara(CPlant* plant, int channel, const KvxPara* para);
KVX_API void KvxSetInput(CPlant* plant, int channel, const KvxInput* input);
KVX_API void KvxGetOutput(CPlant* plant, int channel, KvxOutput* output);
KVX_API int KvxCycle(CPlant* plant, int channel);

/* The same functions as the host binds them. */
typedef void (*KvxSetRegistryFn)(const char* registryKey, const char* profileName);
typedef CPlant* (*KvxCreateFn)(int channelCount, int mode);
typedef void (*KvxDestroyFn)(CPlant* plant);
typedef void (*KvxSetLanguageFn)(CPlant* plant, int language);
typedef int (*KvxSettingsDialogFn)(CPlant* plant, void* parent, int disturbMode);
typedef void (*KvxSetParaFn)(CPlant* plant, int channel, const KvxPara* para);
typedef void (*KvxSetInputFn)(CPlant* plant, int channel, const KvxInput* input);
typedef void (*KvxGetOutputFn)(CPlant* plant, int channel, KvxOutput* output);
typedef int (*KvxCycleFn)(CPlant* plant, int channel);

#ifdef __cplusplus
}

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little, "the records cross as little-endian bytes");
static_assert(sizeof(double) == 8 && sizeof(int) == 4, "the records need 64-bit doubles and 32-bit ints");

static_assert(sizeof(KvxPara) == 40);
static_assert(offsetof(KvxPara, direction) == 0);
static_assert(offsetof(KvxPara, stepping) == 4);
static_assert(offsetof(KvxPara, travelTime) == 8);
static_assert(offsetof(KvxPara, cycleTime) == 16);
static_assert(offsetof(KvxPara, rangeStart) == 24);
static_assert(offsetof(KvxPara, rangeEnd) == 32);

static_assert(sizeof(KvxInput) == 24);
static_assert(offsetof(KvxInput, up) == 0);
static_assert(offsetof(KvxInput, down) == 4);
static_assert(offsetof(KvxInput, input1) == 8);
static_assert(offsetof(KvxInput, input2) == 16);

static_assert(sizeof(KvxOutput) == 16);
static_assert(offsetof(KvxOutput, processValue) == 0);
static_assert(offsetof(KvxOutput, position) == 8);

/* The exported names, in the order of the functions above: what the host
 * looks up and what the library exports, nothing more. */
inline constexpr const char* KVX_ENTRY_NAMES[KVX_ENTRY_COUNT] = {
    "KvxSetRegistry", "KvxCreate",   "KvxDestroy",   "KvxSetLanguage", "KvxSettingsDialog",
    "KvxSetPara",     "KvxSetInput", "KvxGetOutput", "KvxCycle",
};
#endif

#endif /* KVX_PLUGIN_H */

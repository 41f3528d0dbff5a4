// Project files (".sdg"): the device image, the built-in plant's parameters
// and the simulator settings of one project.
//
// ProjectFile, little-endian, written with 36300 bytes; files of 32780 and
// 34816 bytes (the same layout cut short) are read too, every other length
// is refused:
//
//   offset  size   content
//   0       32768  device image (the device's NvImage is its first 32752
//                  bytes); bytes 17..22 the device software version, which
//                  must equal the running device's
//   32768   4      f32 plant gain Kp
//   32772   4      f32 plant delay time Tu (s)
//   32776   4      f32 plant time constant Tg (s)
//   32780   2036   ProjectSettingsBlock (files of 34816 and 36300 bytes)
//   34816   1484   ProjectTrendBlock (files of 36300 bytes)
//
// ProjectSettingsBlock: +0 u16 S.I.L. switch; +2 4 bytes read as nothing
// (written: the sensor-units flag word of input 1, then 0); +6 "Sbsu"; +10
// the controller trends' 1420-byte channel record; +1430 606 zero bytes.
// Without the tag the block's rest is ignored.
// ProjectTrendBlock: the L1READ trend's record, taken over whole.
//
// A load checks the whole file before it takes anything: a refused file
// changes nothing. A save writes the whole file to a temporary file, syncs
// it and renames it over the old one, so a failed save leaves the old file
// as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/project/ProjectFormat.h"
#include "runtime/engine/Hook.h"

class QWidget;

// Loads the file (nullptr: the default project) into the project image and
// the shared state. 1 when loaded; 0 with *reason (when given) saying why in
// the current language: the system's reason, a folder or other file that is
// not a regular one (refused without blocking), a length no project has, or
// another device software version.
int LoadProject(const std::string* path, std::string* reason = nullptr);
// Writes the project to path. 1 when the whole file was written.
int SaveProject(const std::string& path);
// 1 when the file's device software version equals the device's.
int CheckProjectHeader(const unsigned char* file, std::size_t length);
// LoadProject with the follow-up of an open (title, recent list, restart,
// plant dialog); a failure is reported with a box that gives the reason. 1
// when loaded.
int OpenProject(QWidget* owner, const std::string& path);
// What an opened project changes in the windows above the project file (the
// main window registers its title update).
extern Hook<void (*)()> ProjectOpenedHook;
// The trend definition file beside a project: ".dat" in place of the
// extension of the file name (a '.' in a directory name is no extension).
std::string TrendDefinitionPath(const std::string& projectPath);
// The whole file SaveProject writes, for the default-project tool and tests.
void BuildProjectFile(unsigned char file[PROJECT_FILE_BYTES]);

// The Tu/Tg ratio limit of the plant dialog ("PlantLimit"; 10 when not a
// finite number of at least 1).
double PlantLimitFactor(const char* text);
// The factor of the ini file's "PlantLimit" in section "Settings".
double ReadPlantLimitFactor();
// A plant value (0 Kp, 1 Tu, 2 Tg) as the plant dialog takes it: within
// 0.005..9999, Tu at most Tg / factor, Tg at least Tu x factor.
float LimitPlantValue(int which, float v, float tu, float tg, float factor);
// Kp, Tu and Tg from outside brought within what the plant dialog accepts;
// a value that is not finite takes a new project's (1, 5, 50).
void LimitPlantParameters(float* kp, float* tu, float* tg);

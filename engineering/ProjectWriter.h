// Writes a whole project file (*.sdg) around an engineering, for the default
// project built into emu63 and for whole-program tests that start emu63 on
// an engineering of their own.
//
// The device itself stores the engineering: a headless device is started
// with the options under the null host (fixed clock and seed, so that the
// same engineering always gives the same bytes), the engineering is loaded
// and run, and the device is asked to save, so the file's image holds what a
// user's save would hold.
// The three analog outputs get gain 100.0 and offset 0.0 (100 % = word
// 2000); the plant values are the options' Kp, Tu and Tg; the controller
// trends carry the settings a new project gets (names in the options'
// language), and the L1READ trend block is empty (all zero).
#pragma once

#include <string>

#include "engineering/EngineeringBuilder.h"
#include "engineering/HeadlessDevice.h"

// The project file's bytes in file; false with a message in error when the
// engineering is refused or does not run.
bool BuildEngineeringProject(const EngineeringBuilder& builder, const DeviceOptions& options,
                             std::string* file, std::string* error);
// The same written to path.
bool WriteEngineeringProject(const std::string& path, const EngineeringBuilder& builder,
                             const DeviceOptions& options, std::string* error);

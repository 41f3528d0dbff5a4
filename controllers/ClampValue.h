// The clamp every stage of the controller core and the program generators
// share. It lives below them all, so that the core, which calls the stages,
// and the stages, which clamp, never call each other in a circle.
#pragma once

// low when v is not >= low (NaN included); high when v > high; else v.
float ClampValue(float v, float low, float high);

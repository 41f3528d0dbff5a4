#include "runtime/display/pages/BlockPages.h"
void TrendPageInit() {}

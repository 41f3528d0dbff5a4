// Compiled once per library with the language it shows (KVX_UI_LANGUAGE).
#include "plantplugin/PlantResources.h"

#ifndef KVX_UI_LANGUAGE
#error "KVX_UI_LANGUAGE names the library's language"
#endif

namespace kvx {

int BuildLanguage() { return KVX_UI_LANGUAGE; }

}  // namespace kvx

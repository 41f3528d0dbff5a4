/*
 * Picks one language's pointer out of a Tri; any number but 1 or 2 yields German.
 */
#include "host/project/HostTexts.h"

#include "runtime/engine/SharedState.h"

const char* LangOf(const Tri& text, int language) {
  if (language == 1) return text.english;
  if (language == 2) return text.french;
  return text.german;
}

const char* Lang(const Tri& text) { return LangOf(text, Shared != nullptr ? Shared->language : 0); }

/*
 * Finds a text by its id in the registered tables, then in the built-in one, and returns it in the
 * current language. Tables are kept by pointer, and the tables and language are shared by the
 * whole process.
 */
#include "toolkit/Resources.h"

#include <vector>

namespace toolkit {
namespace {

const ResString kToolkitStrings[] = {
    {IDS_RANGE_ERROR,
     {"Bitte eine Zahl zwischen %s und %s eingeben.", "Please enter a number between %s and %s.",
      "Veuillez entrer un nombre compris entre %s et %s."}},
};

struct Table {
  const ResString* rows;
  std::size_t count;
};

std::vector<Table> g_tables;
int g_language = RES_GERMAN;

const char* Find(const ResString* rows, std::size_t count, UINT id) {
  for (std::size_t i = 0; i < count; ++i)
    if (rows[i].id == id) return rows[i].text[g_language];
  return nullptr;
}

}  // namespace

void RegisterStringTable(const ResString* table, std::size_t count) {
  if (table && count) g_tables.push_back({table, count});
}

void ClearStringTables() { g_tables.clear(); }

void SetResourceLanguage(int language) {
  // This check keeps the language a valid index into the three texts that Find reads.
  g_language = language >= RES_GERMAN && language <= RES_FRENCH ? language : RES_GERMAN;
}

int GetResourceLanguage() { return g_language; }

const char* LoadResString(UINT id) {
  // A text that is null in the current language counts as not found, so the search goes on to
  // older tables.
  for (auto it = g_tables.rbegin(); it != g_tables.rend(); ++it)
    if (const char* t = Find(it->rows, it->count, id)) return t;
  return Find(kToolkitStrings, std::size(kToolkitStrings), id);
}

std::string ResText(UINT id) {
  const char* t = LoadResString(id);
  return t ? t : "";
}

}  // namespace toolkit

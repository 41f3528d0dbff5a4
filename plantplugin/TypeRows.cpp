/*
 * Describes and checks the parameters of each model type. AddTypeRows appends the rows of the
 * current type to a list; the rows hold pointers into the PlantParams, so the set must outlive the
 * list, and the list must be built anew when an order changes the number of rows. After an edit,
 * CheckTypeParams compares the set with a copy from before, corrects what has changed and returns
 * an APPLY_ code that tells how much to show again.
 */
#include "plantplugin/TypeRows.h"

#include <cmath>
#include <cstring>

namespace kvx {

namespace {

// Matrices are stored with MAX_STATES elements per row whatever the current size, so an element
// keeps its place when n changes.
constexpr int SS = MAX_STATES;

// Type 7's rows: labels of the plug-in itself, the same in every language.
constexpr const char* kType7Labels[T7_SPARE] = {
    "dM [kg]", "dPhi [l/sek]", "dP [kW]", "dKk", "dTempKuehlwasser [°C]", "dTWe [s]", "dKWe", "dT0We [°C]", "dKPu",
};

// Type 8's rows in order: label id and the parameter index.
constexpr struct {
  int label;
  int param;
} kZoneRows[10] = {{62267, 0}, {62268, 6}, {62269, 7}, {62270, 1}, {62271, 8},
                   {62272, 9}, {62273, 3}, {62274, 4}, {62275, 2}, {62276, 5}};

std::string Indexed(const char* format, int a) { return FormatText(format, a); }

void AddMatrix(ListBuilder& b, int captionId, int rowId, const char* element, double* matrix, int rows, int cols) {
  b.Caption(FormatText(b.Text(captionId), rows, cols));
  for (int r = 1; r <= rows; ++r) {
    b.Caption(FormatText(b.Text(rowId), r));
    // Row and column count from 1 in the label and from 0 in storage: element (2, 1) is at index
    // SS.
    for (int c = 1; c <= cols; ++c) b.Number(FormatText(element, r, c), &matrix[SS * (r - 1) + (c - 1)]);
    b.EndCaption();
  }
  b.EndCaption();
}

void AddType1(ListBuilder& b, PlantParams* p, const RowContext& x) {
  for (int k = 0; k < 2; ++k) {
    b.Caption(*x.driveName[k]);
    b.Number(b.Text(62229), &p->type1[k].gain);
    b.Number(b.Text(62230), &p->type1[k].tu);
    b.Number(b.Text(62231), &p->type1[k].tg);
    b.EndCaption();
  }
}

// The two dead times are separate fields; this lets the loops over the drives of types 2 to 4 pick
// one by index.
double* DeadTime(PlantParams* p, int k) { return k == 0 ? &p->deadTime1 : &p->deadTime2; }

void AddType2(ListBuilder& b, PlantParams* p, const RowContext& x) {
  for (int k = 0; k < 2; ++k) {
    LagChainParams& c = p->lag[k];
    b.Caption(*x.driveName[k]);
    b.Number(b.Text(62232), DeadTime(p, k));
    b.Number(b.Text(62229), &c.gain);
    b.Choice(b.Text(62233), &c.order);
    b.NumberItems(0, MAX_ORDER);
    // One row per time constant in use: order 2 shows constants 1 and 2, held in t[0] and t[1]. A
    // new order therefore needs new rows.
    for (int i = 1; i <= c.order; ++i) b.Number(FormatText(b.Text(62234), i), &c.t[i - 1]);
    b.EndCaption();
  }
}

void AddType3(ListBuilder& b, PlantParams* p, const RowContext& x) {
  for (int k = 0; k < 2; ++k) {
    TransferFunctionParams& f = p->tf[k];
    b.Caption(*x.driveName[k]);
    b.Number(b.Text(62232), DeadTime(p, k));
    b.Number(b.Text(62229), &f.gain);
    b.Caption(b.Text(62235));
    b.Choice(b.Text(62233), &f.order);
    b.NumberItems(0, MAX_ORDER);
    // Order n has n + 1 coefficients, a0 to an.
    for (int j = 0; j <= f.order; ++j) b.Number(Indexed("a%i", j), &f.a[j]);
    b.EndCaption();
    b.Caption(b.Text(62236));
    b.Choice(b.Text(62233), &f.numOrder);
    // The numerator's order can't be chosen above the denominator's.
    b.NumberItems(0, f.order);
    for (int j = 0; j <= f.numOrder; ++j) b.Number(Indexed("b%i", j), &f.b[j]);
    b.EndCaption();
    b.EndCaption();
  }
}

void AddType4(ListBuilder& b, PlantParams* p, const RowContext& x) {
  b.ReadOnly(b.Text(62237), &p->cycleTime);
  for (int k = 0; k < 2; ++k) {
    DiscreteFilterParams& f = p->df[k];
    b.Caption(*x.driveName[k]);
    b.Number(b.Text(62232), DeadTime(p, k));
    b.Number(b.Text(62229), &f.gain);
    b.Choice(b.Text(62233), &f.order);
    b.NumberItems(0, MAX_ORDER);
    b.Caption(b.Text(62235));
    // a0 is fixed and not part of the filter's array, so a1 is stored in a[0], while b0 is stored
    // in b[0].
    b.ReadOnly("a0", x.fixedA0);
    for (int j = 1; j <= f.order; ++j) b.Number(Indexed("a%i", j), &f.a[j - 1]);
    b.EndCaption();
    b.Caption(b.Text(62236));
    for (int j = 0; j <= f.order; ++j) b.Number(Indexed("b%i", j), &f.b[j]);
    b.EndCaption();
    b.EndCaption();
  }
}

// Serves types 5 and 6, which differ here only in the cycle time row. The matrix sizes follow from
// n states, m inputs and p outputs: a is n by n, b n by m, c p by n and d p by m.
void AddStateSpace(ListBuilder& b, PlantParams* p, const RowContext& x) {
  StateSpaceParams& s = p->ss;
  b.Number(b.Text(62244), &p->deadTime1);
  b.Number(b.Text(62245), &p->deadTime2);
  if (p->type == 6) b.ReadOnly(b.Text(62237), &p->cycleTime);
  b.Caption(b.Text(62242));
  b.Choice(b.Text(62243), &s.n);
  b.NumberItems(1, MAX_STATES);
  b.ReadOnly(b.Text(62247), x.fixedInputs);
  b.ReadOnly(b.Text(62248), x.fixedOutputs);
  b.EndCaption();
  AddMatrix(b, 62249, 62250, "a(%i, %i)", s.a, s.n, s.n);
  AddMatrix(b, 62251, 62252, "b(%i, %i)", s.b, s.n, s.m);
  AddMatrix(b, 62253, 62254, "c(%i, %i)", s.c, s.p, s.n);
  // D's elements carry C's letter: the names schemes are stored under.
  AddMatrix(b, 62255, 62256, "c(%i, %i)", s.d, s.p, s.m);
}

void AddType7(ListBuilder& b, PlantParams* p) {
  b.Caption(b.Text(62238));
  b.Choice(b.Text(62239), &p->t7.outputSelect);
  b.Item(b.Text(62240), 0);
  b.Item(b.Text(62241), 1);
  for (int i = 0; i < T7_SPARE; ++i) b.Number(kType7Labels[i], &p->t7.value[i]);
  b.EndCaption();
}

void AddType8(ListBuilder& b, PlantParams* p) {
  b.Choice(b.Text(62265), &p->zone);
  b.NumberItems(1, ZONE_COUNT);
  // Every zone gets its rows whichever one is chosen. The choice and the captions count from 1, t8
  // from 0.
  for (int z = 0; z < ZONE_COUNT; ++z) {
    b.Caption(FormatText(b.Text(62266), z + 1));
    for (const auto& row : kZoneRows) b.Number(b.Text(row.label), &p->t8[z].p[row.param]);
    b.EndCaption();
  }
}

void AddType9(ListBuilder& b, PlantParams* p) {
  b.Caption(b.Text(62257));
  b.Choice(b.Text(62258), &p->t9.outputSelect);
  // The parameter takes an item's data, not its position, so 1 can be listed before 0.
  b.Item(b.Text(62259), 1);
  b.Item(b.Text(62260), 0);
  b.Number(b.Text(62261), &p->t9.p61);
  b.Number(b.Text(62262), &p->t9.p62);
  b.Number(b.Text(62263), &p->t9.p63);
  b.Number(b.Text(62264), &p->t9.p64);
  b.EndCaption();
}

// ---- checks ---------------------------------------------------------------

int CheckType1(PlantParams* p, const PlantParams& was) {
  for (int k = 0; k < 2; ++k) {
    Type1Params& d = p->type1[k];
    const Type1Params& o = was.type1[k];
    // The first difference found is handled and ends the check; the other checks with early
    // returns work the same way, as one edit changes one value.
    if (d.gain != o.gain) return ClampParam(&d.gain, 0.001, 100.0);
    // Each limit comes from the other value, which keeps tg at least 10 times tu: with tg 50, tu
    // may go up to 5; with tu 3, tg can't go below 30.
    if (d.tu != o.tu) return ClampParam(&d.tu, 1.0, d.tg / 10.0);
    if (d.tg != o.tg) return ClampParam(&d.tg, 10.0 * d.tu, 10000.0);
  }
  return APPLY_NONE;
}

int CheckType2(PlantParams* p, const PlantParams& was) {
  for (int k = 0; k < 2; ++k) {
    LagChainParams& c = p->lag[k];
    const LagChainParams& o = was.lag[k];
    if (c.gain != o.gain) return ClampParam(&c.gain, -100.0, 100.0);
    for (int i = 0; i < MAX_ORDER; ++i)
      if (c.t[i] != o.t[i]) return ClampParam(&c.t[i], 1.0, 10000.0);
    if (c.order != o.order) {
      ClampParam(&c.order, 0, MAX_ORDER);
      // Constants that come into use start at 10: going from order 1 to 3 sets t[1] and t[2]. A
      // lowered order leaves the values as they are.
      for (int i = o.order; i < c.order; ++i) c.t[i] = 10.0;
      return APPLY_REBUILD;
    }
  }
  return APPLY_CORRECTED;  // all rows shown again
}

// Lowers n to the highest non-zero coefficient; a0 0 becomes 0.001.
void DropZeroLeading(TransferFunctionParams* f) {
  while (f->order > 0 && f->a[f->order] == 0.0) --f->order;
  // Still 0 here only when the loop has reached order 0. With order 2 and a = {2, 0, 0} the loop
  // stops at order 0 with a[0] = 2, and nothing is replaced.
  if (f->a[f->order] == 0.0) f->a[f->order] = 0.001;
  if (f->numOrder > f->order) f->numOrder = f->order;
}

int CheckType3(PlantParams* p, const PlantParams& was) {
  for (int k = 0; k < 2; ++k) {
    TransferFunctionParams& f = p->tf[k];
    const TransferFunctionParams& o = was.tf[k];
    if (f.gain != o.gain) return ClampParam(&f.gain, -100.0, 100.0);
    for (int j = 0; j <= MAX_ORDER; ++j) {
      if (f.a[j] == o.a[j]) continue;
      // Only the coefficient of the highest order may not be 0; a zero further down is accepted.
      if (j == f.order && f.a[j] == 0.0) {
        f.a[j] = 0.001;
        return APPLY_CORRECTED;
      }
      return APPLY_OK;
    }
    if (f.order != o.order) {
      ClampParam(&f.order, 0, MAX_ORDER);
      // Going from order 1 to 3 sets a2 and a3 to 1, so the new leading coefficient isn't 0.
      for (int j = o.order + 1; j <= f.order; ++j) f.a[j] = 1.0;
      if (f.numOrder > f.order) f.numOrder = f.order;
      // A lowered n must not make a zero coefficient the divisor.
      DropZeroLeading(&f);
      return APPLY_REBUILD;
    }
    for (int j = 0; j <= MAX_ORDER; ++j)
      if (f.b[j] != o.b[j]) return APPLY_OK;
    if (f.numOrder != o.numOrder) {
      ClampParam(&f.numOrder, 0, f.order);
      // New numerator coefficients start at 0 and so add nothing until edited.
      for (int j = o.numOrder + 1; j <= f.numOrder; ++j) f.b[j] = 0.0;
      return APPLY_REBUILD;
    }
  }
  return APPLY_NONE;
}

int CheckType4(PlantParams* p, const PlantParams& was) {
  bool any = false;
  for (int k = 0; k < 2; ++k) {
    DiscreteFilterParams& f = p->df[k];
    const DiscreteFilterParams& o = was.df[k];
    if (f.gain != o.gain) return ClampParam(&f.gain, -100.0, 100.0);
    if (f.order != o.order) {
      ClampParam(&f.order, 0, MAX_ORDER);
      // The shifted index again: going from order 1 to 2 clears a2 in a[1] and b2 in b[2].
      for (int j = o.order + 1; j <= f.order; ++j) f.a[j - 1] = f.b[j] = 0.0;
      return APPLY_REBUILD;
    }
    // Remembered instead of returned, so that a changed gain or order of the second drive is still
    // found.
    any = any || std::memcmp(f.a, o.a, sizeof f.a) != 0 || std::memcmp(f.b, o.b, sizeof f.b) != 0;
  }
  return any ? APPLY_OK : APPLY_NONE;
}

int CheckStateSpace(PlantParams* p, const PlantParams& was) {
  StateSpaceParams& s = p->ss;
  if (s.n != was.ss.n) {
    ClampParam(&s.n, 1, MAX_STATES);
    // A new state count clears all four matrices, as the old elements belong to a system of
    // another size.
    std::memset(s.a, 0, sizeof s.a);
    std::memset(s.b, 0, sizeof s.b);
    std::memset(s.c, 0, sizeof s.c);
    std::memset(s.d, 0, sizeof s.d);
    return APPLY_REBUILD;
  }
  return std::memcmp(&s, &was.ss, sizeof s) != 0 ? APPLY_OK : APPLY_NONE;
}

int CheckType7(PlantParams* p, const PlantParams& was) {
  // Divisors of the model: never 0 or below.
  for (int i : {T7_DM, T7_DPHI, T7_DTWE}) {
    double& v = p->t7.value[i];
    // Written as !(v > 0.0) so that NaN is caught as well, which v <= 0.0 would let through.
    if (v != was.t7.value[i] && !(v > 0.0)) {
      v = 0.001;
      return APPLY_CORRECTED;
    }
  }
  const bool changed =
      p->t7.outputSelect != was.t7.outputSelect || std::memcmp(p->t7.value, was.t7.value, sizeof p->t7.value) != 0;
  return changed ? APPLY_OK : APPLY_NONE;
}

int CheckType8(PlantParams* p, const PlantParams& was) {
  // Indices 4 to 9 are held within 1 to 10000. Indices 0 to 3 are taken as entered and are noticed
  // by the memcmp at the end.
  for (int z = 0; z < ZONE_COUNT; ++z)
    for (int i = 4; i <= 9; ++i)
      if (p->t8[z].p[i] != was.t8[z].p[i]) return ClampParam(&p->t8[z].p[i], 1.0, 10000.0);
  if (p->zone != was.zone) return ClampParam(&p->zone, 1, ZONE_COUNT);
  return std::memcmp(p->t8, was.t8, sizeof p->t8) != 0 ? APPLY_OK : APPLY_NONE;
}

int CheckType9(PlantParams* p, const PlantParams& was) {
  Type9ModelParams& q = p->t9;
  const Type9ModelParams& o = was.t9;
  if (q.p61 != o.p61) return ClampParam(&q.p61, 0.1, 100.0);
  if (q.p62 != o.p62) return ClampParam(&q.p62, 0.0, 1000.0);
  if (q.p63 != o.p63) return ClampParam(&q.p63, 0.0, 60.0);
  if (q.p64 != o.p64) return ClampParam(&q.p64, 0.1, 100.0);
  if (q.outputSelect != o.outputSelect) return APPLY_OK;
  return APPLY_NONE;
}

}  // namespace

// Both limits are allowed values. The result is APPLY_CORRECTED only when the value had to be
// moved; callers that rebuild the rows anyway ignore it.
int ClampParam(double* v, double lo, double hi) {
  if (*v < lo) {
    *v = lo;
    return APPLY_CORRECTED;
  }
  if (*v > hi) {
    *v = hi;
    return APPLY_CORRECTED;
  }
  return APPLY_OK;
}

int ClampParam(int* v, int lo, int hi) {
  if (*v < lo) {
    *v = lo;
    return APPLY_CORRECTED;
  }
  if (*v > hi) {
    *v = hi;
    return APPLY_CORRECTED;
  }
  return APPLY_OK;
}

// Without a table every label reads as "".
const std::string& ListBuilder::Text(int id) const {
  static const std::string empty;
  return texts_ != nullptr ? texts_->Get(id) : empty;
}

// The dialog takes an empty label as the end of a group, so a caption meant to open one needs
// text.
void ListBuilder::Caption(const std::string& label) { list_.Add({PARAM_CAPTION, label, 0, nullptr, nullptr}); }
void ListBuilder::Timer(int ms) { list_.Add({PARAM_TIMER, std::string(), ms, nullptr, nullptr}); }
void ListBuilder::Check(const std::string& label, int* value) { list_.Add({PARAM_CHECK, label, 0, value, nullptr}); }
void ListBuilder::Choice(const std::string& label, int* value) { list_.Add({PARAM_CHOICE, label, 0, value, nullptr}); }
void ListBuilder::Item(const std::string& label, int data) {
  list_.Add({PARAM_CHOICE_ITEM, label, data, nullptr, nullptr});
}
void ListBuilder::NumberItems(int first, int last) {
  // Label and data are the same number, so the choice stores the number shown. With first above
  // last no item is added.
  for (int i = first; i <= last; ++i) Item(std::to_string(i), i);
}
void ListBuilder::Number(const std::string& label, double* value) {
  list_.Add({PARAM_NUMBER, label, 0, nullptr, value});
}
void ListBuilder::ReadOnly(const std::string& label, double* value) {
  list_.Add({PARAM_NUMBER_RO, label, 0, nullptr, value});
}

void AddTypeRows(ListBuilder& b, PlantParams* p, const RowContext& context) {
  switch (p->type) {
    case 2: AddType2(b, p, context); break;
    case 3: AddType3(b, p, context); break;
    case 4: AddType4(b, p, context); break;
    case 5:
    case 6: AddStateSpace(b, p, context); break;
    case 7: AddType7(b, p); break;
    case 8: AddType8(b, p); break;
    case 9: AddType9(b, p); break;
    // A type outside 2 to 9 gets the rows of type 1.
    default: AddType1(b, p, context); break;
  }
}

// before must be a copy made ahead of the edit. Only the parameters of the current type are
// compared; a change of the type itself isn't looked at here.
int CheckTypeParams(PlantParams* p, const PlantParams& before) {
  switch (p->type) {
    case 1: return CheckType1(p, before);
    case 2: return CheckType2(p, before);
    case 3: return CheckType3(p, before);
    case 4: return CheckType4(p, before);
    case 5:
    case 6: return CheckStateSpace(p, before);
    case 7: return CheckType7(p, before);
    case 8: return CheckType8(p, before);
    case 9: return CheckType9(p, before);
    default: return APPLY_NONE;
  }
}

}  // namespace kvx

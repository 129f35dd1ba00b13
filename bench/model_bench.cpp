// Schema object trees: building, clearing, null tests and array growth, on a tree of about
// the size of a full item reply (889 objects).
#include <benchmark/benchmark.h>

#include "core/model/xWSDLIntf.h"

using namespace lumo;

namespace {

// The classes of the test tree. Their code comes from the macro and their base classes; what each
// record contains is set by the property tables below.
class TBench_string : public TXWSDLString { LUMO_SCHEMA_CLASS(TBench_string, TXWSDLString) };
class TBench_Leaf : public TXWSDLClass { LUMO_SCHEMA_CLASS(TBench_Leaf, TXWSDLClass) };
class TBench_Leaf_Array : public TXWSDLArrayOf<TBench_Leaf> {
  LUMO_SCHEMA_CLASS(TBench_Leaf_Array, TXWSDLArrayOf<TBench_Leaf>)
};
class TBench_Mid : public TXWSDLClass { LUMO_SCHEMA_CLASS(TBench_Mid, TXWSDLClass) };
class TBench_Root : public TXWSDLClass { LUMO_SCHEMA_CLASS(TBench_Root, TXWSDLClass) };

constexpr PropInfo S{"S", &TBench_string::Meta, false};
// The tables give the tree its size. A leaf is itself and 8 strings, 9 objects; a Mid is itself, 8
// leaves and an empty array, 1 + 72 + 1 = 74; the root is itself and 12 Mids, 1 + 12 * 74 = 889.
const PropInfo kLeaf[] = {S, S, S, S, S, S, S, S};
constexpr PropInfo L{"L", &TBench_Leaf::Meta, false};
const PropInfo kMid[] = {L, L, L, L, L, L, L, L, {"A", &TBench_Leaf_Array::Meta, false}};
constexpr PropInfo M{"M", &TBench_Mid::Meta, false};
const PropInfo kRoot[] = {M, M, M, M, M, M, M, M, M, M, M, M};

}  // namespace

// Each class description has a number of its own, 19000 to 19004. Records name their property
// table; the string and the array have none.
const ClassInfo TBench_string::Meta{{"TBench_string", &TXWSDLString::Meta, &schemaCreate<TBench_string>},
                                    19000, SchemaKind::Builtin, {}, 0, {}, false, nullptr};
const ClassInfo TBench_Leaf::Meta{{"TBench_Leaf", &TXWSDLClass::Meta, &schemaCreate<TBench_Leaf>}, 19001,
                                  SchemaKind::Record, kLeaf, 0, {}, false, nullptr};
// The last field names the class of the elements; it is null for the classes that are not arrays.
const ClassInfo TBench_Leaf_Array::Meta{{"TBench_Leaf_Array", &TXWSDLArray::Meta, &schemaCreate<TBench_Leaf_Array>},
                                        19002, SchemaKind::Array, {}, 0, {}, false, &TBench_Leaf::Meta};
const ClassInfo TBench_Mid::Meta{{"TBench_Mid", &TXWSDLClass::Meta, &schemaCreate<TBench_Mid>}, 19003,
                                 SchemaKind::Record, kMid, 0, {}, false, nullptr};
const ClassInfo TBench_Root::Meta{{"TBench_Root", &TXWSDLClass::Meta, &schemaCreate<TBench_Root>}, 19004,
                                  SchemaKind::Record, kRoot, 0, {}, false, nullptr};

// The root is made and destroyed inside the loop, so one iteration covers both building and
// freeing.
static void BM_BuildAndFreeTree(benchmark::State& state) {
  for (auto _ : state) {
    TBench_Root r(nullptr);
    benchmark::DoNotOptimize(&r);
  }
  // Written by hand from the tables above, so it must be changed along with them. The two sizes
  // below are those of the objects themselves, without memory they hold elsewhere.
  state.counters["objects"] = 889;
  state.counters["bytes/record"] = sizeof(TBench_Leaf);
  state.counters["bytes/value"] = sizeof(TBench_string);
}
BENCHMARK(BM_BuildAndFreeTree);

static void BM_IsNullAndClearFilledTree(benchmark::State& state) {
  TBench_Root r(nullptr);
  // Indexes count from 0, so these lead to the last Mid, its last leaf and that leaf's last
  // string. Index 8 of a Mid is the array. The casts rely on the order of the tables.
  auto* last = static_cast<TBench_Mid*>(r.child(11));
  auto* leaf = static_cast<TBench_Leaf*>(last->child(7));
  for (auto _ : state) {
    // Set again in each iteration because Clear empties it, so the first null test sees one value
    // and the second a cleared tree. The leaf pointer is fetched once, which requires Clear to
    // keep the child objects in place.
    static_cast<TBench_string*>(leaf->child(7))->SetValue("x");
    benchmark::DoNotOptimize(r.IsNull());
    r.Clear();
    benchmark::DoNotOptimize(r.IsNull());
  }
}
BENCHMARK(BM_IsNullAndClearFilledTree);

static void BM_ArrayNew(benchmark::State& state) {
  TXWSDLClass::RegisterClass(TBench_Leaf::Meta);
  for (auto _ : state) {
    // A new array each time, so growth starts from empty and freeing the elements is timed too.
    TBench_Leaf_Array a(nullptr);
    for (int i = 0; i < state.range(0); ++i) a.New();
    benchmark::DoNotOptimize(a.Count());
  }
  // Counts elements rather than arrays: with the argument 100, each iteration adds 100 items to
  // the rate.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayNew)->Arg(100);

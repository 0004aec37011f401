// Keyed table benchmark: adds, finds and removes N keys and prints operations per second.
// A literal table scans every slot per lookup (N^2/2 comparisons to fill it); with the index the
// time per operation stays flat, so ten times the keys should take about ten times as long.
// Scattered keys are also run through std::unordered_map doing the same operations, as the
// yardstick of a general-purpose hash table.
#include "common/table.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Point {
    float x, y, z;
};

struct Timing {
    double add, find, remove;  // seconds
    double total() const { return add + find + remove; }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keys 1 to n in order, as point and polygon ids arrive from a model file.
std::vector<VantuKey> sequentialKeys(int32_t n) {
    std::vector<VantuKey> keys;
    for (int32_t i = 1; i <= n; i++) keys.push_back(i);
    return keys;
}

// n distinct positive keys in a scattered order: every lookup lands somewhere new in memory.
std::vector<VantuKey> scatteredKeys(int32_t n) {
    std::vector<VantuKey> keys;
    for (int32_t i = 0; i < n; i++) keys.push_back((int32_t)((((uint32_t)i * 2654435761u) & 0x7fffffffu) | 1u));
    return keys;
}

// One pass over a fresh table: add every key, find every key, remove every key.
// Exits with a message when the table gives a wrong answer.
Timing runOnce(int32_t kind, const std::vector<VantuKey>& keys) {
    VantuTable table;
    vantuTableInit(&table, sizeof(Point), kind);
    Timing t;
    auto start = std::chrono::steady_clock::now();
    for (VantuKey key : keys) {
        Point* p = (Point*)vantuTableAdd(&table, key);
        if (!p) { fprintf(stderr, "add failed\n"); exit(1); }
        p->x = 1.0f;
    }
    t.add = secondsSince(start);
    if (vantuTableCount(&table) != (int32_t)keys.size()) { fprintf(stderr, "keys collided\n"); exit(1); }
    start = std::chrono::steady_clock::now();
    size_t found = 0;
    for (VantuKey key : keys) found += vantuTableFind(&table, key) != nullptr;
    t.find = secondsSince(start);
    if (found != keys.size()) { fprintf(stderr, "find failed\n"); exit(1); }
    start = std::chrono::steady_clock::now();
    size_t removed = 0;
    for (VantuKey key : keys) removed += (size_t)vantuTableRemove(&table, key);
    t.remove = secondsSince(start);
    if (removed != keys.size() || vantuTableCount(&table) != 0) { fprintf(stderr, "remove failed\n"); exit(1); }
    vantuTableFree(&table);
    return t;
}

// The same pass through std::unordered_map: add (and write) every key, find every key, erase
// every key.
Timing runMapOnce(const std::vector<VantuKey>& keys) {
    std::unordered_map<int32_t, Point> map;
    Timing t;
    auto start = std::chrono::steady_clock::now();
    for (VantuKey key : keys) map[(int32_t)key].x = 1.0f;
    t.add = secondsSince(start);
    if (map.size() != keys.size()) { fprintf(stderr, "keys collided\n"); exit(1); }
    start = std::chrono::steady_clock::now();
    size_t found = 0;
    for (VantuKey key : keys) found += map.find((int32_t)key) != map.end();
    t.find = secondsSince(start);
    if (found != keys.size()) { fprintf(stderr, "find failed\n"); exit(1); }
    start = std::chrono::steady_clock::now();
    size_t removed = 0;
    for (VantuKey key : keys) removed += map.erase((int32_t)key);
    t.remove = secondsSince(start);
    if (removed != keys.size() || !map.empty()) { fprintf(stderr, "remove failed\n"); exit(1); }
    return t;
}

// Best of a few passes, so one slow pass (another process, a page fault storm) does not decide.
// kind -1 runs std::unordered_map instead of a table.
Timing run(const char* label, int32_t kind, const std::vector<VantuKey>& keys) {
    const int passes = 3;
    auto once = [&]() { return kind < 0 ? runMapOnce(keys) : runOnce(kind, keys); };
    Timing best = once();
    for (int i = 1; i < passes; i++) {
        Timing t = once();
        if (t.total() < best.total()) best = t;
    }
    double n = (double)keys.size();
    printf("%-15s keys %8zu: add %6.1f M ops/s, find %6.1f M ops/s, remove %6.1f M ops/s, total %.4f s (best of %d)\n",
           label, keys.size(), n / best.add / 1e6, n / best.find / 1e6, n / best.remove / 1e6, best.total(), passes);
    return best;
}

}  // namespace

int main() {
    Timing t100k = run("value", VantuKeyValue, sequentialKeys(100000));
    Timing t1m = run("value", VantuKeyValue, sequentialKeys(1000000));
    Timing s100k = run("value scattered", VantuKeyValue, scatteredKeys(100000));
    Timing s1m = run("value scattered", VantuKeyValue, scatteredKeys(1000000));
    Timing m100k = run("unordered_map", -1, scatteredKeys(100000));
    Timing m1m = run("unordered_map", -1, scatteredKeys(1000000));

    std::vector<std::string> texts;
    texts.reserve(100000);
    char name[32];
    for (int i = 0; i < 100000; i++) {
        snprintf(name, sizeof name, "layer_%d.surface", i);
        texts.push_back(name);
    }
    std::vector<VantuKey> textKeys;
    for (const std::string& s : texts) textKeys.push_back((VantuKey)s.c_str());
    run("text", VantuKeyText, textKeys);

    printf("scattered keys: T(1M)/T(100k) = %.2f (memory-bound once the table outgrows the caches)\n",
           s1m.total() / s100k.total());
    printf("scaling: T(1M)/T(100k) = %.2f\n", t1m.total() / t100k.total());
    printf("scattered vs unordered_map, 100k keys: %.2f\n", s100k.total() / m100k.total());
    printf("scattered vs unordered_map: %.2f\n", s1m.total() / m1m.total());
    return 0;
}

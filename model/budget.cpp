// The load budget of the load under way.
#include "model/budget.h"

#include <cstdio>

#include "model/model.h"
#include "common/strings.h"

// ---- Module state --------------------------------------------------------------

namespace {

const int PathSize = 1024;

// The budget of the load under way.
struct LoadBudget {
    int32_t serial;       // 0 between loads
    int32_t lastSerial;   // serial of the latest load
    long long used[4];    // by ModelLoadItem
    bool over;
    char path[PathSize];  // the top-level path, for the message
};
LoadBudget budget = {};
const long long BudgetLimits[4] = {modelLoadMaxPoints, modelLoadMaxPrimitives, modelLoadMaxPixels,
                                   modelLoadMaxRecordBytes};
char budgetMessage[PathSize + 64];  // the path cut to fit  // "model tree too large: %s"

}  // namespace

// ---- Charges ---------------------------------------------------------------------

int modelLoadCharge(int32_t item, long long amount) {
    if (budget.serial == 0) return 1;
    if (budget.over) return 0;
    if (item < 0 || item > 3 || amount < 0) return 1;
    budget.used[item] += amount;
    if (budget.used[item] <= BudgetLimits[item]) return 1;
    budget.over = true;
    std::snprintf(budgetMessage, sizeof budgetMessage, "model tree too large: %s", budget.path);
    modelSetError(budgetMessage);
    return 0;
}

int modelLoadChargeRecord(const VantuTable* table) {
    if (!table) return 1;
    size_t key = table->keyKind == VantuKeyText ? sizeof(VantuTextKeySlot) : sizeof(VantuKeySlot);
    return modelLoadCharge(ModelLoadRecordBytes, (long long)table->elementSize + (long long)key);
}

int modelLoadOverBudget() { return budget.serial != 0 && budget.over ? 1 : 0; }

int32_t modelLoadSerial() { return budget.serial; }

// ---- Wiring for the loader -------------------------------------------------------

void modelLoadBudgetBegin(const char* path) {
    int32_t serial = budget.lastSerial == INT32_MAX ? 1 : budget.lastSerial + 1;
    budget = LoadBudget{};
    budget.serial = budget.lastSerial = serial;
    vantuStrCopyN(path, budget.path, sizeof budget.path);
}

void modelLoadBudgetEnd() { budget.serial = 0; }

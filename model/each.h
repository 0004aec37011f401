// Iteration over a table's elements for the model library's own files.
#pragma once

#include "common/table.h"

// Calls visit(element) for every used element of the table in table order (slot order), without
// moving the table's own cursor, so a caller that is iterating the same table is not disturbed.
template <typename T, typename F>
void modelEach(const VantuTable& table, F visit) {
    for (int32_t slot = 0; slot < table.capacity; slot++) {
        T* element = static_cast<T*>(vantuTableAt(&table, slot, 0));
        if (element) visit(element);
    }
}

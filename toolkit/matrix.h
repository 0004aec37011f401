// Moved to common/matrix.h (the toolkit's plain-data modules sit below it now). This header only
// forwards, for the files that still name the old place; it goes once they include common/.
#pragma once

#include "common/matrix.h"

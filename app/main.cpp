// The kit assembly guide's program.
#include "app/startup.h"

int main(int argc, char** argv) {
    startupMain(argc, argv);
    return 0;
}

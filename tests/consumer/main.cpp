// Loads the model file named on the command line and prints its number of points.
#include <cstdio>

#include "model/load.h"
#include "model/model.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Model* model = modelLoad(argv[1], 0, nullptr);
    if (!model) {
        fprintf(stderr, "%s\n", modelLastError());
        return 1;
    }
    printf("points %d\n", (int)vantuTableCount(&model->points));
    modelFree(model);
    return 0;
}

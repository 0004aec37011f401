// Opens the toolkit's window with a panel of image buttons (TGA files it writes itself) and a text
// label, draws frames for the given number of seconds (default 5) and quits, removing its images.
//   demo_panels [seconds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/file.h"
#include "toolkit/font.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
#include "tools/tgabytes.h"

namespace {

double quitAtMs = 0.0;
std::filesystem::path imageDir;  // the generated images, removed at the end

struct Rgb {
    unsigned char r, g, b;
};

// A size x size 24-bit TGA: a coloured field with a white arrow pointing up and a dark band along
// the top, so an image drawn upside down shows at once. Stored bottom row first, as usual.
std::string buttonImage(int size, Rgb field, Rgb background) {
    return tgaBytes24(size, size, [&](int y, int x) {
            Rgb p = field;
            int margin = size / 8;
            bool inside = x >= margin && x < size - margin && y >= margin && y < size - margin;
            if (!inside) p = background;
            int centre = size / 2, half = (y - size / 5) / 2;  // triangle widening downward
            if (inside && y >= size / 5 && y < size / 2 && std::abs(x - centre) <= half)
                p = {255, 255, 255};
            if (inside && y >= size / 2 && y < size - 2 * margin && std::abs(x - centre) <= size / 12)
                p = {255, 255, 255};
            if (inside && y < margin + size / 12) p = {20, 20, 20};
            return (unsigned)(p.r << 16 | p.g << 8 | p.b);
    });
}

void frame() {
    if (vantuTime() >= quitAtMs) {
        std::error_code ignored;
        std::filesystem::remove_all(imageDir, ignored);
        std::exit(0);
    }
    vantuClear();
    vantuPresent();
}

void onEvent(VantuEvent* event) {
    if (event->type == VantuEventIdle || event->type == VantuEventRedraw) frame();
}

void onPress(const char* name) { std::printf("pressed %s\n", name); }

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (seconds <= 0.0) seconds = 5.0;

    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("vantu-demo-panels-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    imageDir = dir;
    const Rgb magenta{255, 0, 255};
    const std::vector<std::pair<std::string, Rgb>> colours = {
        {"red", {200, 40, 40}}, {"green", {40, 170, 60}}, {"blue", {40, 80, 200}}, {"gold", {210, 160, 30}}};
    std::vector<std::string> paths;
    for (const auto& c : colours) {
        std::string path = (dir / (c.first + ".tga")).string();
        std::string bytes = buttonImage(64, c.second, magenta);
        if (!fileWriteAll(path.c_str(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        paths.push_back(path);
    }

    vantuInit("Panels demo", 640, 480, 0, onEvent);
    vantuSetClearColor(0.25f, 0.25f, 0.25f);

    VantuPanel* bar = vantuNewPanel("buttons", 0, 0, 10, 0, 0);
    for (size_t i = 0; i < paths.size(); i++) {
        VantuWidget* button = vantuNewButton(bar, colours[i].first.c_str(), 60 + (int)i * 100, 300, 10,
                                             80, 80, paths[i].c_str(), nullptr, onPress);
        // The magenta border is keyed out on the last two.
        if (i >= 2) vantuSetWidgetInvisibleColor(button, 1.0f, 0.0f, 1.0f);
    }
    vantuNewToggleButton(bar, "toggle", 460, 180, 10, 80, 80, paths[0].c_str(), paths[1].c_str(), onPress, 1);
    VantuPanel* title = vantuNewPanel("title", 0, 0, 20, 0, 0);
    vantuNewLabel(title, "label", 60, 120, 20, 0, 0, "Panels and buttons", 1, VantuAlignLeft);
    vantuNewTextField(title, "field", 60, 220, 20, 0, 0, "Text field", 0, VantuAlignLeft);

    quitAtMs = vantuTime() + seconds * 1000.0;
    vantuMainLoop();
    return 0;
}

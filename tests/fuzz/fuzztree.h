// A fuzz input that describes a small tree of files, written into a folder and loaded as a model;
// shared by the fuzz target and the test that replays its regression inputs.
//
// Format: the bytes up to the first header line are kit/part.mod, the model loaded. A header line
// "@@ NAME" starts the next file, kit/NAME; "@@ NAME.tga W H" makes NAME.tga a 24-bit TGA of W x H
// pixels (1 to 64 each) whose colours come from the section's bytes. NAME keeps only letters,
// digits, '_', '-' and '.' (not first), at most 40 of them; at most 16 files. Beside kit/ lie
// outside.mod and outside.tga, which no name read from the tree may reach.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "model/image.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/model.h"
#include "tools/tgabytes.h"

struct FuzzTreeFile {
    std::string name;   // under kit/
    std::string bytes;  // the file's bytes
};

// A name from a header: the allowed characters only; empty when nothing usable is left.
inline std::string fuzzTreeName(const std::string& text) {
    std::string name;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || (c == '.' && !name.empty());
        if (ok && name.size() < 40) name += c;
    }
    return name;
}

// A TGA of the header's size whose pixels repeat the section's bytes (a gradient without bytes).
inline std::string fuzzTreeImage(const std::string& header, const std::string& body) {
    int width = 8, height = 8;
    size_t space = header.find(' ');
    if (space != std::string::npos) std::sscanf(header.c_str() + space, "%d %d", &width, &height);
    width = width < 1 ? 1 : width > 64 ? 64 : width;
    height = height < 1 ? 1 : height > 64 ? 64 : height;
    return tgaBytes24(width, height, [&](int row, int column) {
        size_t i = ((size_t)row * (size_t)width + (size_t)column) * 3;
        if (body.empty()) return (unsigned)(row * 4 << 16 | column * 4 << 8 | 0x80);
        unsigned char r = (unsigned char)body[i % body.size()], g = (unsigned char)body[(i + 1) % body.size()],
                      b = (unsigned char)body[(i + 2) % body.size()];
        return (unsigned)(r << 16 | g << 8 | b);
    });
}

// The files an input describes; a name given twice keeps its last section.
inline std::vector<FuzzTreeFile> fuzzTreeSplit(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<FuzzTreeFile> files;
    std::string name = "part.mod", header, body;
    auto finish = [&]() {
        if (name.empty()) return;
        bool image = name.size() > 4 && name.compare(name.size() - 4, 4, ".tga") == 0;
        FuzzTreeFile file = {name, image ? fuzzTreeImage(header, body) : body};
        for (FuzzTreeFile& old : files)
            if (old.name == name) {
                old = file;
                return;
            }
        if (files.size() < 16) files.push_back(file);
    };
    for (size_t pos = 0;;) {
        size_t eol = input.find('\n', pos);
        size_t next = eol == std::string::npos ? input.size() : eol + 1;
        if (input.compare(pos, 3, "@@ ") == 0) {
            finish();
            header = input.substr(pos + 3, (eol == std::string::npos ? input.size() : eol) - pos - 3);
            name = fuzzTreeName(header.substr(0, header.find(' ')));
            body.clear();
        } else {
            body.append(input, pos, next - pos);
        }
        if (eol == std::string::npos) break;
        pos = next;
    }
    finish();
    return files;
}

// What is wrong with the tree a load left: a model whose folder is not below kitFolder, or cache
// entries left after the model was freed. Empty when nothing is.
inline std::string fuzzTreeFolders(const Model* model, const std::string& kitFolder) {
    if (!model) return "";
    std::string folder = model->folder;
    if (folder.compare(0, kitFolder.size(), kitFolder) != 0 || folder.find("..") != std::string::npos)
        return "a model was read from outside the tree's folder: " + folder;
    for (int32_t slot = 0; slot < model->children.capacity; slot++) {
        const ModelChild* child = static_cast<const ModelChild*>(vantuTableAt(&model->children, slot, 0));
        std::string problem = child ? fuzzTreeFolders(child->model, kitFolder) : "";
        if (!problem.empty()) return problem;
    }
    return "";
}

// Textures every tree finds in kit/ (the seeds name them): 8 x 8 gradients.
inline const std::vector<std::string>& fuzzTreeStandardTextures() {
    static const std::vector<std::string> names = {"wheel.tga",     "chrome.tga",   "m.tga",
                                                   "sky_right.tga", "sky_left.tga", "sky_back.tga",
                                                   "sky_front.tga", "sky_top.tga",  "sky_bottom.tga"};
    return names;
}

inline void fuzzTreeWriteStandard(const std::string& path) {
    std::string image = fuzzTreeImage("x 8 8", "");
    fuzzWriteInput(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

// Writes the input's tree under folder (made by the caller, holding kit/), loads kit/part.mod,
// checks what it left, frees it and removes the files. The problem found, or empty.
inline std::string fuzzTreeRun(const std::string& folder, const uint8_t* data, size_t size) {
    std::vector<FuzzTreeFile> files = fuzzTreeSplit(data, size);
    std::string kit = folder + "/kit/";
    for (const FuzzTreeFile& file : files)
        fuzzWriteInput(kit + file.name, reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size());
    Model* model = modelLoad((kit + "part.mod").c_str(), 0, nullptr);
    std::string problem = fuzzTreeFolders(model, kit);
    modelFree(model);
    if (problem.empty() && modelImageCacheCount() != 0) problem = "cache entries left after the tree was freed";
    for (const FuzzTreeFile& file : files) {
        std::remove((kit + file.name).c_str());
        for (const std::string& standard : fuzzTreeStandardTextures())
            if (standard == file.name) fuzzTreeWriteStandard(kit + file.name);
    }
    return problem;
}

// Makes a fresh folder for fuzzTreeRun with kit/ and the two files outside it; empty on failure.
inline std::string fuzzTreeFolder(const std::string& root) {
    std::string folder = root + "/vantu-fuzz-tree-XXXXXX";
    if (!mkdtemp(&folder[0])) return "";
    std::string kit = folder + "/kit";
    if (mkdir(kit.c_str(), 0700) != 0) return "";
    std::string outside = "points\n1 0 0 0\n2 1 1 1\n";
    fuzzWriteInput(folder + "/outside.mod", reinterpret_cast<const uint8_t*>(outside.data()), outside.size());
    std::string image = fuzzTreeImage("x 4 4", "");
    fuzzWriteInput(folder + "/outside.tga", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    for (const std::string& name : fuzzTreeStandardTextures()) fuzzTreeWriteStandard(kit + "/" + name);
    return folder;
}

// Removes a folder made by fuzzTreeFolder (the tree's files are removed by each run).
inline void fuzzTreeRemoveFolder(const std::string& folder) {
    for (const std::string& name : fuzzTreeStandardTextures()) std::remove((folder + "/kit/" + name).c_str());
    std::remove((folder + "/outside.mod").c_str());
    std::remove((folder + "/outside.tga").c_str());
    std::remove((folder + "/kit").c_str());
    std::remove(folder.c_str());
}

// Writes the sample kit "Drummock", a toy drum kit, into a folder: the kit data (parts database,
// actions, models, textures, kit images), the button images at two sizes and the sounds.
// Everything is drawn or synthesised here from fixed numbers, so every run writes the same bytes.
//   kitgen OUTDIR    replaces OUTDIR/drummock, OUTDIR/ui, OUTDIR/ui64 and OUTDIR/audio
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tools/tgabytes.h"

namespace {

namespace fs = std::filesystem;

// ---- Output ----------------------------------------------------------------------------------

// Files that could not be written and other faults; any of them fails the run.
int failures = 0;

void writeFile(const fs::path& path, const std::string& bytes) {
    // The folder must exist already, since opening the stream does not create it. An old file of
    // the same name is emptied first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    out.close();
    // The check comes after close because buffered bytes may reach the disk only then. A failure
    // is counted and the run goes on, so one run reports all the files it could not write; main
    // turns the count into the exit code.
    if (!out) {
        fprintf(stderr, "kitgen: cannot write %s\n", path.string().c_str());
        failures++;
    }
}

// A number as a .mod or .tcl word: at most four decimals, never an exponent (an exponent would
// make the word a String), no trailing zeros, so 12.5 stays a Float word and 3 an Int word.
std::string num(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.4f", value);
    // The zeros are stripped while the decimal point is still there, which protects the zeros of
    // whole numbers: 100 is "100.0000", then "100.", then "100". A value that rounds to zero from
    // below, such as -0.00001, ends as "-0" and loses its sign.
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// ---- Vectors ---------------------------------------------------------------------------------

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 unit(Vec3 a) {
    double l = std::sqrt(dot(a, a));
    // A zero vector has no direction; it becomes +z instead of dividing by zero.
    return l > 0.0 ? a * (1.0 / l) : Vec3{0, 0, 1};
}

const double Pi = 3.14159265358979323846;

// A rotation (rows) and a translation: world = rows x local + origin.
struct Placement {
    // Column k is where local axis k ends up, so a turned frame can be read off column by column.
    double r[3][3];
    Vec3 origin;
};

Placement identityPlacement() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}; }

// Turn by degrees about the y axis, right-handed (local +x goes to (cos, 0, -sin)).
Placement turnY(double degrees, Vec3 origin) {
    double a = degrees * Pi / 180.0, c = std::cos(a), s = std::sin(a);
    // At 90 degrees c is 0 and s is 1, so local +x goes to (0, 0, -1) and local +z to (1, 0, 0).
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}, origin};
}

// Turns without moving, which is what normals and other directions need; place adds the origin for
// points.
Vec3 rotate(const Placement& p, Vec3 v) {
    return {p.r[0][0] * v.x + p.r[0][1] * v.y + p.r[0][2] * v.z, p.r[1][0] * v.x + p.r[1][1] * v.y + p.r[1][2] * v.z,
            p.r[2][0] * v.x + p.r[2][1] * v.y + p.r[2][2] * v.z};
}
Vec3 place(const Placement& p, Vec3 v) { return rotate(p, v) + p.origin; }

Placement combine(const Placement& outer, const Placement& inner) {
    // The result applies inner first and outer second. The inner origin is a point in the outer
    // frame, so it goes through place, which turns it and then adds the outer origin.
    Placement out{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out.r[i][j] = outer.r[i][0] * inner.r[0][j] + outer.r[i][1] * inner.r[1][j] + outer.r[i][2] * inner.r[2][j];
    out.origin = place(outer, inner.origin);
    return out;
}

// ---- Meshes ----------------------------------------------------------------------------------
// A part is a list of layers of flat faces (3 or 4 corners, each with its own normal) plus
// child links and marker points (pivots for the actions). Every face gets points of its own, so
// each corner carries the normal of its face (or of the smooth surface it approximates).

struct Face {
    // For a triangle the fourth corner and normal stay zero and must not be read, so loops over a
    // face run to count.
    int count;  // 3 or 4
    Vec3 p[4];  // corners in order around the face, clockwise seen from outside
    Vec3 n[4];  // unit normals, pointing out
};

struct Layer {
    std::string name;
    double r, g, b;
    double transparency;  // 0 for opaque
    bool mirrorX;         // drawn a second time, mirrored on x
    std::string texture;  // file name in the kit folder, or empty
    std::string uAxis, vAxis;
    std::string reflection;  // reflection-map file in the kit folder, or empty
    double reflectStrength;  // below 1, so that the reflect option off leaves the pass out
    std::vector<Face> faces;
    std::vector<std::vector<Vec3>> lineStrips;  // line records, drawn unlit in the layer's colour
};

struct Link {
    std::string name;
    Placement at;
};

struct Marker {
    int id;
    Vec3 p;
};

struct Part {
    std::string name;
    std::vector<Layer> layers;
    std::vector<Link> children;
    std::vector<Marker> markers;
};

// Adds a face; the corners are reordered when needed so that they run clockwise seen from the
// side the outward normal points to (the system's front faces).
void addFace(Layer& layer, int count, const Vec3* p, const Vec3* n) {
    Face f{};
    f.count = count;
    Vec3 mean{0, 0, 0};
    for (int i = 0; i < count; i++) {
        f.p[i] = p[i];
        f.n[i] = unit(n[i]);
        mean = mean + f.n[i];
    }
    // Clockwise seen from outside: (c - a) x (b - a) points out.
    Vec3 w = cross(f.p[2] - f.p[0], f.p[1] - f.p[0]);
    // The sum of the normals stands for the outward side; only the sign of the product matters, so
    // it is not divided by count. For corners (0,0,0), (1,0,0), (1,1,0) with normal +z, w is
    // (0,0,-1), so the order is reversed. The normals are reversed with the corners so that each
    // stays with its own. The first three corners decide for a quad, which therefore has to be
    // flat and convex.
    if (dot(w, mean) < 0.0) {
        std::reverse(f.p, f.p + count);
        std::reverse(f.n, f.n + count);
    }
    layer.faces.push_back(f);
}

void addQuad(Layer& layer, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // One normal for all four corners gives the quad flat shading.
    Vec3 p[4] = {a, b, c, d}, ns[4] = {n, n, n, n};
    addFace(layer, 4, p, ns);
}

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1).
void addBox(Layer& layer, double x0, double y0, double z0, double x1, double y1, double z1) {
    // The corner order of these quads is free, because addFace turns them to face their normal.
    // The normals are fixed, though, so the first corner must hold the smaller coordinates;
    // swapped bounds would turn the box inside out.
    addQuad(layer, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    addQuad(layer, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1});
    addQuad(layer, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    addQuad(layer, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0});
    addQuad(layer, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});
    addQuad(layer, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
}

// A solid of revolution. The profile gives (radius, height) pairs in the lathe's frame (axis
// along its y), running from the top of the axis outward, down and back (clockwise in the
// radius-height plane); closed joins the last pair to the first. The frame places the lathe.
struct ProfilePoint {
    double r, y;
};

void addLathe(Layer& layer, const std::vector<ProfilePoint>& profile, bool closed, int segments,
              const Placement& frame, double fromDegrees = 0.0, double toDegrees = 360.0) {
    size_t edges = closed ? profile.size() : profile.size() - 1;
    for (size_t e = 0; e < edges; e++) {
        ProfilePoint a = profile[e], b = profile[(e + 1) % profile.size()];
        if (a.r == 0.0 && b.r == 0.0) continue;  // along the axis: no surface
        double dr = b.r - a.r, dy = b.y - a.y;
        // Outward normal of the edge in the radius-height plane.
        double nr = -dy, ny = dr;
        for (int s = 0; s < segments; s++) {
            double span = (toDegrees - fromDegrees) * Pi / 180.0, from = fromDegrees * Pi / 180.0;
            double t0 = from + span * s / segments, t1 = from + span * (s + 1) / segments;
            auto at = [&](ProfilePoint q, double t) {
                return place(frame, Vec3{q.r * std::cos(t), q.y, q.r * std::sin(t)});
            };
            auto normal = [&](double t) { return rotate(frame, Vec3{nr * std::cos(t), ny, nr * std::sin(t)}); };
            if (a.r == 0.0 || b.r == 0.0) {
                ProfilePoint apex = a.r == 0.0 ? a : b, rim = a.r == 0.0 ? b : a;
                Vec3 p[3] = {at(apex, 0.5 * (t0 + t1)), at(rim, t0), at(rim, t1)};
                Vec3 n[3] = {normal(0.5 * (t0 + t1)), normal(t0), normal(t1)};
                addFace(layer, 3, p, n);
            } else {
                Vec3 p[4] = {at(a, t0), at(a, t1), at(b, t1), at(b, t0)};
                Vec3 n[4] = {normal(t0), normal(t1), normal(t1), normal(t0)};
                addFace(layer, 4, p, n);
            }
        }
    }
}

// A closed cylinder of radius r between heights y0 and y1 of the frame's axis.
void addCylinder(Layer& layer, double r, double y0, double y1, int segments, const Placement& frame) {
    // The first and last pairs lie on the axis, so the three edges give the top disc, the wall and
    // the bottom disc. y1 must be the greater height, or the normals point inward.
    addLathe(layer, {{0, y1}, {r, y1}, {r, y0}, {0, y0}}, false, segments, frame);
}

// A frame whose axis (local y) runs along world +z from origin.
Placement alongZ(Vec3 origin) { return {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, origin}; }
// A frame whose axis runs along world +x from origin.
Placement alongX(Vec3 origin) { return {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, origin}; }
// A frame whose axis is world +y through origin.
Placement alongY(Vec3 origin) { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, origin}; }

Layer makeLayer(const std::string& name, double r, double g, double b) {
    Layer layer;
    layer.name = name;
    layer.r = r, layer.g = g, layer.b = b;
    layer.transparency = 0.0;
    layer.mirrorX = false;
    layer.reflectStrength = 0.0;
    return layer;
}

// ---- .mod text -------------------------------------------------------------------------------

// Marker point ids the actions name (pivots and axis ends); above every face point's id.
enum { PivotId = 9001, AxisEndId = 9002 };

// The .mod text of a part: its points (each face its own, then the line strips', then the
// markers), their normals, one layer block per layer, then the child links; every position is
// multiplied by scale. Quads are written as strips in the order first, second, fourth, third
// corner, which keeps the clockwise front of both triangles.
std::string modText(const Part& part, double scale) {
    auto at = [&](Vec3 p) { return num(p.x * scale) + " " + num(p.y * scale) + " " + num(p.z * scale); };
    std::string points = "points\n", normals = "normals\n", layers;
    int id = 1;
    for (const Layer& layer : part.layers) {
        layers += "layer " + layer.name + " " + num(layer.r) + " " + num(layer.g) + " " + num(layer.b) + " double";
        if (layer.mirrorX) layers += " mirror x";
        layers += "\n";
        if (layer.transparency > 0.0) layers += "transparency " + num(layer.transparency) + "\n";
        layers += "triangles\n";
        for (const Face& f : layer.faces) {
            int first = id;
            for (int i = 0; i < f.count; i++, id++) {
                points += std::to_string(id) + " " + at(f.p[i]) + "\n";
                normals += std::to_string(id) + " " + num(f.n[i].x) + " " + num(f.n[i].y) + " " + num(f.n[i].z) + "\n";
            }
            if (f.count == 3)
                layers += "0 " + std::to_string(first) + " " + std::to_string(first + 1) + " " +
                          std::to_string(first + 2) + "\n";
            else
                layers += "1 " + std::to_string(first) + " " + std::to_string(first + 1) + " " +
                          std::to_string(first + 3) + " " + std::to_string(first + 2) + "\n";
        }
        if (!layer.lineStrips.empty()) layers += "lines\n";
        for (const std::vector<Vec3>& strip : layer.lineStrips) {
            layers += "2";
            for (Vec3 p : strip) {
                points += std::to_string(id) + " " + at(p) + "\n";
                layers += " " + std::to_string(id++);
            }
            layers += "\n";
        }
        if (!layer.texture.empty())
            layers += "image 1 " + layer.texture + " smooth " + layer.uAxis + " " + layer.vAxis + "\n";
        if (!layer.reflection.empty()) layers += "reflect " + layer.reflection + " " + num(layer.reflectStrength) + "\n";
    }
    if (id >= PivotId) {
        fprintf(stderr, "kitgen: %s has too many points for its marker ids\n", part.name.c_str());
        failures++;
    }
    for (const Marker& m : part.markers)
        points += std::to_string(m.id) + " " + at(m.p) + "\n";
    std::string children;
    for (const Link& link : part.children) {
        children += "child " + link.name + " " + at(link.at.origin);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) children += " " + num(link.at.r[i][j]);
        children += " 1 1 1\n";
    }
    return "# Drummock kit model " + part.name + "\n" + points + normals + layers + children;
}

// The unbuilt form of a part: the same shape at the same place, pale and see-through, without
// textures, its child links leading to the unbuilt forms of the children.
Part ghostOf(const Part& part) {
    Part ghost = part;
    ghost.name = "l_" + part.name;
    for (Layer& layer : ghost.layers) {
        layer.r = 0.45 * layer.r + 0.55, layer.g = 0.45 * layer.g + 0.55, layer.b = 0.45 * layer.b + 0.55;
        layer.transparency = std::max(layer.transparency, 0.6);
        layer.texture.clear();
        layer.reflection.clear();
    }
    for (Link& link : ghost.children) link.name = "l_" + link.name;
    return ghost;
}

// ---- The kit ---------------------------------------------------------------------------------
// Kit coordinates: y up, the floor at y = 0, the drum's front head facing +z (the viewer). The
// parts are drawn here in design units and written KitScale times larger.
//
// The program fits its view to the largest single model loaded (not to the whole scene) and puts
// the on-screen axis handles at the handle distance, 1.2 times the move handle's largest x, from
// the part's centre, plus a start displacement of up to 70 % of that. So the sizes are chosen
// together: the long stick is the largest model of the kit, which makes the kit, lower than the
// stick is long, fit between the top buttons and the bar; every part is larger than the move
// handle, whose distance (186) is then under a fifth of the largest model of every assembly a part
// is placed in, which keeps every handle of every placement on screen between the top buttons and
// the bar, also at 800 x 600; and that distance, in the units of the drag (1.8 units a pixel), gives
// a snap window of two pixels of mouse movement.

const double KitScale = 3.0;
const Vec3 StandFoot = {330, 0, -40};  // where the cymbal stand's axis meets the floor
const double CymbalTop = 400;          // the cymbal's bell on the post
const double StickHeight = 250;        // the stick's axis, across the front of the drum

// Moves the faces of the layer into the placement's frame.
void placeFaces(Layer& layer, const Placement& at) {
    for (Face& f : layer.faces)
        for (int i = 0; i < f.count; i++) f.p[i] = place(at, f.p[i]), f.n[i] = rotate(at, f.n[i]);
}

Part makeBarrel() {
    Part part{"barrel", {}, {}, {}};
    Layer shell = makeLayer("shell", 0.60, 0.10, 0.38);  // wine: far from the red move handle
    addCylinder(shell, 160, -90, 90, 24, alongZ({0, 180, 0}));
    Layer lugs = makeLayer("lugs", 0.83, 0.85, 0.89);
    lugs.mirrorX = true;  // the lugs of the right side, mirrored onto the left
    for (double degrees : {-40.0, 0.0, 40.0}) {
        double a = degrees * Pi / 180.0, x = 166 * std::cos(a), y = 180 + 166 * std::sin(a);
        addBox(lugs, x - 7, y - 7, -50, x + 7, y + 7, 50);
    }
    part.layers = {shell, lugs};
    return part;
}

// A circle of points in the plane z, around (cx, cy), closed (the first point again at the end).
std::vector<Vec3> circleStrip(double cx, double cy, double z, double r, int segments) {
    std::vector<Vec3> strip;
    for (int i = 0; i <= segments; i++) {
        double a = 2.0 * Pi * i / segments;
        strip.push_back({cx + r * std::cos(a), cy + r * std::sin(a), z});
    }
    return strip;
}

Part makeHead() {
    Part part{"head", {}, {}, {}};
    Layer skin = makeLayer("skin", 0.97, 0.95, 0.88);
    addCylinder(skin, 150, 90, 96, 32, alongZ({0, 180, 0}));
    skin.texture = "drumskin.tga";
    skin.uAxis = "x", skin.vAxis = "y";
    // Two painted rings on the front head, drawn as line records.
    Layer rings = makeLayer("rings", 0.98, 0.78, 0.12);
    rings.lineStrips = {circleStrip(0, 180, 97, 138, 64), circleStrip(0, 180, 97, 130, 64),
                        circleStrip(0, 180, 97, 122, 64)};
    part.layers = {skin, rings};
    return part;
}

// The right half of the hoop, drawn a second time mirrored onto the left.
Part makeHoop() {
    Part part{"hoop", {}, {}, {}};
    Layer rim = makeLayer("rim", 0.36, 0.52, 0.86);
    rim.mirrorX = true;
    addLathe(rim, {{146, 106}, {162, 106}, {162, 92}, {146, 92}}, true, 16, alongZ({0, 180, 0}), -90.0, 90.0);
    part.layers = {rim};
    return part;
}

Part makeFoot() {
    Part part{"foot", {}, {}, {}};
    Layer leg = makeLayer("leg", 0.40, 0.42, 0.48);
    // Unlike the parts in kit coordinates, the foot is modelled along +x from its own origin, so
    // that makeBase can link it three times at different turns. It starts at 18, inside the hub's
    // radius of 22, to leave no gap.
    addBox(leg, 18, 0, -8, 156, 14, 8);
    Layer tip = makeLayer("tip", 0.13, 0.13, 0.14);
    addBox(tip, 150, 0, -11, 170, 18, 11);
    part.layers = {leg, tip};
    return part;
}

Part makeBase() {
    Part part{"base", {}, {}, {}};
    Layer hub = makeLayer("hub", 0.25, 0.26, 0.31);
    // The hub's points are already in kit coordinates, while the feet below reach the stand's axis
    // through their link placement.
    addCylinder(hub, 22, 0, 100, 16, alongY(StandFoot));
    part.layers = {hub};
    // The turns are 120 degrees apart. At 90 degrees local +x becomes -z, so the first foot points
    // away from the viewer and the other two point forward to the left and right.
    for (double degrees : {90.0, 210.0, 330.0}) part.children.push_back({"foot", turnY(degrees, StandFoot)});
    return part;
}

Part makePost() {
    Part part{"post", {}, {}, {}};
    Layer tube = makeLayer("tube", 0.70, 0.72, 0.77);
    addCylinder(tube, 9, 40, CymbalTop - 22, 16, alongY(StandFoot));
    Layer clamp = makeLayer("clamp", 0.93, 0.46, 0.10);
    addBox(clamp, StandFoot.x - 14, 250, StandFoot.z - 14, StandFoot.x + 14, 266, StandFoot.z + 14);
    part.layers = {tube, clamp};
    return part;
}

// The cymbal, tilted toward the player about its centre on the post's top, so that its face,
// see-through and shining, shows from the front.
Part makeCymbal() {
    Part part{"cymbal", {}, {}, {}};
    const double a = 18.0 * Pi / 180.0, c = std::cos(a), sn = std::sin(a);
    const Placement tilt = {{{1, 0, 0}, {0, c, -sn}, {0, sn, c}}, {StandFoot.x, CymbalTop - 12, StandFoot.z}};
    Layer bronze = makeLayer("bronze", 1.0, 0.80, 0.30);
    bronze.transparency = 0.5;
    bronze.reflection = "cymbalshine.tga";  // a reflection map: the cymbal shines as it turns
    bronze.reflectStrength = 0.9;
    addLathe(bronze, {{0, 12}, {18, 10}, {34, 2}, {140, -10}, {140, -13}, {34, -2}, {18, 6}, {0, 8}}, false, 32,
             alongY({0, 0, 0}));
    placeFaces(bronze, tilt);
    Layer mark = makeLayer("mark", 0.45, 0.20, 0.05);
    addBox(mark, 80, -9, -6, 125, -1.5, 6);
    placeFaces(mark, tilt);
    part.layers = {bronze, mark};
    part.markers = {{PivotId, place(tilt, {0, 0, 0})}, {AxisEndId, place(tilt, {0, 10, 0})}};
    return part;
}

Part makePedal() {
    Part part{"pedal", {}, {}, {}};
    Layer plate = makeLayer("plate", 0.22, 0.22, 0.26);
    addBox(plate, -50, 0, 120, 50, 12, 300);
    // The footboard rises toward the back, so that its textured top faces the player.
    Layer board = makeLayer("board", 0.30, 0.76, 0.44);
    const double a = 22.0 * Pi / 180.0, c = std::cos(a), sn = std::sin(a);
    addBox(board, -38, 0, -60, 38, 14, 60);
    placeFaces(board, {{{1, 0, 0}, {0, c, -sn}, {0, sn, c}}, {0, 36, 232}});
    board.texture = "pedalgrip.tga";
    board.uAxis = "x", board.vAxis = "z";
    Layer frame = makeLayer("frame", 0.62, 0.64, 0.70);
    addBox(frame, -46, 12, 132, -38, 70, 148);
    addBox(frame, 38, 12, 132, 46, 70, 148);
    addBox(frame, -38, 54, 134, 38, 66, 146);
    addBox(frame, -4, 66, 136, 4, 184, 144);
    Layer felt = makeLayer("felt", 0.96, 0.96, 0.92);
    addBox(felt, -18, 184, 122, 18, 220, 158);
    part.layers = {plate, board, frame, felt};
    part.markers = {{PivotId, {0, 60, 140}}};
    return part;
}

Part makeStick() {
    Part part{"stick", {}, {}, {}};
    // Longer than the drum is wide: the kit's largest model, which sets the view of the whole kit.
    // It rests across the front of the drum, about the kit's middle height, so that the view
    // centred on it (while it is placed, and on the finished kit after its glue) keeps the kit
    // clear of the bars.
    const double y = StickHeight;
    const Placement axis = alongX({-460, y, 130});
    Layer wood = makeLayer("wood", 0.87, 0.67, 0.40);
    addLathe(wood, {{0, 582}, {5, 582}, {7, 520}, {8, 8}, {7, 0}, {0, 0}}, false, 12, axis);
    Layer tip = makeLayer("tip", 0.52, 0.32, 0.16);
    addLathe(tip, {{0, 600}, {4, 599}, {7, 592}, {6, 584}, {4, 578}, {0, 578}}, false, 12, axis);
    part.layers = {wood, tip};
    part.markers = {{PivotId, {-456, y, 130}}};
    return part;
}

Part makeAssembly(const std::string& name, const std::vector<std::string>& children) {
    Part part{name, {}, {}, {}};
    // The children are modelled in kit coordinates, so identity links put them where they belong.
    // An assembly has no faces of its own.
    for (const std::string& child : children) part.children.push_back({child, identityPlacement()});
    return part;
}

// The move handle: red, green and blue arms along +-x, +-y and +-z, each a thin box 155 long,
// around a small white hub; written at its own size (not KitScale). Drawn unlit; its largest x
// sets the handle distance (1.2 x 155 = 186), and every part is larger, so it is never scaled.
Part makeAxisHandle() {
    Part part{"axis", {}, {}, {}};
    Layer hub = makeLayer("hub", 1, 1, 1), x = makeLayer("xarm", 1, 0.1, 0.1), y = makeLayer("yarm", 0.1, 0.9, 0.2),
          z = makeLayer("zarm", 0.15, 0.35, 1);
    addBox(hub, -10, -10, -10, 10, 10, 10);
    addBox(x, 10, -4, -4, 155, 4, 4), addBox(x, -155, -4, -4, -10, 4, 4);
    addBox(y, -4, 10, -4, 4, 155, 4), addBox(y, -4, -155, -4, 4, -10, 4);
    addBox(z, -4, -4, 10, 4, 4, 155), addBox(z, -4, -4, -155, 4, 4, -10);
    part.layers = {hub, x, y, z};
    return part;
}

// One node of the parts tree, in database order (depth first).
struct Node {
    const char* displayName;
    const char* id;
    // The nesting rests on this count alone: the entries that follow, with their own descendants,
    // are taken as children until the count is met.
    int childCount;
};

// The counts and order must agree with the children given to makeAssembly in makeParts. The foot
// is missing here because it is only a link inside the base model, so it gets a model file but no
// database line and no thumbnail.
const Node Tree[] = {
    {"Drummock", "drummock", 4}, {"Drum Shell", "shell", 3},   {"Barrel", "barrel", 0},    {"Drum Head", "head", 0},
    {"Hoop", "hoop", 0},         {"Cymbal Stand", "stand", 3}, {"Stand Base", "base", 0},  {"Stand Post", "post", 0},
    {"Cymbal", "cymbal", 0},     {"Bass Pedal", "pedal", 0},   {"Drum Stick", "stick", 0},
};

std::map<std::string, Part> makeParts() {
    // The name is the key under which links are looked up and also the stem of the model file, so
    // it must be unique; a second part of the same name would replace the first.
    std::map<std::string, Part> parts;
    for (Part p : {makeBarrel(), makeHead(), makeHoop(), makeFoot(), makeBase(), makePost(), makeCymbal(), makePedal(),
                   makeStick(), makeAssembly("shell", {"barrel", "head", "hoop"}),
                   makeAssembly("stand", {"base", "post", "cymbal"}),
                   makeAssembly("drummock", {"shell", "stand", "pedal", "stick"})})
        parts[p.name] = p;
    return parts;
}

std::string databaseText() {
    std::string text =
        "# Drummock: the parts tree, depth first. A part line gives the display name in braces,\n"
        "# the id (it names the part's models and image), twelve reserved words and the number of\n"
        "# children; the lines after a part with children are its children.\n"
        "set kit Drummock\n"
        "set version 1\n";
    for (const Node& node : Tree)
        text += std::string("{ {") + node.displayName + "} " + node.id + " 0 0 0 0 0 0 0 0 0 0 0 0 " +
                std::to_string(node.childCount) + " }\n";
    return text;
}

std::string customText() {
    return "# Drummock: display settings\n"
           "modelr 1 background 0\n"
           "modelr 2 background 0\n";
}

// The actions. An action line opens a list of step lines ("{ name name N", closed by a line of
// "}"); a delay line acts on the step line right after it.
struct Action {
    const char* name;
    const char* label;
    std::vector<std::string> steps;
};

std::vector<Action> makeActions() {
    const std::string pivot = std::to_string(PivotId), axisEnd = std::to_string(AxisEndId);
    return {
        {"strike", "STRIKE", {"{ txyz stick 0 0 -13 0 0 0 " + pivot + " }"}},
        {"kick",
         "KICK",
         {"{ txyz pedal -10 0 0 0 0 0 " + pivot + " }", "{ noreverse pedal }", "{ delay 16 0 16 0 }",
          "{ move shell 0 0 " + num(-20 * KitScale) + " 0 0 0 }"}},
        {"spin", "SPIN", {"{ axis cymbal 10 0 180 0 0 0 " + pivot + " " + axisEnd + " }"}},
        {"raise", "RAISE", {"{ move cymbal 0 " + num(50 * KitScale) + " 0 0 0 0 }", "{ also post }"}},
        {"turn", "TURN", {"{ xyz shell 0 35 0 0 0 0 }"}},
    };
}

std::string actionsText(const std::vector<Action>& actions) {
    std::string text =
        "# Drummock: the moving parts. Each action lists its steps; a step turns or moves one\n"
        "# part from its rest pose (txyz and axis about marker points of the part's model).\n"
        "set actions {\n";
    for (size_t i = 0; i < actions.size(); i++) {
        // Actions are numbered from 1 in list order. main uses the same number in the names of the
        // action images, so reordering the list moves both together.
        text += std::string("{ ") + actions[i].name + " " + actions[i].name + " " + std::to_string(i + 1) + "\n";
        for (const std::string& step : actions[i].steps) text += step + "\n";
        text += "}\n";
    }
    return text + "}\n";
}

// ---- Images ----------------------------------------------------------------------------------

struct Image {
    int w, h;
    std::vector<uint32_t> px;  // 0xRRGGBB, row 0 at the top
};

Image makeImage(int w, int h, uint32_t fill) { return {w, h, std::vector<uint32_t>((size_t)w * (size_t)h, fill)}; }

std::string tga(const Image& img) {
    // tgaBytes24 asks for pixels by row and column; the lambda turns that into an index of the
    // row-by-row array.
    return tgaBytes24(img.w, img.h,
                      [&](int row, int column) { return (unsigned)img.px[(size_t)row * img.w + column]; });
}

uint32_t rgb(int r, int g, int b) {
    // Clamping comes before packing, since a channel above 255 would spill into its neighbour.
    // rgb(300, -5, 16) gives 0xFF0010.
    auto c = [](int v) { return (uint32_t)std::min(255, std::max(0, v)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}
uint32_t rgbf(double r, double g, double b) {
    return rgb((int)std::lround(r * 255.0), (int)std::lround(g * 255.0), (int)std::lround(b * 255.0));
}
int red(uint32_t c) { return (int)(c >> 16) & 255; }
int green(uint32_t c) { return (int)(c >> 8) & 255; }
int blue(uint32_t c) { return (int)c & 255; }
uint32_t mix(uint32_t a, uint32_t b, double t) {
    // t = 0 gives a and t = 1 gives b; from 0 to 200 at t = 0.25 a channel becomes 50. A t outside
    // 0 to 1 extrapolates and is held only by the clamp in rgb.
    return rgb((int)std::lround(red(a) + (red(b) - red(a)) * t), (int)std::lround(green(a) + (green(b) - green(a)) * t),
               (int)std::lround(blue(a) + (blue(b) - blue(a)) * t));
}

void setPixel(Image& img, int x, int y, uint32_t c) {
    // Points outside the image are dropped, so callers may draw across the edges.
    if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.px[(size_t)y * img.w + x] = c;
}

// Every pixel whose centre passes the test takes the colour.
template <class Inside>
void fillWhere(Image& img, double x0, double y0, double x1, double y1, uint32_t c, Inside inside) {
    // The rectangle is a search area that must enclose the shape. It is widened to whole pixels
    // and cut to the image, and the exact decision is left to the test at each pixel centre. The
    // result is hard-edged, without blending.
    int ix0 = std::max(0, (int)std::floor(x0)), iy0 = std::max(0, (int)std::floor(y0));
    int ix1 = std::min(img.w - 1, (int)std::ceil(x1)), iy1 = std::min(img.h - 1, (int)std::ceil(y1));
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++)
            if (inside(x + 0.5, y + 0.5)) setPixel(img, x, y, c);
}

void fillRect(Image& img, double x0, double y0, double x1, double y1, uint32_t c) {
    // The left and top edges belong to the rectangle and the right and bottom ones do not, so
    // rectangles that share an edge neither overlap nor leave a gap. From x = 1.5 to 3 the centres
    // 1.5 and 2.5 pass, which are columns 1 and 2.
    fillWhere(img, x0, y0, x1, y1, c, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

// A rectangle with rounded corners of radius rad.
void fillRounded(Image& img, double x0, double y0, double x1, double y1, double rad, uint32_t c) {
    fillWhere(img, x0, y0, x1, y1, c, [&](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // (cx, cy) is the nearest point of the rectangle shrunk by rad, so the distance is 0 in
        // the middle and counts only near edges and corners. With corner (0, 0) and rad 12, pixel
        // centre (0.5, 0.5) is measured from (12, 12): 264.5 is more than 144, so it stays out.
        // rad must be at most half of the shorter side.
        double cx = std::min(std::max(x, x0 + rad), x1 - rad), cy = std::min(std::max(y, y0 + rad), y1 - rad);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad;
    });
}

// A rounded frame of thickness t drawn inside the rectangle.
void frameRounded(Image& img, double x0, double y0, double x1, double y1, double rad, double t, uint32_t c) {
    auto inRounded = [](double x, double y, double a0, double b0, double a1, double b1, double r) {
        if (x < a0 || x >= a1 || y < b0 || y >= b1) return false;
        double cx = std::min(std::max(x, a0 + r), a1 - r), cy = std::min(std::max(y, b0 + r), b1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    // The inner outline uses the radius less the thickness, so the band keeps its width round the
    // corners: radius 12 and thickness 3 leave 9. A frame thicker than its radius gets square
    // inner corners.
    double inner = std::max(0.0, rad - t);
    fillWhere(img, x0, y0, x1, y1, c, [&](double x, double y) {
        return inRounded(x, y, x0, y0, x1, y1, rad) && !inRounded(x, y, x0 + t, y0 + t, x1 - t, y1 - t, inner);
    });
}

void fillDisc(Image& img, double cx, double cy, double r, uint32_t c) {
    fillWhere(img, cx - r, cy - r, cx + r, cy + r, c,
              [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

// Part of a ring between radii r0 and r1, from angle a0 to a1 (degrees, counter-clockwise on
// screen from the right; a full ring for 0 to 360).
void fillArc(Image& img, double cx, double cy, double r0, double r1, double a0, double a1, uint32_t c) {
    fillWhere(img, cx - r1, cy - r1, cx + r1, cy + r1, c, [&](double x, double y) {
        double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 < r0 * r0 || d2 > r1 * r1) return false;
        // Image y grows downward, so cy - y turns the angle counter-clockwise as seen. atan2 gives
        // -180 to 180 and the next step moves the negative half to 180 to 360, the range in which
        // a0 and a1 are given.
        double a = std::atan2(cy - y, x - cx) * 180.0 / Pi;
        if (a < 0) a += 360.0;
        // When a0 is greater than a1 the arc runs through 0: from 330 to 30 it takes angles from
        // 330 up or up to 30. The full ring is tested first, so no angle is compared for it.
        return a1 - a0 >= 360.0 || (a0 <= a1 ? a >= a0 && a <= a1 : a >= a0 || a <= a1);
    });
}

// A line of width w with round ends.
void thickLine(Image& img, double x0, double y0, double x1, double y1, double w, uint32_t c) {
    double r = w * 0.5;
    fillWhere(img, std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, c,
              [&](double x, double y) {
                  double dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
                  // t is the position along the line of the point nearest to the pixel. Held to 0
                  // to 1, it makes pixels beyond an end measure from that end, which rounds it.
                  // From (0, 0) to (10, 0), the point (12, 1) has t = 1.2, held to 1, and a
                  // squared distance of 5. A line of no length becomes a disc.
                  double t = l2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / l2 : 0.0;
                  t = std::min(1.0, std::max(0.0, t));
                  double px = x0 + t * dx - x, py = y0 + t * dy - y;
                  return px * px + py * py <= r * r;
              });
}

struct Pt {
    double x, y;
};

// A filled polygon (even-odd rule).
void fillPolygon(Image& img, const std::vector<Pt>& pts, uint32_t c) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (Pt p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    fillWhere(img, x0, y0, x1, y1, c, [&](double x, double y) {
        // Each edge that crosses the pixel's row to the right of the pixel flips the answer.
        // Comparing both ends with the same > counts a corner shared by two edges consistently,
        // and it skips horizontal edges, which would divide by zero.
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
            if ((pts[i].y > y) != (pts[j].y > y) &&
                x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
        return in;
    });
}

// A filled arrow head with its tip at (x, y), pointing along angle (degrees, screen, y down).
void arrowHead(Image& img, double x, double y, double degrees, double length, double width, uint32_t c) {
    // With y down, a positive angle turns clockwise on screen, the opposite of fillArc. Tip (88,
    // 22) at -90 degrees with length 20 and width 26 points up, with its base corners at (101, 42)
    // and (75, 42).
    double a = degrees * Pi / 180.0, dx = std::cos(a), dy = std::sin(a);
    Pt tip{x, y}, back{x - dx * length, y - dy * length};
    fillPolygon(img,
                {tip,
                 {back.x - dy * width * 0.5, back.y + dx * width * 0.5},
                 {back.x + dy * width * 0.5, back.y - dx * width * 0.5}},
                c);
}

void verticalGradient(Image& img, uint32_t top, uint32_t bottom) {
    for (int y = 0; y < img.h; y++) {
        // The first row is exactly top and the last exactly bottom; an image one row high takes
        // top instead of dividing by zero. The whole image is overwritten, so this has to come
        // before other drawing.
        uint32_t c = mix(top, bottom, img.h > 1 ? (double)y / (img.h - 1) : 0.0);
        for (int x = 0; x < img.w; x++) setPixel(img, x, y, c);
    }
}

// ---- Pixel font ------------------------------------------------------------------------------
// Capital letters, digits and a few signs, 5 x 7 cells; lower case is drawn as capitals.

const char GlyphChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.!:/_+";
// Entry i belongs to character i of GlyphChars, so a new sign must be added to both at the same
// place. The seven numbers are the rows from the top, and the bit of value 16 is the left column.
const uint8_t Glyphs[][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},     {14, 17, 19, 21, 25, 17, 14},
    {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
    {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},   {6, 8, 16, 30, 17, 17, 14},
    {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12},
    {0, 0, 0, 31, 0, 0, 0},       {0, 0, 0, 0, 0, 12, 12},      {4, 4, 4, 4, 4, 0, 4},
    {0, 12, 12, 0, 12, 12, 0},    {1, 2, 2, 4, 8, 8, 16},       {0, 0, 0, 0, 0, 0, 31},
    {0, 4, 4, 31, 4, 4, 0},
};

// A character takes 5 cells and a gap of 1, and the gap after the last one is not counted: four
// characters at scale 3 are 4 * 18 - 3 = 69 pixels wide.
int textWidth(const std::string& text, int scale) { return text.empty() ? 0 : (int)text.size() * 6 * scale - scale; }

void drawText(Image& img, int x, int y, const std::string& text, int scale, uint32_t c) {
    for (size_t i = 0; i < text.size(); i++) {
        char ch = text[i];
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
        // strchr also finds the terminating zero, whose index is one past the last glyph, so a
        // zero character is kept away from it.
        const char* at = ch ? std::strchr(GlyphChars, ch) : nullptr;
        // Blanks and unknown characters draw nothing but still take their cell, since the position
        // comes from i.
        if (!at) continue;  // blank
        const uint8_t* rows = Glyphs[at - GlyphChars];
        int left = x + (int)i * 6 * scale;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (rows[row] & (16 >> col))
                    fillRect(img, left + col * scale, y + row * scale, left + (col + 1) * scale, y + (row + 1) * scale,
                             c);
    }
}

// The largest scale from 1 to maxScale at which the text fits the width (1 when none does).
int fitScale(const std::string& text, int width, int maxScale) {
    // The loop ends before 1, so a result of 1 does not prove that the text fits; fitLabel
    // measures again for that reason.
    for (int s = maxScale; s > 1; s--)
        if (textWidth(text, s) <= width) return s;
    return 1;
}

void drawTextCentred(Image& img, int cx, int y, const std::string& text, int scale, uint32_t c) {
    drawText(img, cx - textWidth(text, scale) / 2, y, text, scale, c);
}

// Text with a drop shadow down and to the right.
void drawTextShadowed(Image& img, int cx, int y, const std::string& text, int scale, uint32_t c, uint32_t shadow) {
    int offset = std::max(1, scale / 3);
    // The shadow goes first so that the text covers it. The offset grows with the text: 4 pixels
    // at scale 14 and 1 at scale 3.
    drawTextCentred(img, cx + offset, y + offset, text, scale, shadow);
    drawTextCentred(img, cx, y, text, scale, c);
}

// A label of one or two lines, as large as fits the width up to maxScale: one line unless two
// lines allow a larger scale (or one line does not fit at all). It may break at its first '|'
// (joined without a blank on one line) or else at its first blank.
struct LabelFit {
    int scale;
    std::string first, second;  // second empty for one line
};

LabelFit fitLabel(const std::string& label, int width, int maxScale) {
    size_t bar = label.find('|');
    bool joinedWithBlank = bar == std::string::npos;
    if (joinedWithBlank) bar = label.find(' ');
    // The bar marks a possible break and must not be drawn, so it is taken out of the one-line
    // form. A blank is a real character and stays in.
    std::string whole = label;
    if (!joinedWithBlank) whole.erase(bar, 1);
    int one = fitScale(whole, width, maxScale);
    if (bar != std::string::npos) {
        std::string first = label.substr(0, bar), second = label.substr(bar + 1);
        int two = std::min(fitScale(first, width, maxScale), fitScale(second, width, maxScale));
        // For width 120 and maximum 2, "WIRE|FRAME" needs 106 on one line at scale 2 and stays
        // whole, while "TRANS|PARENCY" needs 142, would drop to scale 1 and is split at scale 2.
        // For width 60 and maximum 1 the scales are equal, but 71 does not fit, so the second test
        // splits it.
        if (two > one || textWidth(whole, one) > width) return {two, first, second};
    }
    return {one, whole, ""};
}

// A line is 7 rows high. Two lines are 7 + 2 + 7 = 16, matching the step of 9 rows in drawLabel.
int labelHeight(const LabelFit& fit) { return fit.second.empty() ? 7 * fit.scale : 16 * fit.scale; }

void drawLabel(Image& img, int cx, int y, const LabelFit& fit, uint32_t c) {
    drawTextCentred(img, cx, y, fit.first, fit.scale, c);
    if (!fit.second.empty()) drawTextCentred(img, cx, y + 9 * fit.scale, fit.second, fit.scale, c);
}

// ---- Noise -----------------------------------------------------------------------------------

// The kit's own random numbers, from a fixed start.
struct Random {
    uint32_t state;
};
double nextRandom(Random& r) {
    // The state wraps at 32 bits by design. The low 8 bits are dropped, as they are the least
    // random in a generator of this kind, and the other 24 give a value from 0 to just below 1.
    r.state = r.state * 1664525u + 1013904223u;
    return (double)(r.state >> 8) / 16777216.0;
}

double latticeValue(int x, int y, uint32_t seed) {
    // The value depends on the cell and the seed alone, not on the order of calls, so a pixel can
    // be computed on its own and neighbouring cells agree on their shared corners. The arithmetic
    // is unsigned so that it may wrap. The result runs from 0 to 1, both included.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (double)((h ^ (h >> 16)) & 0xffffff) / 16777215.0;
}

// Smooth value noise in 0 to 1, repeating every period cells so that textures tile.
double noise(double x, double y, int period, uint32_t seed) {
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    double fx = x - ix, fy = y - iy;
    // The second remainder handles negative cells: -1 with period 8 gives -1, then 7. The cell
    // after the last wraps to 0, so the right edge blends into the left one.
    auto wrap = [&](int v) { return ((v % period) + period) % period; };
    // The curve is flat at 0 and 1, so no crease shows at the cell borders; 0.25 becomes 0.15625.
    auto fade = [](double t) { return t * t * (3 - 2 * t); };
    double a = latticeValue(wrap(ix), wrap(iy), seed), b = latticeValue(wrap(ix + 1), wrap(iy), seed);
    double c = latticeValue(wrap(ix), wrap(iy + 1), seed), d = latticeValue(wrap(ix + 1), wrap(iy + 1), seed);
    double u = fade(fx), v = fade(fy);
    return (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
}

// Several octaves of noise over an image of the given size (tiles seamlessly).
double fractal(double x, double y, int size, int cells, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int octave = 0; octave < 4; octave++) {
        // From one octave to the next the cells double and the weight halves: with 8 cells the
        // periods are 8, 16, 32 and 64. The coordinates are scaled so that the image width is
        // exactly one period, which is what makes it tile. Dividing by the sum of the weights,
        // 0.9375, brings the result back to 0 to 1.
        int period = cells << octave;
        sum += amp * noise(x * period / size, y * period / size, period, seed + (uint32_t)octave);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// ---- Textures --------------------------------------------------------------------------------

Image drumskinTexture() {
    const int n = 128;
    Image img = makeImage(n, n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0, r = std::sqrt(dx * dx + dy * dy);
            double grain = fractal(x, y, n, 8, 7) * 0.08;
            // The grain takes up to 0.08 from all channels. The distance from the centre darkens
            // the skin a little, and blue fastest, so the rim turns warmer.
            uint32_t c = rgbf(0.97 - grain - r / 900.0, 0.95 - grain - r / 900.0, 0.88 - grain - r / 700.0);
            if (r > 51 && r < 57) c = rgb(170, 28, 36);
            if (r > 59 && r < 61) c = rgb(60, 60, 70);
            img.px[(size_t)y * n + x] = c;
        }
    // The lettering comes after the pixel loop, which sets every pixel. The words are 21 pixels
    // high, at 39 to 60 and 67 to 88, with the bar at 62 to 64 between them.
    drawTextCentred(img, n / 2, 39, "DRUM", 3, rgb(150, 20, 30));
    drawTextCentred(img, n / 2, 67, "MOCK", 3, rgb(150, 20, 30));
    fillRect(img, 36, 62, 92, 64, rgb(60, 60, 70));
    return img;
}

Image pedalGripTexture() {
    const int n = 64;
    Image img = makeImage(n, n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Diamond tread: raised ridges on a brushed plate.
            int u = (x + y) % 16, v = (x - y + 64) % 16;
            // u and v count along the two diagonals and repeat every 16 pixels. A ridge is 3
            // pixels wide and present for half of the other diagonal's period; the two directions
            // use opposite halves, so the bars alternate instead of crossing. The y * 0.25 below
            // stretches the grain along y.
            bool ridge = (u < 3 && (v / 8) % 2 == 0) || (v < 3 && (u / 8) % 2 == 1);
            double base = 0.72 + 0.1 * fractal(x, y * 0.25, n, 4, 11);
            img.px[(size_t)y * n + x] = ridge ? rgbf(0.98, 0.98, 0.98) : rgbf(base, base, base);
        }
    return img;
}

// The cymbal's reflection map: the bright stage lights of a dark studio as seen in polished metal,
// white and deep blue bands both ways, so the reflection plainly streaks the cymbal and moves over
// it as the view turns.
Image cymbalShineTexture() {
    const int n = 128;
    Image img = makeImage(n, n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            double u = (double)x / n, v = (double)y / n;
            double across = std::sin((u * 3.0 + 0.15 * std::sin(v * 2.0 * Pi)) * 2.0 * Pi);
            double down = std::sin(v * 4.0 * 2.0 * Pi);
            uint32_t c = mix(rgb(12, 16, 60), rgb(255, 255, 250), 0.5 + 0.5 * across * down);
            if (std::fabs(across) > 0.97) c = rgb(255, 255, 255);
            img.px[(size_t)y * n + x] = c;
        }
    return img;
}

// Each paint texture of the "textures" and "bonus" folders, from the pixel position.
Image paintTexture(int n, uint32_t (*pixel)(int x, int y, int n)) {
    Image img = makeImage(n, n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) img.px[(size_t)y * n + x] = pixel(x, y, n);
    return img;
}

// Integer division makes bands n / 8 pixels wide along x, 16 at size 128. Eight bands fit across
// the image, an even number, so the colours still alternate where tiles meet.
uint32_t stripesPixel(int x, int y, int n) { return ((x + y) * 8 / n) % 2 ? rgb(235, 235, 235) : rgb(200, 30, 40); }
uint32_t checksPixel(int x, int y, int n) {
    return ((x * 8 / n) + (y * 8 / n)) % 2 ? rgb(20, 20, 24) : rgb(240, 240, 240);
}
uint32_t woodPixel(int x, int y, int n) {
    // Rings running along x, bent by slow noise, with a fine streak on top.
    double rings = (double)y / n * 8.0 + fractal(x, y, n, 2, 21) * 2.5;
    // Eight whole rings fit the height, so the pattern meets itself from top to bottom. The noise
    // shifts them by up to 2.5 rings.
    double t = 0.5 + 0.5 * std::sin(rings * 2 * Pi);
    return mix(rgb(140, 84, 40), rgb(214, 162, 102), 0.75 * t + 0.25 * fractal(x, y, n, 8, 22));
}
uint32_t metalPixel(int x, int y, int n) {
    // Scaling x by 0.05 stretches the noise twentyfold along x, which turns grain into long
    // streaks.
    double streak = fractal(x * 0.05, y, n, 16, 31);
    double v = 0.55 + 0.35 * streak + 0.1 * std::sin((double)y / n * 2 * Pi);
    return rgbf(v, v, v * 1.04);
}
uint32_t dotsPixel(int x, int y, int n) {
    // Eight dots fit across the image. The factor 0.09 is the square of 0.3, so a dot's radius is
    // 0.3 of a cell, 4.8 pixels at size 128. n must be at least 8 or the cell size would be 0.
    int cell = n / 8;
    double cx = (x / cell) * cell + cell / 2.0, cy = (y / cell) * cell + cell / 2.0;
    double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy < cell * cell * 0.09 ? rgb(250, 240, 120) : rgb(30, 80, 170);
}
uint32_t sparklePixel(int x, int y, int n) {
    double base = fractal(x, y, n, 8, 41);
    // The raw lattice value differs from pixel to pixel without smoothing, so the glints are
    // single pixels: about 3 percent take the first colour and another 5 percent the second. The
    // higher limit has to be tested first.
    double glint = latticeValue(x, y, 42);
    if (glint > 0.97) return rgb(255, 250, 230);
    if (glint > 0.92) return rgb(230, 180, 255);
    return mix(rgb(60, 10, 90), rgb(150, 60, 190), base);
}
uint32_t flamesPixel(int x, int y, int n) {
    double h = 1.0 - (double)y / n;  // 0 at the bottom row ... 1 at the top
    // Height lowers the value, so flames thin out upward. With noise at 0.5 the bottom row gives
    // about 0.85, the brightest colour, and the top gives -0.05, the dark background; the noise
    // makes the borders between the colours ragged.
    double f = fractal(x, y * 1.0 + 0.0, n, 4, 51) - h * 0.9 + 0.35;
    if (f > 0.55) return rgb(255, 240, 140);
    if (f > 0.4) return rgb(255, 160, 30);
    if (f > 0.25) return rgb(210, 50, 20);
    return rgb(30, 10, 10);
}
uint32_t wavesPixel(int x, int y, int n) {
    // Six bands run down the image and bend in two waves across it. Both are whole numbers, so the
    // pattern tiles.
    double w = std::sin(((double)y / n * 6.0 + 0.5 * std::sin((double)x / n * 4 * Pi)) * 2 * Pi);
    return mix(rgb(10, 50, 120), rgb(90, 190, 230), 0.5 + 0.5 * w);
}
uint32_t marblePixel(int x, int y, int n) {
    double t = std::sin(((double)x / n * 2.0 + fractal(x, y, n, 2, 61) * 2.0) * 2 * Pi);
    // The sixth power keeps the vein thin: it is 1 where the sine crosses zero and already about
    // 0.016 where the sine is 0.5.
    double vein = std::pow(1.0 - std::fabs(t), 6.0);
    return mix(rgb(236, 234, 228), rgb(90, 90, 100), vein);
}
uint32_t camoPixel(int x, int y, int n) {
    double v = fractal(x, y, n, 4, 71);
    if (v < 0.4) return rgb(60, 70, 35);
    if (v < 0.5) return rgb(110, 120, 60);
    if (v < 0.6) return rgb(120, 90, 50);
    return rgb(40, 45, 30);
}
uint32_t starsPixel(int x, int y, int n) {
    double star = latticeValue(x, y, 81);
    if (star > 0.985) return rgb(255, 255, 240);
    if (star > 0.975) return rgb(180, 200, 255);
    return mix(rgb(5, 8, 30), rgb(35, 20, 70), fractal(x, y, n, 4, 82));
}
uint32_t tartanPixel(int x, int y, int n) {
    auto band = [&](int v) {
        // The image is cut into 16 bands in a repeating group of four: one of the third colour,
        // one of the second and two of the first.
        int k = v * 16 / n;
        return k % 4 == 0 ? 2 : (k % 4 == 2 ? 1 : 0);
    };
    const uint32_t colours[3] = {rgb(160, 20, 30), rgb(20, 60, 30), rgb(230, 200, 60)};
    // Alternate pixels, as on a chessboard, take the vertical or the horizontal bands, so the two
    // sets look woven through each other.
    return ((x + y) % 2) ? colours[band(x)] : colours[band(y)];
}

struct PaintTexture {
    // The folder must be one that main creates inside the kit folder, or writing the file fails.
    const char* folder;
    const char* name;
    int size;
    uint32_t (*pixel)(int x, int y, int n);
};

const PaintTexture PaintTextures[] = {
    {"textures", "stripes.tga", 128, stripesPixel}, {"textures", "checks.tga", 128, checksPixel},
    {"textures", "woodgrain.tga", 128, woodPixel},  {"textures", "brushed_metal.tga", 128, metalPixel},
    {"textures", "polka_dots.tga", 128, dotsPixel}, {"textures", "sparkle.tga", 128, sparklePixel},
    {"bonus", "flames.tga", 64, flamesPixel},       {"bonus", "waves.tga", 64, wavesPixel},
    {"bonus", "marble.tga", 64, marblePixel},       {"bonus", "camo.tga", 64, camoPixel},
    {"bonus", "stars.tga", 64, starsPixel},         {"bonus", "tartan.tga", 64, tartanPixel},
};

// ---- Software renderer (kit images) ----------------------------------------------------------
// Draws parts into an image from a three-quarter view: flat faces filled with a depth buffer,
// lit by one light from the upper left, see-through layers blended after the solid ones.

struct Triangle {
    Vec3 p[3], n[3];
    double u[3], v[3];
    // Both pointers are borrowed from the parts and textures maps, which must outlive the
    // triangles. A null texture means the plain layer colour.
    const Layer* layer;
    const Image* texture;
};

struct ViewSetup {
    double yaw, pitch;  // degrees
};

Vec3 toView(const ViewSetup& view, Vec3 p) {
    double a = view.yaw * Pi / 180.0, b = view.pitch * Pi / 180.0;
    // Yaw turns about y first, then pitch tilts about the turned x axis. In the result x runs
    // right, y up and z towards the viewer, so a larger z is nearer. There is no translation, so
    // normals can go through here too.
    Vec3 q{std::cos(a) * p.x + std::sin(a) * p.z, p.y, -std::sin(a) * p.x + std::cos(a) * p.z};
    return {q.x, std::cos(b) * q.y - std::sin(b) * q.z, std::sin(b) * q.y + std::cos(b) * q.z};
}

// The planar texture coordinate of one axis word over a box (as the model library projects).
double planar(const std::string& axis, Vec3 p, const double* box) {
    auto rel = [&](int i, double v) {
        double d = box[i + 3] - box[i];
        // A layer with no extent along the axis gives 0 instead of dividing by zero.
        return d > 0 ? (v - box[i]) / d : 0.0;
    };
    if (axis == "x") return rel(0, p.x);
    if (axis == "-x") return 1 - rel(0, p.x);
    // Image rows count from the top, so y is turned over: the highest point of the box gets 0, the
    // first row. The z word is turned over in the same way.
    if (axis == "y") return 1 - rel(1, p.y);
    if (axis == "-y") return rel(1, p.y);
    if (axis == "z") return 1 - rel(2, p.z);
    if (axis == "-z") return rel(2, p.z);
    return 0.0;
}

// The triangles of a part and its children, in kit coordinates.
void collectTriangles(const std::map<std::string, Part>& parts, const std::map<std::string, Image>& textures,
                      const Part& part, const Placement& at, std::vector<Triangle>& out, int depth) {
    // Stops links that lead back to their own part, which would otherwise recurse without end. The
    // kit nests far less deeply.
    if (depth > 8) return;
    for (const Layer& layer : part.layers) {
        // The bounds start inverted so that the first corner sets them. They are taken per layer
        // in the part's own coordinates, so an image keeps its fit wherever the part is placed.
        double box[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
        for (const Face& f : layer.faces)
            for (int i = 0; i < f.count; i++) {
                const double v[3] = {f.p[i].x, f.p[i].y, f.p[i].z};
                for (int k = 0; k < 3; k++) box[k] = std::min(box[k], v[k]), box[k + 3] = std::max(box[k + 3], v[k]);
            }
        auto found = textures.find(layer.texture);
        const Image* texture = found == textures.end() ? nullptr : &found->second;
        // A quad is cut along the diagonal from corner 0 to corner 2; a triangle uses the first
        // row alone, because count - 2 is then 1.
        const int corner[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int copy = 0; copy < (layer.mirrorX ? 2 : 1); copy++)
            for (const Face& f : layer.faces)
                for (int t = 0; t < f.count - 2; t++) {
                    Triangle tri{};
                    tri.layer = &layer;
                    tri.texture = texture;
                    for (int k = 0; k < 3; k++) {
                        Vec3 p = f.p[corner[t][k]], n = f.n[corner[t][k]];
                        tri.u[k] = planar(layer.uAxis, p, box);
                        tri.v[k] = planar(layer.vAxis, p, box);
                        // The mirroring comes after the texture coordinates, so the copy shows the
                        // same image mirrored, and before the placement, so it is about the part's
                        // own x = 0. It reverses the winding, which the renderer does not depend
                        // on.
                        if (copy) p.x = -p.x, n.x = -n.x;
                        tri.p[k] = place(at, p);
                        tri.n[k] = rotate(at, n);
                    }
                    out.push_back(tri);
                }
    }
    for (const Link& link : part.children) {
        auto child = parts.find(link.name);
        // A link to an unknown name is skipped. combine puts the child's placement inside that of
        // its parent.
        if (child != parts.end())
            collectTriangles(parts, textures, child->second, combine(at, link.at), out, depth + 1);
    }
}

struct Raster {
    int w, h;
    std::vector<double> r, g, b, depth;
};

// Draws the triangles into the raster, fitted into the rectangle (x0, y0) to (x1, y1).
void renderTriangles(Raster& raster, const std::vector<Triangle>& tris, const ViewSetup& view, double x0, double y0,
                     double x1, double y1) {
    if (tris.empty()) return;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const Triangle& t : tris)
        for (Vec3 p : t.p) {
            Vec3 q = toView(view, p);
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y),
            maxY = std::max(maxY, q.y);
        }
    // The smaller of the two scales fits both directions and keeps the proportions. A drawing less
    // than one unit wide or high counts as one unit, which avoids dividing by zero.
    double scale = std::min((x1 - x0) / std::max(1.0, maxX - minX), (y1 - y0) / std::max(1.0, maxY - minY));
    double cx = 0.5 * (minX + maxX), cy = 0.5 * (minY + maxY), sx = 0.5 * (x0 + x1), sy = 0.5 * (y0 + y1);
    // The light is given in view coordinates and the normals are turned into view before the
    // comparison, so it stays at the viewer's upper left at whatever yaw.
    const Vec3 light = unit({-0.45, 0.6, 0.75});

    std::vector<const Triangle*> order;
    // Solid triangles come first in any order, because the depth buffer sorts them out. They must
    // all be in place before the see-through ones blend over them.
    for (const Triangle& t : tris)
        if (t.layer->transparency <= 0.0) order.push_back(&t);
    std::vector<std::pair<double, const Triangle*>> clear;
    for (const Triangle& t : tris)
        if (t.layer->transparency > 0.0) {
            double z = 0;
            for (Vec3 p : t.p) z += toView(view, p).z;
            clear.push_back({z, &t});
        }
    // See-through triangles run from the farthest to the nearest, as blending depends on the
    // order. The sum of three z values sorts like their mean. A stable sort keeps the order of
    // ties fixed, so the images come out the same on every run.
    std::stable_sort(clear.begin(), clear.end(),
                     [](const std::pair<double, const Triangle*>& a, const std::pair<double, const Triangle*>& b) {
                         return a.first < b.first;
                     });
    for (auto& entry : clear) order.push_back(entry.second);

    for (const Triangle* t : order) {
        Vec3 s[3];
        double shade[3];
        for (int k = 0; k < 3; k++) {
            Vec3 q = toView(view, t->p[k]);
            // Screen y grows downward, so the view's y is subtracted. z is kept unscaled, since it
            // is only compared with other depths.
            s[k] = {sx + (q.x - cx) * scale, sy - (q.y - cy) * scale, q.z};
            Vec3 n = unit(toView(view, t->n[k]));
            // A face turned away from the light keeps 0.32 of its colour and one facing it gets
            // the full 1.0.
            shade[k] = 0.32 + 0.68 * std::max(0.0, dot(n, light));
        }
        double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        // A triangle seen edge-on covers no pixels, and its area would be a division by zero
        // below.
        if (std::fabs(area) < 1e-9) continue;
        int bx0 = std::max(0, (int)std::floor(std::min({s[0].x, s[1].x, s[2].x})));
        int by0 = std::max(0, (int)std::floor(std::min({s[0].y, s[1].y, s[2].y})));
        int bx1 = std::min(raster.w - 1, (int)std::ceil(std::max({s[0].x, s[1].x, s[2].x})));
        int by1 = std::min(raster.h - 1, (int)std::ceil(std::max({s[0].y, s[1].y, s[2].y})));
        double alpha = 1.0 - t->layer->transparency;
        for (int y = by0; y <= by1; y++)
            for (int x = bx0; x <= bx1; x++) {
                double px = x + 0.5, py = y + 0.5;
                // The weights say how near the pixel is to each corner and sum to 1. Dividing by
                // the signed area makes them positive inside the triangle for either winding, so
                // triangles are drawn from both sides.
                double w0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
                double w1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
                double w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                double z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                size_t i = (size_t)y * raster.w + x;
                // Larger z is nearer. At equal depth the triangle drawn first stays.
                if (z <= raster.depth[i]) continue;
                double light01 = w0 * shade[0] + w1 * shade[1] + w2 * shade[2];
                double cr = t->layer->r, cg = t->layer->g, cb = t->layer->b;
                if (t->texture) {
                    double u = w0 * t->u[0] + w1 * t->u[1] + w2 * t->u[2],
                           v = w0 * t->v[0] + w1 * t->v[1] + w2 * t->v[2];
                    // A coordinate of exactly 1 gives the texture's width, one past the last
                    // column, so it is held to the last one.
                    int tx = std::min(t->texture->w - 1, std::max(0, (int)(u * t->texture->w)));
                    int ty = std::min(t->texture->h - 1, std::max(0, (int)(v * t->texture->h)));
                    uint32_t c = t->texture->px[(size_t)ty * t->texture->w + tx];
                    // The texture multiplies the layer colour, so a white texel leaves that colour
                    // as it is.
                    cr *= red(c) / 255.0, cg *= green(c) / 255.0, cb *= blue(c) / 255.0;
                }
                cr *= light01, cg *= light01, cb *= light01;
                // A see-through pixel leaves the depth alone, so later see-through layers can
                // still blend over it. With transparency 0.35 alpha is 0.65: a red of 0.2 under
                // 0.8 becomes 0.2 + 0.6 * 0.65 = 0.59.
                if (alpha >= 1.0) {
                    raster.depth[i] = z;
                    raster.r[i] = cr, raster.g[i] = cg, raster.b[i] = cb;
                } else {
                    raster.r[i] += (cr - raster.r[i]) * alpha;
                    raster.g[i] += (cg - raster.g[i]) * alpha;
                    raster.b[i] += (cb - raster.b[i]) * alpha;
                }
            }
    }
}

// Renders the named part over the image's own pixels, supersampled by factor, into the
// rectangle; nothing for a name that is not a part.
void renderPart(Image& img, const std::map<std::string, Part>& parts, const std::map<std::string, Image>& textures,
                const std::string& name, int x0, int y0, int x1, int y1, int factor) {
    auto part = parts.find(name);
    if (part == parts.end()) return;
    std::vector<Triangle> tris;
    collectTriangles(parts, textures, part->second, identityPlacement(), tris, 0);
    Raster raster{img.w * factor, img.h * factor, {}, {}, {}, {}};
    size_t n = (size_t)raster.w * raster.h;
    raster.r.resize(n), raster.g.resize(n), raster.b.resize(n);
    // The depth starts farther away than anything drawn, so the first triangle at a pixel wins.
    raster.depth.assign(n, -1e30);
    for (int y = 0; y < raster.h; y++)
        for (int x = 0; x < raster.w; x++) {
            // The raster starts as an enlarged copy of the image, so see-through layers blend with
            // the real background and uncovered pixels come back unchanged.
            uint32_t c = img.px[(size_t)(y / factor) * img.w + x / factor];
            size_t i = (size_t)y * raster.w + x;
            raster.r[i] = red(c) / 255.0, raster.g[i] = green(c) / 255.0, raster.b[i] = blue(c) / 255.0;
        }
    renderTriangles(raster, tris, {-32.0, 18.0}, x0 * factor, y0 * factor, x1 * factor, y1 * factor);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            double r = 0, g = 0, b = 0;
            // Averages the factor * factor samples of a pixel, which smooths the edges: k / factor
            // is the sample row and k % factor its column. At factor 3 that is nine samples.
            for (int k = 0; k < factor * factor; k++) {
                size_t i = (size_t)(y * factor + k / factor) * raster.w + x * factor + k % factor;
                r += raster.r[i], g += raster.g[i], b += raster.b[i];
            }
            double d = (double)factor * factor;
            img.px[(size_t)y * img.w + x] = rgbf(r / d, g / d, b / d);
        }
}

// ---- Kit images ------------------------------------------------------------------------------

Image partThumbnail(const std::map<std::string, Part>& parts, const std::map<std::string, Image>& textures,
                    const Node& node) {
    Image img = makeImage(128, 128, 0);
    verticalGradient(img, rgb(44, 54, 82), rgb(20, 25, 40));
    LabelFit fit = fitLabel(node.displayName, 120, 2);
    // The label is placed from the bottom up and the part gets what is left above it. One line at
    // scale 2 is 14 high and starts at 105; two lines are 32 high and start at 87.
    int textTop = 125 - labelHeight(fit) - 6;
    renderPart(img, parts, textures, node.id, 10, 8, 118, textTop - 4, 3);
    frameRounded(img, 0, 0, 128, 128, 12, 3, rgb(96, 112, 150));
    drawLabel(img, 64, textTop, fit, rgb(250, 250, 250));
    return img;
}

Image splashImage(const std::map<std::string, Part>& parts, const std::map<std::string, Image>& textures) {
    Image img = makeImage(1024, 768, 0);
    verticalGradient(img, rgb(12, 20, 52), rgb(58, 18, 72));
    // A spotlit stage under the kit.
    for (int y = 520; y < 768; y++)
        for (int x = 0; x < 1024; x++) {
            // d is 0 at the centre of an ellipse with half-axes 430 and 95 and 1 on its edge. The
            // light is mixed in at 0.55 in the middle and fades to nothing at the edge, so no
            // outline shows.
            double dx = (x - 512) / 430.0, dy = (y - 640) / 95.0, d = dx * dx + dy * dy;
            if (d < 1.0)
                img.px[(size_t)y * 1024 + x] = mix(img.px[(size_t)y * 1024 + x], rgb(120, 90, 150), 0.55 * (1 - d));
        }
    // Drawn after the stage so that the kit stands on it, and before the lettering so that the
    // titles stay on top.
    renderPart(img, parts, textures, "drummock", 212, 230, 812, 700, 2);
    drawTextShadowed(img, 512, 48, "DRUMMOCK", 14, rgb(255, 205, 70), rgb(90, 20, 20));
    drawTextShadowed(img, 512, 160, "BUILD YOUR OWN DRUM KIT", 3, rgb(235, 235, 255), rgb(20, 10, 30));
    drawTextCentred(img, 512, 728, "DRAG EACH PART INTO PLACE - PLAY IT - PAINT IT", 2, rgb(200, 190, 230));
    return img;
}

// The icon of an action, in colour c on a 128 canvas.
void actionIcon(Image& img, int index, uint32_t c, uint32_t accent) {
    // The index follows the order of makeActions, so reordering that list means reordering these
    // cases. The default serves the fifth action and any further one.
    switch (index) {
        case 0:  // strike: a drum top and a stick coming down on it
            fillWhere(img, 22, 58, 106, 92, accent, [](double x, double y) {
                double dx = (x - 64) / 42.0, dy = (y - 75) / 16.0;
                return dx * dx + dy * dy <= 1.0;
            });
            thickLine(img, 30, 24, 78, 64, 7, c);
            fillArc(img, 30, 64, 30, 35, 60, 110, c);
            break;
        case 1:  // kick: a pedal board and the beater swinging
            fillPolygon(img, {{24, 94}, {104, 94}, {104, 86}, {40, 74}}, accent);
            thickLine(img, 50, 80, 82, 30, 6, c);
            fillDisc(img, 84, 28, 11, c);
            fillArc(img, 50, 80, 52, 57, 40, 80, c);
            break;
        case 2:  // spin: a cymbal and a turning arrow
            fillWhere(img, 20, 46, 108, 66, accent, [](double x, double y) {
                double dx = (x - 64) / 44.0, dy = (y - 56) / 9.0;
                return dx * dx + dy * dy <= 1.0;
            });
            fillArc(img, 64, 56, 30, 36, 200, 340, c);
            arrowHead(img, 97, 64, 60, 14, 16, c);
            thickLine(img, 64, 56, 64, 96, 5, c);
            break;
        case 3:  // raise: the stand and an arrow up
            thickLine(img, 48, 40, 48, 96, 6, c);
            fillWhere(img, 20, 34, 76, 46, accent, [](double x, double y) {
                double dx = (x - 48) / 28.0, dy = (y - 40) / 6.0;
                return dx * dx + dy * dy <= 1.0;
            });
            thickLine(img, 88, 92, 88, 40, 8, c);
            arrowHead(img, 88, 22, -90, 20, 26, c);
            break;
        default:  // turn: the drum and an arrow around it
            fillRounded(img, 40, 36, 88, 84, 10, accent);
            fillArc(img, 64, 60, 34, 40, 190, 350, c);
            arrowHead(img, 100, 66, 80, 14, 16, c);
            break;
    }
}

Image actionImage(int index, const char* label, bool on) {
    Image img = makeImage(128, 128, 0);
    if (on) {
        // The gradient fills the whole image and therefore comes first; the frame follows the icon
        // so that nothing overlaps its border.
        verticalGradient(img, rgb(255, 214, 72), rgb(236, 150, 24));
        actionIcon(img, index, rgb(40, 24, 8), rgb(200, 40, 30));
        frameRounded(img, 0, 0, 128, 128, 14, 7, rgb(255, 255, 255));
        drawTextCentred(img, 64, 100, label, 2, rgb(40, 20, 4));
        drawText(img, 12, 10, std::to_string(index + 1), 2, rgb(40, 20, 4));
        // Aligned to the right at 116: "ON" is 22 wide at scale 2, so it starts at 94.
        drawText(img, 116 - textWidth("ON", 2), 10, "ON", 2, rgb(180, 20, 20));
    } else {
        verticalGradient(img, rgb(52, 58, 72), rgb(30, 33, 42));
        actionIcon(img, index, rgb(150, 156, 170), rgb(92, 98, 112));
        frameRounded(img, 0, 0, 128, 128, 14, 3, rgb(96, 104, 122));
        drawTextCentred(img, 64, 100, label, 2, rgb(170, 176, 190));
        drawText(img, 12, 10, std::to_string(index + 1), 2, rgb(150, 156, 170));
    }
    return img;
}

// ---- Button images ---------------------------------------------------------------------------
// Drawn at 128 or 64 pixels from the same design, on a 128-unit canvas scaled by s. The menu,
// state and axis-handle buttons are drawn on black, which the program makes transparent; their
// drawing never uses pure black. Every other button is shown as drawn, so it fills its square
// with a panel of its own and relies on no colour being keyed away.

struct Canvas {
    Image img;
    // Pixels per design unit: 1 at 128 pixels and 0.5 at 64. The helpers below take design units
    // and scale them; code that draws on img directly has to scale for itself.
    double s;
};

double S(const Canvas& c, double v) { return v * c.s; }

void cRect(Canvas& c, double x0, double y0, double x1, double y1, uint32_t col) {
    fillRect(c.img, S(c, x0), S(c, y0), S(c, x1), S(c, y1), col);
}
void cRounded(Canvas& c, double x0, double y0, double x1, double y1, double r, uint32_t col) {
    fillRounded(c.img, S(c, x0), S(c, y0), S(c, x1), S(c, y1), S(c, r), col);
}
void cFrame(Canvas& c, double x0, double y0, double x1, double y1, double r, double t, uint32_t col) {
    // A line thinner than a pixel could miss every pixel centre and vanish at the small size, so
    // at least 1 pixel is kept.
    frameRounded(c.img, S(c, x0), S(c, y0), S(c, x1), S(c, y1), S(c, r), std::max(1.0, S(c, t)), col);
}
void cDisc(Canvas& c, double x, double y, double r, uint32_t col) { fillDisc(c.img, S(c, x), S(c, y), S(c, r), col); }
void cArc(Canvas& c, double x, double y, double r0, double r1, double a0, double a1, uint32_t col) {
    fillArc(c.img, S(c, x), S(c, y), S(c, r0), S(c, r1), a0, a1, col);
}
void cLine(Canvas& c, double x0, double y0, double x1, double y1, double w, uint32_t col) {
    thickLine(c.img, S(c, x0), S(c, y0), S(c, x1), S(c, y1), std::max(1.0, S(c, w)), col);
}
void cPoly(Canvas& c, std::vector<Pt> pts, uint32_t col) {
    // The points were passed by value, so scaling them in place does not touch the caller's list.
    for (Pt& p : pts) p.x = S(c, p.x), p.y = S(c, p.y);
    fillPolygon(c.img, pts, col);
}
void cArrow(Canvas& c, double x, double y, double degrees, double length, double width, uint32_t col) {
    arrowHead(c.img, S(c, x), S(c, y), degrees, S(c, length), S(c, width), col);
}
// A label at 128-unit height y, at most maxScale at 128 pixels (halved, at least 1, at 64).
void cLabel(Canvas& c, double y, const std::string& text, int maxScale, uint32_t col) {
    // A maximum of 2 becomes 1 at 64 pixels, and 3 becomes 1.5, rounded to 2. The width limit
    // leaves a margin of 8 design units in all: 120 of 128 pixels, or 60 of 64.
    int scale = std::max(1, (int)std::lround(maxScale * c.s));
    drawLabel(c.img, c.img.w / 2, (int)S(c, y), fitLabel(text, c.img.w - (int)S(c, 8), scale), col);
}

// A raised panel for the buttons that are not made transparent.
void cPanel(Canvas& c, uint32_t top, uint32_t bottom, uint32_t border) {
    // The gradient covers the whole canvas, so the panel must be drawn before anything on it.
    verticalGradient(c.img, top, bottom);
    cFrame(c, 0, 0, 128, 128, 16, 4, border);
}

// The tone of an option button's drawing: as designed, grey (off) or dim (locked).
enum Tone { ToneFull, ToneOff, ToneLocked };

uint32_t tone(uint32_t col, Tone t) {
    if (t == ToneFull) return col;
    // A weighted brightness; the weights add up to 100.
    int grey = (red(col) * 30 + green(col) * 59 + blue(col) * 11) / 100;
    // Off maps brightness to 60 to 213 and locked to 40 to 142, so locked looks darker and
    // flatter. Neither can reach 0, which keeps these pixels off pure black, the colour that
    // becomes transparent.
    int v = t == ToneOff ? 60 + grey * 6 / 10 : 40 + grey * 4 / 10;
    return rgb(v, v, v + 6);
}

void optionIcon(Canvas& c, const std::string& word, Tone t) {
    auto k = [&](uint32_t col) { return tone(col, t); };
    if (word == "wireframe") {
        uint32_t col = k(rgb(90, 220, 255));
        cLine(c, 40, 14, 88, 14, 3, col), cLine(c, 88, 14, 88, 60, 3, col), cLine(c, 88, 60, 40, 60, 3, col);
        cLine(c, 40, 60, 40, 14, 3, col), cLine(c, 40, 14, 88, 60, 3, col), cLine(c, 64, 14, 88, 37, 3, col);
        cLine(c, 40, 37, 64, 60, 3, col);
    } else if (word == "textures") {
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 6; j++)
                cRect(c, 40 + i * 8, 13 + j * 8, 48 + i * 8, 21 + j * 8,
                      (i + j) % 2 ? k(rgb(240, 170, 40)) : k(rgb(120, 60, 20)));
    } else if (word == "transparency") {
        cRect(c, 36, 12, 76, 48, k(rgb(220, 50, 50)));
        cRect(c, 54, 26, 94, 62, k(rgb(60, 110, 240)));
        // fillRect replaces pixels and does not blend, so the overlap of the two squares, x 54 to
        // 76 and y 26 to 48, gets a mixed colour of its own. It must be drawn last.
        cRect(c, 54, 26, 76, 48, k(rgb(150, 90, 160)));
    } else if (word == "lighting") {
        uint32_t col = k(rgb(255, 220, 60));
        cDisc(c, 64, 37, 13, col);
        for (int i = 0; i < 8; i++) {
            // Eight rays, 45 degrees apart, from radius 18 to 26; the disc ends at 13, which
            // leaves a gap.
            double a = i * Pi / 4;
            cLine(c, 64 + 18 * std::cos(a), 37 + 18 * std::sin(a), 64 + 26 * std::cos(a), 37 + 26 * std::sin(a), 4,
                  col);
        }
    } else if (word == "reflect") {
        cDisc(c, 64, 37, 24, k(rgb(70, 110, 200)));
        cDisc(c, 60, 33, 16, k(rgb(120, 160, 235)));
        cDisc(c, 55, 28, 7, k(rgb(245, 250, 255)));
    } else if (word == "mirror") {
        cPoly(c, {{58, 14}, {58, 60}, {32, 60}}, k(rgb(240, 120, 60)));
        cPoly(c, {{70, 14}, {70, 60}, {96, 60}}, k(rgb(240, 160, 110)));
        for (int y = 10; y < 64; y += 10) cRect(c, 63, y, 65, y + 6, k(rgb(230, 230, 230)));
    } else if (word == "normals") {
        uint32_t col = k(rgb(120, 230, 120));
        cRect(c, 30, 54, 98, 60, k(rgb(180, 180, 190)));
        for (double x : {42.0, 64.0, 86.0}) {
            cLine(c, x, 54, x, 26, 4, col);
            cArrow(c, x, 14, -90, 14, 14, col);
        }
    } else if (word == "points") {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) cDisc(c, 44 + i * 20, 17 + j * 20, 5, k(rgb(255, 240, 120)));
    } else if (word == "triangles") {
        cPoly(c, {{64, 12}, {94, 62}, {34, 62}}, k(rgb(200, 80, 230)));
    } else {  // lines
        uint32_t col = k(rgb(90, 240, 200));
        cLine(c, 30, 58, 50, 18, 4, col), cLine(c, 50, 18, 70, 56, 4, col), cLine(c, 70, 56, 90, 16, 4, col);
        cLine(c, 90, 16, 100, 36, 4, col);
    }
}

void padlock(Canvas& c, double x, double y, uint32_t col) {
    // The upper half ring is the shackle; the two short rectangles below carry its ends down to
    // the body.
    cArc(c, x, y, 7, 11, 0, 180, col);
    cRect(c, x - 11, y - 1, x - 7, y + 4, col), cRect(c, x + 7, y - 1, x + 11, y + 4, col);
    cRounded(c, x - 15, y + 4, x + 15, y + 26, 3, col);
    cDisc(c, x, y + 13, 3, rgb(70, 20, 20));
}

const char* optionLabel(const std::string& word) {
    if (word == "wireframe") return "WIRE|FRAME";
    if (word == "textures") return "TEXTURES";
    if (word == "transparency") return "TRANS|PARENCY";
    if (word == "lighting") return "LIGHTING";
    if (word == "reflect") return "REFLECT";
    if (word == "mirror") return "MIRROR";
    if (word == "normals") return "NORMALS";
    if (word == "points") return "POINTS";
    if (word == "triangles") return "TRI|ANGLES";
    // The fallback must stand for the same word as the last branch of optionIcon, or the picture
    // and the label would disagree.
    return "LINES";
}

// An option button; ToneFull shows the option on, ToneOff off, ToneLocked locked.
void optionButton(Canvas& c, const std::string& word, Tone t) {
    const uint32_t on = rgb(60, 230, 90), off = rgb(120, 120, 128), locked = rgb(200, 60, 60);
    // A plain dark square: the icon and the words are what tells one option from another.
    const uint32_t ground = t == ToneFull ? rgb(26, 40, 46) : t == ToneOff ? rgb(30, 31, 36) : rgb(34, 24, 26);
    std::fill(c.img.px.begin(), c.img.px.end(), ground);
    optionIcon(c, word, t);
    if (t == ToneFull) {
        cFrame(c, 2, 2, 126, 126, 14, 7, on);
        cLabel(c, 68, optionLabel(word), 2, rgb(250, 250, 250));
        cLabel(c, 106, "ON", 2, on);
    } else if (t == ToneOff) {
        cFrame(c, 3, 3, 125, 125, 14, 3, off);
        cLabel(c, 68, optionLabel(word), 2, rgb(150, 150, 156));
        cLabel(c, 106, "OFF", 2, off);
    } else {
        cFrame(c, 3, 3, 125, 125, 14, 4, locked);
        padlock(c, 100, 24, rgb(230, 190, 60));
        cLabel(c, 68, optionLabel(word), 2, rgb(120, 120, 126));
        cLabel(c, 106, "LOCKED", 2, locked);
    }
}

void fullscreenButton(Canvas& c, bool on) {
    uint32_t col = on ? rgb(60, 230, 90) : rgb(130, 130, 138);
    cPanel(c, rgb(56, 62, 78), rgb(26, 30, 40), rgb(110, 120, 150));
    cFrame(c, 26, 14, 102, 66, 4, 5, col);
    if (on) {
        // Arrows out to the corners.
        cLine(c, 52, 32, 38, 22, 4, col), cArrow(c, 34, 19, 215, 10, 12, col);
        cLine(c, 76, 32, 90, 22, 4, col), cArrow(c, 94, 19, -35, 10, 12, col);
        cLine(c, 52, 48, 38, 58, 4, col), cArrow(c, 34, 61, 145, 10, 12, col);
        cLine(c, 76, 48, 90, 58, 4, col), cArrow(c, 94, 61, 35, 10, 12, col);
    } else {
        cRect(c, 46, 30, 82, 50, col);
    }
    cLabel(c, 78, "FULLSCREEN", 2, on ? rgb(250, 250, 250) : rgb(150, 150, 156));
    cLabel(c, 104, on ? "ON" : "OFF", 2, col);
}

void globe(Canvas& c, double x, double y, double r, uint32_t col) {
    cArc(c, x, y, r - 4, r, 0, 360, col);
    cLine(c, x - r, y, x + r, y, 3, col);
    cLine(c, x, y - r, x, y + r, 3, col);
    fillWhere(c.img, S(c, x - r), S(c, y - r), S(c, x + r), S(c, y + r), col, [&](double px, double py) {
        // Dividing by half the radius across and the full radius down makes the shape a narrow
        // ellipse. Keeping d between 0.72 and 1 leaves only its outline, the globe's curved
        // meridian.
        double dx = (px - S(c, x)) / S(c, r * 0.5), dy = (py - S(c, y)) / S(c, r);
        double d = dx * dx + dy * dy;
        return d <= 1.0 && d >= 0.72;
    });
}

void restartButton(Canvas& c, int level) {
    cPanel(c, rgb(150, 50, 40), rgb(90, 24, 20), rgb(230, 140, 120));
    uint32_t col = rgb(255, 236, 220);
    cArc(c, 64, 40, 18, 26, 40, 330, col);
    cArrow(c, 86, 22, 60, 14, 18, col);
    cLabel(c, 76, "RESTART", 2, col);
    cLabel(c, 98, "LEVEL " + std::to_string(level), 2, rgb(255, 220, 120));
}

// A round grip in the axis colour, with no direction of its own (the axis it moves along can
// point any way on screen): a light rim, the coloured knob and a few lighter ridges across it.
void moveGrip(Canvas& c, uint32_t col, uint32_t light) {
    cDisc(c, 64, 64, 42, light);
    cDisc(c, 64, 64, 34, col);
    for (double y : {50.0, 64.0, 78.0}) cLine(c, 48, y, 80, y, 5, light);
}

struct ButtonDesign {
    std::string name;
    // The name goes to the drawing function so that one function can serve several buttons. It is
    // also the file name, so renaming a button can change which variant is drawn.
    void (*draw)(Canvas& c, const std::string& name);
};

void drawModeButton(Canvas& c, const std::string& name) {
    if (name == "buildmode.tga") {
        cPanel(c, rgb(50, 110, 200), rgb(24, 56, 120), rgb(150, 190, 250));
        cRect(c, 30, 62, 64, 86, rgb(230, 70, 60)), cRect(c, 64, 62, 98, 86, rgb(250, 200, 60));
        cRect(c, 46, 36, 80, 60, rgb(90, 210, 120));
        cLabel(c, 96, "BUILD", 2, rgb(255, 255, 255));
    } else if (name == "paintmode.tga") {
        cPanel(c, rgb(140, 60, 180), rgb(70, 24, 100), rgb(220, 170, 250));
        cLine(c, 40, 84, 76, 44, 10, rgb(170, 110, 60));
        cPoly(c, {{72, 40}, {84, 28}, {100, 22}, {94, 38}, {82, 50}}, rgb(240, 60, 80));
        cDisc(c, 34, 40, 6, rgb(80, 200, 250)), cDisc(c, 50, 26, 5, rgb(250, 220, 60));
        cLabel(c, 96, "PAINT", 2, rgb(255, 255, 255));
    } else {
        // Names other than the two tested above get the play button.
        cPanel(c, rgb(50, 160, 80), rgb(20, 90, 40), rgb(160, 240, 170));
        cPoly(c, {{46, 22}, {46, 84}, {94, 53}}, rgb(255, 255, 255));
        cLabel(c, 96, "PLAY", 2, rgb(255, 255, 255));
    }
}

void drawTick(Canvas& c, const std::string&) {
    cPanel(c, rgb(40, 84, 52), rgb(18, 44, 26), rgb(120, 200, 140));
    cLine(c, 30, 60, 54, 84, 16, rgb(60, 220, 80));
    cLine(c, 54, 84, 100, 30, 16, rgb(60, 220, 80));
    cLabel(c, 100, "GLUE", 2, rgb(230, 255, 230));
}

void drawWhite(Canvas& c, const std::string&) { std::fill(c.img.px.begin(), c.img.px.end(), rgb(255, 255, 255)); }

void drawMenu(Canvas& c, const std::string&) {
    for (int i = 0; i < 3; i++) cRounded(c, 28, 22 + i * 20, 100, 34 + i * 20, 6, rgb(235, 235, 240));
    cLabel(c, 96, "MENU", 2, rgb(235, 235, 240));
}

// rfind with start 0 can match only at the very beginning, so this is a prefix test.
void drawFullscreen(Canvas& c, const std::string& name) { fullscreenButton(c, name.rfind("on_", 0) == 0); }

void drawWebButton(Canvas& c, const std::string& name) {
    bool first = name == "button_tessimo.tga";
    cPanel(c, first ? rgb(30, 150, 160) : rgb(230, 130, 40), first ? rgb(10, 80, 90) : rgb(140, 60, 10),
           rgb(240, 240, 240));
    globe(c, 64, 40, 26, rgb(255, 255, 255));
    cLabel(c, 82, first ? "TESSIMO" : "QUORBEL", 2, rgb(255, 255, 255));
    cLabel(c, 104, "WEB", 2, rgb(255, 240, 180));
}

// The digit stands just before the four characters of ".tga", so it is the fifth from the end:
// "button_restart_d2.tga" gives level 2. Names given to this function must end in that form.
void drawRestart(Canvas& c, const std::string& name) { restartButton(c, name[name.size() - 5] - '0'); }

void drawExit(Canvas& c, const std::string&) {
    cPanel(c, rgb(120, 30, 30), rgb(60, 12, 12), rgb(240, 120, 120));
    cLine(c, 40, 18, 88, 66, 14, rgb(255, 235, 235)), cLine(c, 88, 18, 40, 66, 14, rgb(255, 235, 235));
    cLabel(c, 86, "EXIT", 3, rgb(255, 255, 255));
}

void drawViewButton(Canvas& c, const std::string& name) {
    cPanel(c, rgb(70, 84, 110), rgb(34, 42, 60), rgb(170, 190, 220));
    uint32_t col = rgb(240, 245, 255);
    if (name == "button_zoom.tga") {
        cArc(c, 56, 40, 18, 25, 0, 360, col);
        cLine(c, 74, 58, 94, 78, 12, col);
        cLine(c, 46, 40, 66, 40, 5, col), cLine(c, 56, 30, 56, 50, 5, col);
        cLabel(c, 94, "ZOOM", 2, col);
    } else if (name == "button_pan.tga") {
        cLine(c, 34, 46, 94, 46, 6, col), cLine(c, 64, 16, 64, 76, 6, col);
        cArrow(c, 104, 46, 0, 14, 18, col), cArrow(c, 24, 46, 180, 14, 18, col);
        cArrow(c, 64, 8, -90, 14, 18, col), cArrow(c, 64, 86, 90, 14, 18, col);
        cLabel(c, 98, "PAN", 2, col);
    } else {
        cArc(c, 64, 46, 22, 30, 20, 160, col), cArc(c, 64, 46, 22, 30, 200, 340, col);
        cArrow(c, 36, 58, 100, 12, 18, col), cArrow(c, 92, 34, -80, 12, 18, col);
        cLabel(c, 98, "ROTATE", 2, col);
    }
}

void drawMoveButton(Canvas& c, const std::string& name) {
    if (name == "button_move_red.tga")
        moveGrip(c, rgb(235, 40, 40), rgb(255, 170, 170));
    else if (name == "button_move_green.tga")
        moveGrip(c, rgb(40, 205, 60), rgb(170, 255, 180));
    else
        moveGrip(c, rgb(50, 100, 250), rgb(170, 200, 255));
}

const char* const OptionWords[] = {"wireframe", "textures", "transparency", "lighting",  "reflect",
                                    "mirror",    "normals",  "points",       "triangles", "lines"};

// An option toggle shows its "on_" image while checked, and checked means the option differs
// from its default: wireframe, normals and points on, the other seven off. Each image shows the
// state the scene is in while it is shown.
void drawOption(Canvas& c, const std::string& name) {
    std::string word = name.substr(name.find('_') + 1);
    word = word.substr(0, word.size() - 4);
    bool checked = name.rfind("on_", 0) == 0;
    bool offByDefault = word == "wireframe" || word == "normals" || word == "points";
    Tone t = name.rfind("locked_", 0) == 0 ? ToneLocked : checked == offByDefault ? ToneFull : ToneOff;
    optionButton(c, word, t);
}

std::vector<ButtonDesign> buttonDesigns() {
    std::vector<ButtonDesign> list = {
        {"buildmode.tga", drawModeButton},
        {"paintmode.tga", drawModeButton},
        {"playmode.tga", drawModeButton},
        {"button_tick.tga", drawTick},
        {"solid_white.tga", drawWhite},
        {"button_tsmo.tga", drawMenu},
        {"on_fullscreen.tga", drawFullscreen},
        {"off_fullscreen.tga", drawFullscreen},
        {"button_tessimo.tga", drawWebButton},
        {"button_quorbel.tga", drawWebButton},
        {"button_exit.tga", drawExit},
        {"button_zoom.tga", drawViewButton},
        {"button_pan.tga", drawViewButton},
        {"button_rotate.tga", drawViewButton},
        {"button_move_red.tga", drawMoveButton},
        {"button_move_green.tga", drawMoveButton},
        {"button_move_blue.tga", drawMoveButton},
    };
    // The level digit is written into the name here and read back by drawRestart. One digit is all
    // that it reads, so levels must stay below 10.
    for (int level = 0; level < 4; level++)
        list.push_back({"button_restart_d" + std::to_string(level) + ".tga", drawRestart});
    // An option word gets three images, one for each state prefix, and drawOption tells the states
    // apart by that prefix. A new word also needs its own branch in optionIcon and optionLabel.
    for (const char* word : OptionWords)
        for (const char* state : {"off_", "on_", "locked_"})
            list.push_back({std::string(state) + word + ".tga", drawOption});
    return list;
}

// ---- Sounds ----------------------------------------------------------------------------------

const int Rate = 22050;

// A mono 16-bit PCM RIFF WAVE file of the samples (each -1 to 1).
std::string wavBytes(const std::vector<double>& samples) {
    // Writes the low byte first, as the format demands, whatever the byte order of the machine.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; i++) s.push_back((char)((v >> (8 * i)) & 255));
    };
    auto u16 = [](std::string& s, uint32_t v) { s.push_back((char)(v & 255)), s.push_back((char)((v >> 8) & 255)); };
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    std::string out = "RIFF";
    // The size field counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header and then the samples. Two bytes a sample keep the data even, so no
    // padding byte is needed.
    u32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    u32(out, 16);
    u16(out, 1);  // PCM
    u16(out, 1);  // mono
    u32(out, Rate);
    u32(out, Rate * 2);  // bytes a second
    u16(out, 2);          // bytes a sample frame
    u16(out, 16);         // bits a sample
    out += "data";
    u32(out, dataBytes);
    for (double v : samples) {
        // A sample beyond 1 would wrap to the opposite sign in 16 bits and crackle, so it is
        // clamped first. The range used is -32767 to 32767.
        int s = (int)std::lround(std::max(-1.0, std::min(1.0, v)) * 32767.0);
        u16(out, (uint32_t)(uint16_t)(int16_t)s);
    }
    return out;
}

// Samples of `seconds` from a function of time, with 2 ms fades at both ends against clicks.
template <class Wave>
std::vector<double> synth(double seconds, Wave wave) {
    // Rounds up to whole samples: 0.35 seconds is 7717.5, so 7718.
    size_t n = (size_t)std::ceil(seconds * Rate);
    std::vector<double> out(n);
    const double fade = 0.002 * Rate;
    for (size_t i = 0; i < n; i++) {
        // The distance to the nearer end in samples, divided by the fade length of 44.1, rises
        // from 0 to 1. The first and last samples are therefore exactly silent.
        double t = (double)i / Rate, edge = std::min(1.0, std::min((double)i, (double)(n - 1 - i)) / fade);
        // wave is called once for each sample in order of time, which selectSound relies on for
        // its running random numbers.
        out[i] = wave(t) * edge;
    }
    return out;
}

std::vector<double> selectSound() {  // a click: a noise burst over a high blip
    // A new generator with a fixed start on every call, so the noise and the file come out the
    // same each time.
    Random r{12345};
    return synth(0.06, [&](double t) {
        double noiseSample = nextRandom(r) * 2.0 - 1.0;
        return 0.55 * std::exp(-t * 160.0) * noiseSample + 0.35 * std::exp(-t * 70.0) * std::sin(2 * Pi * 2400 * t);
    });
}

std::vector<double> movedSound() {  // a soft tick
    return synth(0.06, [](double t) { return 0.22 * std::exp(-t * 90.0) * std::sin(2 * Pi * 880 * t); });
}

std::vector<double> inPlaceSound() {  // a chime: a bell tone and its partials
    return synth(0.35, [](double t) {
        double e = std::exp(-t * 9.0);
        // The upper tones are 1.5 and 2.5 times the first. The weights add up to 0.72, so the sum
        // stays below the clipping limit.
        return e * (0.42 * std::sin(2 * Pi * 1568 * t) + 0.2 * std::sin(2 * Pi * 2352 * t) +
                    0.1 * std::sin(2 * Pi * 3920 * t));
    });
}

std::vector<double> doneSound() {  // a rising chord: C, E, G and the high C entering one by one
    const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    return synth(0.5, [&](double t) {
        double sum = 0;
        for (int k = 0; k < 4; k++) {
            double start = 0.07 * k;
            // A note is silent until its turn; the four enter at 0, 0.07, 0.14 and 0.21 seconds.
            if (t < start) continue;
            double u = t - start;
            // u is the note's own time. The first 10 ms ramp up from 0, so a note entering in the
            // middle of the sound makes no click. Four notes at 0.18 * 1.3 give at most 0.936,
            // below clipping.
            sum += 0.18 * std::min(1.0, u / 0.01) * std::exp(-u * 4.0) *
                   (std::sin(2 * Pi * notes[k] * u) + 0.3 * std::sin(4 * Pi * notes[k] * u));
        }
        return sum;
    });
}

// ---- The whole kit ---------------------------------------------------------------------------

bool makeFolder(const fs::path& path) {
    std::error_code error;
    // Everything in the folder is deleted, so files of an earlier run that are no longer made do
    // not linger. A missing folder is no error here, and the creation below alone decides the
    // result.
    fs::remove_all(path, error);
    error.clear();
    fs::create_directories(path, error);
    if (error) {
        fprintf(stderr, "kitgen: cannot create %s: %s\n", path.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !argv[1][0]) {
        fprintf(stderr, "usage: kitgen OUTDIR\n(replaces OUTDIR/drummock, OUTDIR/ui, OUTDIR/ui64 and OUTDIR/audio)\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path kit = out / "drummock";
    for (const fs::path& folder : {kit, out / "ui", out / "ui64", out / "audio"})
        if (!makeFolder(folder)) return 1;
    for (const char* sub : {"vantu", "textures", "bonus"}) {
        std::error_code error;
        fs::create_directories(kit / sub, error);
        if (error) {
            fprintf(stderr, "kitgen: cannot create %s: %s\n", (kit / sub).string().c_str(), error.message().c_str());
            return 1;
        }
    }

    // Kit data and models.
    const std::map<std::string, Part> parts = makeParts();
    const std::vector<Action> actions = makeActions();
    writeFile(kit / "database.tcl", databaseText());
    writeFile(kit / "custom.tcl", customText());
    writeFile(kit / "actions.tcl", actionsText(actions));
    for (const auto& entry : parts) {
        writeFile(kit / (entry.first + ".mod"), modText(entry.second, KitScale));
        writeFile(kit / ("l_" + entry.first + ".mod"), modText(ghostOf(entry.second), KitScale));
    }
    writeFile(kit / "axis.mod", modText(makeAxisHandle(), 1.0));

    // Textures: the parts' own, and the ones to paint with.
    std::map<std::string, Image> textures;
    textures["drumskin.tga"] = drumskinTexture();
    textures["pedalgrip.tga"] = pedalGripTexture();
    textures["cymbalshine.tga"] = cymbalShineTexture();
    for (const auto& entry : textures) writeFile(kit / entry.first, tga(entry.second));
    for (const PaintTexture& t : PaintTextures) writeFile(kit / t.folder / t.name, tga(paintTexture(t.size, t.pixel)));

    // Kit images.
    for (const Node& node : Tree)
        writeFile(kit / "vantu" / (std::string(node.id) + ".tga"), tga(partThumbnail(parts, textures, node)));
    writeFile(kit / "vantu" / "splash.tga", tga(splashImage(parts, textures)));
    for (size_t i = 0; i < actions.size(); i++) {
        std::string number = std::to_string(i + 1);
        writeFile(kit / "vantu" / ("off_action" + number + ".tga"), tga(actionImage((int)i, actions[i].label, false)));
        writeFile(kit / "vantu" / ("on_action" + number + ".tga"), tga(actionImage((int)i, actions[i].label, true)));
    }

    // Buttons at both sizes.
    for (const ButtonDesign& design : buttonDesigns())
        for (int size : {128, 64}) {
            Canvas c{makeImage(size, size, 0), size / 128.0};
            design.draw(c, design.name);
            writeFile(out / (size == 128 ? "ui" : "ui64") / design.name, tga(c.img));
        }

    // Sounds.
    writeFile(out / "audio" / "select.wav", wavBytes(selectSound()));
    writeFile(out / "audio" / "moved.wav", wavBytes(movedSound()));
    writeFile(out / "audio" / "inplace.wav", wavBytes(inPlaceSound()));
    writeFile(out / "audio" / "done.wav", wavBytes(doneSound()));

    if (failures) {
        fprintf(stderr, "kitgen: %d faults; the kit is incomplete\n", failures);
        return 1;
    }
    return 0;
}

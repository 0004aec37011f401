// Loading speed of .mod files: a generated grid part of 50,000 and of 200,000 points, two textured
// layers of triangles with per-point colours, normals and uvs, loaded with modelLoad. Compared
// with two things measured in the same run:
// - the one-core parse limit: the same file read whole, its lines found with memchr and every
//   number in it parsed by a small hand-written scanner and summed, nothing stored;
// - the same mesh as a Wavefront OBJ carrying the same information per vertex (one index per
//   corner, as the .mod has: normals and uvs belong to the point, colours as the same 8-bit
//   numbers), parsed with tinyobjloader.
// All runs stay on the core the benchmark started on.
// Usage: bench_modload [folder]   (the files are written there; default /tmp/vantu_bench_modload)
#include "bench/onecore.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "tools/tgabytes.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int Runs = 9;

// ---- Generated data ----------------------------------------------------------

struct Grid {
  int columns;
  int rows;
};

int gridId(const Grid& g, int column, int row) { return row * g.columns + column + 1; }

void gridPoint(const Grid& g, int column, int row, float* p) {
  p[0] = (float)column / (float)(g.columns - 1) * 10.0f;
  p[1] = (float)row / (float)(g.rows - 1) * 8.0f;
  p[2] = 0.5f * std::sin(p[0] * 1.3f) * std::cos(p[1] * 0.7f);
}

void gridNormal(const float* p, float* n) {
  float dx = 0.5f * 1.3f * std::cos(p[0] * 1.3f) * std::cos(p[1] * 0.7f);
  float dy = -0.5f * 0.7f * std::sin(p[0] * 1.3f) * std::sin(p[1] * 0.7f);
  float len = std::sqrt(dx * dx + dy * dy + 1.0f);
  n[0] = -dx / len;
  n[1] = -dy / len;
  n[2] = 1.0f / len;
}

void gridColour(int column, int row, int* rgb) {
  rgb[0] = (column * 7) % 256;
  rgb[1] = (row * 5) % 256;
  rgb[2] = ((column + row) * 3) % 256;
}

void appendf(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string* out, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out->append(line, (size_t)std::min(n, (int)sizeof line - 1));
}

bool writeText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// A 64 x 64, 24-bit TGA of a checker pattern.
bool writeTexture(const std::string& path, int tint) {
  return writeText(path, tgaBytes24(64, 64, [tint](int row, int column) {
    bool light = ((column / 8) + (row / 8)) % 2 == 0;
    return light ? 0xE6E6E6u : (unsigned)(255 - tint) << 16 | (unsigned)tint << 8 | 40u;
  }));
}

// Rows below the middle belong to layer 1, the rest to layer 2.
int cellLayer(const Grid& g, int row) { return row < (g.rows - 1) / 2 ? 1 : 2; }

// Points with the model's per-point colours and normals, then two textured layers of triangles,
// each with the per-point uvs of its image.
bool writeMod(const std::string& path, const Grid& g) {
  std::string t;
  t.reserve((size_t)g.columns * g.rows * 160);
  t += "# generated grid part\nversion 2.0\npoints\n";
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++) {
      float p[3];
      gridPoint(g, c, r, p);
      appendf(&t, "%d %.5f %.5f %.5f\n", gridId(g, c, r), p[0], p[1], p[2]);
    }
  t += "colors\n";
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++) {
      int rgb[3];
      gridColour(c, r, rgb);
      appendf(&t, "%d %d %d %d 255\n", gridId(g, c, r), rgb[0], rgb[1], rgb[2]);
    }
  t += "normals\n";
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++) {
      float p[3], n[3];
      gridPoint(g, c, r, p);
      gridNormal(p, n);
      appendf(&t, "%d %.5f %.5f %.5f\n", gridId(g, c, r), n[0], n[1], n[2]);
    }
  for (int layer = 1; layer <= 2; layer++) {
    int rowFirst = layer == 1 ? 0 : (g.rows - 1) / 2;
    int rowEnd = layer == 1 ? (g.rows - 1) / 2 : g.rows - 1;  // cells rowFirst .. rowEnd - 1
    appendf(&t, "layer skin%d 1 1 1 singlesided\n", layer);
    appendf(&t, "image 1 skin%d.tga smooth x y\n", layer);
    t += "triangles\n";
    for (int r = rowFirst; r < rowEnd; r++)
      for (int c = 0; c + 1 < g.columns; c++) {
        int a = gridId(g, c, r), b = gridId(g, c + 1, r);
        int d = gridId(g, c, r + 1), e = gridId(g, c + 1, r + 1);
        appendf(&t, "0 %d %d %d\n0 %d %d %d\n", a, d, b, b, d, e);
      }
    t += "uvees 1\n";
    for (int r = rowFirst; r <= rowEnd; r++)
      for (int c = 0; c < g.columns; c++)
        appendf(&t, "%d %.5f %.5f\n", gridId(g, c, r), (float)c / (g.columns - 1),
                (float)r / (g.rows - 1));
  }
  return writeText(path, t);
}

// The OBJ with what the .mod holds per point: position and colour (the .mod's 8-bit numbers; the
// .mod's alpha, always 255, is left out), normal and uv; faces give one index a corner, which
// names the point's position, normal and uv alike.
bool writeObj(const std::string& folder, const std::string& name, const Grid& g) {
  std::string mtl =
      "newmtl skin1\nKd 1 1 1\nmap_Kd skin1.tga\n\nnewmtl skin2\nKd 1 1 1\nmap_Kd skin2.tga\n";
  if (!writeText(folder + "/" + name + ".mtl", mtl)) return false;
  std::string t;
  t.reserve((size_t)g.columns * g.rows * 120);
  t += "# generated grid part\nmtllib " + name + ".mtl\n";
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++) {
      float p[3];
      int rgb[3];
      gridPoint(g, c, r, p);
      gridColour(c, r, rgb);
      appendf(&t, "v %.5f %.5f %.5f %d %d %d\n", p[0], p[1], p[2], rgb[0], rgb[1], rgb[2]);
    }
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++) {
      float p[3], n[3];
      gridPoint(g, c, r, p);
      gridNormal(p, n);
      appendf(&t, "vn %.5f %.5f %.5f\n", n[0], n[1], n[2]);
    }
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.columns; c++)
      appendf(&t, "vt %.5f %.5f\n", (float)c / (g.columns - 1), (float)r / (g.rows - 1));
  for (int layer = 1; layer <= 2; layer++) {
    appendf(&t, "g skin%d\nusemtl skin%d\n", layer, layer);
    for (int r = 0; r + 1 < g.rows; r++) {
      if (cellLayer(g, r) != layer) continue;
      for (int c = 0; c + 1 < g.columns; c++) {
        int a = gridId(g, c, r), b = gridId(g, c + 1, r);
        int d = gridId(g, c, r + 1), e = gridId(g, c + 1, r + 1);
        appendf(&t, "f %d %d %d\nf %d %d %d\n", a, d, b, b, d, e);
      }
    }
  }
  return writeText(folder + "/" + name + ".obj", t);
}

// ---- Timing ------------------------------------------------------------------

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One timed load of the .mod with modelLoad; -1 when it fails.
double timeModOnce(const std::string& path, long long* pointsOut, long long* trianglesOut) {
  double start = seconds();
  Model* model = modelLoad(path.c_str(), 0, nullptr);
  double took = seconds() - start;
  if (!model) {
    const char* error = modelLastError();
    std::fprintf(stderr, "modelLoad %s failed: %s\n", path.c_str(), error ? error : "(no message)");
    return -1.0;
  }
  int64_t triangles = 0;
  modelStatistics(model, &triangles, nullptr, nullptr, nullptr);
  *pointsOut = modelPointCount(model);
  *trianglesOut = triangles;
  modelFree(model);
  return took;
}

// One timed parse of the OBJ with tinyobjloader; -1 when it fails.
double timeObjOnce(const std::string& path, long long* pointsOut, long long* trianglesOut) {
  tinyobj::ObjReader reader;
  double start = seconds();
  bool ok = reader.ParseFromFile(path);
  double took = seconds() - start;
  if (!ok) {
    std::fprintf(stderr, "tinyobjloader %s failed: %s\n", path.c_str(), reader.Error().c_str());
    return -1.0;
  }
  *pointsOut = (long long)reader.GetAttrib().vertices.size() / 3;
  *trianglesOut = 0;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) *trianglesOut += (long long)shape.mesh.indices.size() / 3;
  return took;
}

double megabytes(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0.0 : (double)size / 1e6;
}

// The whole file in memory; false when it cannot be read.
bool readWhole(const std::string& path, std::vector<char>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  out->resize(ec ? 0 : (size_t)size);
  bool ok = !ec && std::fread(out->data(), 1, out->size(), f) == out->size();
  std::fclose(f);
  return ok;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number at p (sign, digits, fraction, exponent) into *value; the end of the number.
const char* scanNumber(const char* p, const char* end, double* value) {
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  double v = 0.0;
  while (p < end && isDigit(*p)) v = v * 10.0 + (*p++ - '0');
  if (p < end && *p == '.') {
    p++;
    double scale = 0.1;
    while (p < end && isDigit(*p)) {
      v += (*p++ - '0') * scale;
      scale *= 0.1;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool minus = false;
    if (q < end && (*q == '-' || *q == '+')) minus = *q++ == '-';
    if (q < end && isDigit(*q)) {
      int e = 0;
      while (q < end && isDigit(*q)) e = e * 10 + (*q++ - '0');
      double f = 1.0;
      while (e-- > 0) f *= 10.0;
      v = minus ? v / f : v * f;
      p = q;
    }
  }
  *value = negative ? -v : v;
  return p;
}

// One timed pass of the one-core limit over the file: read it whole, find each line with memchr,
// parse every number on it and sum them (words that are not numbers are stepped over). -1 when
// the file cannot be read.
double timeLimitOnce(const std::string& path, double* sumOut, long long* numbersOut) {
  std::vector<char> bytes;
  double start = seconds();
  if (!readWhole(path, &bytes)) return -1.0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  double sum = 0.0;
  long long numbers = 0;
  while (p < end) {
    const char* eol = (const char*)std::memchr(p, '\n', (size_t)(end - p));
    if (!eol) eol = end;
    while (p < eol) {
      char c = *p;
      if (c == ' ' || c == '\t' || c == '\r') {
        p++;
      } else if (isDigit(c) || c == '-' || c == '+' || c == '.') {
        double v;
        p = scanNumber(p, eol, &v);
        sum += v;
        numbers++;
        while (p < eol && *p != ' ' && *p != '\t' && *p != '\r') p++;
      } else {
        while (p < eol && *p != ' ' && *p != '\t' && *p != '\r') p++;
      }
    }
    p = eol + 1;
  }
  double took = seconds() - start;
  *sumOut = sum;
  *numbersOut = numbers;
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/vantu_bench_modload";
  benchStayOnOneCore();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!writeTexture(folder + "/skin1.tga", 60) || !writeTexture(folder + "/skin2.tga", 200)) {
    std::fprintf(stderr, "cannot write textures in %s\n", folder.c_str());
    return 1;
  }
  struct Case {
    const char* name;
    Grid grid;
    std::string mod, obj;
    long long modCounts[2], objCounts[2];  // points, triangles
    std::vector<double> modTimes, objTimes, limitTimes;
    double limitSum;
    long long limitNumbers;
  } cases[] = {{"part50k", {250, 200}, "", "", {0, 0}, {0, 0}, {}, {}, {}, 0.0, 0},
               {"part200k", {500, 400}, "", "", {0, 0}, {0, 0}, {}, {}, {}, 0.0, 0}};
  for (Case& c : cases) {
    c.mod = folder + "/" + c.name + ".mod";
    c.obj = folder + "/" + c.name + ".obj";
    if (!writeMod(c.mod, c.grid) || !writeObj(folder, c.name, c.grid)) {
      std::fprintf(stderr, "cannot write %s\n", c.name);
      return 1;
    }
  }
  // One untimed round first, so that every timed load finds the files in the page cache; then
  // rounds of all six runs in turn, so that every figure sees the same machine load. The ratios
  // are also taken within each round, from runs next to each other in time: a shared machine
  // changes its speed from second to second, and a ratio of two runs of one round sees one speed.
  std::vector<double> roundScaling, roundVsObj, roundVsLimit;
  for (int round = 0; round <= Runs; round++) {
    for (Case& c : cases) {
      double m = timeModOnce(c.mod, &c.modCounts[0], &c.modCounts[1]);
      double o = timeObjOnce(c.obj, &c.objCounts[0], &c.objCounts[1]);
      double l = timeLimitOnce(c.mod, &c.limitSum, &c.limitNumbers);
      if (m < 0 || o < 0 || l < 0) return 1;
      if (round == 0) continue;
      c.modTimes.push_back(m);
      c.objTimes.push_back(o);
      c.limitTimes.push_back(l);
    }
    if (round == 0) continue;
    const Case& small = cases[0];
    const Case& large = cases[1];
    roundScaling.push_back(large.modTimes.back() / small.modTimes.back());
    roundVsObj.push_back(large.modTimes.back() / large.objTimes.back());
    roundVsLimit.push_back(large.modTimes.back() / large.limitTimes.back());
  }

  std::printf("%-10s %-6s %10s %10s %10s %8s %10s\n", "file", "loader", "MB", "median s", "MB/s", "points",
              "triangles");
  double modSeconds[2], objSeconds[2], limitSeconds[2];
  for (int i = 0; i < 2; i++) {
    const Case& c = cases[i];
    modSeconds[i] = median(c.modTimes);
    objSeconds[i] = median(c.objTimes);
    limitSeconds[i] = median(c.limitTimes);
    double modMB = megabytes(c.mod), objMB = megabytes(c.obj);
    std::printf("%-10s %-6s %10.2f %10.4f %10.1f %8lld %10lld\n", c.name, "mod", modMB, modSeconds[i],
                modMB / modSeconds[i], c.modCounts[0], c.modCounts[1]);
    std::printf("%-10s %-6s %10.2f %10.4f %10.1f %8lld %10lld\n", c.name, "obj", objMB, objSeconds[i],
                objMB / objSeconds[i], c.objCounts[0], c.objCounts[1]);
    std::printf("%-10s %-6s %10.2f %10.4f %10.1f %8s %10s  (%lld numbers, sum %.6g)\n", c.name,
                "limit", modMB, limitSeconds[i], modMB / limitSeconds[i], "-", "-",
                c.limitNumbers, c.limitSum);
  }
  std::printf("files of part200k: mod %.2f MB, obj %.2f MB (the same information per vertex)\n",
              megabytes(cases[1].mod), megabytes(cases[1].obj));
  std::printf("from the medians above: scaling %.2f, vs tinyobjloader %.2f, vs parse limit %.2f\n",
              modSeconds[1] / modSeconds[0], modSeconds[1] / objSeconds[1], modSeconds[1] / limitSeconds[1]);
  std::printf("medians of the %d rounds' own ratios:\n", Runs);
  std::printf("scaling: T(200k)/T(50k) = %.2f\n", median(roundScaling));
  std::printf("vs tinyobjloader: %.2f\n", median(roundVsObj));
  std::printf("vs parse limit: %.2f\n", median(roundVsLimit));
  return 0;
}

// Checks the layering of the source tree against the build's declarations.
//
//   layercheck <source root> <layer list>
//
// The layer list (written by the build, lowest layer first) has one line per folder:
//   <folder> <target> [<linked target>...]
// Every quoted #include that reaches another folder must go to a folder earlier in the list
// that the including folder's target links; every game target a folder links must be one it
// includes; every source file must belong to a listed folder. Problems go to stderr, one a
// line, and make the exit status 1.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
  std::string folder;
  std::string target;
  std::set<std::string> links;  // targets
  std::set<std::string> used;   // folders it includes
  size_t rank = 0;
};

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inl";
}

// The quoted path of an #include line, or empty.
std::string QuotedInclude(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return {};
  const size_t end = line.find('"', i + 1);
  if (end == std::string::npos) return {};
  return line.substr(i + 1, end - i - 1);
}

std::string Generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

class Checker {
 public:
  explicit Checker(fs::path root) : _root(std::move(root)) {}

  bool ReadLayers(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
      Problem(file + ": cannot read the layer list");
      return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::istringstream words(line);
      Layer layer;
      if (!(words >> layer.folder >> layer.target)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
          Problem(file + ":" + std::to_string(number) + ": expected <folder> <target> [links...]");
        continue;
      }
      for (std::string t; words >> t;) layer.links.insert(t);
      layer.rank = _layers.size();
      _byTarget[layer.target] = _layers.size();
      _layers.push_back(layer);
    }
    if (_layers.empty()) Problem(file + ": no layers listed");
    return !_layers.empty();
  }

  void Run() {
    for (const Layer& l : _layers)
      if (!fs::is_directory(_root / l.folder)) Problem("src/" + l.folder + ": listed as a layer but not a folder");
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(_root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) CheckFile(f);
    for (const Layer& l : _layers)
      for (const std::string& t : l.links) {
        auto it = _byTarget.find(t);
        if (it == _byTarget.end()) continue;  // a library, not a layer
        const Layer& dep = _layers[it->second];
        if (dep.rank >= l.rank)
          Problem("src/" + l.folder + "/CMakeLists.txt: links " + t + " (src/" + dep.folder +
                  "), which is not below it in the layer order");
        else if (!l.used.count(dep.folder))
          Problem("src/" + l.folder + "/CMakeLists.txt: links " + t + " but includes nothing from src/" + dep.folder);
      }
  }

  int Finish() const {
    if (_problems == 0)
      std::printf("layers: %zu folders, %zu files, %zu cross-folder includes; all declared and downward\n",
                  _layers.size(), _files, _edges);
    else
      std::fprintf(stderr, "layers: %d problem(s)\n", _problems);
    return _problems == 0 ? 0 : 1;
  }

 private:
  // The listed folder a file belongs to (the longest matching one), or null.
  Layer* LayerOf(const std::string& rel) {
    Layer* best = nullptr;
    for (Layer& l : _layers)
      if (rel.compare(0, l.folder.size() + 1, l.folder + "/") == 0 && (!best || l.folder.size() > best->folder.size()))
        best = &l;
    return best;
  }

  void CheckFile(const fs::path& file) {
    const std::string rel = Generic(fs::relative(file, _root));
    Layer* from = LayerOf(rel);
    if (!from) {
      Problem("src/" + rel + ": in no layer; add its folder to the layer order in src/CMakeLists.txt");
      return;
    }
    ++_files;
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string inc = QuotedInclude(line);
      if (inc.empty()) continue;
      // Quoted includes resolve beside the file first, then from the source root; anything
      // else is a library's.
      fs::path target = file.parent_path() / inc;
      if (!fs::exists(target)) target = _root / inc;
      if (!fs::exists(target)) continue;
      const std::string trel = Generic(fs::relative(target, _root));
      Layer* to = LayerOf(trel);
      if (!to || to == from) continue;
      ++_edges;
      from->used.insert(to->folder);
      const std::string where = "src/" + rel + ":" + std::to_string(number) + ": includes " + inc + " (" +
                                from->folder + " -> " + to->folder + ")";
      if (to->rank > from->rank)
        Problem(where + ", against the layer order: " + to->folder + " sits above " + from->folder);
      else if (!from->links.count(to->target))
        Problem(where + ", but src/" + from->folder + "/CMakeLists.txt does not link " + to->target);
    }
  }

  void Problem(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    ++_problems;
  }

  fs::path _root;
  std::vector<Layer> _layers;
  std::map<std::string, size_t> _byTarget;
  int _problems = 0;
  size_t _files = 0, _edges = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: layercheck <source root> <layer list>\n");
    return 2;
  }
  Checker checker(argv[1]);
  if (checker.ReadLayers(argv[2])) checker.Run();
  return checker.Finish();
}

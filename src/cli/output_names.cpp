// Output names checked and told apart before a run starts.
#include "cli/output_names.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "report/plot_image.h"

namespace kestrion::cli {

namespace {

enum class Role { Input, Export, Image };

// One file by what the system knows it as.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && name == o.name;
  }
};

struct Use {
  Identity file;
  Role role;
  std::size_t command;
  std::string path;  // as typed
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The identity of `path`; false when its folder cannot be looked at.
bool identify(const std::string& path, Identity& id) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id = Identity{st.st_dev, st.st_ino, std::string()};
    return true;
  }
  // A link to a file not yet made stands for that file.
  std::string file = path;
  char target[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0) {
    const std::string link(target, static_cast<std::size_t>(n));
    file = link[0] == '/' ? link : folderOf(path) + "/" + link;
  }
  if (stat(folderOf(file).c_str(), &st) != 0) return false;
  id = Identity{st.st_dev, st.st_ino, baseOf(file)};
  return true;
}

// Why `path` cannot be written as an output, or "" when it can.
std::string nameProblem(const std::string& path, Role role) {
  if (path.empty()) return "an empty file name";
  if (path.back() == '/') return path + ": a file name ends in a name, not in '/'";
  if (baseOf(path).size() > NAME_MAX || path.size() >= PATH_MAX)
    return path + ": the file name is too long";
  ImageFormat format;
  if (role == Role::Image && !imageFormatForName(path.c_str(), &format))
    return path + ": " + plotFileErrorText(PlotFileError::UnknownFormat);
  struct stat st;
  if (stat(folderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return path + ": no such folder";
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + ": is a folder";
  return std::string();
}

// Whether writing `later` would destroy what `earlier` stands for.
bool clash(const Use& a, const Use& b) {
  if (!(a.file == b.file)) return false;
  if (a.role == Role::Input && b.role == Role::Input) return false;
  if (a.command == b.command) return true;
  // Different commands, in order: a file written and then read is meant; an
  // export and a plot image of the same name are not.
  return a.role != Role::Input && b.role != Role::Input && a.role != b.role;
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Input:
      return "an input";
    case Role::Export:
      return "the export";
    case Role::Image:
      return "the plot image";
  }
  return "";
}

}  // namespace

bool checkOutputs(const Options& options, std::string& error) {
  std::vector<Use> uses;
  const auto add = [&](const std::string& path, Role role, std::size_t command) {
    if (role != Role::Input) {
      error = nameProblem(path, role);
      if (!error.empty()) return false;
    }
    Identity id;
    if (identify(path, id)) uses.push_back(Use{id, role, command, path});
    return true;
  };
  for (std::size_t i = 0; i < options.commands.size(); ++i) {
    const Command& c = options.commands[i];
    switch (c.kind) {
      case CommandKind::Measure:
        if (!add(c.exportFile, Role::Export, i)) return false;
        if (!c.plotFile.empty() && !add(c.plotFile, Role::Image, i)) return false;
        break;
      case CommandKind::Plot:
        for (const std::string& file : c.files) add(file, Role::Input, i);
        if (!add(c.outFile, Role::Image, i)) return false;
        break;
      default:
        break;
    }
  }
  for (std::size_t b = 0; b < uses.size(); ++b) {
    for (std::size_t a = 0; a < b; ++a) {
      if (!clash(uses[a], uses[b])) continue;
      error = uses[b].path + " is the same file as " + roleName(uses[a].role) + " " + uses[a].path +
              ": nothing was sent or written";
      return false;
    }
  }
  return true;
}

}  // namespace kestrion::cli

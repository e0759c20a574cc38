// Output names checked and told apart before a run starts.
#include "cli/output_names.h"

#include <vector>

#include "cli/file_identity.h"
#include "report/plot_image.h"

namespace kestrion::cli {

namespace {

enum class Role { Input, Export, Image };

struct Use {
  FileIdentity file;
  Role role;
  std::size_t command;
  std::string path;  // as typed
};

// Why `path` cannot be written as an output, or "" when it can.
std::string nameProblem(const std::string& path, Role role) {
  if (path.empty()) return "an empty file name";
  if (endsInSeparator(path))
    return path + ": a file name ends in a name, not in '" + path.back() + "'";
  if (pathTooLong(path)) return path + ": the file name is too long";
  ImageFormat format;
  if (role == Role::Image && !imageFormatForName(path.c_str(), &format))
    return path + ": " + plotFileErrorText(PlotFileError::UnknownFormat);
  if (role == Role::Image && !canRenderImage(format))
    return path + ": " + plotFileErrorText(PlotFileError::NotHere);
  if (pathKind(folderOf(path)) != PathKind::Folder) return path + ": no such folder";
  if (pathKind(path) == PathKind::Folder) return path + ": is a folder";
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
    FileIdentity id;
    if (identifyFile(path, id)) uses.push_back(Use{id, role, command, path});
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
      case CommandKind::Report:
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

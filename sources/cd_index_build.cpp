#include "sources/cd_index_build.h"

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/app_language.h"
#include "core/data_source.h"
#include "core/data_source_list.h"
#include "core/file_type_categories.h"
#include "core/file_type_list.h"
#include "core/run_mode.h"
#include "index/store/file_line.h"

namespace {

// Posts progress at most this often, so the window's queue never fills.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// The walk's and the fill's cancel check, which also counts the entries.
struct WalkWatch {
  const std::atomic<bool>* stop;
  const std::function<void(int32_t)>* progress;
  int32_t entries = 0;
  std::chrono::steady_clock::time_point lastReport{};

  static bool ask(void* self, const char* line) {
    auto* watch = static_cast<WalkWatch*>(self);
    if (line) {
      ++watch->entries;
      const auto now = std::chrono::steady_clock::now();
      if (*watch->progress && now - watch->lastReport >= kProgressInterval) {
        watch->lastReport = now;
        (*watch->progress)(watch->entries);
      }
    }
    return watch->stop->load();
  }
};

// A private folder for the walk's work files, removed with what it holds.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = getWorkPath("BVcdindex-XXXXXX");
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string cdIndexFileTypes(const std::optional<std::string>& chosen) {
  if (chosen && chosen->empty()) return getAllFileTypesToken();
  const std::string list = chosen.value_or(std::string());
  std::string types = getDocsCategory() + getMMediaCategory() + getInetCategory();
  if (list.empty() || list[0] != '.') types += '.';
  return types + list;
}

std::string cdIndexChooserList(const std::optional<std::string>& chosen) {
  if (chosen && chosen->empty()) return {};
  std::string list = getDocsExtensions() + getMMediaExtensions() + getInetExtensions() + ".";
  if (!chosen || *chosen == kNoExtensionsMarker) return list;
  // Each chosen extension once: the groups' own are in the list already.
  const std::string& more = *chosen;
  for (std::size_t start = 0; start < more.size();) {
    std::size_t end = more.find('.', start);
    if (end == std::string::npos) end = more.size();
    std::string extension(1, '.');
    extension.append(more, start, end - start).push_back('.');
    if (end > start && !findExtension(list.c_str(), extension.c_str())) list += extension.substr(1);
    start = end + 1;
  }
  return list;
}

std::string cdIndexDefaultName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // In the interface language's form, as the results show dates, whatever
  // locale the desktop runs in.
  return "CD/DVD " + languageDateText(interfaceLanguageCode(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

IndexBuildResult buildCdIndex(const CdIndexRequest& request, const std::atomic<bool>& stop,
                              const std::function<void(int32_t)>& progress) {
  IndexBuildResult result;
  const std::string folder(withoutTrailingSlash(request.folder));
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    result.error = "the folder " + request.folder + " does not exist";
    return result;
  }
  WorkFolder work;
  if (work.path().empty()) {
    result.error = "no work folder can be made for the build";
    return result;
  }

  // The folder as one external source of a list of its own, which is never
  // saved: the user's sources stay as they are.
  const std::string base = folder + "/" + kCdIndexBaseName;
  DataSourceList sources;
  sources.Insert(nullptr, new DataSource(0, 'E', true, true, false, true, base, request.name, "", request.fileTypes,
                                             folder, ""));
  IndexBuilder builder(base, &sources);
  builder.leftOutFiles.insert(base + ".bvt");
  // The disc's index is not the program's: the main window's status line,
  // tray icon and the local index's updates are left alone.
  builder.reportsToProgram = false;
  if (request.textOpener) builder.setTextOpener(request.textOpener);

  IndexBuildFiles files;
  files.listPath = work.path() + "/" + kCdIndexBaseName + ".bvx";
  files.wordPath = work.path() + "/" + kCdIndexBaseName + ".bvw";
  files.newIndexPath = work.path() + "/" + kCdIndexBaseName + ".bvp";
  files.indexPath = base + ".bvt";

  WalkWatch watch{&stop, &progress};
  IndexBuildOptions options;
  options.pathMode = StoredPathMode::BelowRoot;
  options.rootPath = folder.c_str();
  options.description = request.name.c_str();
  options.cancel = &WalkWatch::ask;
  options.cancelData = &watch;
  return buildIndexFile(builder, files, options);
}

CdIndexBuild::CdIndexBuild(CdIndexRequest request, platform::WindowHandle window)
    : request_(std::move(request)), window_(window) {
  thread_ = std::thread([this] {
    result_ = buildCdIndex(request_, stop_, [this](int32_t entries) {
      platform::postMessage(window_, kCdIndexProgressMessage, static_cast<std::uint64_t>(entries), 0);
    });
    finished_ = true;
    platform::postMessage(window_, kCdIndexEndMessage, static_cast<std::uint64_t>(result_.outcome), 0);
  });
}

CdIndexBuild::~CdIndexBuild() {
  stop_ = true;
  join();
}

void CdIndexBuild::join() {
  if (thread_.joinable()) thread_.join();
}

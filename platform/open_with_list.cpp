#include "platform/open_with_list.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/content_types.h"

namespace platform {

namespace {

std::string typeOf(const std::string& pathOrExtension) {
  const auto slash = pathOrExtension.rfind('/');
  std::string name = slash == std::string::npos ? pathOrExtension : pathOrExtension.substr(slash + 1);
  // A bare extension (".txt") is guessed as a file of that extension.
  if (!name.empty() && name.front() == '.') name = "file" + name;
  return contentTypeForFileName(name);
}

std::string textOf(const char* s) { return s ? s : ""; }

}  // namespace

void OpenWithList::load(const std::string& pathOrExtension) {
  programs_.clear();
  default_ = {};
  contentType_ = typeOf(pathOrExtension);
  if (contentType_.empty()) return;
  GList* apps = g_app_info_get_recommended_for_type(contentType_.c_str());
  for (GList* node = apps; node && size() < kMaxPrograms; node = node->next) {
    auto* app = static_cast<GAppInfo*>(node->data);
    programs_.push_back({textOf(g_app_info_get_name(app)), textOf(g_app_info_get_id(app)),
                         g_app_info_get_id(app) != nullptr &&
                             (g_app_info_supports_files(app) || g_app_info_supports_uris(app))});
  }
  g_list_free_full(apps, g_object_unref);
  if (GAppInfo* app = g_app_info_get_default_for_type(contentType_.c_str(), FALSE)) {
    default_ = {textOf(g_app_info_get_name(app)), textOf(g_app_info_get_id(app)), g_app_info_get_id(app) != nullptr};
    g_object_unref(app);
  }
}

int OpenWithList::getProgram(int i, std::string& friendlyName, std::string& command) const {
  if (i < 0 || i >= size()) return 2;
  const Program& program = programs_[static_cast<std::size_t>(i)];
  if (!program.usable) return 1;
  friendlyName = program.name;
  command = program.id;
  return 0;
}

bool OpenWithList::findProgram(std::string& friendlyName, std::string& command) const {
  if (!default_.usable) return false;
  friendlyName = default_.name;
  command = default_.id;
  return true;
}

bool launchApplication(const std::string& appId, const std::vector<std::string>& paths, std::string* error) {
  GDesktopAppInfo* app = g_desktop_app_info_new(appId.c_str());
  if (!app) {
    if (error) *error = "unknown application " + appId;
    return false;
  }
  GList* files = nullptr;
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
  GError* failure = nullptr;
  const gboolean launched = g_app_info_launch(G_APP_INFO(app), files, nullptr, &failure);
  g_list_free_full(files, g_object_unref);
  g_object_unref(app);
  if (failure) {
    if (error) *error = failure->message;
    g_error_free(failure);
  }
  return launched != FALSE;
}

}  // namespace platform

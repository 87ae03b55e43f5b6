/*
 * Fills an OpenWithList from GIO. load works out the content type from the name's extension, then
 * copies the name, id and a usability flag of each recommended application, and of the default
 * one, into plain records. It frees every GIO object before it returns. getProgram and findProgram
 * then answer from those records alone, so they need an earlier load and make no GIO call.
 */
#include "platform/open_with_list.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/content_types.h"

namespace platform {

namespace {

// Only the part after the last slash is looked at, so "/tmp/a.pdf" is guessed as "a.pdf"; a text
// with no slash is used whole.
std::string typeOf(const std::string& pathOrExtension) {
  const auto slash = pathOrExtension.rfind('/');
  std::string name = slash == std::string::npos ? pathOrExtension : pathOrExtension.substr(slash + 1);
  // A bare extension (".txt") is guessed as a file of that extension.
  if (!name.empty() && name.front() == '.') name = "file" + name;
  return contentTypeForFileName(name);
}

// A null text becomes an empty string, as GIO's name and id getters may return null.
std::string textOf(const char* s) { return s ? s : ""; }

}  // namespace

// Earlier results are cleared first, so an unknown type leaves an empty list and an unusable
// default.
void OpenWithList::load(const std::string& pathOrExtension) {
  programs_.clear();
  default_ = {};
  contentType_ = typeOf(pathOrExtension);
  if (contentType_.empty()) return;
  GList* apps = g_app_info_get_recommended_for_type(contentType_.c_str());
  // Stops once kMaxPrograms entries are kept; the rest of GIO's list is freed unread.
  for (GList* node = apps; node && size() < kMaxPrograms; node = node->next) {
    auto* app = static_cast<GAppInfo*>(node->data);
    // An entry with no id, or whose application takes neither files nor URIs, is still kept but
    // marked unusable, so indices keep GIO's order.
    programs_.push_back({textOf(g_app_info_get_name(app)), textOf(g_app_info_get_id(app)),
                         g_app_info_get_id(app) != nullptr &&
                             (g_app_info_supports_files(app) || g_app_info_supports_uris(app))});
  }
  g_list_free_full(apps, g_object_unref);
  // FALSE accepts a default that does not handle URIs. The returned reference belongs to this code
  // and is dropped once name and id are copied.
  if (GAppInfo* app = g_app_info_get_default_for_type(contentType_.c_str(), FALSE)) {
    default_ = {textOf(g_app_info_get_name(app)), textOf(g_app_info_get_id(app)), g_app_info_get_id(app) != nullptr};
    g_object_unref(app);
  }
}

// The range check comes before the usability check, so a caller can walk indices until it gets 2.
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

}  // namespace platform

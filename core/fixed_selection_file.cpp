/*
 * Reads and writes the fixed-selection tree as markup. readChildren and writeChildren walk Folder
 * and File elements recursively, entering each element with IntoElem and leaving with OutOfElem so
 * that the document stands on the parent again for the next sibling. Reading cuts names and disk
 * labels to their limits and drops file items that keepsFixedSelection rejects. Writing stores
 * each path in its program-device form. Loading hands the reader and the saver to loadListTree,
 * and saving builds a new document stamped with the application's version.
 */
#include "core/fixed_selection_file.h"

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/list_file_keeper.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/xml_list_file.h"
#include "wlib/markup.h"

namespace {

constexpr const char* kFolderTag = "Folder";
constexpr const char* kFileTag = "File";

std::string nameOf(const std::string& text) { return cutAtCharacter(text, kFixedSelectionNameSize); }

// The Name attribute is read first; a File child element's text replaces it.
FixedSelectionNode readFileItem(MarkupDoc& doc) {
  std::string name = doc.GetAttrib("Name");
  std::string path, description, diskLabel;
  bool external = false;
  doc.IntoElem();
  while (doc.FindElem()) {
    const std::string tag = doc.GetTagName();
    if (tag == kFileTag) {
      name = doc.GetData();
    } else if (tag == "Path") {
      path = doc.GetData();
      // The true direction turns a stored program-device path back into one under the current
      // mount point.
      replaceDeviceDrive(path, true);
    } else if (tag == "Description") {
      description = doc.GetData();
    } else if (tag == "DiskLabel") {
      diskLabel = doc.GetData();
    } else if (tag == "External") {
      // Any text other than exactly "Y" reads as not external.
      external = doc.GetData() == "Y";
    }
  }
  doc.OutOfElem();
  // The name is cut only after the attribute and a child element have both been considered.
  name = nameOf(name);
  diskLabel = cutAtCharacter(diskLabel, kFixedSelectionLabelSize);
  return FixedSelectionNode::leaf(name, FixedSelectionItem(name, path, description, diskLabel, external));
}

void readChildren(MarkupDoc& doc, std::vector<FixedSelectionNode>& into) {
  doc.IntoElem();
  while (doc.FindElem()) {
    // Any element that is not a Folder is read as a file item, whatever its tag.
    if (doc.GetTagName() == kFolderTag) {
      FixedSelectionNode folder = FixedSelectionNode::folder(nameOf(doc.GetAttrib("Name")));
      readChildren(doc, folder.children);
      into.push_back(std::move(folder));
      continue;
    }
    FixedSelectionNode item = readFileItem(doc);
    if (keepsFixedSelection(*item.record)) into.push_back(std::move(item));
  }
  doc.OutOfElem();
}

void writeChildren(MarkupDoc& doc, const std::vector<FixedSelectionNode>& items) {
  for (const FixedSelectionNode& node : items) {
    if (node.isFolder()) {
      doc.AddChildElem(kFolderTag);
      doc.IntoElem();
      doc.SetAttrib("Name", node.text);
      writeChildren(doc, node.children);
      doc.OutOfElem();
      continue;
    }
    const FixedSelectionItem& item = *node.record;
    doc.AddChildElem(kFileTag);
    doc.IntoElem();
    doc.SetAttrib("Name", item.getName());
    std::string path = item.getPath();
    // The false direction turns a path on the program's own device into its stored form before
    // writing.
    replaceDeviceDrive(path, false);
    if (!path.empty()) doc.AddChildElem("Path", path);
    if (!item.getDescription().empty()) doc.AddChildElem("Description", item.getDescription());
    if (!item.getDiskLabel().empty()) doc.AddChildElem("DiskLabel", item.getDiskLabel());
    // External is written for every item, unlike the optional child elements above.
    doc.AddChildElem("External", listFileYesNo(item.isExternal()));
    doc.OutOfElem();
  }
}

}  // namespace

std::string getFixedSelectionsPath() { return getDataFolder() + "/" + theApp.settings.getFixedSelFile(); }

std::vector<FixedSelectionNode> readFixedSelections(MarkupDoc& doc) {
  std::vector<FixedSelectionNode> items;
  readChildren(doc, items);
  return items;
}

MarkupDoc fixedSelectionDocument(const std::vector<FixedSelectionNode>& items, long version) {
  MarkupDoc doc;
  startListFile(doc, kFixedSelectionRoot, version);
  writeChildren(doc, items);
  return doc;
}

std::vector<FixedSelectionNode> loadFixedSelectionFile(ListFileKeeper& keeper, const std::string& path,
                                                     const std::string& rootText) {
  return loadListTree<FixedSelectionItem>(keeper, path, rootText, readFixedSelections, saveFixedSelectionFile);
}

bool saveFixedSelectionFile(ListFileKeeper& keeper, const std::vector<FixedSelectionNode>& items) {
  return keeper.save(fixedSelectionDocument(items, theApp.getVersionNumber()));
}
